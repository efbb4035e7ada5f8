/*
 * Drives the sound module's commands directly, with a manually mixed output: loading, argument
 * checks, volume, pan and speed, looping, pausing, cloning, memory block exchange and restart.
 * Each test writes WAV files into the fixture's temporary folder, issues commands, then reads
 * results through Mix, which pulls interleaved stereo frames from the device, and Cursor, which
 * reads a buffer's play position in bytes. TakeError reads and clears the recorded error code
 * after a step, so each check sees only the code of the calls since the previous one. Loop and
 * end-of-play handling is observed through UpdateSounds calls made after mixing.
 */
#include <cmath>
#include <functional>

#include "memoryblocks/module.h"
#include "platform/window/window.h"
#include "sound/sound_data.h"
#include "sound_fixture.h"

namespace zarvo::sound::testing {
namespace {

TEST_F(SoundTest, LoadsPlainSounds) {
  const auto samples = LoadRamp(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundExists(1), 1);
  EXPECT_EQ(SoundIs3D(1), 0);
  EXPECT_EQ(SoundVolume(1), 100);
  EXPECT_EQ(SoundSpeed(1), 22050);
  EXPECT_EQ(SoundPlaying(1), 0);
  EXPECT_EQ(core_.ProgressCode, 15031);
  PlaySound(1, 0);
  const auto out = Mix(100);
  // Output is interleaved stereo, so out[2 * i] is the left channel of frame i; at centre pan and
  // full volume it equals the source sample exactly.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], samples[i]);
}

TEST_F(SoundTest, RefusedLoadsLeaveNoSound) {
  const auto wave = Pcm16Wave(Ramp(500));
  const std::string good = Write("good.wav", wave);
  const std::string ogg = Write("music.OGG", wave);
  // The valid file is cut to its first 30 bytes.
  const std::string cut = Write("cut.wav", std::vector<uint8_t>(wave.begin(), wave.begin() + 30));
  const std::string stereo = Write("stereo.wav", Pcm16Wave(Ramp(500), 2));
  // A name of 300 'a's, expected to fail with the same code as a missing file.
  const std::string longName(300, 'a');
  struct Case {
    const char* what;
    std::string file;
    int id;
    bool is3D;
    int code;
  } cases[] = {
      {"ID 0", good, 0, false, 3001},
      {"ID above the range", good, 22000001, false, 3001},
      {"empty name", "", 5, false, 3002},
      {"missing file", (folder_ / "none.wav").string(), 5, false, 3002},
      {".ogg", ogg, 5, false, 3002},
      {"truncated", cut, 5, false, 3002},
      {"name longer than a path", longName, 5, false, 3002},
      {"3D stereo", stereo, 5, true, 3002},
  };
  // Each refused load must record its code and leave no entry, so ID 5 is still free for the plain
  // stereo load that follows.
  for (const Case& c : cases) {
    if (c.is3D)
      Load3DSound(c.file.c_str(), c.id);
    else
      LoadSound(c.file.c_str(), c.id);
    EXPECT_EQ(TakeError(), c.code) << c.what;
    EXPECT_EQ(FindSound(c.id), nullptr) << c.what;
  }
  // Stereo is refused only for 3D sounds; the same file loads as a plain sound, and a second load
  // into the now occupied ID 5 then fails with a different code.
  LoadSound(stereo.c_str(), 5);
  EXPECT_EQ(TakeError(), 0) << "stereo is fine for a plain sound";
  LoadSound(good.c_str(), 5);
  EXPECT_EQ(TakeError(), 3003);
}

TEST_F(SoundTest, LoadsGoThroughTheMediaHooks) {
  // The hooks are captureless lambdas, so the call log and the real path live in statics; calls is
  // cleared because a static outlives one test run.
  static std::vector<std::string> calls;
  static std::string realPath;
  calls.clear();
  realPath = Write("real.wav", Pcm16Wave(Ramp(100)));
  core_.ResolveMediaPath = [](char* name) {
    calls.push_back(std::string("resolve ") + name);
    // The hook writes the real path over the caller's buffer, up to 260 bytes; the prepare and
    // release entries then carry the rewritten name.
    std::snprintf(name, 260, "%s", realPath.c_str());
  };
  core_.PrepareMediaFile = [](const char* name) { calls.push_back(std::string("prepare ") + name); };
  core_.ReleaseMediaFile = [](const char* name) { calls.push_back(std::string("release ") + name); };
  LoadSound("media/alias.wav", 3);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundExists(3), 1);
  // The expected order is resolve on the alias first, then prepare and release on the resolved
  // path.
  EXPECT_EQ(calls, (std::vector<std::string>{"resolve media/alias.wav", "prepare " + realPath, "release " + realPath}));
}

TEST_F(SoundTest, AdpcmLoadsAsPcm) {
  const auto source = audio::testing::Sine(5000, 0.01);
  // IMA ADPCM is a compressed format, so the checks below expect the loader to hand over 16-bit
  // mono PCM instead.
  const std::string path = Write("adpcm.wav", audio::testing::EncodeWave(source, SF_FORMAT_IMA_ADPCM));
  LoadSound(path.c_str(), 1);
  ASSERT_EQ(TakeError(), 0);
  const audio::WaveFormat& f = FindSound(1)->buffer->Format();
  EXPECT_EQ(f.formatTag, audio::WAVE_FORMAT_PCM);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(f.channels, 1);
  PlaySound(1, 0);
  const auto out = Mix(3000);
  // ADPCM only approximates the source, so the first 1000 frames are skipped and each later sample
  // may differ by up to 600.
  for (int i = 1000; i < 3000; ++i) ASSERT_NEAR(out[2 * i], source[i], 600) << i;
}

// Each lambda makes one call; taking the error after each isolates its code, and the cases
// expecting 0 show that boundary values are accepted.
TEST_F(SoundTest, ArgumentErrors) {
  LoadRamp(1);
  struct Case {
    const char* what;
    std::function<void()> run;
    int code;
  } cases[] = {
      {"play ID 0", [] { PlaySound(0, 0); }, 3001},
      {"play missing", [] { PlaySound(9, 0); }, 3004},
      {"play position", [] { PlaySound(1, 22000001); }, 3000},
      {"play negative position", [] { PlaySound(1, -1); }, 3000},
      {"play last position", [] { PlaySound(1, 22000000); }, 0},
      {"loop ID", [] { LoopSound(22000001, 0, 0); }, 3001},
      {"stop missing", [] { StopSound(2); }, 3004},
      {"pause missing", [] { PauseSound(2); }, 3004},
      {"resume missing", [] { ResumeSound(2); }, 3004},
      {"delete missing", [] { DeleteSound(2); }, 3004},
      {"volume 101", [] { SetSoundVolume(1, 101); }, 3005},
      {"volume -1", [] { SetSoundVolume(1, -1); }, 3005},
      {"pan 10001", [] { SetSoundPan(1, 10001); }, 3007},
      {"pan -10001", [] { SetSoundPan(1, -10001); }, 3007},
      {"pan -10000", [] { SetSoundPan(1, -10000); }, 0},
      {"speed 99", [] { SetSoundSpeed(1, 99); }, 3006},
      {"speed 100001", [] { SetSoundSpeed(1, 100001); }, 3006},
      {"speed 100000", [] { SetSoundSpeed(1, 100000); }, 0},
      {"query missing", [] { EXPECT_EQ(SoundVolume(2), 0); }, 3004},
      {"exists bad ID", [] { EXPECT_EQ(SoundExists(-4), 0); }, 3001},
      {"exists missing", [] { EXPECT_EQ(SoundExists(2), 0); }, 0},
      {"save loaded sound", [] { SaveSound("/tmp/never.wav", 1); }, 3008},
      {"record ID", [] { RecordSound(0, 100); }, 3001},
  };
  for (const Case& c : cases) {
    c.run();
    EXPECT_EQ(TakeError(), c.code) << c.what;
  }
  // The accepted boundary values from the table persist, since the invalid calls between them
  // changed nothing.
  EXPECT_EQ(SoundPan(1), -10000);
  EXPECT_EQ(SoundSpeed(1), 100000);
}

TEST_F(SoundTest, VolumeInDecibels) {
  LoadRamp(1);
  // Volume maps linearly to hundredths of a decibel, 96 per step below 100: 50 gives (50 − 100) ×
  // 96 = −4800, 75 gives −2400 and 0 gives −9600.
  for (auto [volume, hundredths] : {std::pair{100, 0}, {50, -4800}, {0, -9600}, {75, -2400}}) {
    SetSoundVolume(1, volume);
    // v starts at 1 so that a GetVolume that wrote nothing would fail, even for volume 100 whose
    // expected value is 0.
    int32_t v = 1;
    FindSound(1)->buffer->GetVolume(&v);
    EXPECT_EQ(v, hundredths) << volume;
    EXPECT_EQ(SoundVolume(1), volume);
  }
}

TEST_F(SoundTest, PanAndSpeedReachTheMix) {
  const auto samples = LoadRamp(1);
  // Pan 10000 is full right: the left channel is silent and the right carries the unchanged
  // sample.
  SetSoundPan(1, 10000);
  EXPECT_EQ(SoundPan(1), 10000);
  PlaySound(1, 0);
  auto out = Mix(50);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(out[2 * i], 0);
    ASSERT_EQ(out[2 * i + 1], samples[i]);
  }
  SetSoundPan(1, 0);
  // Doubling the rate from 22050 to 44100 makes each output frame advance two source frames, so
  // output i equals sample 2i.
  SetSoundSpeed(1, 44100);
  EXPECT_EQ(SoundSpeed(1), 44100);
  PlaySound(1, 0);
  out = Mix(50);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(out[2 * i], samples[2 * i]);
  PlaySound(1, 1000);  // bytes: frame 500
  EXPECT_EQ(Cursor(1), 1000u);
  // The first frame mixed after PlaySound at byte 1000 is sample 500, so the start position takes
  // effect before any UpdateSounds.
  EXPECT_EQ(Mix(1)[0], samples[500]);
}

