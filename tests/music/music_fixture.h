// The music module started without the engine: a mixer run by hand, a tiny sound font, a
// private folder, and a recorder in front of the CD device.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/coredata.h"
#include "core/errors.h"
#include "music/module.h"
#include "platform/audio/mixer.h"
#include "platform/media/media_samples.h"
#include "platform/window/window.h"

namespace zarvo::music::testing {

using namespace media::testing;

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZARVO_HEADLESS", "1", 1);
    audio::SetOutputModeForTesting(mode_);
    device_ = audio::SoundDevice::Create();
    const std::string font = folder_ / "tiny.sf2";
    WriteBytes(font, TinySoundFont());
    setenv(media::kSoundFontVariable, font.c_str(), 1);
    unsetenv(media::kCdFolderVariable);
    zarvo::SetErrorHandler(&errors_);
    music::PassCoreData(&core_, 0);
    ASSERT_TRUE(music::Constructor());
    SetCdCommandSender([this](const char* command, char* answer, std::size_t size) {
      sent_.push_back(command);
      return CdDevice().SendString(command, answer, size);
    });
  }

  void TearDown() override {
    music::Destructor();
    device_.reset();
    audio::SetOutputModeForTesting(audio::OutputMode::Device);
    unsetenv(media::kSoundFontVariable);
    unsetenv(media::kCdFolderVariable);
  }

  // A 22,050 Hz WAV of ramp samples loaded as `id`; the samples.
  std::vector<int16_t> LoadRamp(int id, std::size_t frames = 4000) {
    const auto ramp = Ramp(frames);
    const std::string path = folder_ / ("ramp" + std::to_string(id) + ".wav");
    EXPECT_TRUE(WriteWav(path, ramp));
    LoadMusic(path.c_str(), id);
    return ramp;
  }

  // A disc of `tracks` tracks of 300 frames; track t holds the value 1000 t.
  void MakeDisc(int tracks = 12) {
    const std::string disc = folder_ / "disc";
    std::filesystem::create_directories(disc);
    for (int t = 1; t <= tracks; ++t) {
      char name[32];
      std::snprintf(name, sizeof name, "/%02d.wav", t);
      ASSERT_TRUE(WriteWav(disc + name, std::vector<int16_t>(300, int16_t(1000 * t))));
    }
    setenv(media::kCdFolderVariable, disc.c_str(), 1);
  }

  std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(std::size_t(frames) * 2);
    device_->Mix(out.data(), frames);
    return out;
  }

  // Left samples of `frames` frames.
  std::vector<int16_t> Left(int frames) {
    const auto out = Mix(frames);
    std::vector<int16_t> left(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) left[std::size_t(i)] = out[2 * std::size_t(i)];
    return left;
  }

  int TakeError() {
    const int code = errors_.code;
    errors_.code = 0;
    return code;
  }

  std::vector<std::string> TakeSent() { return std::exchange(sent_, {}); }

  audio::OutputMode mode_ = audio::OutputMode::Manual;
  TempFolder folder_;
  std::unique_ptr<audio::SoundDevice> device_;
  ErrorRecord errors_;
  CoreData core_;
  std::vector<std::string> sent_;
};

}  // namespace zarvo::music::testing
