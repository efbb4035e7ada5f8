/*
 * Checks that ParseMidiFile builds a tempo map from hand-made Standard MIDI File bytes and refuses
 * malformed ones. It then passes valid, truncated and randomly mutated WAV, Ogg and MIDI files
 * through Graph::Open, playback and a seek, expecting each to be refused or played without
 * failing. Header, Track, Join and kEnd assemble MIDI byte streams. The fixture supplies the
 * folder, the file writers, Chunk, PutBe and Mix.
 */
#include <cstdint>

#include "media_fixture.h"
#include "platform/media/midi_file.h"

// libsndfile 1.2 leaks the Vorbis decoder's setup when it gives up on a damaged Ogg header;
// that is the library's, not ours, and must not fail sanitizer builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace zarvo::media::testing {
namespace {

// Wraps event bytes in a chunk tagged MTrk using the fixture's Chunk.
std::vector<uint8_t> Track(std::vector<uint8_t> events) {
  return Chunk("MTrk", events);
}

// Builds the MThd header with big-endian length, format, track count and division. The length
// defaults to 6, the size of those three fields; other values build the header-length refusal
// case.
std::vector<uint8_t> Header(uint16_t format, uint16_t tracks, uint16_t division, uint32_t length = 6) {
  std::vector<uint8_t> h{'M', 'T', 'h', 'd'};
  PutBe(h, length, 4);
  PutBe(h, format, 2);
  PutBe(h, tracks, 2);
  PutBe(h, division, 2);
  return h;
}

// Concatenates the byte blocks in the order given.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The smallest track body; valid tracks in the cases end with it, so each file differs only in its
// named fault.
const std::vector<uint8_t> kEnd{0x00, 0xFF, 0x2F, 0x00};

TEST(MidiFileTest, TimingFollowsTheTempoMap) {
  // 480 ticks per quarter: a quarter at 120 bpm, then tempo 1 s per quarter for 960 ticks.
  const auto file = Join({Header(0, 1, 480), Track({0x00, 0x90, 60, 100, 0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,
                                                    0x87, 0x40, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00})});
  MidiTiming timing;
  ASSERT_TRUE(ParseMidiFile(file, &timing));
  // 480 ticks for the first note plus 960 after the tempo change.
  EXPECT_EQ(timing.lengthTicks, 1440);
  EXPECT_DOUBLE_EQ(timing.SecondsAt(480), 0.5);
  // The first 480 ticks take 0.5 s at 120 bpm; the next 960 take 2 s at 1 s per quarter, 2.5 s in
  // all.
  EXPECT_DOUBLE_EQ(timing.LengthSeconds(), 2.5);
  // 1.5 s is 1 s past tick 480, at 480 ticks a second: 480 + 480 = 960.
  EXPECT_EQ(timing.TickAt(1.5), 960);
  EXPECT_EQ(timing.TickAt(10), 1440);  // held to the length
  // A negative time clamps to tick 0.
  EXPECT_EQ(timing.TickAt(-1), 0);

  // Running status, sysex, an unknown chunk before the track and padding after its end.
  const auto loose = Join({Header(1, 1, 96), Chunk("XFIH", {1, 2, 3}),
                           Track({0x00, 0x90, 60, 100, 0x10, 62, 100, 0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x2F,
                                  0x00, 0x55, 0x55})});
  // Format 1 with one track is accepted, unlike format 0 with two below.
  ASSERT_TRUE(ParseMidiFile(loose, &timing));
  // The only nonzero delta is 0x10, so the length is 16 ticks and the padding after end of track
  // adds nothing.
  EXPECT_EQ(timing.lengthTicks, 16);
}

TEST(MidiFileTest, MalformedFilesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  // Each file breaks one rule named by what; an accepted case fails with that name.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"header length", Join({Header(0, 1, 480, 8), {0, 0}, Track(kEnd)})},
      {"format 2", Join({Header(2, 1, 480), Track(kEnd)})},
      {"no tracks", Header(1, 0, 480)},
      {"format 0 with two tracks", Join({Header(0, 2, 480), Track(kEnd), Track(kEnd)})},
      {"SMPTE division", Join({Header(0, 1, 0xE728), Track(kEnd)})},
      {"zero division", Join({Header(0, 1, 0), Track(kEnd)})},
      {"missing track", Join({Header(1, 2, 480), Track(kEnd)})},
      {"track past the file", Join({Header(0, 1, 480), {'M', 'T', 'r', 'k', 0, 0, 0, 9}, kEnd})},
      {"binary chunk id", Join({Header(0, 1, 480), Chunk("\x01\x02\x03\x04", {}), Track(kEnd)})},
      {"no end of track", Join({Header(0, 1, 480), Track({0x00, 0x90, 60, 100})})},
      {"data byte with the top bit", Join({Header(0, 1, 480), Track({0x00, 0x90, 0x80, 100, 0x00, 0xFF, 0x2F, 0x00})})},
      {"running status at the start", Join({Header(0, 1, 480), Track({0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00})})},
      {"meta past the chunk", Join({Header(0, 1, 480), Track({0x00, 0xFF, 0x01, 0x7F, 'a', 0x00, 0xFF, 0x2F, 0x00})})},
      {"sysex past the chunk", Join({Header(0, 1, 480), Track({0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0xF7})})},
      {"tempo zero", Join({Header(0, 1, 480), Track({0x00, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00})})},
      {"short tempo", Join({Header(0, 1, 480), Track({0x00, 0xFF, 0x51, 0x02, 1, 0, 0x00, 0xFF, 0x2F, 0x00})})},
      {"five-byte delta", Join({Header(0, 1, 480), Track({0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00})})},
      {"system common event", Join({Header(0, 1, 480), Track({0x00, 0xF2, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00})})},
  };
  for (const Case& c : cases) {
    MidiTiming timing;
    EXPECT_FALSE(ParseMidiFile(c.file, &timing)) << c.what;
  }
}

