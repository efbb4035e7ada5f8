/*
 * Fuzzes DecodeWave with arbitrary bytes: any accepted input must have a playable PCM format and a
 * whole number of sample blocks, or the run traps.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/audio/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static bool quiet = [] { return std::freopen("/dev/null", "w", stdout) != nullptr; }();
  (void)quiet;
  zarvo::audio::WaveData wave;
  if (zarvo::audio::DecodeWave(std::span<const uint8_t>(data, size), &wave)) {
    if (!zarvo::audio::IsPlayablePcm(wave.format) || wave.samples.size() % wave.format.blockAlign != 0) __builtin_trap();
  }
  return 0;
}
