// Windows bitmaps: every depth Windows writes, RLE4/RLE8, bitfields, top-down and
// bottom-up rows, with or without the file header (.dib).
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gfx/texfile/codecs.h"
#include "platform/gfx/texfile/pixel_convert.h"
#include "platform/gfx/texfile/surface_loader.h"

namespace zarvo::gfx::codec {

namespace {

// Reads Windows bitmaps, with or without the 14-byte file header, and writes them back out.
// ParseHeader checks the header and the depth/compression pairing and reads masks and palette;
// LooksLikeDib and ReadBmp both use it. ReadBmp picks a Direct3D format, allocates one level and
// hands the pixels to the RLE or row decoder. The decoders place rows in file order, flipping
// bottom-up files. WriteBmp converts a surface region into 24-bit or 32-bit bitfield rows and
// writes them bottom-up.
constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Height is stored positive, with topDown recording a negative file height. The masks stay nonzero
// only for bitfield compressions. pixelOffset is where the pixel data starts in the input.
struct BmpHeader {
  int width = 0, height = 0;
  bool topDown = false;
  int bpp = 0;
  uint32_t compression = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // r, g, b, a
  std::vector<uint32_t> palette;     // as A8R8G8B8, alpha forced opaque
  size_t pixelOffset = 0;
};

// This is true when the set bits form one run. For example, 0xF0 shifts down to 0xF, and 0xF &
// 0x10 == 0, so it is true. 0x50 shifts to 0x5, and 5 & 6 = 4, so it is false. Zero counts as
// contiguous, meaning an absent channel.
bool Contiguous(uint32_t m) {
  if (m == 0) return true;
  const uint32_t s = m >> std::countr_zero(m);
  return (s & (s + 1)) == 0;
}

ImageResult ParseHeader(std::span<const uint8_t> d, bool headerless, BmpHeader& h) {
  size_t pos = 0;
  uint32_t offBits = 0;
  if (!headerless) {
    if (d.size() < 14 || d[0] != 'B' || d[1] != 'M') return ImageResult::InvalidData;
    offBits = Le32(&d[10]);
    pos = 14;
  }
  if (d.size() < pos + 4) return ImageResult::InvalidData;
  const uint32_t hdrSize = Le32(&d[pos]);
  // A 12-byte core header has 16-bit sizes and 3-byte palette entries. Any other header must be 40
  // to 1024 bytes.
  if (hdrSize != 12 && (hdrSize < 40 || hdrSize > 1024)) return ImageResult::InvalidData;
  if (d.size() < pos + hdrSize) return ImageResult::InvalidData;
  const uint8_t* p = &d[pos];
  int64_t w, hgt;
  uint32_t clrUsed = 0;
  size_t entrySize = 4;
  if (hdrSize == 12) {
    w = Le16(p + 4);
    hgt = Le16(p + 6);
    h.bpp = Le16(p + 10);
    entrySize = 3;
  } else {
    w = int32_t(Le32(p + 4));
    hgt = int32_t(Le32(p + 8));
    h.bpp = Le16(p + 14);
    h.compression = Le32(p + 16);
    clrUsed = Le32(p + 32);
    // Masks are read from the header only when it is long enough: 52 bytes holds RGB, and 56 adds
    // alpha.
    if (hdrSize >= 52)
      for (int i = 0; i < 3; ++i) h.masks[i] = Le32(p + 40 + 4 * i);
    if (hdrSize >= 56) h.masks[3] = Le32(p + 52);
  }
  size_t after = pos + hdrSize;
  // A 40-byte header with bitfields keeps its 3 or 4 masks just after it. `after` moves past them,
  // so the palette and headerless offset follow.
  if (hdrSize == 40 && (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS)) {
    const int n = h.compression == BI_BITFIELDS ? 3 : 4;
    if (d.size() < after + size_t(4 * n)) return ImageResult::InvalidData;
    for (int i = 0; i < n; ++i) h.masks[i] = Le32(&d[after + 4 * size_t(i)]);
    after += size_t(4 * n);
  }
  // Width and height are read as int64, so negating a top-down height of INT32_MIN cannot
  // overflow.
  if (w <= 0 || hgt == 0) return ImageResult::InvalidData;
  h.topDown = hgt < 0;
  hgt = hgt < 0 ? -hgt : hgt;
  if (w > kMaxImageDimension || hgt > kMaxImageDimension) return ImageResult::TooLarge;
  h.width = int(w);
  h.height = int(hgt);

  switch (h.compression) {
    case BI_RGB:
      if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        return ImageResult::InvalidData;
      break;
    case BI_RLE8:
      if (h.bpp != 8) return ImageResult::InvalidData;
      break;
    case BI_RLE4:
      if (h.bpp != 4) return ImageResult::InvalidData;
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (h.bpp != 16 && h.bpp != 32) return ImageResult::InvalidData;
      for (uint32_t m : h.masks)
        if (!Contiguous(m) || (h.bpp == 16 && m > 0xFFFF)) return ImageResult::InvalidData;
      // At least one colour mask is required. An alpha mask alone is rejected.
      if ((h.masks[0] | h.masks[1] | h.masks[2]) == 0) return ImageResult::InvalidData;
      break;
    default:
      return ImageResult::Unsupported;  // embedded JPEG / PNG and other compressions
  }
  // Masks are zeroed for non-bitfield files even when a long header carried some, so later code
  // treats them as absent.
  if (h.compression != BI_BITFIELDS && h.compression != BI_ALPHABITFIELDS)
    h.masks[0] = h.masks[1] = h.masks[2] = h.masks[3] = 0;

  size_t paletteBytes = 0;
  // clrUsed 0 means 2^bpp entries. Entries past 2^bpp count toward the headerless offset but are
  // not stored. For example, bpp 4, clrUsed 20 and 4-byte entries give paletteBytes 80 with 16
  // entries kept. Entries are read as B, G, R.
  if (h.bpp <= 8) {
    const uint32_t maxEntries = 1u << h.bpp;
    if (clrUsed > 65536) return ImageResult::InvalidData;
    const uint32_t declared = clrUsed ? clrUsed : maxEntries;
    paletteBytes = size_t(declared) * entrySize;
    const uint32_t n = std::min(declared, maxEntries);
    if (d.size() < after + size_t(n) * entrySize) return ImageResult::InvalidData;
    h.palette.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = &d[after + size_t(i) * entrySize];
      h.palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
  }
  // A packed DIB has its pixels right after the palette. Otherwise the file header's offset is
  // used.
  h.pixelOffset = headerless ? after + paletteBytes : offBits;
  return ImageResult::Ok;
}

// Palette depths expand to X8R8G8B8, 24-bit stays R8G8B8, and plain 16-bit and 32-bit map to
// X1R5G5B5 and X8R8G8B8. Bitfields use the matching mask format if there is one. If not, the
// result is A8R8G8B8 when there is an alpha mask, else X8R8G8B8, which DecodeRows fills by
// expanding each channel.
Format NaturalFormat(const BmpHeader& h) {
  switch (h.bpp) {
    case 24:
      return FMT_R8G8B8;
    case 16:
      if (h.compression == BI_RGB) return FMT_X1R5G5B5;
      break;
    case 32:
      if (h.compression == BI_RGB) return FMT_X8R8G8B8;
      break;
    default:
      return FMT_X8R8G8B8;  // palette images
  }
  const Format f = FormatFromMasks(h.bpp, h.masks[0], h.masks[1], h.masks[2], h.masks[3], false);
  if (f != FMT_UNKNOWN) return f;
  return h.masks[3] ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
}

// Writes one pixel into level 0 as 4 bytes in the order B, G, R, A.
void PutArgb(ImageData& img, int x, int y, uint32_t argb) {
  uint8_t* px = img.Level(0).bytes.data() + size_t(y) * size_t(img.Level(0).pitch) + size_t(x) * 4;
  px[0] = uint8_t(argb);
  px[1] = uint8_t(argb >> 8);
  px[2] = uint8_t(argb >> 16);
  px[3] = uint8_t(argb >> 24);
}

// Each pair is a count and a value. A nonzero count repeats value, and in RLE4 it alternates the
// high and low nibble: "05 12" gives indices 1,2,1,2,1. After a zero count, value 0 ends the row,
// 1 ends the bitmap, 2 is a delta, and 3 or more starts an absolute run. An index past the palette
// fails the decode. A stream that stops early leaves the remaining pixels as they were.
ImageResult DecodeRle(const BmpHeader& h, std::span<const uint8_t> data, ImageData& img) {
  const bool rle4 = h.compression == BI_RLE4;
  const uint32_t n = uint32_t(h.palette.size());
  size_t p = 0;
  int x = 0, y = 0;  // y counts rows in file order
  auto put = [&](uint32_t index) -> bool {
    if (index >= n) return false;
    if (x < h.width && y < h.height) PutArgb(img, x, h.topDown ? y : h.height - 1 - y, h.palette[index]);
    x = std::min(x + 1, h.width);  // past the row everything is clipped; no need to count on
    return true;
  };
  // Decoding stops when fewer than 2 bytes remain or when every row has been visited.
  while (p + 2 <= data.size() && y < h.height) {
    const uint32_t count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = rle4 ? ((i & 1) ? value & 15 : value >> 4) : value;
        if (!put(index)) return ImageResult::InvalidData;
      }
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (p + 2 > data.size()) return ImageResult::InvalidData;
      x = std::min(x + int(data[p]), h.width);
      y += data[p + 1];  // the loop ends once y passes the last row
      p += 2;
    } else {
      // An absolute run takes `value` bytes in RLE8, or ceil(value/2) bytes in RLE4, padded to an
      // even count. For example, RLE4 with value 5 uses 3 bytes and skips 4.
      const size_t bytes = rle4 ? (value + 1) / 2 : value;
      const size_t padded = (bytes + 1) & ~size_t(1);
      if (p + bytes > data.size()) return ImageResult::InvalidData;
      for (uint32_t i = 0; i < value; ++i) {
        const uint32_t index = rle4 ? ((i & 1) ? data[p + i / 2] & 15 : data[p + i / 2] >> 4) : data[p + i];
        if (!put(index)) return ImageResult::InvalidData;
      }
      // p is clamped, so a missing final pad byte ends the loop instead of failing.
      p = std::min(data.size(), p + padded);
    }
  }
  return ImageResult::Ok;
}

