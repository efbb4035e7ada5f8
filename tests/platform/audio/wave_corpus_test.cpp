// Runs the wave reader over valid files, every truncation of them and a few thousand
// deterministic mutations: each must decode to sane PCM or be refused, never crash.
#include <gtest/gtest.h>

#include "platform/audio/wave_file.h"
#include "wave_samples.h"

namespace zarvo::audio {
namespace {

// Seeds builds the corpus: 16-bit PCM mono and stereo, 8-bit stereo PCM with 301 bytes of 0x80
// (unsigned 8-bit silence, giving an odd data length), six libsndfile encodings of one sine, and a
// stereo IMA ADPCM file at 11025 Hz.
std::vector<std::vector<uint8_t>> Seeds() {
  const auto sine = testing::Sine(600, 0.02);
  std::vector<std::vector<uint8_t>> seeds = {
      testing::Pcm16Wave(testing::Ramp(300)),
      testing::Pcm16Wave(testing::Ramp(300), 2, 44100),
      BuildWaveFile(MakePcmFormat(2, 8000, 8), std::vector<uint8_t>(301, 0x80)),
  };
  for (int subtype : {SF_FORMAT_IMA_ADPCM, SF_FORMAT_MS_ADPCM, SF_FORMAT_GSM610, SF_FORMAT_ULAW, SF_FORMAT_ALAW,
                      SF_FORMAT_FLOAT})
    seeds.push_back(testing::EncodeWave(sine, subtype));
  seeds.push_back(testing::EncodeWave(testing::Sine(600, 0.03), SF_FORMAT_IMA_ADPCM, 11025, 2));
  return seeds;
}

// Everything a decoded wave may be.
void ExpectSane(const WaveData& wave) {
  // ASSERT returns from this helper at once, so the modulo below only runs on a format that passed
  // IsPlayablePcm.
  ASSERT_TRUE(IsPlayablePcm(wave.format));
  EXPECT_EQ(wave.samples.size() % wave.format.blockAlign, 0u);
  EXPECT_LE(wave.samples.size(), kMaxPcmBytes);
}

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : state_(seed) {}
  // One xorshift step with shifts 13, 7 and 17 on the 64-bit state, returning its low 32 bits; a
  // fixed seed gives the same sequence on every run, so a failing mutation can be reproduced.
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_);
  }
  void Mutate(std::vector<uint8_t>& v) {
    static const uint32_t interesting[] = {0, 1, 2, 3, 4, 16, 0x7F, 0xFF, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u,
                                           0xFFFFFFFFu, 0xFFFFFFF0u};
    // One to four edits per file; the loop also stops once erasures empty the vector, because each
    // position is taken modulo its size.
    const int ops = 1 + int(Next() % 4);
    for (int i = 0; i < ops && !v.empty(); ++i) {
      const std::size_t at = Next() % v.size();
      switch (Next() % 5) {
        case 0: v[at] = static_cast<uint8_t>(Next()); break;
        case 1: v[at] ^= static_cast<uint8_t>(1u << (Next() % 8)); break;
        case 2: {
          const uint32_t x = interesting[Next() % std::size(interesting)];
          // Writes the chosen value little-endian, cut at the end of the buffer: at = size - 2
          // writes only its two low bytes.
          for (std::size_t k = 0; k < 4 && at + k < v.size(); ++k) v[at + k] = static_cast<uint8_t>(x >> (8 * k));
          break;
        }
        case 3: v.erase(v.begin() + static_cast<std::ptrdiff_t>(at),
                        v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), at + 1 + Next() % 16)));
          break;
        // Inserts 1 to 8 copies of one random byte before position at.
        default: v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), 1 + Next() % 8, static_cast<uint8_t>(Next()));
      }
    }
  }

 private:
  uint64_t state_;
};

TEST(WaveCorpus, ValidFilesDecode) {
  for (const auto& seed : Seeds()) {
    WaveData wave;
    ASSERT_TRUE(DecodeWave(seed, &wave));
    ExpectSane(wave);
  }
}

TEST(WaveCorpus, TruncationsAndMutationsAreDecodedOrRefused) {
  const auto seeds = Seeds();
  ::testing::internal::CaptureStdout();  // conversion failures print their text
  int decoded = 0, refused = 0;
  for (const auto& seed : seeds) {
    // Every proper prefix, from empty up to one byte short; the whole file is covered by
    // ValidFilesDecode.
    for (std::size_t n = 0; n < seed.size(); ++n) {
      WaveData wave;
      if (DecodeWave(std::span<const uint8_t>(seed.data(), n), &wave)) {
        ++decoded;
        ExpectSane(wave);
      } else {
        ++refused;
      }
    }
  }
  Mutator m(0x9E3779B97F4A7C15ull);
  for (int i = 0; i < 4000; ++i) {
    // A copy, so the seeds stay intact for later rounds.
    std::vector<uint8_t> v = seeds[m.Next() % seeds.size()];
    m.Mutate(v);
    WaveData wave;
    if (DecodeWave(v, &wave)) {
      ++decoded;
      ExpectSane(wave);
    } else {
      ++refused;
    }
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // Both counts must pass 100, so a reader that accepts everything or refuses everything fails.
  EXPECT_GT(decoded, 100);
  EXPECT_GT(refused, 100);
  // Only the conversion failure texts ever reach the standard output.
  std::size_t start = 0;
  while (start < printed.size()) {
    const std::size_t end = printed.find('\n', start);
    const std::string line = printed.substr(start, end - start);
    // rfind with position 0 is a prefix test; a trailing newline ends the loop with start equal to
    // the size, so no empty line is checked.
    EXPECT_TRUE(line.rfind("acm", 0) == 0 || line == "malloc() failed!") << line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace
}  // namespace zarvo::audio
