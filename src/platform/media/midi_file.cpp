/*
 * Checks a standard MIDI file chunk by chunk and event by event, keeping only its timing.
 * ParseMidiFile checks the header, walks the chunks, and hands each MTrk body to ParseTrack
 * through a Reader bounded to that chunk. ParseTrack adds the track's tempo events and reports its
 * end-of-track tick. The tempo list is sorted once all tracks are read, and SecondsAt and TickAt
 * walk it to convert between ticks and seconds. Any malformed byte fails the whole file.
 */
#include "platform/media/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarvo::media {
namespace {

// Upper bound on the header's track count.
constexpr int kMaxTracks = 1024;
// 500000 microseconds per quarter note (120 beats per minute) is used until the first tempo event.
constexpr uint32_t kDefaultTempo = 500000;

// A cursor over [begin, end) of the file; every read is checked against end, so a track can never
// read past its own chunk.
class Reader {
 public:
  Reader(std::span<const uint8_t> bytes, std::size_t begin, std::size_t end)
      : bytes_(bytes), pos_(begin), end_(end) {}
  bool AtEnd() const { return pos_ >= end_; }
  std::size_t Left() const { return end_ - pos_; }
  bool Byte(uint8_t* v) {
    if (pos_ >= end_) return false;
    *v = bytes_[pos_++];
    return true;
  }
  bool Skip(std::size_t n) {
    if (n > Left()) return false;
    pos_ += n;
    return true;
  }
  // A variable-length quantity: at most four bytes.
  bool VarLen(uint32_t* v) {
    *v = 0;
    // Seven bits per byte, high bit set when more follow; for example 0x81 0x00 gives 128. A
    // fourth byte with its high bit set fails, so the value fits in 28 bits.
    for (int i = 0; i < 4; ++i) {
      uint8_t b = 0;
      if (!Byte(&b)) return false;
      *v = (*v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  // Callers check Left() before reading through this pointer.
  const uint8_t* Here() const { return bytes_.data() + pos_; }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t pos_;
  std::size_t end_;
};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Chunk ids must be four printable ASCII characters, otherwise the file is refused.
bool PrintableId(const uint8_t* p) {
  return std::all_of(p, p + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// Required lengths of the meta events the synthesiser's reader insists on.
bool MetaLengthOk(uint8_t type, uint32_t length) {
  switch (type) {
    case 0x2F: return length == 0;  // end of track
    case 0x51: return length == 3;  // tempo
    case 0x54: return length == 5;  // SMPTE offset
    case 0x58: return length == 4;  // time signature
    case 0x59: return length == 2;  // key signature
    default: return true;
  }
}

// The Reader is taken by value; tick accumulates the delta times, and running holds the last
// channel status, 0 when there is none.
bool ParseTrack(Reader r, MidiTiming* timing, int64_t* endTick) {
  int64_t tick = 0;
  uint8_t running = 0;
  while (true) {
    uint32_t delta = 0;
    if (!r.VarLen(&delta)) return false;
    tick += delta;
    uint8_t status = 0;
    if (!r.Byte(&status)) return false;
    // The byte just read as status is already the first data byte, so only the second, if any, is
    // still to be read.
    if (status < 0x80) {  // running status: this was the first data byte
      if (!running) return false;
      // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
      // messages carry two.
      const int count = (running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0 ? 1 : 2;
      uint8_t d = 0;
      if (count == 2 && (!r.Byte(&d) || d >= 0x80)) return false;
      continue;
    }
    if (status < 0xF0) {
      running = status;
      const int count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      for (int i = 0; i < count; ++i) {
        uint8_t d = 0;
        if (!r.Byte(&d) || d >= 0x80) return false;
      }
      continue;
    }
    running = 0;  // system and meta events cancel running status
    // System exclusive events are a length followed by that many bytes, skipped unread.
    if (status == 0xF0 || status == 0xF7) {
      uint32_t length = 0;
      if (!r.VarLen(&length) || !r.Skip(length)) return false;
      continue;
    }
    // Any other system status (0xF1 to 0xFE) is refused.
    if (status != 0xFF) return false;
    uint8_t type = 0;
    uint32_t length = 0;
    // The length is checked against what is left before the tempo bytes are read through Here().
    if (!r.Byte(&type) || type >= 0x80 || !r.VarLen(&length) || length > r.Left() || !MetaLengthOk(type, length))
      return false;
    if (type == 0x51) {
      const uint8_t* p = r.Here();
      // A 24-bit big-endian value in microseconds per quarter note; 07 A1 20 gives 500000.
      const uint32_t tempo = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      // A zero tempo is refused, since TickAt divides by the tempo.
      if (tempo == 0) return false;
      timing->tempos.push_back({tick, tempo});
    }
    // This cannot fail: the length was checked against Left() above.
    r.Skip(length);
    // A track without an end-of-track event runs into its chunk's end, and the next read fails.
    if (type == 0x2F) {
      *endTick = tick;
      return true;  // anything after the end of track is padding
    }
  }
}

}  // namespace

// Adds up each tempo segment before `tick` as ticks × microseconds per quarter / 1e6 /
// ticksPerQuarter. With 480 ticks per quarter and no tempo events, tick 960 gives 960 × 500000 /
// 1e6 / 480 = 1.0 s. A tempo event at exactly `tick` is not applied.
double MidiTiming::SecondsAt(int64_t tick) const {
  if (ticksPerQuarter <= 0) return 0;
  double seconds = 0;
  int64_t at = 0;
  uint32_t tempo = kDefaultTempo;
  for (const Tempo& t : tempos) {
    if (t.tick >= tick) break;
    seconds += double(t.tick - at) * tempo / 1e6 / ticksPerQuarter;
    at = t.tick;
    tempo = t.microsPerQuarter;
  }
  return seconds + double(tick - at) * tempo / 1e6 / ticksPerQuarter;
}

int64_t MidiTiming::TickAt(double seconds) const {
  // A division of 0 (no file parsed) gives tick 0, and so does any seconds value that is not
  // positive, NaN included.
  if (ticksPerQuarter <= 0 || !(seconds > 0)) return 0;
  double at = 0;
  int64_t tick = 0;
  uint32_t tempo = kDefaultTempo;
  for (const Tempo& t : tempos) {
    const double next = at + double(t.tick - tick) * tempo / 1e6 / ticksPerQuarter;
    if (next > seconds) break;
    at = next;
    tick = t.tick;
    tempo = t.microsPerQuarter;
  }
  // Inverts the last segment; 1.5 s at 480 ticks per quarter and 500000 gives 1440. The 9e15 cap
  // keeps the cast in range, and the result never passes lengthTicks.
  const double more = (seconds - at) * 1e6 * ticksPerQuarter / tempo;
  return std::min(lengthTicks, tick + static_cast<int64_t>(std::min(more, 9e15)));
}

bool ParseMidiFile(std::span<const uint8_t> bytes, MidiTiming* timing) {
  *timing = MidiTiming{};
  // The header chunk must be "MThd" with length 6, so at least 14 bytes.
  if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0 || Be32(bytes.data() + 4) != 6) return false;
  const int format = Be16(bytes.data() + 8);
  const int tracks = Be16(bytes.data() + 10);
  const int division = Be16(bytes.data() + 12);
  // Format 2 is refused, and format 0 must have exactly one track.
  if (format > 1 || tracks < 1 || tracks > kMaxTracks || (format == 0 && tracks != 1)) return false;
  if (division == 0 || (division & 0x8000)) return false;  // SMPTE time is not played
  timing->format = format;
  timing->tracks = tracks;
  timing->ticksPerQuarter = division;

  std::size_t pos = 14;
  int found = 0;
  while (found < tracks) {
    // The subtraction cannot wrap: each chunk length was checked to fit, so pos never passes the
    // end.
    if (bytes.size() - pos < 8) return false;
    const uint8_t* id = bytes.data() + pos;
    const uint32_t length = Be32(id + 4);
    if (!PrintableId(id) || length > bytes.size() - pos - 8) return false;
    const std::size_t begin = pos + 8;
    pos = begin + length;
    // pos has already moved past this chunk; unknown chunks do not count toward the header's track
    // count.
    if (std::memcmp(id, "MTrk", 4) != 0) continue;  // unknown chunks are skipped
    int64_t end = 0;
    if (!ParseTrack(Reader(bytes, begin, begin + length), timing, &end)) return false;
    // Format 1 tracks play together, so the piece lasts until the latest track end.
    timing->lengthTicks = std::max(timing->lengthTicks, end);
    ++found;
  }
  // Tempo events from several tracks are merged by tick; the stable sort keeps equal ticks in file
  // order, so the later one takes effect in SecondsAt and TickAt.
  std::stable_sort(timing->tempos.begin(), timing->tempos.end(),
                   [](const MidiTiming::Tempo& a, const MidiTiming::Tempo& b) { return a.tick < b.tick; });
  return true;
}

}  // namespace zarvo::media
