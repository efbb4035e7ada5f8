/*
 * Tests recording into a sound through a scripted capture source, and what follows from it: the
 * temporary WAV file, playback, saving, cloning and deletion. PatternSource hands over its whole
 * sample run on the first Collect, cut to the byte limit passed to Start, and nothing afterwards.
 * RecordTest installs a factory that makes one such source per recording in SetUp and removes it
 * in TearDown before the module stops.
 */
#include "platform/audio/capture.h"
#include "platform/audio/wave_file.h"
#include "sound_fixture.h"

namespace zarvo::sound::testing {
namespace {

// A capture source that delivers a fixed run of samples at once.
class PatternSource final : public audio::CaptureSource {
 public:
  explicit PatternSource(std::vector<int16_t> samples) : samples_(std::move(samples)) {}
  bool Start(const audio::WaveFormat& format, std::size_t maxBytes) override {
    bytes_ = Pcm16(samples_);
    // Cutting to maxBytes lets the recorded length follow the requested duration: 500 ms gives
    // 22050 bytes.
    bytes_.resize(std::min(bytes_.size(), maxBytes));
    // Any format other than PCM is refused, so no recording would start.
    return format.formatTag == audio::WAVE_FORMAT_PCM;
  }
  void Collect(std::vector<uint8_t>* out) override {
    out->insert(out->end(), bytes_.begin(), bytes_.end());
    // Cleared so a second Collect adds nothing.
    bytes_.clear();
  }
  void Stop() override {}

 private:
  std::vector<int16_t> samples_;
  std::vector<uint8_t> bytes_;
};

class RecordTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    pattern_ = Ramp(30000, 3, 29);
    // Each source gets its own copy of pattern_, taken by value in the constructor.
    audio::SetCaptureFactoryForTesting([this] { return std::make_unique<PatternSource>(pattern_); });
  }
  void TearDown() override {
    audio::SetCaptureFactoryForTesting({});
    SoundTest::TearDown();
  }
  std::vector<int16_t> pattern_;
};

TEST_F(RecordTest, RecordingBecomesASoundThatCanBeSaved) {
  LoadRamp(5);
  RecordSound(5, 500);
  // Recording into an occupied ID deletes the old sound at once.
  EXPECT_EQ(SoundExists(5), 0) << "the old sound goes when recording starts";
  StopRecordingSound();
  ASSERT_EQ(TakeError(), 0);
  ASSERT_EQ(SoundExists(5), 1);
  EXPECT_EQ(FindSound(5)->recorded, 1);
  EXPECT_EQ(FindSound(5)->buffer->Size(), 22050u);  // 500 ms of 16-bit mono at 22,050 Hz
  const std::string temp = RecordingFile(5);
  // The file sits under the TMPDIR set by the fixture, named after the sound ID.
  EXPECT_EQ(temp, (folder_ / "zrvdata" / "tempfile5.wav").string());
  EXPECT_TRUE(std::filesystem::exists(temp));

  PlaySound(5, 0);
  const auto out = Mix(200);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(out[2 * i], pattern_[i]);

  const std::string saved = (folder_ / "saved.wav").string();
  SaveSound(saved.c_str(), 5);
  EXPECT_EQ(TakeError(), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(audio::ReadFileBytes(saved, &bytes));
  audio::WaveData wave;
  ASSERT_TRUE(audio::DecodeWave(bytes, &wave));
  // The 22050 recorded bytes are 11025 16-bit samples, the first 11025 of the pattern.
  EXPECT_EQ(wave.samples, Pcm16(std::vector<int16_t>(pattern_.begin(), pattern_.begin() + 11025)));

  // Once its file is gone the sound no longer counts as recorded.
  std::filesystem::remove(temp);
  SaveSound(saved.c_str(), 5);
  EXPECT_EQ(TakeError(), 3008);
  EXPECT_EQ(FindSound(5)->recorded, 0);
}

TEST_F(RecordTest, ClonesOfRecordingsAndDeletedRecordings) {
  RecordSound(2, 100);
  StopRecordingSound();
  ASSERT_EQ(SoundExists(2), 1);
  CloneSound(3, 2);
  SaveSound((folder_ / "clone.wav").c_str(), 3);
  EXPECT_EQ(TakeError(), 3008) << "the clone has no recording file of its own";
  DeleteSound(2);
  // Deleting a recorded sound also removes its temporary file.
  EXPECT_FALSE(std::filesystem::exists(RecordingFile(2)));
  StopRecordingSound();  // nothing recording: nothing happens
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(RecordTest, SourceThatCannotRecord) {
  // A factory returning null means no source can be made; the command then creates nothing and
  // reports no error.
  audio::SetCaptureFactoryForTesting([] { return std::unique_ptr<audio::CaptureSource>(); });
  RecordSound(4, 100);
  StopRecordingSound();
  EXPECT_EQ(SoundExists(4), 0);
  EXPECT_EQ(TakeError(), 0);
}

}  // namespace
}  // namespace zarvo::sound::testing
