// Conversion of compressed or unusual wave data to 16-bit PCM, standing in for the audio
// compression manager. libsndfile reads the whole RIFF image from memory.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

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

// Speaker bits of WAVE_FORMAT_EXTENSIBLE's channel mask, in the order channels are stored.
constexpr uint32_t kSpeakerFrontLeft = 0x1, kSpeakerFrontRight = 0x2, kSpeakerFrontCentre = 0x4, kSpeakerLfe = 0x8,
                   kSpeakerBackLeft = 0x10, kSpeakerBackRight = 0x20, kSpeakerFrontLeftOfCentre = 0x40,
                   kSpeakerFrontRightOfCentre = 0x80, kSpeakerBackCentre = 0x100, kSpeakerSideLeft = 0x200,
                   kSpeakerSideRight = 0x400, kSpeakerTopFrontLeft = 0x1000, kSpeakerTopFrontRight = 0x4000,
                   kSpeakerTopBackLeft = 0x8000, kSpeakerTopBackRight = 0x20000;

// How much of each stored channel goes to the left and right output when a file with more
// than two channels is mixed down: left speakers left, right speakers right, centre speakers
// to both at -3 dB, the low-frequency channel dropped. Each output is then scaled so that its
// gains add up to one, so that no mix of full-scale channels clips. Without a mask (or past
// its last speaker) channels take the usual order: FL FR FC LFE BL BR SL SR.
std::vector<std::pair<double, double>> DownmixGains(const WaveFormat& format, uint16_t channels) {
  uint32_t mask = 0;
  if (format.formatTag == WAVE_FORMAT_EXTENSIBLE && format.extra.size() >= 22)
    mask = uint32_t(format.extra[2]) | uint32_t(format.extra[3]) << 8 | uint32_t(format.extra[4]) << 16 |
           uint32_t(format.extra[5]) << 24;
  constexpr uint32_t kUsualOrder[] = {kSpeakerFrontLeft, kSpeakerFrontRight, kSpeakerFrontCentre, kSpeakerLfe,
                                      kSpeakerBackLeft,  kSpeakerBackRight,  kSpeakerSideLeft,    kSpeakerSideRight};
  constexpr double kCentre = 0.70710678118654752;
  std::vector<std::pair<double, double>> gains(channels);
  uint32_t bit = 1;
  for (uint16_t c = 0; c < channels; ++c) {
    uint32_t speaker = 0;
    while (bit && !(mask & bit)) bit <<= 1;
    if (bit) {
      speaker = bit;
      bit <<= 1;
    } else if (c < std::size(kUsualOrder)) {
      speaker = kUsualOrder[c];
    }
    switch (speaker) {
      case kSpeakerFrontLeft: case kSpeakerBackLeft: case kSpeakerFrontLeftOfCentre: case kSpeakerSideLeft:
      case kSpeakerTopFrontLeft: case kSpeakerTopBackLeft:
        gains[c] = {1.0, 0.0};
        break;
      case kSpeakerFrontRight: case kSpeakerBackRight: case kSpeakerFrontRightOfCentre: case kSpeakerSideRight:
      case kSpeakerTopFrontRight: case kSpeakerTopBackRight:
        gains[c] = {0.0, 1.0};
        break;
      case kSpeakerLfe:
        gains[c] = {0.0, 0.0};
        break;
      default:  // centre speakers and channels with no known place
        gains[c] = {kCentre, kCentre};
        break;
    }
  }
  double left = 0, right = 0;
  for (const auto& [l, r] : gains) {
    left += l;
    right += r;
  }
  for (auto& [l, r] : gains) {
    l = left > 0 ? l / left : 0;
    r = right > 0 ? r / right : 0;
  }
  return gains;
}

// Full scale is +-1 for float data and for integer data as libsndfile hands it over (divided
// by 2^(bits-1)); 2^15 keeps 16-bit sources exact.
int16_t ToPcm16(double x) {
  if (std::isnan(x)) return 0;
  const double scaled = std::nearbyint(x * 32768.0);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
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
  const uint16_t outChannels = channels > 2 ? 2 : channels;
  const auto gains = DownmixGains(wave->format, channels);
  WaveFormat pcm = MakePcmFormat(outChannels, static_cast<uint32_t>(info.samplerate), 16);

  // Samples come as doubles: float data as stored (libsndfile's own integer reads of float
  // data are unscaled unless the file has a peak chunk, and then scaled to the peak), integer
  // data normalised to +-1.
  sf_command(sf, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
  // Read in slices rather than trusting the frame count the header implies.
  constexpr sf_count_t kSlice = 4096;
  std::vector<uint8_t> out;
  std::vector<double> slice(static_cast<std::size_t>(kSlice) * channels);
  for (;;) {
    const sf_count_t got = sf_readf_double(sf, slice.data(), kSlice);
    if (got < 0) {
      Report("acmStreamConvert() failed!");
      return false;
    }
    if (got == 0) break;
    const std::size_t frames = static_cast<std::size_t>(got);
    const std::size_t bytes = frames * outChannels * 2;
    if (out.size() + bytes > kMaxPcmBytes) {
      Report("malloc() failed!");
      return false;
    }
    std::size_t at = out.size();
    out.resize(at + bytes);
    auto put = [&](double x) {
      const auto s = static_cast<uint16_t>(ToPcm16(x));
      out[at++] = static_cast<uint8_t>(s);
      out[at++] = static_cast<uint8_t>(s >> 8);
    };
    for (std::size_t f = 0; f < frames; ++f) {
      const double* frame = slice.data() + f * channels;
      if (channels <= 2) {
        for (uint16_t c = 0; c < channels; ++c) put(frame[c]);
        continue;
      }
      double left = 0, right = 0;
      for (uint16_t c = 0; c < channels; ++c) {
        left += frame[c] * gains[c].first;
        right += frame[c] * gains[c].second;
      }
      put(left);
      put(right);
    }
    if (got < kSlice) break;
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