TEST_F(SoundTest, LoopRangeHoldsAcrossUpdates) {
  LoadRamp(1);  // 16-bit mono, 20,000 bytes
  // The range spans 4000 bytes, 2000 frames; each Mix(250) consumes 500 bytes, so a lap takes
  // eight steps and 40 steps give about five wraps, of which at least four are required.
  LoopSound(1, 1000, 5000);
  EXPECT_EQ(SoundLooping(1), 1);
  EXPECT_EQ(SoundPlaying(1), 1);
  UpdateSounds();
  // Looping starts at the range start, as seen after the first UpdateSounds.
  EXPECT_EQ(Cursor(1), 1000u);
  int wraps = 0;
  uint32_t last = Cursor(1);
  for (int step = 0; step < 40; ++step) {
    Mix(250);  // 500 bytes
    UpdateSounds();
    const uint32_t cursor = Cursor(1);
    ASSERT_GE(cursor, 1000u) << step;
    ASSERT_LE(cursor, 5000u) << step;
    if (cursor < last) ++wraps;
    last = cursor;
  }
  EXPECT_GE(wraps, 4);
  // The fourth argument moves the cursor to 3000, inside the range.
  LoopSound(1, 1000, 5000, 3000);
  EXPECT_EQ(Cursor(1), 3000u);

  // Without a range the whole buffer loops.
  LoopSound(1);
  // 10040 frames are 20080 bytes; the expected 80 shows that LoopSound(1) restarted at byte 0 and
  // wrapped once at 20,000 bytes.
  Mix(10000 + 40);
  UpdateSounds();
  EXPECT_EQ(Cursor(1), 80u);
  EXPECT_EQ(SoundPlaying(1), 1);
}