// Rows are padded to 4 bytes. For example, width 3 at 24 bpp is 72 bits, and (72+31)/32 = 3 words,
// or 12 bytes. All rows must fit in the data, or nothing is decoded.
ImageResult DecodeRows(const BmpHeader& h, std::span<const uint8_t> data, ImageData& img) {
  const size_t stride = ((size_t(h.width) * size_t(h.bpp) + 31) / 32) * 4;
  if (stride * size_t(h.height) > data.size()) return ImageResult::InvalidData;
  ImageLevel& level = img.Level(0);
  // Depths above 8 whose layout is a Direct3D format are copied as they are.
  const bool raw = h.bpp > 8 && (h.compression == BI_RGB ||
                                 FormatFromMasks(h.bpp, h.masks[0], h.masks[1], h.masks[2], h.masks[3], false) !=
                                     FMT_UNKNOWN);
  int shift[4] = {0, 0, 0, 0}, bits[4] = {0, 0, 0, 0};
  for (int c = 0; c < 4; ++c) {
    shift[c] = h.masks[c] ? std::countr_zero(h.masks[c]) : 0;
    bits[c] = std::popcount(h.masks[c]);
  }
  const uint32_t n = uint32_t(h.palette.size());
  for (int r = 0; r < h.height; ++r) {
    const uint8_t* src = data.data() + size_t(r) * stride;
    const int y = h.topDown ? r : h.height - 1 - r;
    uint8_t* dst = level.bytes.data() + size_t(y) * size_t(level.pitch);
    if (raw) {
      std::memcpy(dst, src, size_t(level.pitch));
      continue;
    }
    for (int x = 0; x < h.width; ++x) {
      uint32_t argb;
      if (h.bpp <= 8) {
        const size_t bit = size_t(x) * size_t(h.bpp);
        // Indices are packed starting at the high bit. For example, at 4 bpp, x = 1 starts at bit
        // 4, giving a shift of 8-4-4 = 0, which is the low nibble.
        const uint32_t index = (src[bit / 8] >> (8 - h.bpp - int(bit % 8))) & ((1u << h.bpp) - 1);
        if (index >= n) return ImageResult::InvalidData;
        argb = h.palette[index];
      } else {
        // Masks that match no Direct3D format: take each channel to 8 bits.
        const uint32_t v = h.bpp == 16 ? Le16(src + size_t(x) * 2) : Le32(src + size_t(x) * 4);
        uint32_t c8[4];
        for (int c = 0; c < 4; ++c) {
          // Channels wider than 16 bits keep only their top 16 before ConvertChannel. A missing
          // alpha becomes 0xFF, and a missing colour becomes 0.
          const int b = std::min(bits[c], 16);
          const uint32_t value = bits[c] ? (v & h.masks[c]) >> (shift[c] + bits[c] - b) : 0;
          c8[c] = bits[c] ? ConvertChannel(value, b, 8) : (c == 3 ? 0xFF : 0);
        }
        argb = c8[3] << 24 | c8[0] << 16 | c8[1] << 8 | c8[2];
      }
      PutArgb(img, x, y, argb);
    }
  }
  return ImageResult::Ok;
}

}  // namespace