// Valid files, truncations and deterministic mutations of them: every one either opens and
// plays to its end or is refused; none crashes or hangs.
TEST_F(MediaTest, DamagedFilesAreRefusedOrPlayedSafely) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  ASSERT_TRUE(WriteWav(folder_ / "seed.wav", Ramp(1500)));
  ASSERT_TRUE(WriteOgg(folder_ / "seed.ogg", Tone(3000)));
  seeds.emplace_back("wav", ReadBytes(folder_ / "seed.wav"));
  seeds.emplace_back("ogg", ReadBytes(folder_ / "seed.ogg"));
  seeds.emplace_back("mid", MidiFile(3, 60));

  // Fixed-seed linear congruential generator; uint32_t arithmetic wraps, so the mutants are the
  // same on every run.
  uint32_t random = 12345;
  auto next = [&random] { return random = random * 1664525u + 1013904223u; };
  int opened = 0, refused = 0;
  // Writes the bytes under the seed's extension and opens them. If the file opens, plays up to 64
  // blocks, stopping once GetEvent returns true, then seeks to 0 and mixes again so that seeking
  // in damaged data is exercised too.
  auto attempt = [&](const std::string& ext, const std::vector<uint8_t>& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    const std::string path = folder_ / ("case." + ext);
    WriteBytes(path, bytes);
    auto graph = Graph::Open(path);
    // The comma expression counts the refusal and returns void.
    if (!graph) return ++refused, void();
    ++opened;
    graph->Run();
    long code = 0;
    for (int block = 0; block < 64 && !graph->GetEvent(&code); ++block) Mix(1024);
    graph->SetPosition(0);
    Mix(64);
  };
  for (const auto& [ext, seed] : seeds) {
    attempt(ext, seed, ext + " seed");
    // Fixed cuts at small offsets, plus cuts at half the file and one byte short of it.
    for (std::size_t length : {std::size_t(0), std::size_t(3), std::size_t(12), std::size_t(20), std::size_t(40),
                               seed.size() / 2, seed.size() - 1})
      attempt(ext, std::vector<uint8_t>(seed.begin(), seed.begin() + std::ptrdiff_t(length)),
              ext + " cut at " + std::to_string(length));
    for (int m = 0; m < 120; ++m) {
      auto bytes = seed;
      // Each mutant changes one to four bytes.
      const int changes = 1 + int(next() % 4);
      for (int k = 0; k < changes; ++k) {
        // Mostly the headers, where the sizes and counts are.
        const std::size_t at = next() % 2 ? next() % std::min<std::size_t>(bytes.size(), 64) : next() % bytes.size();
        // A third of the writes store 0xFF; the rest store a random byte.
        bytes[at] = next() % 3 == 0 ? uint8_t(0xFF) : uint8_t(next());
      }
      attempt(ext, bytes, ext + " mutant " + std::to_string(m));
    }
  }
  // Three seeds give 3 × 128 = 384 attempts; both counts above 50 show that the mutations reach
  // both outcomes.
  EXPECT_GT(opened, 50);
  EXPECT_GT(refused, 50);

  // The header alone, or cut inside it, is never a piece.
  for (const auto& [ext, seed] : seeds)
    for (std::size_t length : {std::size_t(0), std::size_t(3), std::size_t(12)}) {
      WriteBytes(folder_ / ("cut." + ext), std::vector<uint8_t>(seed.begin(), seed.begin() + std::ptrdiff_t(length)));
      EXPECT_FALSE(Graph::Open(folder_ / ("cut." + ext))) << ext << " " << length;
    }
}

TEST_F(MediaTest, OversizedMidiFilesAreNotRead) {
  auto file = MidiFile();
  // One byte over kMaxMidiFileBytes, padded with zeros.
  file.resize(kMaxMidiFileBytes + 1, 0);
  WriteBytes(folder_ / "big.mid", file);
  EXPECT_FALSE(Graph::Open(folder_ / "big.mid"));
}

}  // namespace
}  // namespace zarvo::media::testing
