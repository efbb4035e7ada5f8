// Standard MIDI files: a strict check of the chunk and event structure (so that the synthesiser
// is only ever given well-formed data), and the file's timing: tempo map, length in ticks and
// seconds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zarvo::media {

struct MidiTiming {
  int format = 0;
  int tracks = 0;
  int ticksPerQuarter = 0;
  int64_t lengthTicks = 0;  // the latest end of track
  struct Tempo {
    int64_t tick;
    uint32_t microsPerQuarter;
  };
  std::vector<Tempo> tempos;  // ascending by tick, the first at tick 0

  double SecondsAt(int64_t tick) const;
  int64_t TickAt(double seconds) const;
  double LengthSeconds() const { return SecondsAt(lengthTicks); }
};

// Formats 0 and 1 with a quarter-note division; every track must end with its end-of-track
// event, every length must stay inside its chunk. False for anything else.
bool ParseMidiFile(std::span<const uint8_t> bytes, MidiTiming* timing);

}  // namespace zarvo::media
