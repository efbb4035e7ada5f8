// A mixer run by hand (no output device) for the media players, and helpers to drive it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/media/graph.h"
#include "platform/media/media_samples.h"

namespace zarvo::media::testing {

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio::SetOutputModeForTesting(audio::OutputMode::Manual);
    device_ = audio::SoundDevice::Create();
    ASSERT_TRUE(device_);
    soundFont_ = folder_ / "tiny.sf2";
    WriteBytes(soundFont_, TinySoundFont());
    setenv(kSoundFontVariable, soundFont_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv(kSoundFontVariable);
    device_.reset();
    audio::SetOutputModeForTesting(audio::OutputMode::Device);
  }

  // Mixes `frames` frames at the device's rate (22,050 Hz, stereo).
  std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(std::size_t(frames) * 2);
    device_->Mix(out.data(), frames);
    return out;
  }

  // Mixes in blocks until the graph reports completion; the frames mixed, or -1 past `limit`.
  int MixUntilComplete(Graph& graph, int limit, int block = 512) {
    long code = 0;
    for (int mixed = 0; mixed <= limit; mixed += block) {
      if (graph.GetEvent(&code)) return code == EC_COMPLETE ? mixed : -1;
      Mix(block);
    }
    return -1;
  }

  static bool Silent(const std::vector<int16_t>& samples) {
    for (int16_t s : samples)
      if (s != 0) return false;
    return true;
  }

  TempFolder folder_;
  std::string soundFont_;
  std::unique_ptr<audio::SoundDevice> device_;
};

}  // namespace zarvo::media::testing
