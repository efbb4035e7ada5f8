// Binary portable grey and pixel maps ("P5", "P6"), read here rather than by stb_image, which
// trusts the header: it reads past short data and overflows on long numbers.
#include <algorithm>

#include "platform/gfx/texfile/codecs.h"

namespace zarvo::gfx::codec {

namespace {

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One header number after white space and comments; at most `limit`, so that no number can
// overflow and absurd sizes are refused before anything is allocated.
bool HeaderNumber(std::span<const uint8_t> d, size_t& p, uint32_t limit, uint32_t& out) {
  for (;;) {
    while (p < d.size() && IsSpace(d[p])) ++p;
    if (p < d.size() && d[p] == '#') {
      while (p < d.size() && d[p] != '\n' && d[p] != '\r') ++p;
      continue;
    }
    break;
  }
  if (p >= d.size() || d[p] < '0' || d[p] > '9') return false;
  uint64_t value = 0;
  while (p < d.size() && d[p] >= '0' && d[p] <= '9') {
    value = value * 10 + uint32_t(d[p] - '0');
    if (value > limit) return false;
    ++p;
  }
  out = uint32_t(value);
  return true;
}

}  // namespace

ImageResult ReadPnm(std::span<const uint8_t> d, ImageInfo& info, ImageData* out) {
  if (d.size() < 3 || d[0] != 'P' || (d[1] != '5' && d[1] != '6')) return ImageResult::InvalidData;
  const int channels = d[1] == '6' ? 3 : 1;
  size_t p = 2;
  uint32_t width = 0, height = 0, maxValue = 0;
  // Sizes beyond the largest image are refused as too large, not read as numbers.
  constexpr uint32_t kNumberLimit = 99999999;
  if (!HeaderNumber(d, p, kNumberLimit, width) || !HeaderNumber(d, p, kNumberLimit, height) ||
      !HeaderNumber(d, p, 65535, maxValue))
    return ImageResult::InvalidData;
  if (width == 0 || height == 0 || maxValue == 0) return ImageResult::InvalidData;
  if (width > uint32_t(kMaxImageDimension) || height > uint32_t(kMaxImageDimension)) return ImageResult::TooLarge;
  // Exactly one white-space character ends the header.
  if (p >= d.size() || !IsSpace(d[p])) return ImageResult::InvalidData;
  ++p;
  info = ImageInfo{width, height, 1, 1, FMT_X8R8G8B8, IRT_TEXTURE, IFF_PPM};
  if (!out) return ImageResult::Ok;

  const size_t sampleBytes = maxValue > 255 ? 2 : 1;
  const size_t need = size_t(width) * height * size_t(channels) * sampleBytes;
  if (size_t(width) * height * 4 > kMaxImageBytes) return ImageResult::TooLarge;
  if (d.size() - p < need) return ImageResult::InvalidData;

  ImageData img;
  const ImageResult r = AllocateImage(FMT_X8R8G8B8, int(width), int(height), 1, 1, img);
  if (r != ImageResult::Ok) return r;
  SurfacePixels view = img.View(0);
  const uint8_t* src = d.data() + p;
  auto sample = [&]() -> uint32_t {
    uint32_t v = *src++;
    if (sampleBytes == 2) v = v << 8 | *src++;  // most significant byte first
    v = std::min(v, maxValue);
    return (v * 255 + maxValue / 2) / maxValue;
  };
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = view.bits + size_t(y) * size_t(view.pitch);
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* px = row + size_t(x) * 4;  // B, G, R, X
      if (channels == 1) {
        px[0] = px[1] = px[2] = uint8_t(sample());
      } else {
        px[2] = uint8_t(sample());
        px[1] = uint8_t(sample());
        px[0] = uint8_t(sample());
      }
      px[3] = 0xFF;
    }
  }
  *out = std::move(img);
  return ImageResult::Ok;
}

}  // namespace zarvo::gfx::codec
