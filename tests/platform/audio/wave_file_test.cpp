/*
 * Tests the wave file module: ParseWave reads the RIFF layout as stored, while DecodeWave also
 * converts other encodings to 16-bit PCM, mixes more than two channels down to stereo and refuses
 * malformed headers. Inputs come from Pcm16Wave, from libsndfile through EncodeWave, or are laid
 * out byte by byte with HandMadeWave and FormatBody. Put16 and Put32 patch little-endian fields at
 * fixed offsets to make bad or hand-built headers. The last tests cover a write and read round
 * trip on disk and the temporary folder that follows TMPDIR.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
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

// Little-endian writer with no bounds check; the caller keeps at + 3 inside v.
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
    // The expected block alignment is 2 * channels, so stereo gives 4.
    ASSERT_TRUE(ParseWave(Pcm16Wave(samples, channels, 44100), &wave));
    EXPECT_EQ(wave.format.formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wave.format.channels, channels);
    EXPECT_EQ(wave.format.samplesPerSec, 44100u);
    EXPECT_EQ(wave.format.blockAlign, 2 * channels);
    EXPECT_EQ(wave.samples, Pcm16(samples));
    EXPECT_TRUE(IsPlayablePcm(wave.format));
  }
  // An empty Pcm16Wave is the bare 44-byte header, whose RIFF size field is 44 - 8 = 36.
  const std::vector<uint8_t> header = Pcm16Wave({});
  ASSERT_EQ(header.size(), 44u);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
  EXPECT_EQ(header[4], 36);
}

// Chunks before, between and after with odd sizes, padded to even lengths as the layout has it.
TEST(WaveFile, SkipsOtherChunksAndPadding) {
  // The RIFF size field starts at zero and is filled in once every chunk has been appended.
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  auto chunk = [&](const char* id, std::vector<uint8_t> body) {
    file.insert(file.end(), id, id + 4);
    const auto n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(n >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    // Odd bodies get a pad byte that the size field leaves out: LIST 3 becomes 4 bytes, junk 1
    // becomes 2, data 5 becomes 6.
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
  // The RIFF size counts every byte after the first 8.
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
  // Ramp(100) as stereo is 50 frames or 200 data bytes; the offsets below are fields of the
  // 44-byte header: 16 format size, 22 channels, 24 rate, 32 block alignment, 34 bits, 40 data
  // size.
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
    // The width picks a 32- or 16-bit write; 16-bit values are narrowed by the cast, and 60000
    // still fits.
    if (c.width == 4)
      Put32(bad, c.offset, c.value);
    else
      Put16(bad, c.offset, static_cast<uint16_t>(c.value));
    WaveData wave;
    EXPECT_FALSE(DecodeWave(bad, &wave)) << c.name;
  }
  WaveData wave;
  // The format body runs from byte 20 to 36, so 30 bytes end inside it.
  EXPECT_FALSE(ParseWave(std::span<const uint8_t>(good.data(), 30), &wave)) << "cut inside the format chunk";
  EXPECT_FALSE(ParseWave({}, &wave)) << "empty";
  // 36 bytes keep the RIFF header and the whole format chunk but stop where the data chunk header
  // begins.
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
    // Mono at EncodeWave's default 22050 Hz; a sine of 0.01 cycles per sample repeats every 100
    // samples.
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
    // Only samples 1000 to 2999 are compared, away from both ends of the 4000-sample source, so at
    // least 3000 frames must come out.
    ASSERT_GE(wave.samples.size() / 2, 3000u) << c.name;
    int worst = 0;
    for (std::size_t i = 1000; i < 3000; ++i) {
      // Rebuilds each little-endian 16-bit sample; the tolerances are in these units, so GSM may
      // differ by up to 4000 against an amplitude of 12000.
      const int16_t s = static_cast<int16_t>(wave.samples[2 * i] | (wave.samples[2 * i + 1] << 8));
      worst = std::max(worst, std::abs(s - source[i]));
    }
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

TEST(WaveFile, ConversionFailurePrintsItsText) {
  std::vector<uint8_t> file = Pcm16Wave(Ramp(200));
  // Offset 20 is the format tag; the one failure line the conversion path prints must match
  // exactly.
  Put16(file, 20, 0x5A5A);  // a format tag nothing can decode
  ::testing::internal::CaptureStdout();
  WaveData wave;
  EXPECT_FALSE(DecodeWave(file, &wave));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "acmFormatSuggest() failed!\n");
}

// A wave file image with any format chunk body and data, the way editors write them (no peak
// or fact chunk).
std::vector<uint8_t> HandMadeWave(const std::vector<uint8_t>& formatBody, const std::vector<uint8_t>& data) {
  // The first 20 bytes hold RIFF, a size placeholder, WAVE, the "fmt " id and the format size at
  // 16; the literal's embedded zeros fill the placeholder.
  std::vector<uint8_t> v(20);
  std::memcpy(v.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
  Put32(v, 16, uint32_t(formatBody.size()));
  v.insert(v.end(), formatBody.begin(), formatBody.end());
  const std::size_t at = v.size();
  v.resize(at + 8);
  std::memcpy(v.data() + at, "data", 4);
  Put32(v, at + 4, uint32_t(data.size()));
  v.insert(v.end(), data.begin(), data.end());
  // No pad byte is added, so an odd format or data body leaves its chunk unpadded.
  Put32(v, 4, uint32_t(v.size() - 8));
  return v;
}

// The format chunk body: tag, channels, rate, bytes per second, block, bits; for
// WAVE_FORMAT_EXTENSIBLE also the valid bits, the speaker mask and the sub-format GUID whose
// first field is `subFormat` (1 PCM, 3 float).
std::vector<uint8_t> FormatBody(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t mask = 0,
                                uint16_t subFormat = 0) {
  // 18 bytes are the 16 base fields plus the extra-size field; the extensible form adds 22 more,
  // for 40.
  std::vector<uint8_t> f(tag == WAVE_FORMAT_EXTENSIBLE ? 40 : 18);
  // Stereo 16-bit gives a block of 4 and 22050 * 4 = 88200 bytes per second.
  const uint16_t block = uint16_t(channels * bits / 8);
  Put16(f, 0, tag);
  Put16(f, 2, channels);
  Put32(f, 4, 22050);
  Put32(f, 8, 22050u * block);
  Put16(f, 12, block);
  Put16(f, 14, bits);
  // The extra-size field is 0 for plain formats and 22 for extensible ones.
  Put16(f, 16, uint16_t(f.size() - 18));
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    Put16(f, 18, bits);
    Put32(f, 20, mask);
    const uint8_t guidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // The sub-format code goes in the first four bytes of the GUID; the twelve bytes after it are
    // copied as given.
    Put32(f, 24, subFormat);
    std::memcpy(f.data() + 28, guidTail, 12);
  }
  return f;
}

template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T>& values) {
  // Copies the values' bytes as they lie in memory; when the vector is empty, memcpy is skipped.
  std::vector<uint8_t> v(values.size() * sizeof(T));
  if (!v.empty()) std::memcpy(v.data(), values.data(), v.size());
  return v;
}

std::vector<int16_t> Samples16(const WaveData& wave) {
  std::vector<int16_t> v(wave.samples.size() / 2);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = int16_t(wave.samples[2 * i] | (wave.samples[2 * i + 1] << 8));
  return v;
}

TEST(WaveFile, FloatAndExtensibleDataComesOutAtFullScale) {
  // Full scale is +-1 for float data; 16-bit values are x * 32768, rounded, held to the range.
  const std::vector<float> floats = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 1.5f, -2.0f, 0.1f};
  const std::vector<double> doubles(floats.begin(), floats.end());
  // Traced: 0.5 * 32768 = 16384; 1.0 gives 32768, held to 32767; 1.5 is held to 32767 and -2.0 to
  // -32768; 0.1 * 32768 = 3276.8 rounds to 3277.
  const std::vector<int16_t> expected = {0, 16384, -16384, 32767, -32768, 8192, 32767, -32768, 3277};
  const std::vector<int16_t> pcm = {0, 1, -1, 12345, -32768, 32767, 77, -300};
  struct Case {
    const char* name;
    std::vector<uint8_t> format, data;
    uint16_t channels;
    std::vector<int16_t> samples;
  } cases[] = {
      {"32-bit float", FormatBody(WAVE_FORMAT_IEEE_FLOAT, 1, 32), Bytes(floats), 1, expected},
      {"64-bit float", FormatBody(WAVE_FORMAT_IEEE_FLOAT, 1, 64), Bytes(doubles), 1, expected},
      {"extensible float stereo", FormatBody(WAVE_FORMAT_EXTENSIBLE, 2, 32, 0x3, 3),
       Bytes(std::vector<float>(floats.begin(), floats.end() - 1)), 2,
       std::vector<int16_t>(expected.begin(), expected.end() - 1)},
      {"extensible 16-bit PCM stereo", FormatBody(WAVE_FORMAT_EXTENSIBLE, 2, 16, 0x3, 1), Bytes(pcm), 2, pcm},
      {"extensible 16-bit PCM mono", FormatBody(WAVE_FORMAT_EXTENSIBLE, 1, 16, 0x4, 1), Bytes(pcm), 1, pcm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveData wave;
    std::string error;
    ASSERT_TRUE(DecodeWave(HandMadeWave(c.format, c.data), &wave, &error)) << error;
    EXPECT_TRUE(IsPlayablePcm(wave.format));
    EXPECT_EQ(wave.format.channels, c.channels);
    EXPECT_EQ(wave.format.bitsPerSample, 16);
    EXPECT_EQ(wave.format.samplesPerSec, 22050u);
    EXPECT_EQ(Samples16(wave), c.samples);
  }
}

TEST(WaveFile, MoreThanTwoChannelsAreMixedDownToStereo) {
  // Left speakers go left, right speakers right, centres to both at 1/sqrt(2), the
  // low-frequency channel nowhere; each side is divided by the sum of its gains.
  constexpr double c = 0.70710678118654752;
  // Turns full-scale units back into 16-bit values by rounding. For the quad case: (16000 + 0.7071
  // * 4000) / 1.7071 ≈ 11029.4, so out gives 11029 on the left, and the right gives -3029.
  auto out = [](double x) { return int16_t(std::lround(x * 32768.0)); };
  const int16_t fl = 16000, fr = -8000, fc = 4000, lfe = 30000, back = 2000, side = -6000;
  struct Case {
    const char* name;
    std::vector<uint8_t> format;
    std::vector<int16_t> frame;
    double left, right;  // in units of full scale
  } cases[] = {
      {"quad without a mask (FL FR FC LFE)", FormatBody(WAVE_FORMAT_PCM, 4, 16), {fl, fr, fc, lfe},
       (fl + c * fc) / (1 + c) / 32768.0, (fr + c * fc) / (1 + c) / 32768.0},
      {"5.1 with back speakers", FormatBody(WAVE_FORMAT_EXTENSIBLE, 6, 16, 0x3F, 1), {fl, fr, fc, lfe, back, side},
       (fl + c * fc + back) / (2 + c) / 32768.0, (fr + c * fc + side) / (2 + c) / 32768.0},
      {"5.1 with side speakers", FormatBody(WAVE_FORMAT_EXTENSIBLE, 6, 16, 0x60F, 1), {fl, fr, fc, lfe, side, back},
       (fl + c * fc + side) / (2 + c) / 32768.0, (fr + c * fc + back) / (2 + c) / 32768.0},
      {"three front speakers", FormatBody(WAVE_FORMAT_EXTENSIBLE, 3, 16, 0x7, 1), {fl, fr, fc},
       (fl + c * fc) / (1 + c) / 32768.0, (fr + c * fc) / (1 + c) / 32768.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<int16_t> data;
    // Three identical frames check that every frame is mixed the same way.
    for (int frame = 0; frame < 3; ++frame) data.insert(data.end(), k.frame.begin(), k.frame.end());
    WaveData wave;
    std::string error;
    ASSERT_TRUE(DecodeWave(HandMadeWave(k.format, Bytes(data)), &wave, &error)) << error;
    EXPECT_TRUE(IsPlayablePcm(wave.format));
    EXPECT_EQ(wave.format.channels, 2);
    const std::vector<int16_t> want = {out(k.left), out(k.right), out(k.left), out(k.right), out(k.left), out(k.right)};
    EXPECT_EQ(Samples16(wave), want);
  }
  // Full scale in every channel stays in range.
  std::vector<int16_t> loud(8, -32768);
  WaveData wave;
  ASSERT_TRUE(DecodeWave(HandMadeWave(FormatBody(WAVE_FORMAT_PCM, 8, 16), Bytes(loud)), &wave));
  EXPECT_EQ(Samples16(wave), (std::vector<int16_t>{-32768, -32768}));
}

TEST(WaveFile, WritesAndReadsFiles) {
  const std::string folder = SoundTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(std::filesystem::path(folder).filename(), "zrvdata");
  // The process id keeps the file name apart from other test processes running at the same time.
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
  // Once the file is removed, reading it must fail.
  EXPECT_FALSE(ReadFileBytes(path, &bytes));
}

TEST(WaveFile, TempFolderFollowsTmpdir) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / ("zarvo_tmpdir_" + std::to_string(::getpid()));
  std::filesystem::create_directories(base);
  const char* old = std::getenv("TMPDIR");
  // The value is copied before setenv, because the pointer getenv returned need not stay valid
  // after the environment changes.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", base.c_str(), 1);
  EXPECT_EQ(SoundTempFolder(), (base / "zrvdata").string());
  EXPECT_TRUE(std::filesystem::is_directory(base / "zrvdata"));
  // Puts TMPDIR back, or unsets it again, so later tests in the process see the environment as it
  // was.
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace zarvo::audio