// Only the listed header sizes are considered, and the full headerless parse must also succeed.
bool LooksLikeDib(std::span<const uint8_t> d) {
  if (d.size() < 16) return false;
  const uint32_t size = Le32(d.data());
  if (size != 12 && size != 40 && size != 52 && size != 56 && size != 108 && size != 124) return false;
  BmpHeader h;
  return ParseHeader(d, true, h) == ImageResult::Ok;
}

// When out is null, only info is filled. Decoding needs pixelOffset inside the data.
ImageResult ReadBmp(std::span<const uint8_t> d, bool headerless, ImageInfo& info, ImageData* out) {
  BmpHeader h;
  ImageResult r = ParseHeader(d, headerless, h);
  if (r != ImageResult::Ok) return r;
  const Format format = NaturalFormat(h);
  info = ImageInfo{uint32_t(h.width), uint32_t(h.height), 1, 1, format, IRT_TEXTURE, headerless ? IFF_DIB : IFF_BMP};
  if (!out) return ImageResult::Ok;
  if (h.pixelOffset >= d.size()) return ImageResult::InvalidData;
  ImageData img;
  if ((r = AllocateImage(format, h.width, h.height, 1, 1, img)) != ImageResult::Ok) return r;
  if (format == FMT_X8R8G8B8 && h.bpp <= 8) {
    // Pixels an RLE stream never reaches stay opaque black.
    for (size_t i = 3; i < img.Level(0).bytes.size(); i += 4) img.Level(0).bytes[i] = 0xFF;
  }
  const std::span<const uint8_t> data = d.subspan(h.pixelOffset);
  // RLE files go to the stream decoder, and all others go to the row decoder. On error, *out is
  // left untouched.
  r = (h.compression == BI_RLE8 || h.compression == BI_RLE4) ? DecodeRle(h, data, img) : DecodeRows(h, data, img);
  if (r != ImageResult::Ok) return r;
  *out = std::move(img);
  return ImageResult::Ok;
}

