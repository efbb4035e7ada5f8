// A sound module started without the engine: manual mixing, a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/coredata.h"
#include "core/errors.h"
#include "platform/audio/mixer.h"
#include "platform/audio/wave_samples.h"
#include "sound/module.h"

namespace zarvo::sound::testing {

using audio::testing::Pcm16;
using audio::testing::Pcm16Wave;
using audio::testing::Ramp;

// Each test gets a freshly started module, stopped again in TearDown, with errors collected in
// errors_ and files kept in a folder unique to the process and the test.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID plus a running counter keep each test's folder apart, even when several test
    // processes run at once.
    static int counter = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("zarvo_sound_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::create_directories(folder_);
    // TMPDIR points at the test folder so temporary files the module makes, such as recordings,
    // land there and are removed; the old value is restored in TearDown.
    const char* old = std::getenv("TMPDIR");
    hadTmpdir_ = old != nullptr;
    if (old) oldTmpdir_ = old;
    setenv("TMPDIR", folder_.c_str(), 1);
    setenv("ZARVO_HEADLESS", "1", 1);
    // mode_ is read here, so a subclass must set it before SetUp runs.
    audio::SetOutputModeForTesting(mode_);
    zarvo::SetErrorHandler(&errors_);
    sound::PassCoreData(&core_, 0);
    ASSERT_TRUE(sound::Constructor());
  }

  void TearDown() override {
    sound::Destructor();
    // The output mode goes back to Device so tests outside this fixture start from that setting.
    audio::SetOutputModeForTesting(audio::OutputMode::Device);
    if (hadTmpdir_)
      setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during TearDown.
    std::filesystem::remove_all(folder_, ec);
  }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (folder_ / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  // A 16-bit mono 22,050 Hz sound of `frames` ramp samples loaded as `id`.
  std::vector<int16_t> LoadRamp(int id, std::size_t frames = 10000, bool is3D = false) {
    const auto samples = Ramp(frames);
    const std::string path = Write("ramp" + std::to_string(id) + ".wav", Pcm16Wave(samples));
    if (is3D)
      zarvo::Load3DSound(path.c_str(), id);
    else
      zarvo::LoadSound(path.c_str(), id);
    return samples;
  }

  std::vector<int16_t> Mix(int frames) {
    // Two int16 values per frame, left then right.
    std::vector<int16_t> out(std::size_t(frames) * 2);
    // Device() is null in the Unavailable mode, so this helper needs an output.
    sound::Device()->Mix(out.data(), frames);
    return out;
  }

  uint32_t Cursor(int id) {
    uint32_t play = 0;
    // Only the play position in bytes is read; the sound must exist and have a buffer.
    sound::FindSound(id)->buffer->GetCurrentPosition(&play, nullptr);
    return play;
  }

  // Returns the recorded code and resets it to 0, so the next check sees only newer errors.
  int TakeError() {
    const int code = errors_.code;
    errors_.code = 0;
    return code;
  }

  audio::OutputMode mode_ = audio::OutputMode::Manual;
  ErrorRecord errors_;
  CoreData core_;
  std::filesystem::path folder_;
  bool hadTmpdir_ = false;
  std::string oldTmpdir_;
};

}  // namespace zarvo::sound::testing
