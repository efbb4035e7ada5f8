// Pixel format conversion through a wide intermediate that remembers how many bits each
// channel really carries, so that expanding replicates bits and reducing rounds (as D3DX).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/texfile/image_data.h"

namespace zarvo::gfx {

struct WidePixel {
  uint16_t r = 0, g = 0, b = 0, a = 0;
};

// Channels are 16-bit normalised; `bits` is the precision each channel came with (16 once
// it has been filtered), which decides replication versus rounding on the way out.
struct WideImage {
  int width = 0;
  int height = 0;
  std::array<uint8_t, 4> bits{16, 16, 16, 16};  // r, g, b, a
  std::vector<WidePixel> pixels;
  WidePixel& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  const WidePixel& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Formats we can read and write: the colour formats the device offers plus their BGR
// siblings, and DXT1-5.
bool IsConvertibleFormat(Format f);
bool FormatHasAlpha(Format f);

// Channel masks of an uncompressed format (false for DXT and unknown formats).
struct ChannelMasks {
  int bytes = 0;
  uint32_t r = 0, g = 0, b = 0, a = 0;
  bool luminance = false;  // r holds the luminance mask
};
bool GetChannelMasks(Format f, ChannelMasks& out);
// The format whose masks these are (FMT_UNKNOWN when none).
Format FormatFromMasks(int bitCount, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool luminance);

// Replication to more bits, rounding to fewer.
uint32_t ConvertChannel(uint32_t value, int fromBits, int toBits);

// Reads rectangle `rect` of a level into a wide image. The rectangle must lie inside.
ImageResult ReadWide(const ConstSurfacePixels& src, const PixelRect& rect, WideImage& out);
// Writes a wide image into rectangle (x, y, x + w, y + h) of a level. DXT blocks that the
// rectangle covers only partly keep their other pixels.
ImageResult WriteWide(const WideImage& src, const SurfacePixels& dst, int x, int y);

// Whole-area conversion between two levels of the same size.
ImageResult ConvertPixels(const ConstSurfacePixels& src, const SurfacePixels& dst);
// Converts every level and face into a new image of another format.
ImageResult ConvertImage(const ImageData& src, Format to, ImageData& out);

// The A8R8G8B8 value of a wide pixel, channels reduced to 8 bits by the rules above.
uint32_t WideToArgb(const WideImage& img, const WidePixel& p);
WidePixel ArgbToWide(uint32_t argb);

}  // namespace zarvo::gfx
