/*
 * Converts pixels between the uncompressed formats of kFormats and the DXT block formats by way of
 * a WideImage of 16-bit channels. ReadWide unpacks a rectangle and records in `bits` how many bits
 * each channel really had. WriteWide packs it back, replicating bits to widen and rounding to
 * narrow through ChannelMap and ConvertChannel. DXT surfaces go through whole 4 x 4 blocks, and a
 * write reads back blocks it covers only partly. ConvertPixels runs a level through in strips of
 * 64 rows, and ConvertImage does so for every level and face, or every level and depth slice.
 */
#include "platform/gfx/texfile/pixel_convert.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gfx/texfile/dxt_blocks.h"

namespace zarvo::gfx {

namespace {

struct FormatEntry {
  Format format;
  ChannelMasks masks;
};

// FormatFromMasks takes the first entry that matches, and each format appears once; `bytes` is the
// pixel size, and luminance entries keep their luminance mask in `r`.
constexpr FormatEntry kFormats[] = {
    {FMT_A8R8G8B8, {4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false}},
    {FMT_X8R8G8B8, {4, 0xFF0000, 0xFF00, 0xFF, 0, false}},
    {FMT_A8B8G8R8, {4, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false}},
    {FMT_X8B8G8R8, {4, 0xFF, 0xFF00, 0xFF0000, 0, false}},
    {FMT_R8G8B8, {3, 0xFF0000, 0xFF00, 0xFF, 0, false}},
    {FMT_R5G6B5, {2, 0xF800, 0x7E0, 0x1F, 0, false}},
    {FMT_X1R5G5B5, {2, 0x7C00, 0x3E0, 0x1F, 0, false}},
    {FMT_A1R5G5B5, {2, 0x7C00, 0x3E0, 0x1F, 0x8000, false}},
    {FMT_A4R4G4B4, {2, 0xF00, 0xF0, 0xF, 0xF000, false}},
    {FMT_X4R4G4B4, {2, 0xF00, 0xF0, 0xF, 0, false}},
    {FMT_R3G3B2, {1, 0xE0, 0x1C, 0x3, 0, false}},
    {FMT_A8R3G3B2, {2, 0xE0, 0x1C, 0x3, 0xFF00, false}},
    {FMT_A2B10G10R10, {4, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, false}},
    {FMT_A2R10G10B10, {4, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, false}},
    {FMT_G16R16, {4, 0xFFFF, 0xFFFF0000, 0, 0, false}},
    {FMT_L8, {1, 0xFF, 0, 0, 0, true}},
    {FMT_A8L8, {2, 0xFF, 0, 0, 0xFF00, true}},
    {FMT_A4L4, {1, 0xF, 0, 0, 0xF0, true}},
    {FMT_L16, {2, 0xFFFF, 0, 0, 0, true}},
    {FMT_A8, {1, 0, 0, 0, 0xFF, false}},
};

// Linear search; null for DXT and for any format not in the table.
const FormatEntry* FindFormat(Format f) {
  for (const FormatEntry& e : kFormats)
    if (e.format == f) return &e;
  return nullptr;
}

// Only these four have their unused bits filled with ones by WriteWide.
constexpr bool IsXFormat(Format f) {
  return f == FMT_X8R8G8B8 || f == FMT_X8B8G8R8 || f == FMT_X1R5G5B5 || f == FMT_X4R4G4B4;
}

// An empty mask gives shift 0, because countr_zero(0) is 32 and shifting a 32-bit value by 32 is
// undefined.
int MaskShift(uint32_t m) { return m ? std::countr_zero(m) : 0; }
int MaskBits(uint32_t m) { return std::popcount(m); }

// Widens by replication, so 8-bit 0xAB becomes 0xABAB.
uint16_t Expand16(uint32_t v, int bits) { return uint16_t(ConvertChannel(v, bits, 16)); }

// ConvertChannel for one pair of depths, by table for narrow sources.
class ChannelMap {
 public:
  ChannelMap() = default;
  // Source depths of 1 to 10 bits get a lookup table of at most 1024 entries; wider sources, such
  // as 16-bit ones, are computed on each call.
  ChannelMap(int fromBits, int toBits) : from_(fromBits), to_(toBits) {
    if (fromBits > 0 && fromBits <= 10 && toBits > 0) {
      table_.resize(size_t(1) << fromBits);
      for (uint32_t v = 0; v < table_.size(); ++v) table_[v] = ConvertChannel(v, fromBits, toBits);
    }
  }
  // The table path keeps only the low `fromBits` bits of `v`. A default-constructed map has equal
  // depths of 0 and returns `v` unchanged.
  uint32_t operator()(uint32_t v) const {
    if (!table_.empty()) return table_[v & (table_.size() - 1)];
    if (from_ == to_) return v;
    if (from_ == 16 && to_ < 16) return uint32_t((uint64_t(v & 0xFFFF) * ((1u << to_) - 1) + 32767) / 65535);
    return ConvertChannel(v, from_, to_);
  }

