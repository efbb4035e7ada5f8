// The public command layer: argument order and defaults reach the module as they should.
#include "platform/audio/capture.h"
#include "sound_fixture.h"
#include "zarvo/sound.h"

namespace zarvo::sound::testing {
namespace {

// Every call goes through the zarvo:: wrappers rather than the module functions, so each check
// confirms that an omitted argument takes its default and that positional arguments land in the
// right slot.
TEST_F(SoundTest, CommandLayerForwards) {
  const std::string path = Write("api.wav", Pcm16Wave(Ramp(4000)));
  zarvo::LoadSound(path.c_str(), 1);
  zarvo::CloneSound(2, 1);
  EXPECT_EQ(zarvo::SoundExists(2), 1);
  EXPECT_EQ(TakeError(), 0);

  // With only an ID both loop points stay at kNoLoopPoint; a second argument sets only the start,
  // leaving the end unset.
  zarvo::LoopSound(1);
  EXPECT_EQ(FindSound(1)->loopStart, kNoLoopPoint);
  EXPECT_EQ(FindSound(1)->loopEnd, kNoLoopPoint);
  zarvo::LoopSound(1, 100);
  EXPECT_EQ(FindSound(1)->loopStart, 100u);
  EXPECT_EQ(FindSound(1)->loopEnd, kNoLoopPoint);
  // Four arguments are start 100, end 2000 and then the starting cursor 1500, which the byte
  // position read back confirms.
  zarvo::LoopSound(1, 100, 2000, 1500);
  EXPECT_EQ(FindSound(1)->loopEnd, 2000u);
  EXPECT_EQ(Cursor(1), 1500u);
  EXPECT_EQ(zarvo::SoundLooping(1), 1);

  zarvo::PlaySound(2);
  EXPECT_EQ(Cursor(2), 0u);
  // The optional second argument of PlaySound is a byte position: 600 here, while the one-argument
  // form restarts at 0.
  zarvo::PlaySound(2, 600);
  EXPECT_EQ(Cursor(2), 600u);
  zarvo::SetSoundVolume(2, 50);
  zarvo::SetSoundPan(2, -300);
  zarvo::SetSoundSpeed(2, 11025);
  EXPECT_EQ(zarvo::SoundVolume(2), 50);
  EXPECT_EQ(zarvo::SoundPan(2), -300);
  EXPECT_EQ(zarvo::SoundSpeed(2), 11025);
  zarvo::PauseSound(2);
  EXPECT_EQ(zarvo::SoundPaused(2), 1);
  zarvo::ResumeSound(2);
  zarvo::StopSound(2);
  EXPECT_EQ(zarvo::SoundPlaying(2), 0);
  zarvo::DeleteSound(2);
  EXPECT_EQ(zarvo::SoundExists(2), 0);

  zarvo::Load3DSound(path.c_str(), 3);
  zarvo::PositionSound(3, 100, 200, 300);
  zarvo::PositionListener(1, 2, 3);
  zarvo::RotateListener(10, 20, 30);
  zarvo::ScaleListener(2);
  EXPECT_EQ(zarvo::SoundIs3D(3), 1);
  EXPECT_FLOAT_EQ(zarvo::SoundPositionZ(3), 300);
  // The expected value is 2, the listener's Y, not the 200 given to PositionSound for sound 3.
  EXPECT_FLOAT_EQ(zarvo::GetSoundPositionY(3), 2);
  EXPECT_FLOAT_EQ(zarvo::ListenerPositionY(), 2);
  EXPECT_FLOAT_EQ(zarvo::ListenerAngleZ(), 30);
  EXPECT_EQ(TakeError(), 0);

  // RecordSound without a duration records five seconds.
  audio::SetCaptureFactoryForTesting([] {
    // Endless fills whatever maximum the recorder passes to Start, so the recorded size shows how
    // long RecordSound asked for.
    struct Endless final : audio::CaptureSource {
      std::size_t max = 0;
      bool Start(const audio::WaveFormat&, std::size_t maxBytes) override {
        max = maxBytes;
        return true;
      }
      void Collect(std::vector<uint8_t>* out) override { out->resize(max, 0); }
      void Stop() override {}
    };
    return std::make_unique<Endless>();
  });
  zarvo::RecordSound(4);
  zarvo::StopRecordingSound();
  // The empty factory is restored before any ASSERT can end the test, so later tests never get
  // this source.
  audio::SetCaptureFactoryForTesting({});
  ASSERT_EQ(zarvo::SoundExists(4), 1);
  // 5 s × 22050 frames per second × 2 bytes per 16-bit mono frame = 220,500 bytes.
  EXPECT_EQ(FindSound(4)->buffer->Size(), 5u * 22050 * 2);
  const std::string saved = (folder_ / "api_saved.wav").string();
  zarvo::SaveSound(saved.c_str(), 4);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_TRUE(std::filesystem::exists(saved));
}

}  // namespace
}  // namespace zarvo::sound::testing