TEST_F(SoundTest, PauseAndResume) {
  // 1000 frames make a 2000-byte buffer.
  LoadRamp(1, 1000);
  LoopSound(1);
  Mix(300);
  PauseSound(1);
  EXPECT_EQ(SoundPaused(1), 1);
  Mix(300);
  UpdateSounds();
  // 300 frames before the pause are 600 bytes; the 300 frames mixed while paused do not move it.
  EXPECT_EQ(Cursor(1), 600u) << "paused where it was";
  ResumeSound(1);
  EXPECT_EQ(SoundPaused(1), 0);
  Mix(900);  // across the end of the buffer
  UpdateSounds();
  // From 600, 900 frames (1800 bytes) reach 2400, which wraps past 2000 to 400.
  EXPECT_EQ(Cursor(1), 400u);
  EXPECT_EQ(SoundLooping(1), 1);
  EXPECT_EQ(SoundPlaying(1), 1);

  // Played once, paused and resumed: it finishes, and then it is no longer playing.
  PlaySound(1, 0);
  Mix(300);
  PauseSound(1);
  ResumeSound(1);
  Mix(300);
  UpdateSounds();
  EXPECT_EQ(SoundPlaying(1), 1);
  Mix(500);
  UpdateSounds();
  EXPECT_EQ(SoundPlaying(1), 0);

  LoopSound(1);
  Mix(100);
  StopSound(1);
  // StopSound clears all three flags and rewinds the cursor to 0.
  EXPECT_EQ(SoundPlaying(1) + SoundLooping(1) + SoundPaused(1), 0);
  EXPECT_EQ(Cursor(1), 0u);
}