 private:
  int from_ = 0, to_ = 0;
  std::vector<uint32_t> table_;
};

// The value of one wide channel at `toBits` precision.
uint32_t Narrow(uint16_t v, int bits, int toBits) {
  if (bits == toBits) return uint32_t(v) >> (16 - bits);
  if (bits == 16 && toBits == 8) return (uint32_t(v) * 255 + 32767) / 65535;
  return ConvertChannel(uint32_t(v) >> (16 - bits), bits, toBits);
}

// Little-endian read of `n` bytes, where `n` is at most 4.
uint32_t ReadLE(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

void WriteLE(uint8_t* p, int n, uint32_t v) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Right and bottom are exclusive, and an empty rectangle fails.
bool RectInside(const PixelRect& r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= w && r.bottom <= h;
}

// 8-bit RGBA of a wide pixel (for block compression and colour keys).
void WideToRgba8(const WideImage& img, const WidePixel& p, uint8_t* out) {
  out[0] = uint8_t(Narrow(p.r, img.bits[0], 8));
  out[1] = uint8_t(Narrow(p.g, img.bits[1], 8));
  out[2] = uint8_t(Narrow(p.b, img.bits[2], 8));
  out[3] = uint8_t(Narrow(p.a, img.bits[3], 8));
}

// Decodes every block that the rectangle touches and keeps only the pixels inside it. With left 5
// and right 9, blocks 1 and 2 are decoded (x 4 to 11) and x 5 to 8 are copied. The channels come
// out as 8-bit values, hence bits of 8.
ImageResult ReadWideDxt(const ConstSurfacePixels& src, const PixelRect& rect, WideImage& out) {
  out.bits = {8, 8, 8, 8};
  // DXT1 blocks take 8 bytes; the other DXT formats take 16.
  const int blockBytes = src.format == FMT_DXT1 ? 8 : 16;
  const int bx0 = rect.left / 4, bx1 = (rect.right + 3) / 4;
  const int by0 = rect.top / 4, by1 = (rect.bottom + 3) / 4;
  uint8_t rgba[64];
  for (int by = by0; by < by1; ++by) {
    for (int bx = bx0; bx < bx1; ++bx) {
      DecodeDxtBlock(src.format, src.bits + size_t(by) * size_t(src.pitch) + size_t(bx) * blockBytes, rgba);
      for (int py = 0; py < 4; ++py) {
        const int y = by * 4 + py;
        if (y < rect.top || y >= rect.bottom) continue;
        for (int px = 0; px < 4; ++px) {
          const int x = bx * 4 + px;
          if (x < rect.left || x >= rect.right) continue;
          const uint8_t* c = rgba + (py * 4 + px) * 4;
          out.At(x - rect.left, y - rect.top) =
              WidePixel{Expand16(c[0], 8), Expand16(c[1], 8), Expand16(c[2], 8), Expand16(c[3], 8)};
        }
      }
    }
  }
  return ImageResult::Ok;
}

ImageResult WriteWideDxt(const WideImage& src, const SurfacePixels& dst, int x, int y) {
  // Whole blocks are re-encoded; pixels of partly covered blocks are read back first.
  const int ax0 = x & ~3, ay0 = y & ~3;
  // Aligns the area out to whole blocks and clips it to the surface. With x 5, width 6 and a
  // surface 10 wide, the area runs from 4 to 10, so aw is 6.
  const int ax1 = std::min(dst.width, (x + src.width + 3) & ~3);
  const int ay1 = std::min(dst.height, (y + src.height + 3) & ~3);
  const int aw = ax1 - ax0, ah = ay1 - ay0;
  std::vector<uint8_t> rgba(size_t(aw) * size_t(ah) * 4);
  // Read-back is needed only when the area is larger than the source; otherwise every pixel is
  // overwritten.
  if (ax0 != x || ay0 != y || aw != src.width || ah != src.height) {
    WideImage old;
    // The area lies inside dst because ax1 and ay1 are clipped, so ReadWide accepts the rectangle.
    const ImageResult r = ReadWide(ConstSurfacePixels(dst), PixelRect{ax0, ay0, ax1, ay1}, old);
    if (r != ImageResult::Ok) return r;
    for (int j = 0; j < ah; ++j)
      for (int i = 0; i < aw; ++i) WideToRgba8(old, old.At(i, j), &rgba[(size_t(j) * aw + i) * 4]);
  }
  // New pixels go in at offset (x - ax0, y - ay0) within the aligned area.
  for (int j = 0; j < src.height; ++j)
    for (int i = 0; i < src.width; ++i)
      WideToRgba8(src, src.At(i, j), &rgba[(size_t(j + y - ay0) * aw + size_t(i + x - ax0)) * 4]);

  const int blockBytes = dst.format == FMT_DXT1 ? 8 : 16;
  uint8_t block[64];
  for (int by = 0; by * 4 < ah; ++by) {
    for (int bx = 0; bx * 4 < aw; ++bx) {
      // Edge blocks repeat their last row and column.
      for (int py = 0; py < 4; ++py) {
        // With ah of 6, block row 1 takes area rows 4, 5, 5 and 5.
        const int sy = std::min(by * 4 + py, ah - 1);
        for (int px = 0; px < 4; ++px) {
          const int sx = std::min(bx * 4 + px, aw - 1);
          std::memcpy(block + (py * 4 + px) * 4, &rgba[(size_t(sy) * aw + sx) * 4], 4);
        }
      }
      // Each block is written at its block position in dst, with pitch counted in bytes per row of
      // blocks.
      uint8_t* out = dst.bits + size_t(ay0 / 4 + by) * size_t(dst.pitch) + size_t(ax0 / 4 + bx) * blockBytes;
      EncodeDxtBlock(dst.format, block, out);
    }
  }
  return ImageResult::Ok;
}

}  // namespace

bool IsConvertibleFormat(Format f) { return FindFormat(f) != nullptr || IsCompressed(f); }

bool FormatHasAlpha(Format f) {
  if (IsCompressed(f)) return true;  // DXT1 included: it can carry 1-bit alpha
  const FormatEntry* e = FindFormat(f);
  return e && e->masks.a != 0;
}

bool GetChannelMasks(Format f, ChannelMasks& out) {
  const FormatEntry* e = FindFormat(f);
  if (!e) return false;
  out = e->masks;
  return true;
}

// Matches only when the pixel size, all four masks and the luminance flag agree exactly.
Format FormatFromMasks(int bitCount, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool luminance) {
  for (const FormatEntry& e : kFormats) {
    const ChannelMasks& m = e.masks;
    if (m.bytes * 8 == bitCount && m.r == r && m.g == g && m.b == b && m.a == a && m.luminance == luminance)
      return e.format;
  }
  return FMT_UNKNOWN;
}

// Converting down rounds to nearest. For example, 8-bit 247 to 5 bits gives (247 * 31 + 127) / 255
// = 30, and 30 widens back to 247, so the round trip holds.
uint32_t ConvertChannel(uint32_t value, int fromBits, int toBits) {
  if (fromBits <= 0 || toBits <= 0) return 0;
  // Bits above `fromBits` are dropped.
  value &= (uint32_t(1) << fromBits) - 1;
  if (fromBits == toBits) return value;
  // The common cases, with constant divisors.
  if (fromBits == 8 && toBits == 16) return value * 257;
  if (fromBits == 16 && toBits == 8) return (value * 255 + 32767) / 65535;
  if (fromBits < toBits) {
    uint64_t r = uint64_t(value) << (toBits - fromBits);
    // Each pass copies the bits already filled into the next lower ones, doubling the shift.
    // Widening 1 to 16 bits gives 0x8000, 0xC000, 0xF000, 0xFF00 and then 0xFFFF.
    for (int s = fromBits; s < toBits; s *= 2) r |= r >> s;
    return uint32_t(r & ((uint64_t(1) << toBits) - 1));
  }
  const uint64_t fromMax = (uint64_t(1) << fromBits) - 1, toMax = (uint64_t(1) << toBits) - 1;
  return uint32_t((uint64_t(value) * toMax + fromMax / 2) / fromMax);
}

// Packs the narrowed channels as A, R, G, B from high byte to low.
uint32_t WideToArgb(const WideImage& img, const WidePixel& p) {
  uint8_t c[4];
  WideToRgba8(img, p, c);
  return uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

// Each byte becomes value * 257, so narrowing from 8 bits gives the same byte back.
WidePixel ArgbToWide(uint32_t argb) {
  return WidePixel{Expand16((argb >> 16) & 0xFF, 8), Expand16((argb >> 8) & 0xFF, 8), Expand16(argb & 0xFF, 8),
                   Expand16(argb >> 24, 8)};
}

// `out` is resized and cleared before the format is checked, so an unsupported format still
// changes its size.
ImageResult ReadWide(const ConstSurfacePixels& src, const PixelRect& rect, WideImage& out) {
  if (!src.bits || !RectInside(rect, src.width, src.height)) return ImageResult::InvalidCall;
  out.width = rect.Width();
  out.height = rect.Height();
  out.pixels.assign(size_t(out.width) * size_t(out.height), WidePixel{});
  if (IsCompressed(src.format)) return ReadWideDxt(src, rect, out);
  const FormatEntry* e = FindFormat(src.format);
  if (!e) return ImageResult::Unsupported;
  if (src.format == FMT_A8R8G8B8 || src.format == FMT_X8R8G8B8) {
    // The common case, byte by byte.
    const bool alpha = src.format == FMT_A8R8G8B8;
    // The synthetic alpha 0xFFFF is marked as 16 bits, so it rounds to full at any depth.
    out.bits = {8, 8, 8, uint8_t(alpha ? 8 : 16)};
    for (int y = 0; y < out.height; ++y) {
      const uint8_t* p = src.bits + size_t(rect.top + y) * size_t(src.pitch) + size_t(rect.left) * 4;
      WidePixel* o = &out.At(0, y);
      for (int x = 0; x < out.width; ++x, p += 4)
        o[x] = WidePixel{uint16_t(p[2] * 257), uint16_t(p[1] * 257), uint16_t(p[0] * 257),
                         uint16_t(alpha ? p[3] * 257 : 0xFFFF)};
    }
    return ImageResult::Ok;
  }
  const ChannelMasks& m = e->masks;
  const uint32_t masks[4] = {m.r, m.g, m.b, m.a};
  int shift[4], bits[4];
  for (int c = 0; c < 4; ++c) {
    shift[c] = MaskShift(masks[c]);
    bits[c] = MaskBits(masks[c]);
    // Absent channels are marked 16 bits; their constant 0xFFFF rounds to full, for example (65535
    // * 31 + 32767) / 65535 = 31 at 5 bits.
    out.bits[c] = uint8_t(bits[c] ? bits[c] : 16);
  }
  // Green and blue carry the luminance value, so they share its precision.
  if (m.luminance) {
    out.bits[1] = out.bits[2] = out.bits[0];
  }
  // Absent channels: opaque alpha; colour black for alpha-only formats, full otherwise
  // (what a sampler returns for them).
  const uint16_t missingColour = src.format == FMT_A8 ? 0 : 0xFFFF;
  ChannelMap expand[4];
  for (int c = 0; c < 4; ++c)
    if (bits[c]) expand[c] = ChannelMap(bits[c], 16);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = src.bits + size_t(rect.top + y) * size_t(src.pitch) + size_t(rect.left) * m.bytes;
    for (int x = 0; x < out.width; ++x) {
      const uint32_t p = ReadLE(row + size_t(x) * m.bytes, m.bytes);
      uint16_t v[4];
      for (int c = 0; c < 4; ++c) {
        // For A1R5G5B5 0xFFFF, red (0x7C00 >> 10) = 31 and alpha 1 both widen to 0xFFFF.
        if (bits[c]) v[c] = uint16_t(expand[c]((p & masks[c]) >> shift[c]));
        else v[c] = c == 3 ? 0xFFFF : missingColour;
      }
      if (m.luminance) v[1] = v[2] = v[0];
      out.At(x, y) = WidePixel{v[0], v[1], v[2], v[3]};
    }
  }
  return ImageResult::Ok;
}

// `src.pixels` must hold width * height pixels. The fast path below takes only 8-bit channels,
// because for them `>> 8` gives the exact byte back.
ImageResult WriteWide(const WideImage& src, const SurfacePixels& dst, int x, int y) {
  if (!dst.bits || src.width <= 0 || src.height <= 0) return ImageResult::InvalidCall;
  if (!RectInside(PixelRect{x, y, x + src.width, y + src.height}, dst.width, dst.height))
    return ImageResult::InvalidCall;
  if (IsCompressed(dst.format)) return WriteWideDxt(src, dst, x, y);
  const FormatEntry* e = FindFormat(dst.format);
  if (!e) return ImageResult::Unsupported;
  if ((dst.format == FMT_A8R8G8B8 || dst.format == FMT_X8R8G8B8) && src.bits[0] == 8 && src.bits[1] == 8 &&
      src.bits[2] == 8 && (src.bits[3] == 8 || dst.format == FMT_X8R8G8B8)) {
    // The common case: 8-bit channels straight into bytes.
    const bool alpha = dst.format == FMT_A8R8G8B8;
    for (int j = 0; j < src.height; ++j) {
      uint8_t* p = dst.bits + size_t(y + j) * size_t(dst.pitch) + size_t(x) * 4;
      const WidePixel* s = &src.At(0, j);
      for (int i = 0; i < src.width; ++i, p += 4) {
        p[0] = uint8_t(s[i].b >> 8);
        p[1] = uint8_t(s[i].g >> 8);
        p[2] = uint8_t(s[i].r >> 8);
        p[3] = alpha ? uint8_t(s[i].a >> 8) : 0xFF;
      }
    }
    return ImageResult::Ok;
  }
  const ChannelMasks& m = e->masks;
  const uint32_t masks[4] = {m.r, m.g, m.b, m.a};
  int shift[4], bits[4];
  for (int c = 0; c < 4; ++c) {
    shift[c] = MaskShift(masks[c]);
    bits[c] = MaskBits(masks[c]);
  }
  // A 4-byte pixel is special-cased to avoid a shift by 32.
  const uint32_t full = m.bytes == 4 ? 0xFFFFFFFFu : (uint32_t(1) << (m.bytes * 8)) - 1;
  // X1R5G5B5 gets bit 15 set and X8R8G8B8 gets 0xFF000000; other formats leave bits outside their
  // masks at zero.
  const uint32_t unused = IsXFormat(dst.format) ? full & ~(m.r | m.g | m.b | m.a) : 0;
  // When all colour channels share one precision, a grey pixel can be narrowed directly instead of
  // through weighted luminance, so L8 from 8-bit grey 0x8080 stays 0x80.
  const bool greyExact = src.bits[0] == src.bits[1] && src.bits[1] == src.bits[2];
  ChannelMap narrow[4];
  for (int c = 0; c < 4; ++c)
    if (bits[c]) narrow[c] = ChannelMap(src.bits[m.luminance && c < 3 ? 0 : c], bits[c]);
  // Weighted luminance is computed on the 16-bit scale, hence a map from 16 bits.
  const ChannelMap lumFrom16 = m.luminance ? ChannelMap(16, bits[0]) : ChannelMap();
  for (int j = 0; j < src.height; ++j) {
    uint8_t* row = dst.bits + size_t(y + j) * size_t(dst.pitch) + size_t(x) * m.bytes;
    for (int i = 0; i < src.width; ++i) {
      const WidePixel& s = src.At(i, j);
      uint32_t p = unused;
      if (m.luminance) {
        uint32_t l;
        if (greyExact && s.r == s.g && s.g == s.b) {
          l = narrow[0](uint32_t(s.r) >> (16 - src.bits[0]));
        } else {
          // The weights add up to 1, so white stays 65535.
          const double lum = 0.2125 * s.r + 0.7154 * s.g + 0.0721 * s.b;
          // The `+ 0.5` rounds, and the min keeps the result within 16 bits.
          l = lumFrom16(uint32_t(std::min(65535.0, lum + 0.5)));
        }
        p |= l << shift[0];
      } else {
        const uint16_t v[3] = {s.r, s.g, s.b};
        for (int c = 0; c < 3; ++c)
          if (bits[c]) p |= narrow[c](uint32_t(v[c]) >> (16 - src.bits[c])) << shift[c];
      }
      if (bits[3]) p |= narrow[3](uint32_t(s.a) >> (16 - src.bits[3])) << shift[3];
      WriteLE(row + size_t(i) * m.bytes, m.bytes, p);
    }
  }
  return ImageResult::Ok;
}

// The sizes must match. Same-format levels are copied row by row with the format's RowPitch and
// RowCount; memmove tolerates overlap.
ImageResult ConvertPixels(const ConstSurfacePixels& src, const SurfacePixels& dst) {
  if (src.width != dst.width || src.height != dst.height) return ImageResult::InvalidCall;
  if (src.format == dst.format) {
    if (!src.bits || !dst.bits) return ImageResult::InvalidCall;
    const size_t rowBytes = size_t(RowPitch(src.format, src.width));
    for (int r = 0; r < RowCount(src.format, src.height); ++r)
      std::memmove(dst.bits + size_t(r) * size_t(dst.pitch), src.bits + size_t(r) * size_t(src.pitch), rowBytes);
    return ImageResult::Ok;
  }
  // Strips of whole DXT block rows keep the wide copy small.
  WideImage wide;
  // 64 is a multiple of 4, so each strip starts on a DXT block row. A height of 150 gives strips
  // 0-64, 64-128 and 128-150.
  for (int y = 0; y < src.height; y += 64) {
    const int bottom = std::min(src.height, y + 64);
    ImageResult r = ReadWide(src, PixelRect{0, y, src.width, bottom}, wide);
    if (r != ImageResult::Ok) return r;
    if ((r = WriteWide(wide, dst, 0, y)) != ImageResult::Ok) return r;
  }
  return ImageResult::Ok;
}

// Converts into `tmp` and moves it into `out` only after every level succeeds, so on failure `out`
// keeps its old contents.
ImageResult ConvertImage(const ImageData& src, Format to, ImageData& out) {
  ImageData tmp;
  if (src.resourceType == IRT_VOLUMETEXTURE) {
    ImageResult r = AllocateVolume(to, src.width, src.height, src.depth, src.mipLevels, tmp);
    if (r != ImageResult::Ok) return r;
    // Levels are indexed by the source's count, so an allocation with a different count is
    // refused.
    if (tmp.mipLevels != src.mipLevels) return ImageResult::InvalidCall;
    for (int l = 0; l < src.mipLevels; ++l)
      for (int z = 0; z < src.Level(l).depth; ++z)
        if ((r = ConvertPixels(src.Slice(l, z), tmp.Slice(l, z))) != ImageResult::Ok) return r;
    out = std::move(tmp);
    return ImageResult::Ok;
  }
  ImageResult r = AllocateImage(to, src.width, src.height, src.mipLevels, src.faces, tmp);
  if (r != ImageResult::Ok) return r;
  if (tmp.mipLevels != src.mipLevels) return ImageResult::InvalidCall;
  for (int f = 0; f < src.faces; ++f)
    for (int l = 0; l < src.mipLevels; ++l)
      if ((r = ConvertPixels(src.View(l, f), tmp.View(l, f))) != ImageResult::Ok) return r;
  tmp.resourceType = src.resourceType;
  out = std::move(tmp);
  return ImageResult::Ok;
}

}  // namespace zarvo::gfx
