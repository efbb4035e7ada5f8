/*
 * Tests the software sound mixer. SoundDevice creates SoundBuffers over shared PCM bytes, and in
 * manual output mode each test calls Mix itself to pull interleaved stereo 16-bit frames, which it
 * compares with the source samples. The fixture fixes the output at 22050 Hz stereo, so each frame
 * of a 22050 Hz mono buffer moves its cursor by two bytes; cursor positions are in bytes. Buffer
 * settings use DirectSound's units: volume and pan in hundredths of a decibel, frequency in Hz,
 * and 3D values applied at once or after CommitDeferredSettings. The last two tests switch the
 * output mode to check device creation and SDL's own output thread.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/audio/mixer.h"
#include "wave_samples.h"

namespace zarvo::audio {
namespace {

constexpr uint32_t kPlainFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
constexpr uint32_t k3DFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Manual mode lets the test mix on demand through Mix, so the results depend on no audio
    // thread and no timing.
    SetOutputModeForTesting(OutputMode::Manual);
    device_ = SoundDevice::Create();
    ASSERT_TRUE(device_);
    ASSERT_EQ(device_->SetCooperativeLevel(DSSCL_PRIORITY), DS_OK);
    ASSERT_EQ(device_->SetPrimaryFormat(MakePcmFormat(2, 22050, 16)), DS_OK);
    ASSERT_EQ(device_->OutputRate(), 22050);
  }
  // Restored so that later tests get the device path again.
  void TearDown() override { SetOutputModeForTesting(OutputMode::Device); }

  // A failed creation is reported through EXPECT_EQ and does not stop the calling test.
  std::unique_ptr<SoundBuffer> Make(const std::vector<int16_t>& samples, uint32_t flags = kPlainFlags,
                                    uint16_t channels = 1, uint32_t rate = 22050) {
    BufferDesc desc;
    desc.flags = flags;
    desc.format = MakePcmFormat(channels, rate, 16);
    desc.data = std::make_shared<const std::vector<uint8_t>>(testing::Pcm16(samples));
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_EQ(device_->CreateSoundBuffer(desc, &buffer), DS_OK);
    return buffer;
  }

  // The output is interleaved left, right: frame i is out[2i] and out[2i + 1].
  std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(std::size_t(frames) * 2);
    device_->Mix(out.data(), frames);
    return out;
  }

  std::unique_ptr<SoundDevice> device_;
};

TEST_F(MixerTest, PlaysSamplesExactlyAtTheOutputRate) {
  const auto samples = testing::Ramp(500);
  auto buffer = Make(samples);
  ASSERT_EQ(buffer->Play(0), DS_OK);
  // At equal rates each output frame takes one source sample, copied to both sides.
  const auto out = Mix(300);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(out[2 * i], samples[i]) << i;
    ASSERT_EQ(out[2 * i + 1], samples[i]) << i;
  }
  uint32_t play = 0, status = 0;
  buffer->GetCurrentPosition(&play, nullptr);
  // 300 frames x 2 bytes = 600 bytes.
  EXPECT_EQ(play, 600u);
  buffer->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  // Played once, it stops at its end and the rest of the mix is silence.
  const auto rest = Mix(400);
  // Only samples 300..499 remain, so frame 199 is the last one played and frame 200 is silent.
  EXPECT_EQ(rest[2 * 199], samples[499]);
  EXPECT_EQ(rest[2 * 200], 0);
  buffer->GetStatus(&status);
  EXPECT_EQ(status, 0u);
}

TEST_F(MixerTest, StereoAndEightBitSamples) {
  std::vector<int16_t> stereo = {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000};
  auto s = Make(stereo, kPlainFlags, 2);
  BufferDesc desc;
  desc.flags = kPlainFlags;
  desc.format = MakePcmFormat(1, 22050, 8);
  // 8-bit samples are unsigned around 128, and the expected values are (x - 128) x 256: 192 gives
  // 16384, 64 gives -16384 and 255 gives 32512.
  desc.data = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{128, 192, 64, 255});
  std::unique_ptr<SoundBuffer> b8;
  ASSERT_EQ(device_->CreateSoundBuffer(desc, &b8), DS_OK);
  s->Play(0);
  auto out = Mix(4);
  EXPECT_EQ(out, (std::vector<int16_t>{1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000}));
  s->Stop();
  b8->Play(0);
  out = Mix(4);
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 16384, 16384, -16384, -16384, 32512, 32512}));
}

TEST_F(MixerTest, VolumeAndPanInHundredthsOfADecibel) {
  const std::vector<int16_t> loud(64, 20000);
  // Gain is 10^(hundredths / 2000): -600 gives 0.501187, -2000 gives 0.1, and -10000 mixes to
  // within one of zero. Positive pan lowers only the left side by that gain and negative pan only
  // the right; the last case multiplies both on the right, 20000 x 0.1 x 0.1 = 200.
  struct Case {
    int32_t volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 20000, 20000},
      {-600, 0, 20000 * 0.501187, 20000 * 0.501187},
      {-2000, 0, 2000, 2000},
      {-10000, 0, 0, 0},
      {0, 10000, 0, 20000},
      {0, -10000, 20000, 0},
      {0, 2000, 2000, 20000},
      {0, -600, 20000, 20000 * 0.501187},
      {-2000, -2000, 2000, 200},
  };
  for (const Case& c : cases) {
    auto b = Make(loud);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    int32_t v = 1, p = 1;
    b->GetVolume(&v);
    b->GetPan(&p);
    EXPECT_EQ(v, c.volume);
    EXPECT_EQ(p, c.pan);
    b->Play(0);
    const auto out = Mix(8);
    // Frame 4 is checked: out[8] is left and out[9] is right.
    EXPECT_NEAR(out[8], c.left, 1.0) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[9], c.right, 1.0) << c.volume << " " << c.pan;
  }
  auto b = Make(loud);
  // Volume above 0 or below -10000 and pan above 10000 are refused.
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
  // Without DSBCAPS_CTRLPAN or DSBCAPS_CTRLFREQUENCY, those calls report DSERR_CONTROLUNAVAIL.
  auto noPan = Make(loud, DSBCAPS_CTRLVOLUME);
  EXPECT_EQ(noPan->SetPan(0), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(noPan->SetFrequency(8000), DSERR_CONTROLUNAVAIL);
}

TEST_F(MixerTest, FrequencyResamples) {
  const auto samples = testing::Ramp(400, 0, 50);
  auto b = Make(samples);
  ASSERT_EQ(b->SetFrequency(44100), DS_OK);
  b->Play(0);
  auto out = Mix(100);
  // At 44100 Hz on a 22050 Hz output each frame steps two source samples, so frame i plays sample
  // 2i and 100 frames end at sample 200, which is byte 400.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], samples[2 * i]) << i;
  uint32_t play = 0;
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 400u);

  // At half the rate every other output sample lies halfway between two source samples.
  ASSERT_EQ(b->SetFrequency(11025), DS_OK);
  b->SetCurrentPosition(0);
  out = Mix(20);
  for (int i = 0; i < 10; ++i) {
    // At 11025 Hz the step is half a sample: even frames land on sample i, and odd frames are
    // linearly interpolated between samples i and i + 1.
    EXPECT_EQ(out[4 * i], samples[i]);
    EXPECT_NEAR(out[4 * i + 2], (samples[i] + samples[i + 1]) / 2.0, 1.0);
  }
  uint32_t hz = 0;
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 11025u);
  // DSBFREQUENCY_ORIGINAL returns to the rate of the buffer's own format, 22050.
  EXPECT_EQ(b->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 22050u);
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(100001), DSERR_INVALIDPARAM);

  // A buffer recorded at another rate plays at its own rate.
  auto slow = Make(samples, kPlainFlags, 1, 11025);
  // b is stopped first so that only slow is heard.
  b->Stop();
  slow->Play(0);
  out = Mix(4);
  EXPECT_EQ(out[0], samples[0]);
  // 11025 Hz on the 22050 Hz output is a half-sample step, so frame 2 (out[4]) plays sample 1.
  EXPECT_EQ(out[4], samples[1]);
}

TEST_F(MixerTest, LoopingCursorAndStop) {
  const auto samples = testing::Ramp(100);
  auto b = Make(samples);
  ASSERT_EQ(b->SetCurrentPosition(150), DS_OK);  // rounds down to a whole frame
  uint32_t play = 0, write = 0;
  b->GetCurrentPosition(&play, &write);
  // Byte 150 is frame 75 of 100.
  EXPECT_EQ(play, 150u);
  EXPECT_EQ(b->SetCurrentPosition(151), DS_OK);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 150u);
  // 200 bytes is the buffer's full length, which is not a valid position.
  EXPECT_EQ(b->SetCurrentPosition(200), DSERR_INVALIDPARAM);
  b->Play(DSBPLAY_LOOPING);
  const auto out = Mix(60);
  // Starting at frame 75, output frame 24 plays sample 99 and frame 25 wraps to sample 0.
  EXPECT_EQ(out[2 * 24], samples[99]);
  EXPECT_EQ(out[2 * 25], samples[0]);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  b->GetCurrentPosition(&play, nullptr);
  // 75 + 60 = 135 wraps to frame 35, which is byte 70.
  EXPECT_EQ(play, 70u);
  b->Stop();  // keeps the cursor
  // Mixing while stopped leaves the cursor where it was.
  Mix(10);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 70u);
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
}

TEST_F(MixerTest, DuplicatesShareSamplesButNotState) {
  const auto samples = testing::Ramp(100);
  auto a = Make(samples);
  a->SetVolume(-2000);
  std::unique_ptr<SoundBuffer> b;
  ASSERT_EQ(device_->DuplicateSoundBuffer(*a, &b), DS_OK);
  EXPECT_EQ(a->Data().get(), b->Data().get());
  int32_t v = 0;
  b->GetVolume(&v);
  // The duplicate starts with the original's volume but plays on its own: playing b leaves a
  // stopped.
  EXPECT_EQ(v, -2000);
  b->SetVolume(0);
  b->Play(0);
  const auto out = Mix(10);
  EXPECT_EQ(out[2 * 5], samples[5]);
  uint32_t status = 1;
  a->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  a.reset();  // the duplicate keeps the samples alive
  // Ten frames have been mixed, so the next frame plays sample 10.
  EXPECT_EQ(Mix(1)[0], samples[10]);
}

TEST_F(MixerTest, RefusesBadBuffers) {
  BufferDesc desc;
  desc.flags = kPlainFlags;
  desc.data = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>(64));
  std::unique_ptr<SoundBuffer> b;
  // Three channels, 24-bit samples and a 50 Hz rate are each rejected as bad formats.
  desc.format = MakePcmFormat(3, 22050, 16);
  EXPECT_EQ(device_->CreateSoundBuffer(desc, &b), DSERR_BADFORMAT);
  desc.format = MakePcmFormat(1, 22050, 24);
  EXPECT_EQ(device_->CreateSoundBuffer(desc, &b), DSERR_BADFORMAT);
  desc.format = MakePcmFormat(1, 50, 16);
  EXPECT_EQ(device_->CreateSoundBuffer(desc, &b), DSERR_BADFORMAT);
  desc.format = MakePcmFormat(2, 22050, 16);
  desc.flags = k3DFlags;
  EXPECT_EQ(device_->CreateSoundBuffer(desc, &b), DSERR_INVALIDPARAM) << "3D buffers are mono";
  desc.format = MakePcmFormat(1, 22050, 16);
  desc.data = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>(2));
  EXPECT_EQ(device_->CreateSoundBuffer(desc, &b), DSERR_INVALIDPARAM) << "below the smallest buffer";
  EXPECT_FALSE(b);
  // Without DSBCAPS_CTRL3D a buffer has no 3D interface.
  EXPECT_EQ(Make(testing::Ramp(10))->Get3D(), nullptr);
}

TEST_F(MixerTest, ThreeDSettingsWaitForTheCommit) {
  const std::vector<int16_t> loud(4000, 16000);
  auto b = Make(loud, k3DFlags);
  auto b3 = b->Get3D();
  ASSERT_TRUE(b3);
  b->Play(DSBPLAY_LOOPING);
  auto out = Mix(4);
  EXPECT_EQ(out[0], 16000);
  EXPECT_EQ(out[1], 16000);

  // To the listener's right: deferred until committed, then only the right side hears it.
  ASSERT_EQ(b3->SetPosition(1, 0, 0, DS3D_DEFERRED), DS_OK);
  Vector3 p{9, 9, 9};
  b3->GetPosition(&p);
  EXPECT_EQ(p, (Vector3{0, 0, 0}));
  out = Mix(4);
  EXPECT_EQ(out[0], 16000);
  ASSERT_EQ(device_->Listener().CommitDeferredSettings(), DS_OK);
  b3->GetPosition(&p);
  EXPECT_EQ(p, (Vector3{1, 0, 0}));
  out = Mix(4);
  // With the listener facing +z, a source at +x is heard only on the right.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 16000);

  // Turning the listener round puts it on the left.
  device_->Listener().SetOrientation({0, 0, -1}, {0, 1, 0}, DS3D_IMMEDIATE);
  out = Mix(4);
  EXPECT_EQ(out[0], 16000);
  EXPECT_EQ(out[1], 0);

  // Distance beyond the minimum halves the level each time it doubles (rolloff 1).
  device_->Listener().SetOrientation({0, 0, 1}, {0, 1, 0}, DS3D_IMMEDIATE);
  // At distance 4 the gain is minimum distance / distance, 16000 x 1 / 4 = 4000; a minimum of 2
  // gives 16000 x 2 / 4 = 8000; a maximum of 2 clamps the distance to 2, which gives 16000.
  b3->SetPosition(0, 0, 4, DS3D_IMMEDIATE);
  out = Mix(4);
  EXPECT_NEAR(out[0], 4000, 1);
  EXPECT_NEAR(out[1], 4000, 1);
  b3->SetMinDistance(2, DS3D_IMMEDIATE);
  out = Mix(4);
  EXPECT_NEAR(out[0], 8000, 1);
  b3->SetMaxDistance(2, DS3D_IMMEDIATE);
  out = Mix(4);
  EXPECT_NEAR(out[0], 16000, 1);
  // Rolloff 0 removes distance attenuation, so distance 4 plays at full level; the deferred value
  // takes effect only with the commit that follows.
  device_->Listener().SetRolloffFactor(0, DS3D_DEFERRED);
  device_->Listener().CommitDeferredSettings();
  b3->SetMinDistance(1, DS3D_IMMEDIATE);
  b3->SetMaxDistance(DS3D_DEFAULTMAXDISTANCE, DS3D_IMMEDIATE);
  out = Mix(4);
  EXPECT_NEAR(out[0], 16000, 1);

  ListenerParams l;
  device_->Listener().GetAllParameters(&l);
  EXPECT_EQ(l.rolloffFactor, 0.0f);
  // NaN coordinates, the apply value 7 and a zero front vector are refused.
  EXPECT_EQ(b3->SetPosition(NAN, 0, 0, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
  EXPECT_EQ(b3->SetPosition(0, 0, 0, 7), DSERR_INVALIDPARAM);
  EXPECT_EQ(device_->Listener().SetOrientation({0, 0, 0}, {0, 1, 0}, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
}

TEST_F(MixerTest, DopplerRaisesThePitchOfAnApproachingSource) {
  const auto samples = testing::Ramp(20000, 0, 3);
  auto b = Make(samples, k3DFlags);
  auto b3 = b->Get3D();
  b3->SetPosition(0, 0, 10, DS3D_IMMEDIATE);
  b3->SetVelocity(0, 0, -34.33f, DS3D_IMMEDIATE);  // a tenth of the speed of sound, toward us
  b->Play(0);
  Mix(1000);
  uint32_t play = 0;
  b->GetCurrentPosition(&play, nullptr);
  // Approaching at a tenth of the speed of sound scales the rate by 1 / (1 - 0.1), so 1000 output
  // frames use about 1111 source frames, which is play / 2.
  EXPECT_NEAR(play / 2.0, 1000 / 0.9, 2.0);
}

TEST_F(MixerTest, PublishedValues) {
  // The raw values are checked against DirectSound's published numbers.
  EXPECT_EQ(uint32_t(DSERR_INVALIDPARAM), 0x80070057u);
  EXPECT_EQ(uint32_t(DSERR_CONTROLUNAVAIL), 0x8878001Eu);
  EXPECT_EQ(uint32_t(DSERR_BADFORMAT), 0x88780064u);
  EXPECT_EQ(DS_NO_VIRTUALIZATION, 0x0878000A);
  EXPECT_EQ(DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME, 0xF0u);
  EXPECT_EQ(DSBSTATUS_LOOPING, 4u);
}

TEST(MixerDevice, UnavailableOutputMeansNoDevice) {
  SetOutputModeForTesting(OutputMode::Unavailable);
  // When output is unavailable, Create returns null.
  EXPECT_EQ(SoundDevice::Create(), nullptr);
  SetOutputModeForTesting(OutputMode::Device);
}

// The real output path: SDL's dummy driver pulls the mix on its own thread.
TEST(MixerDevice, OutputThreadAdvancesPlayback) {
  // The dummy driver takes the mix on SDL's thread without any hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SetOutputModeForTesting(OutputMode::Device);
  auto device = SoundDevice::Create();
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->HasOutputDevice());
  EXPECT_GT(device->OutputRate(), 0);
  BufferDesc desc;
  desc.flags = kPlainFlags;
  desc.format = MakePcmFormat(1, 22050, 16);
  desc.data = std::make_shared<const std::vector<uint8_t>>(testing::Pcm16(testing::Ramp(22050)));
  std::unique_ptr<SoundBuffer> b;
  ASSERT_EQ(device->CreateSoundBuffer(desc, &b), DS_OK);
  b->Play(DSBPLAY_LOOPING);
  uint32_t play = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Here only SDL's thread advances playback, so the loop waits up to five seconds for the cursor
  // to leave 0.
  while (play == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
    b->GetCurrentPosition(&play, nullptr);
  }
  EXPECT_GT(play, 0u);
  // The buffer is released before the device that created it.
  b.reset();
  device.reset();
}

}  // namespace
}  // namespace zarvo::audio