TEST_F(SoundTest, CloneAndDelete) {
  const auto samples = LoadRamp(1);
  SetSoundVolume(1, 50);
  LoopSound(1, 100, 900);
  CloneSound(2, 1);
  ASSERT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundExists(2), 1);
  EXPECT_EQ(SoundVolume(2), 50);
  EXPECT_EQ(SoundPlaying(2), 0) << "the copy starts stopped";
  // The clone shares the sample storage (same Data pointer) but starts with its own stopped play
  // state.
  EXPECT_EQ(FindSound(2)->buffer->Data().get(), FindSound(1)->buffer->Data().get());
  EXPECT_EQ(FindSound(2)->loopEnd, 900u);

  // A missing source, an occupied target and target ID 0 each fail with their own code.
  CloneSound(3, 4);
  EXPECT_EQ(TakeError(), 3004);
  CloneSound(1, 2);
  EXPECT_EQ(TakeError(), 3003);
  CloneSound(0, 1);
  EXPECT_EQ(TakeError(), 3001);

  // Deleting the original leaves the copy playable.
  DeleteSound(1);
  EXPECT_EQ(SoundExists(1), 0);
  SetSoundVolume(2, 100);
  PlaySound(2, 0);
  // Mix(5)[8] is the left channel of frame 4; with volume back at 100 it equals samples[4],
  // although sound 1 is gone.
  EXPECT_EQ(Mix(5)[8], samples[4]);

  LoadRamp(5, 1000, true);
  CloneSound(6, 5);
  ASSERT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundIs3D(6), 1);
  ASSERT_TRUE(FindSound(6)->buffer3D);
  // A 3D clone gets its own 3D buffer object, unlike the shared sample data.
  EXPECT_NE(FindSound(6)->buffer3D.get(), FindSound(5)->buffer3D.get());
}

