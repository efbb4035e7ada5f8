// Wave file images for the audio tests.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/wave_file.h"

namespace zarvo::audio::testing {

// Raw bytes of the samples as they lie in memory; for empty input, memcpy is skipped.
inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// Traced with the defaults: i = 0 gives -15000, i = 1 gives -14963, and i = 811 wraps to 30007 %
// 30000 - 15000 = -14993.
inline std::vector<int16_t> Ramp(std::size_t count, int start = 0, int step = 37) {
  std::vector<int16_t> v(count);
  for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<int16_t>((start + int(i) * step) % 30000 - 15000);
  return v;
}

inline std::vector<uint8_t> Pcm16Wave(const std::vector<int16_t>& samples, uint16_t channels = 1,
                                      uint32_t rate = 22050) {
  return BuildWaveFile(MakePcmFormat(channels, rate, 16), Pcm16(samples));
}

// 0.02 cycles per sample gives a period of 50 samples; each value is rounded to the nearest
// integer.
inline std::vector<int16_t> Sine(std::size_t count, double cyclesPerSample, double amplitude = 12000) {
  std::vector<int16_t> v(count);
  for (std::size_t i = 0; i < count; ++i)
    v[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(6.283185307 * cyclesPerSample * double(i))));
  return v;
}

// Encodes mono 16-bit samples as a wave file of the given libsndfile subtype (SF_FORMAT_IMA_ADPCM...).
inline std::vector<uint8_t> EncodeWave(const std::vector<int16_t>& samples, int subtype, int rate = 22050,
                                       int channels = 1) {
  // The in-memory file that every virtual I/O callback reaches through the user pointer.
  struct Memory {
    std::vector<uint8_t> bytes;
    sf_count_t pos = 0;
  } memory;
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* u) -> sf_count_t { return sf_count_t(static_cast<Memory*>(u)->bytes.size()); };
  io.seek = [](sf_count_t off, int whence, void* u) -> sf_count_t {
    auto* m = static_cast<Memory*>(u);
    // SEEK_END is taken from the current length; a negative target returns -1 and leaves pos
    // unchanged.
    sf_count_t t = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->pos + off : sf_count_t(m->bytes.size()) + off;
    if (t < 0) return -1;
    m->pos = t;
    return t;
  };
  io.read = [](void* p, sf_count_t n, void* u) -> sf_count_t {
    auto* m = static_cast<Memory*>(u);
    // A read at or past the end returns 0 bytes.
    const sf_count_t avail = std::max<sf_count_t>(0, sf_count_t(m->bytes.size()) - m->pos);
    const sf_count_t k = std::min(n, avail);
    if (k > 0) std::memcpy(p, m->bytes.data() + m->pos, size_t(k));
    m->pos += k;
    return k;
  };
  io.write = [](const void* p, sf_count_t n, void* u) -> sf_count_t {
    auto* m = static_cast<Memory*>(u);
    // A write past the end grows the vector, and a gap left by seeking beyond the end is filled
    // with zeros.
    if (size_t(m->pos + n) > m->bytes.size()) m->bytes.resize(size_t(m->pos + n));
    std::memcpy(m->bytes.data() + m->pos, p, size_t(n));
    m->pos += n;
    return n;
  };
  io.tell = [](void* u) -> sf_count_t { return static_cast<Memory*>(u)->pos; };
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | subtype;
  SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  // If libsndfile cannot open the subtype for writing, the result is an empty vector, which the
  // callers check for.
  if (!sf) return {};
  // Float files hold full scale as +-1, as every editor writes them.
  sf_command(sf, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
  // The frame count is samples / channels, so stereo input is read as interleaved pairs and an odd
  // leftover sample is dropped.
  sf_writef_short(sf, samples.data(), sf_count_t(samples.size() / size_t(channels)));
  // Closing writes the final header sizes, so the bytes are only complete after it.
  sf_close(sf);
  return memory.bytes;
}

}  // namespace zarvo::audio::testing
