/*
 * Tests the wave audio capture device. A CaptureSource comes from the factory installed by
 * SetCaptureFactoryForTesting and supplies the bytes; Open selects the device by name, and Record
 * takes a length in milliseconds. Stop ends the recording, and Save writes a wave file that the
 * test decodes back and compares with the source samples. Two fake sources cover a complete
 * recording and a source that refuses to start. The third test leaves the factory alone and drives
 * SDL's disk capture driver through environment variables.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/audio/capture.h"
#include "platform/audio/wave_file.h"
#include "wave_samples.h"

namespace zarvo::audio {
namespace {

// Hands out a fixed run of samples, as much as the recording will take.
class FakeSource final : public CaptureSource {
 public:
  explicit FakeSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // Start trims the held bytes to the recording's limit, so only the first maxBytes can ever be
  // collected; in the first test 88200 bytes become 22050.
  bool Start(const WaveFormat& format, std::size_t maxBytes) override {
    format_ = format;
    bytes_.resize(std::min(bytes_.size(), maxBytes));
    started_ = true;
    return true;
  }
  // Each call appends only the bytes not handed out before, so a second Collect adds nothing and
  // no data is delivered twice.
  void Collect(std::vector<uint8_t>* out) override {
    out->insert(out->end(), bytes_.begin() + std::ptrdiff_t(given_), bytes_.end());
    given_ = bytes_.size();
  }
  void Stop() override {}
  WaveFormat format_;
  bool started_ = false;

 private:
  std::vector<uint8_t> bytes_;
  std::size_t given_ = 0;
};

// The process id in the name keeps test processes running at the same time from sharing a file.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".wav"))
      .string();
}

TEST(WaveAudioDevice, RecordsFromTheSourceUpToTheEndPoint) {
  const auto pattern = testing::Ramp(44100);
  SetCaptureFactoryForTesting([&] { return std::make_unique<FakeSource>(testing::Pcm16(pattern)); });
  WaveAudioDevice device;
  // Only the wave audio name opens; "WaveAudio" here and "waveaudio" below both succeed, so the
  // letter case of the name does not matter.
  EXPECT_FALSE(device.Open("cdaudio"));
  EXPECT_FALSE(device.Record(100)) << "not open";
  ASSERT_TRUE(device.Open("WaveAudio"));
  ASSERT_TRUE(device.Record(500));
  EXPECT_TRUE(device.IsRecording());
  // 500 ms x 22050 samples/s x 2 bytes / 1000 = 22050 bytes, all present right away because the
  // fake hands over everything in one Collect.
  EXPECT_EQ(device.RecordedBytes(), 22050u);  // 500 ms at 22,050 Hz, 16-bit mono
  EXPECT_FALSE(device.Save("/nonexistent/x.wav")) << "still recording";
  ASSERT_TRUE(device.Stop());
  const std::string path = TempPath("capture_fake");
  ASSERT_TRUE(device.Save(path));
  device.Close();
  EXPECT_FALSE(device.IsOpen());

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(path, &bytes));
  WaveData wave;
  ASSERT_TRUE(DecodeWave(bytes, &wave));
  EXPECT_EQ(wave.format.samplesPerSec, 22050u);
  // 22050 bytes are 11025 16-bit samples, the start of the ramp in order.
  EXPECT_EQ(wave.samples, testing::Pcm16(std::vector<int16_t>(pattern.begin(), pattern.begin() + 11025)));
  std::filesystem::remove(path);
  // An empty factory keeps the fake out of later tests.
  SetCaptureFactoryForTesting({});
}

TEST(WaveAudioDevice, SourceThatCannotStartRecordsNothing) {
  struct Refusing final : CaptureSource {
    bool Start(const WaveFormat&, std::size_t) override { return false; }
    void Collect(std::vector<uint8_t>*) override {}
    void Stop() override {}
  };
  SetCaptureFactoryForTesting([] { return std::make_unique<Refusing>(); });
  WaveAudioDevice device;
  ASSERT_TRUE(device.Open("waveaudio"));
  // A false Start makes Record fail and leaves the device not recording.
  EXPECT_FALSE(device.Record(1000));
  EXPECT_FALSE(device.IsRecording());
  SetCaptureFactoryForTesting({});
}

// SDL's disk driver reads capture input from a raw file; with no delay it delivers as fast as
// the recording takes it.
TEST(WaveAudioDevice, RecordsThroughSdlDiskCapture) {
  const auto pattern = testing::Ramp(8000, 5, 11);
  const std::string input = TempPath("capture_in");
  const std::string output = TempPath("capture_out");
  {
    std::ofstream raw(input, std::ios::binary);
    const auto bytes = testing::Pcm16(pattern);
    raw.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // The old value is copied out because the pointer from getenv may not survive the setenv calls
  // below; it is restored after the recording.
  const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
  const std::string savedDriver = oldDriver ? oldDriver : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);

  WaveAudioDevice device;
  ASSERT_TRUE(device.Open("waveaudio"));
  ASSERT_TRUE(device.Record(200));  // 4410 frames
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Capture arrives on SDL's thread, so the test polls until 8820 bytes (4410 frames x 2) are in,
  // and gives up after ten seconds so that a stalled driver fails the checks instead of hanging.
  while (device.RecordedBytes() < 8820 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(device.Stop());
  ASSERT_TRUE(device.Save(output));
  device.Close();

  if (oldDriver)
    setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILEIN");
  unsetenv("SDL_DISKAUDIODELAY");

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(output, &bytes));
  WaveData wave;
  ASSERT_TRUE(DecodeWave(bytes, &wave));
  // Only the first 4410 samples of the input file may appear, in order.
  EXPECT_EQ(wave.samples, testing::Pcm16(std::vector<int16_t>(pattern.begin(), pattern.begin() + 4410)));
  std::filesystem::remove(input);
  std::filesystem::remove(output);
}

}  // namespace
}  // namespace zarvo::audio