TEST_F(SoundTest, MemoryBlockHooks) {
  const auto samples = LoadRamp(1, 500);
  memoryblocks::SoundData data;
  // With 1 as the third argument the data and format are returned; with 0, as below, the pointer
  // comes back null.
  GetSoundData(1, &data, 1);
  ASSERT_NE(data.data, nullptr);
  EXPECT_EQ(data.size, 1000u);
  EXPECT_EQ(data.format.formatTag, 1u);
  EXPECT_EQ(data.format.channels, 1u);
  EXPECT_EQ(data.format.samplesPerSecond, 22050u);
  // 22050 Hz × 2-byte blocks = 44100 bytes per second; 500 frames give 1000 bytes.
  EXPECT_EQ(data.format.averageBytesPerSecond, 44100u);
  EXPECT_EQ(data.format.blockAlign, 2u);
  EXPECT_EQ(data.format.bitsPerSample, 16u);
  EXPECT_EQ(std::vector<uint8_t>(data.data, data.data + data.size), Pcm16(samples));
  // The format is kept so it can still be reused after the call with 0 below has cleared
  // data.data.
  const memoryblocks::WaveFormat format = data.format;
  SetSoundData(4, format, data.data, data.size);
  GetSoundData(1, &data, 0);
  EXPECT_EQ(data.data, nullptr);
  memoryblocks::SoundData none;
  GetSoundData(9, &none, 1);
  EXPECT_EQ(none.data, nullptr);

  EXPECT_EQ(SoundExists(4), 1);
  EXPECT_EQ(SoundVolume(4), 100);
  PlaySound(4, 0);
  // Mix(3)[4] is the left channel of frame 2.
  EXPECT_EQ(Mix(3)[4], samples[2]);

  // Data the loader refuses still leaves an entry, without a buffer; commands on it are harmless.
  memoryblocks::WaveFormat bad = format;
  bad.channels = 0;
  // Zero channels with a null pointer and size 0 are refused by the loader, yet the entry stays.
  SetSoundData(4, bad, data.data, 0);
  EXPECT_EQ(SoundExists(4), 1);
  EXPECT_EQ(FindSound(4)->buffer, nullptr);
  PlaySound(4, 0);
  LoopSound(4, 0, 10, 4);
  SetSoundVolume(4, 20);
  SetSoundPan(4, 5);
  SetSoundSpeed(4, 8000);
  PauseSound(4);
  ResumeSound(4);
  CloneSound(7, 4);
  UpdateSounds();
  // With no buffer the speed query returns 0, and none of the commands above record an error.
  EXPECT_EQ(SoundSpeed(4), 0);
  EXPECT_EQ(TakeError(), 0);
  GetSoundData(4, &none, 1);
  EXPECT_EQ(none.data, nullptr);
}

TEST_F(SoundTest, RoundTripThroughAMemoryBlock) {
  zarvo::SetErrorHandler(&errors_);
  // The memory block module is started with the same core data so the wrapper commands can move
  // data between the two modules; it is stopped at the end.
  memoryblocks::PassCoreData(&core_, 0);
  ASSERT_TRUE(memoryblocks::Constructor());
  const auto samples = LoadRamp(1, 300);
  zarvo::MakeMemoryBlockFromSound(1, 1);
  EXPECT_EQ(TakeError(), 0);
  // A 28-byte header precedes the 300 frames × 2 bytes = 600 data bytes, and the dword at offset 8
  // holds the sample rate 22050.
  EXPECT_EQ(zarvo::GetMemoryBlockSize(1), 28 + 600);
  EXPECT_EQ(zarvo::ReadMemoryBlockDword(1, 8), 22050u);
  zarvo::MakeSoundFromMemoryBlock(2, 1);
  EXPECT_EQ(TakeError(), 0);
  PlaySound(2, 0);
  const auto out = Mix(300);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(out[2 * i], samples[i]);
  zarvo::MakeMemoryBlockFromSound(2, 9);
  EXPECT_EQ(TakeError(), 3004);
  memoryblocks::Destructor();
}

TEST_F(SoundTest, RestartsCleanly) {
  LoadRamp(1);
  LoopSound(1);
  // Destructor then Constructor must discard every sound and leave the module ready to load again;
  // TearDown later runs Destructor on this restarted module.
  Destructor();
  ASSERT_TRUE(Constructor());
  EXPECT_EQ(SoundExists(1), 0);
  LoadRamp(1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundExists(1), 1);
}

class SilentSoundTest : public SoundTest {
 protected:
  // mode_ is set in the constructor because SetUp hands it to the output before starting the
  // module.
  SilentSoundTest() { mode_ = audio::OutputMode::Unavailable; }
};

// With no output device, each command is expected to do nothing: no error even for ID 0 or volume
// 500, no sound created, and queries return 0.
TEST_F(SilentSoundTest, EveryCommandReturnsAtOnce) {
  EXPECT_EQ(Device(), nullptr);
  LoadRamp(1);
  PlaySound(0, 0);
  SetSoundVolume(1, 500);
  SaveSound("x.wav", 1);
  RecordSound(1, 100);
  StopRecordingSound();
  PositionListener(100, 0, 0);
  UpdateSounds();
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundExists(1), 0);
  EXPECT_EQ(ListenerPositionX(), 0.0f);
  EXPECT_EQ(GetSoundPositionX(3), 0.0f);
  EXPECT_EQ(TakeError(), 0);
}

}  // namespace
}  // namespace zarvo::sound::testing
