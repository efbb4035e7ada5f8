// The file codecs behind image_file.h. Readers fill `info` and, when `out` is given, decode
// the pixels in the file's own format.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/texfile/image_data.h"

namespace zarvo::gfx::codec {

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

bool LooksLikeDib(std::span<const uint8_t> d);
bool LooksLikeTga(std::span<const uint8_t> d);
bool LooksLikePcx(std::span<const uint8_t> d);

// headerless: a packed DIB (info header first, no file header).
ImageResult ReadBmp(std::span<const uint8_t> d, bool headerless, ImageInfo& info, ImageData* out);
ImageResult ReadDds(std::span<const uint8_t> d, ImageInfo& info, ImageData* out);
ImageResult ReadPnm(std::span<const uint8_t> d, ImageInfo& info, ImageData* out);
ImageResult ReadStb(std::span<const uint8_t> d, ImageFileFormat kind, ImageInfo& info, ImageData* out);
ImageResult ReadPcx(std::span<const uint8_t> d, ImageInfo& info, ImageData* out);

ImageResult WriteBmp(const ConstSurfacePixels& src, const PixelRect& rect, std::vector<uint8_t>& out);
ImageResult WriteDds(const ImageData& img, std::vector<uint8_t>& out);
ImageResult WriteStb(ImageFileFormat kind, const ConstSurfacePixels& src, const PixelRect& rect,
                     std::vector<uint8_t>& out);

}  // namespace zarvo::gfx::codec
