/*
 * Reads and writes RIFF WAVE images held in memory. ParseWave walks the chunks up to the declared
 * RIFF size or the real size, whichever is smaller, and copies the first format chunk and the
 * first data chunk. DecodeWave adds a conversion step and accepts only 8 or 16-bit mono or stereo
 * PCM. ReadFileBytes loads a file for these calls, and BuildWaveFile, used by WriteWaveFile,
 * produces the 44-byte header followed by the samples. Multi-byte fields are little-endian and
 * handled byte by byte, so the host's byte order does not matter.
 */
#include "platform/audio/wave_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace zarvo::audio {
namespace {

// Little-endian readers; the caller must already have checked that 2 or 4 bytes are in range.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Writes 0x12345678 through Put32 as the bytes 78 56 34 12: the low half first.
void Put16(uint8_t* p, uint32_t x) {
  p[0] = static_cast<uint8_t>(x);
  p[1] = static_cast<uint8_t>(x >> 8);
}
void Put32(uint8_t* p, uint32_t x) {
  Put16(p, x & 0xFFFF);
  Put16(p + 2, x >> 16);
}

// Returns false so that callers can write return Fail(...); error may be null.
bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool ParseWave(std::span<const uint8_t> file, WaveData* out, std::string* error) {
  const std::size_t size = file.size();
  if (size < 12 || size > kMaxWaveFileBytes) return Fail(error, "not a RIFF file");
  const uint8_t* base = file.data();
  if (std::memcmp(base, "RIFF", 4) != 0 || std::memcmp(base + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file");
  // The RIFF size may overstate the file (truncated copies are common); chunks are held to the
  // real size instead.
  std::size_t end = size;
  // Computed in 64 bits so that a size of 0xFFFFFFFF cannot wrap. A RIFF size of 100 gives 108: in
  // a 200-byte file chunks stop at 108, in a 50-byte file at 50. Values under 12 are ignored,
  // since the header alone takes 12 bytes.
  const uint64_t riffEnd = uint64_t(Read32(base + 4)) + 8;
  if (riffEnd < end && riffEnd >= 12) end = static_cast<std::size_t>(riffEnd);

  bool haveFormat = false, haveData = false;
  WaveFormat format;
  std::span<const uint8_t> data;
  std::size_t pos = 12;
  // Each pass needs a whole 8-byte chunk header; fewer trailing bytes are ignored. pos only
  // advances to a next below end, so end - pos never underflows.
  while (end - pos >= 8) {
    const uint8_t* chunk = base + pos;
    const uint32_t chunkSize = Read32(chunk + 4);
    const std::size_t bodyStart = pos + 8;
    // Compared against the bytes left rather than added to bodyStart, so a huge size cannot wrap.
    if (chunkSize > end - bodyStart) return Fail(error, "chunk runs past the end of the file");
    const uint8_t* body = base + bodyStart;
    // Only the first format and data chunks are taken; later duplicates are stepped over like
    // unknown chunks.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
      if (chunkSize < 14) return Fail(error, "format chunk too small");
      format.formatTag = Read16(body);
      format.channels = Read16(body + 2);
      format.samplesPerSec = Read32(body + 4);
      format.avgBytesPerSec = Read32(body + 8);
      format.blockAlign = Read16(body + 12);
      // A 14-byte format chunk has no sample size field, so 8 bits is assumed.
      format.bitsPerSample = chunkSize >= 16 ? Read16(body + 14) : 8;
      if (chunkSize >= 18) {
        format.extraSize = Read16(body + 16);
        // Keeps the declared extra bytes within the chunk's own body.
        if (format.extraSize > chunkSize - 18) return Fail(error, "format extra bytes run past the chunk");
        format.extra.assign(body + 18, body + 18 + format.extraSize);
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      data = std::span<const uint8_t>(body, chunkSize);
      haveData = true;
    }
    // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
    const std::size_t next = bodyStart + chunkSize + (chunkSize & 1);
    if (next >= end) break;
    pos = next;
  }
  if (!haveFormat) return Fail(error, "no format chunk");
  if (!haveData) return Fail(error, "no data chunk");
  if (format.channels == 0 || format.channels > kMaxWaveChannels) return Fail(error, "bad channel count");
  if (format.blockAlign == 0) return Fail(error, "zero block alignment");
  if (format.samplesPerSec == 0) return Fail(error, "zero sample rate");
  // Sample size and alignment are checked only for PCM; other tags are left to the conversion.
  if (format.formatTag == WAVE_FORMAT_PCM) {
    if (format.bitsPerSample == 0 || format.bitsPerSample % 8 != 0 || format.bitsPerSample > 32)
      return Fail(error, "bad PCM sample size");
    if (format.blockAlign != format.channels * (format.bitsPerSample / 8))
      return Fail(error, "PCM block alignment does not match the channels");
  }
  if (data.size() > kMaxPcmBytes) return Fail(error, "data too large");
  // Drops a trailing partial block: with blockAlign 4, 1023 data bytes keep 1020.
  const std::size_t whole = data.size() - data.size() % format.blockAlign;
  // With a null out the call only validates the file.
  if (out) {
    out->format = std::move(format);
    out->samples.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(whole));
  }
  return true;
}

bool IsPlayablePcm(const WaveFormat& f) {
  return f.formatTag == WAVE_FORMAT_PCM && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         (f.channels == 1 || f.channels == 2) && f.blockAlign == f.channels * f.bitsPerSample / 8;
}

bool DecodeWave(std::span<const uint8_t> file, WaveData* out, std::string* error) {
  WaveData wave;
  if (!ParseWave(file, &wave, error)) return false;
  // ConvertToPcm reads the whole file image again and uses the parsed format only for its channel
  // mask.
  if (!IsPlayablePcm(wave.format) && !ConvertToPcm(file, &wave)) return Fail(error, "conversion failed");
  // Converted data may still have more channels than a buffer plays.
  if (!IsPlayablePcm(wave.format)) return Fail(error, "too many channels");
  *out = std::move(wave);
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (length < 0 || static_cast<uint64_t>(length) > kMaxWaveFileBytes) return false;
  in.seekg(0, std::ios::beg);
  bytes->resize(static_cast<std::size_t>(length));
  if (length > 0 && !in.read(reinterpret_cast<char*>(bytes->data()), length)) return false;
  return true;
}

// Only the first 16 format bytes are written, so any extra bytes are dropped and the format chunk
// size is always 16. Sizes are 32-bit, which WriteWaveFile keeps in range through kMaxPcmBytes.
std::vector<uint8_t> BuildWaveFile(const WaveFormat& format, std::span<const uint8_t> samples) {
  const auto dataSize = static_cast<uint32_t>(samples.size());
  std::vector<uint8_t> v(44 + samples.size());
  uint8_t* p = v.data();
  std::memcpy(p, "RIFF", 4);
  Put32(p + 4, dataSize + 36);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  Put32(p + 16, 16);
  Put16(p + 20, format.formatTag);
  Put16(p + 22, format.channels);
  Put32(p + 24, format.samplesPerSec);
  Put32(p + 28, format.avgBytesPerSec);
  Put16(p + 32, format.blockAlign);
  Put16(p + 34, format.bitsPerSample);
  std::memcpy(p + 36, "data", 4);
  Put32(p + 40, dataSize);
  if (!samples.empty()) std::memcpy(p + 44, samples.data(), samples.size());
  return v;
}

bool WriteWaveFile(const std::string& path, const WaveFormat& format, std::span<const uint8_t> samples) {
  if (samples.size() > kMaxPcmBytes) return false;
  const std::vector<uint8_t> image = BuildWaveFile(format, samples);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // Succeeds only when the stream is still good after both the write and the flush.
  return static_cast<bool>(out.flush());
}

}  // namespace zarvo::audio