ImageResult WriteBmp(const ConstSurfacePixels& src, const PixelRect& rect, std::vector<uint8_t>& out) {
  // 24-bit for opaque formats; 32-bit with an alpha mask (a V4 header) when the source has
  // alpha, so that the alpha survives a reload.
  const bool alpha = FormatHasAlpha(src.format);
  const Format fmt = alpha ? FMT_A8R8G8B8 : FMT_R8G8B8;
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return ImageResult::InvalidCall;
  // The source rect is converted into the target format with no filtering before any output is
  // written.
  std::vector<uint8_t> pixels(LevelBytes(fmt, w, h));
  const SurfacePixels tmp{fmt, pixels.data(), RowPitch(fmt, w), w, h};
  const ImageResult r = LoadSurfacePixels(tmp, nullptr, src, &rect, D3DX_FILTER_NONE, 0);
  if (r != ImageResult::Ok) return r;
  // For example, width 5 at 24 bits is 120 bits, padded to 16 bytes per row.
  const size_t stride = ((size_t(w) * (alpha ? 32 : 24) + 31) / 32) * 4;
  // The alpha path uses a 108-byte V4 header, so pixels start at 14 + 108 = 122, or at 54 with the
  // 40-byte header.
  const uint32_t hdrSize = alpha ? 108 : 40;
  const uint32_t offBits = 14 + hdrSize;
  const size_t imageBytes = stride * size_t(h);
  out.clear();
  out.reserve(offBits + imageBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, uint32_t(offBits + imageBytes));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, hdrSize);
  Put32(out, uint32_t(w));
  Put32(out, uint32_t(h));
  Put16(out, 1);
  Put16(out, alpha ? 32 : 24);
  Put32(out, alpha ? BI_BITFIELDS : BI_RGB);
  Put32(out, uint32_t(imageBytes));
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  if (alpha) {
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, 0x73524742);  // 'sRGB'
    out.resize(out.size() + 36 + 12, 0);  // endpoints and gamma, unused for sRGB
  }
  // Height is written positive, so rows go out bottom-up. Each row is zero-padded from its pitch
  // to the 4-byte stride.
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* row = pixels.data() + size_t(y) * size_t(tmp.pitch);
    out.insert(out.end(), row, row + tmp.pitch);
    out.resize(out.size() + (stride - size_t(tmp.pitch)), 0);
  }
  return ImageResult::Ok;
}

}  // namespace zarvo::gfx::codec
