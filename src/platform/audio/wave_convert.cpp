// Conversion of compressed or unusual wave data to 16-bit PCM, standing in for the audio
// compression manager. libsndfile reads the whole RIFF image from memory.
#include <sndfile.h>

#include <cstdio>
#include <cstring>

#include "platform/audio/wave_file.h"

namespace zarvo::audio {
namespace {

struct MemoryFile {
  std::span<const uint8_t> bytes;
  sf_count_t pos = 0;
};

sf_count_t VioLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(f->bytes.size());
  sf_count_t target = 0;
  switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = f->pos + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return -1;
  }
  if (target < 0 || target > size) return -1;
  f->pos = target;
  return f->pos;
}

sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(f->bytes.size());
  if (count <= 0 || f->pos >= size) return 0;
  const sf_count_t n = count < size - f->pos ? count : size - f->pos;
  std::memcpy(ptr, f->bytes.data() + f->pos, static_cast<std::size_t>(n));
  f->pos += n;
  return n;
}

sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

void Report(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

bool ConvertToPcm(std::span<const uint8_t> file, WaveData* wave) {
  MemoryFile memory{file, 0};
  SF_VIRTUAL_IO io{VioLength, VioSeek, VioRead, VioWrite, VioTell};
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!sf) {
    Report("acmFormatSuggest() failed!");
    return false;
  }
  struct Closer {
    SNDFILE* sf;
    ~Closer() { sf_close(sf); }
  } closer{sf};

  if (info.channels <= 0 || info.channels > kMaxWaveChannels || info.samplerate <= 0) {
    Report("acmStreamOpen(): At least one parameter is invalid!");
    return false;
  }
  const auto channels = static_cast<uint16_t>(info.channels);
  WaveFormat pcm = MakePcmFormat(channels, static_cast<uint32_t>(info.samplerate), 16);

  // Read in slices rather than trusting the frame count the header implies.
  std::vector<uint8_t> out;
  std::vector<short> slice(4096 * static_cast<std::size_t>(channels));
  for (;;) {
    const sf_count_t got = sf_readf_short(sf, slice.data(), 4096);
    if (got < 0) {
      Report("acmStreamConvert() failed!");
      return false;
    }
    if (got == 0) break;
    const std::size_t bytes = static_cast<std::size_t>(got) * channels * 2;
    if (out.size() + bytes > kMaxPcmBytes) {
      Report("malloc() failed!");
      return false;
    }
    const std::size_t at = out.size();
    out.resize(at + bytes);
    for (std::size_t i = 0; i < bytes / 2; ++i) {
      const auto s = static_cast<uint16_t>(slice[i]);
      out[at + 2 * i] = static_cast<uint8_t>(s);
      out[at + 2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    if (got < 4096) break;
  }
  if (sf_error(sf) != SF_ERR_NO_ERROR) {
    Report("acmStreamConvert() failed!");
    return false;
  }
  wave->format = std::move(pcm);
  wave->samples = std::move(out);
  return true;
}

}  // namespace zarvo::audio
