#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "platform/audio/temp_folder.h"
#include "platform/audio/wave_file.h"
#include "wave_samples.h"

namespace zarvo::audio {
namespace {

using testing::EncodeWave;
using testing::Pcm16;
using testing::Pcm16Wave;
using testing::Ramp;

void Put32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void Put16(std::vector<uint8_t>& v, std::size_t at, uint16_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}

TEST(WaveFile, ReadsWhatItWrites) {
  const auto samples = Ramp(1000);
  for (uint16_t channels : {1, 2}) {
    WaveData wave;
    ASSERT_TRUE(ParseWave(Pcm16Wave(samples, channels, 44100), &wave));
    EXPECT_EQ(wave.format.formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wave.format.channels, channels);
    EXPECT_EQ(wave.format.samplesPerSec, 44100u);
    EXPECT_EQ(wave.format.blockAlign, 2 * channels);
    EXPECT_EQ(wave.samples, Pcm16(samples));
    EXPECT_TRUE(IsPlayablePcm(wave.format));
  }
  const std::vector<uint8_t> header = Pcm16Wave({});
  ASSERT_EQ(header.size(), 44u);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
  EXPECT_EQ(header[4], 36);
}

// Chunks before, between and after with odd sizes, padded to even lengths as the layout has it.
TEST(WaveFile, SkipsOtherChunksAndPadding) {
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  auto chunk = [&](const char* id, std::vector<uint8_t> body) {
    file.insert(file.end(), id, id + 4);
    const auto n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(n >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    if (n & 1) file.push_back(0);
  };
  chunk("LIST", {1, 2, 3});
  std::vector<uint8_t> fmt(16);
  Put16(fmt, 0, WAVE_FORMAT_PCM);
  Put16(fmt, 2, 1);
  Put32(fmt, 4, 8000);
  Put32(fmt, 8, 8000);
  Put16(fmt, 12, 1);
  Put16(fmt, 14, 8);
  chunk("fmt ", fmt);
  chunk("junk", {9});
  chunk("data", {10, 20, 30, 40, 50});
  chunk("cue ", {1, 2, 3, 4});
  Put32(file, 4, static_cast<uint32_t>(file.size() - 8));
  WaveData wave;
  ASSERT_TRUE(ParseWave(file, &wave));
  EXPECT_EQ(wave.format.bitsPerSample, 8);
  EXPECT_EQ(wave.samples, (std::vector<uint8_t>{10, 20, 30, 40, 50}));
  // An odd data chunk at the very end without its pad byte is still whole.
  file.resize(file.size() - 12 - 1);
  ASSERT_TRUE(ParseWave(file, &wave));
  EXPECT_EQ(wave.samples.size(), 5u);
}

TEST(WaveFile, RefusesMalformedFiles) {
  const std::vector<uint8_t> good = Pcm16Wave(Ramp(100), 2);
  struct Case {
    const char* name;
    std::size_t offset;
    uint32_t value;
    int width;
  } cases[] = {
      {"data size beyond the file", 40, 100000, 4},
      {"billions of samples", 40, 0xFFFFFFF0u, 4},
      {"format size beyond the file", 16, 0x7FFFFFFF, 4},
      {"zero channels", 22, 0, 2},
      {"absurd channel count", 22, 60000, 2},
      {"zero block alignment", 32, 0, 2},
      {"block alignment not matching", 32, 3, 2},
      {"zero sample rate", 24, 0, 4},
      {"odd PCM sample size", 34, 12, 2},
      {"not RIFF", 0, 0x46464952u + 1, 4},
      {"not WAVE", 8, 0x45564157u + 1, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.width == 4)
      Put32(bad, c.offset, c.value);
    else
      Put16(bad, c.offset, static_cast<uint16_t>(c.value));
    WaveData wave;
    EXPECT_FALSE(DecodeWave(bad, &wave)) << c.name;
  }
  WaveData wave;
  EXPECT_FALSE(ParseWave(std::span<const uint8_t>(good.data(), 30), &wave)) << "cut inside the format chunk";
  EXPECT_FALSE(ParseWave({}, &wave)) << "empty";
  std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
  EXPECT_FALSE(ParseWave(noData, &wave)) << "no data chunk";
}

TEST(WaveFile, ConvertsAdpcmAndOtherEncodingsToPcm) {
  const auto source = testing::Sine(4000, 0.01);
  struct Case {
    const char* name;
    int subtype;
    uint16_t tag;
    int tolerance;
  } cases[] = {
      {"IMA ADPCM", SF_FORMAT_IMA_ADPCM, WAVE_FORMAT_IMA_ADPCM, 600},
      {"MS ADPCM", SF_FORMAT_MS_ADPCM, WAVE_FORMAT_ADPCM, 600},
      {"u-law", SF_FORMAT_ULAW, WAVE_FORMAT_MULAW, 400},
      {"A-law", SF_FORMAT_ALAW, WAVE_FORMAT_ALAW, 400},
      {"GSM 6.10", SF_FORMAT_GSM610, WAVE_FORMAT_GSM610, 4000},
      {"float", SF_FORMAT_FLOAT, WAVE_FORMAT_IEEE_FLOAT, 1},
      {"24-bit PCM", SF_FORMAT_PCM_24, WAVE_FORMAT_PCM, 1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = EncodeWave(source, c.subtype);
    ASSERT_FALSE(file.empty()) << c.name;
    WaveData parsed;
    ASSERT_TRUE(ParseWave(file, &parsed)) << c.name;
    EXPECT_EQ(parsed.format.formatTag, c.tag) << c.name;
    WaveData wave;
    ASSERT_TRUE(DecodeWave(file, &wave)) << c.name;
    EXPECT_TRUE(IsPlayablePcm(wave.format)) << c.name;
    EXPECT_EQ(wave.format.bitsPerSample, 16) << c.name;
    EXPECT_EQ(wave.format.samplesPerSec, 22050u) << c.name;
    ASSERT_GE(wave.samples.size() / 2, 3000u) << c.name;
    int worst = 0;
    for (std::size_t i = 1000; i < 3000; ++i) {
      const int16_t s = static_cast<int16_t>(wave.samples[2 * i] | (wave.samples[2 * i + 1] << 8));
      worst = std::max(worst, std::abs(s - source[i]));
    }
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

TEST(WaveFile, ConversionFailurePrintsItsText) {
  std::vector<uint8_t> file = Pcm16Wave(Ramp(200));
  Put16(file, 20, 0x5A5A);  // a format tag nothing can decode
  ::testing::internal::CaptureStdout();
  WaveData wave;
  EXPECT_FALSE(DecodeWave(file, &wave));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "acmFormatSuggest() failed!\n");
}

TEST(WaveFile, WritesAndReadsFiles) {
  const std::string folder = SoundTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(std::filesystem::path(folder).filename(), "zrvdata");
  const std::string path = folder + "/wave_file_test_" + std::to_string(::getpid()) + ".wav";
  const auto samples = Ramp(300);
  ASSERT_TRUE(WriteWaveFile(path, MakePcmFormat(1, 11025, 16), Pcm16(samples)));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(path, &bytes));
  WaveData wave;
  ASSERT_TRUE(DecodeWave(bytes, &wave));
  EXPECT_EQ(wave.format.samplesPerSec, 11025u);
  EXPECT_EQ(wave.samples, Pcm16(samples));
  std::filesystem::remove(path);
  EXPECT_FALSE(ReadFileBytes(path, &bytes));
}

TEST(WaveFile, TempFolderFollowsTmpdir) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / ("zarvo_tmpdir_" + std::to_string(::getpid()));
  std::filesystem::create_directories(base);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", base.c_str(), 1);
  EXPECT_EQ(SoundTempFolder(), (base / "zrvdata").string());
  EXPECT_TRUE(std::filesystem::is_directory(base / "zrvdata"));
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace zarvo::audio
