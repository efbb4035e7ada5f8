/*
 * Decodes ICO files by picking one directory entry and passing its pixels to the generic image
 * decoder. A PNG entry is decoded directly. A DIB entry is wrapped in a built BMP file header with
 * its height halved and decoded to A8R8G8B8. It then takes transparency from its own 32-bit alpha,
 * or, when that alpha is all zero, from the 1-bit mask stored after the colour rows.
 */
#include "platform/gfx/texfile/icon_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gfx/texfile/image_file.h"

namespace zarvo::gfx {

namespace {

// Little-endian reads with no bounds checks of their own.
uint32_t Get16(std::span<const uint8_t> d, size_t at) { return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8; }
uint32_t Get32(std::span<const uint8_t> d, size_t at) { return Get16(d, at) | Get16(d, at + 2) << 16; }
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

bool LooksLikeIconFile(std::span<const uint8_t> data) {
  return data.size() >= 6 && Get16(data, 0) == 0 && Get16(data, 2) == 1;
}

// An entry is stored as PNG or as a DIB with the height of colour and mask together and a 1-bit
// transparency mask after the colours.
bool DecodeIconFile(std::span<const uint8_t> data, ImageData& out) {
  constexpr uint8_t kPngMagic[4] = {0x89, 'P', 'N', 'G'};
  if (!LooksLikeIconFile(data)) return false;
  const size_t count = Get16(data, 4);
  // Each directory entry is 16 bytes after the 6-byte header.
  if (count == 0 || data.size() < 6 + 16 * count) return false;
  size_t best = 0;
  int bestScore = 1 << 30;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = 6 + 16 * i;
    // A width byte of 0 stands for 256.
    const int side = data[e] == 0 ? 256 : data[e];
    // Each pixel of distance from 48 costs 64, and the bit count at entry offset 6 is subtracted.
    // So 48 at 32 bpp scores -32 and 32 at 32 bpp scores 992; on equal scores the first entry is
    // kept.
    const int score = std::abs(side - 48) * 64 - int(Get16(data, e + 6));  // nearer, then deeper
    if (score < bestScore) {
      bestScore = score;
      best = e;
    }
  }
  const size_t length = Get32(data, best + 8), offset = Get32(data, best + 12);
  // Length is compared with the bytes left after offset rather than adding the two.
  if (length == 0 || offset > data.size() || length > data.size() - offset) return false;
  const std::span<const uint8_t> img = data.subspan(offset, length);
  if (img.size() >= 4 && std::equal(kPngMagic, kPngMagic + 4, img.begin()))
    return DecodeImage(img, out, nullptr, FMT_A8R8G8B8) == ImageResult::Ok;

  if (img.size() < 40) return false;
  const uint32_t headerSize = Get32(img, 0);
  // The stored height counts colour and mask rows together, hence the halving below.
  const int32_t width = int32_t(Get32(img, 4)), doubleHeight = int32_t(Get32(img, 8));
  const uint32_t bpp = Get16(img, 14), compression = Get32(img, 16), used = Get32(img, 32);
  if (headerSize < 40 || headerSize > img.size() || width <= 0 || width > 256 || doubleHeight < 2 ||
      doubleHeight > 512 || used > 256)
    return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const int32_t height = doubleHeight / 2;
  // `used` entries, or 2^bpp when it is zero, at 4 bytes each; e.g. 8 bpp with used 0 gives 1024
  // bytes.
  const size_t paletteBytes = bpp <= 8 ? size_t(used ? used : 1u << bpp) * 4 : 0;
  // BI_BITFIELDS with a bare 40-byte header puts three 4-byte channel masks after the header.
  const size_t maskBytes = compression == 3 && headerSize == 40 ? 12 : 0;
  const size_t colourStart = headerSize + paletteBytes + maskBytes;
  // Rows are padded to 4 bytes: width 48 at 4 bpp gives (192+31)/32*4 = 24.
  const size_t colourStride = (size_t(width) * bpp + 31) / 32 * 4;
  const size_t maskStart = colourStart + colourStride * size_t(height);
  // The mask is 1 bit per pixel, padded the same way: width 48 gives 8 bytes.
  const size_t maskStride = (size_t(width) + 31) / 32 * 4;
  if (maskStart > img.size()) return false;

  // The colours alone make a bitmap file once given a file header and the single height.
  std::vector<uint8_t> bmp;
  bmp.reserve(14 + img.size());
  bmp.push_back('B');
  bmp.push_back('M');
  Put32(bmp, uint32_t(14 + img.size()));
  Put32(bmp, 0);
  // The pixel offset in the new file is past the 14-byte file header, the info header, the palette
  // and any masks.
  Put32(bmp, uint32_t(14 + colourStart));
  bmp.insert(bmp.end(), img.begin(), img.end());
  const uint32_t h = uint32_t(height);
  // Overwrites the height field (file header 14 + offset 8) with the single height, so only the
  // colour rows are decoded.
  for (int i = 0; i < 4; ++i) bmp[14 + 8 + i] = uint8_t(h >> (8 * i));
  if (DecodeImage(bmp, out, nullptr, FMT_A8R8G8B8) != ImageResult::Ok || out.width != width ||
      out.height != height)
    return false;

  SurfacePixels view = out.View(0);
  auto pixel = [&](int x, int y) -> uint8_t* { return view.bits + size_t(y) * size_t(view.pitch) + size_t(x) * 4; };
  bool hasAlpha = false;
  // Only uncompressed 32-bit entries carry alpha. Rows are stored bottom-up, so output row y reads
  // stored row height-1-y.
  if (bpp == 32 && compression == 0) {
    for (int y = 0; y < height && !hasAlpha; ++y)
      for (int x = 0; x < width && !hasAlpha; ++x)
        hasAlpha = img[colourStart + size_t(height - 1 - y) * colourStride + size_t(x) * 4 + 3] != 0;
    if (hasAlpha)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          pixel(x, y)[3] = img[colourStart + size_t(height - 1 - y) * colourStride + size_t(x) * 4 + 3];
  }
  // A mask that does not fit in the entry is skipped. Each set bit, most significant first, clears
  // its pixel to transparent black.
  if (!hasAlpha && maskStart + maskStride * size_t(height) <= img.size()) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t bits = img[maskStart + size_t(height - 1 - y) * maskStride + size_t(x) / 8];
        if (bits & (0x80 >> (x % 8))) std::memset(pixel(x, y), 0, 4);
      }
  }
  return true;
}

}  // namespace zarvo::gfx
