/*
 * Moves pixels between two level views. LoadSurfacePixels checks the filter, the formats and the
 * rectangles. When formats and sizes match and no key is given, it takes a byte copy. Otherwise it
 * reads the source rectangle into a wide image of 16-bit channels, blanks keyed pixels, resamples
 * to the destination rectangle's size and writes the result back in the destination format.
 * ResampleWide scales in two separable passes driven by per-axis tap lists. GenerateMipLevels
 * chains LoadSurfacePixels level by level, so each level must be written before the level below
 * reads it.
 */
#include "platform/gfx/texfile/surface_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarvo::gfx {

namespace {

// One source contribution, where index is already folded into 0..n-1. The taps of one destination
// sum to 1 for every filter BuildTaps handles.
struct Tap {
  int index;
  float weight;
};

// Source taps of every destination position along one axis.
struct AxisTaps {
  // start has dstN+1 entries, the last pushed after the loop, so destination i uses taps from
  // start[i] up to but not including start[i+1].
  std::vector<int> start;  // per destination position, into taps
  std::vector<Tap> taps;
};

// Folds an index back into 0..n-1 and needs n > 0. Wrapping makes the remainder non-negative, so
// with n = 4, index -1 gives 3 and 4 gives 0. Mirroring reflects with period 2n and repeats the
// edge pixel, so -1 gives 0 and 4 gives 3.
int AddressIndex(int i, int n, bool mirror) {
  if (i >= 0 && i < n) return i;
  if (mirror) {
    const int period = 2 * n;
    int m = i % period;
    if (m < 0) m += period;
    return m < n ? m : period - 1 - m;
  }
  int m = i % n;
  return m < 0 ? m + n : m;
}

AxisTaps BuildTaps(int srcN, int dstN, uint32_t type, bool mirror) {
  AxisTaps a;
  a.start.reserve(size_t(dstN) + 1);
  const double scale = double(srcN) / double(dstN);
  for (int i = 0; i < dstN; ++i) {
    a.start.push_back(int(a.taps.size()));
    const double c = (i + 0.5) * scale;
    // c is the destination pixel's centre in source coordinates. Point takes the pixel that
    // contains it, clamped rather than wrapped: shrinking 4 to 2 gives c = 1.0 and 3.0, so pixels
    // 1 and 3.
    if (type == D3DX_FILTER_POINT) {
      a.taps.push_back({std::clamp(int(std::floor(c)), 0, srcN - 1), 1.0f});
      continue;
    }
    // Linear blends the two pixels whose centres straddle c. Enlarging 2 to 4, destination 0 has c
    // = 0.25, x0 = -1 and f = 0.75, so it takes 0.25 of the wrapped or mirrored pixel -1 and 0.75
    // of pixel 0.
    if (type == D3DX_FILTER_LINEAR) {
      const double x = c - 0.5;
      const int x0 = int(std::floor(x));
      const float f = float(x - x0);
      a.taps.push_back({AddressIndex(x0, srcN, mirror), 1.0f - f});
      a.taps.push_back({AddressIndex(x0 + 1, srcN, mirror), f});
      continue;
    }
    std::vector<Tap> local;
    double sum = 0;
    if (type == D3DX_FILTER_BOX) {
      // Area of each source pixel inside the destination pixel's footprint.
      const double r = std::max(scale, 1.0) * 0.5;
      // The footprint is at least one source pixel wide. Shrinking 4 to 2, destination 0 has lo =
      // 0 and hi = 2, so pixels 0 and 1 each get weight 1, which normalises to 0.5.
      const double lo = c - r, hi = c + r;
      for (int j = int(std::floor(lo)); j < int(std::ceil(hi)); ++j) {
        const double w = std::min(hi, double(j + 1)) - std::max(lo, double(j));
        if (w <= 1e-9) continue;
        local.push_back({AddressIndex(j, srcN, mirror), float(w)});
        sum += w;
      }
    } else {  // triangle
      // The tent's half-width is the scale, at least 1. Shrinking 4 to 2, destination 0 has c = 1
      // and r = 2, so pixels -1, 0, 1 and 2 weigh 0.25, 0.75, 0.75 and 0.25. These total 2 and
      // normalise to 0.125, 0.375, 0.375 and 0.125.
      const double r = std::max(scale, 1.0);
      for (int j = int(std::floor(c - r - 0.5)); j <= int(std::ceil(c + r)); ++j) {
        const double w = 1.0 - std::abs(j + 0.5 - c) / r;
        if (w <= 1e-9) continue;
        local.push_back({AddressIndex(j, srcN, mirror), float(w)});
        sum += w;
      }
    }
    for (Tap& t : local) a.taps.push_back({t.index, float(t.weight / sum)});
  }
  a.start.push_back(int(a.taps.size()));
  return a;
}

struct FloatPixel {
  float r = 0, g = 0, b = 0, a = 0;
};

bool InsideLevel(const PixelRect& r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= w && r.bottom <= h;
}

// Same format and size without a key: bytes are copied, so DXT blocks stay as they were.
bool TryRawCopy(const SurfacePixels& dst, const PixelRect& d, const ConstSurfacePixels& src, const PixelRect& s) {
  if (dst.format != src.format || d.Width() != s.Width() || d.Height() != s.Height()) return false;
  const Format f = src.format;
  // Compressed levels are addressed in 4 by 4 blocks. Both rectangles must start on a block
  // boundary and end on one or at the level's edge.
  if (IsCompressed(f)) {
    auto aligned = [](const PixelRect& r, int w, int h) {
      return r.left % 4 == 0 && r.top % 4 == 0 && (r.Width() % 4 == 0 || r.right == w) &&
             (r.Height() % 4 == 0 || r.bottom == h);
    };
    if (!aligned(d, dst.width, dst.height) || !aligned(s, src.width, src.height)) return false;
  }
  // Rows count block rows for compressed formats, so a top of 8 starts at block row 2. RowPitch of
  // left gives that column's byte offset, and memmove tolerates overlapping memory.
  const int div = IsCompressed(f) ? 4 : 1;
  const size_t rowBytes = size_t(RowPitch(f, s.Width()));
  const size_t srcX = size_t(RowPitch(f, s.left)), dstX = size_t(RowPitch(f, d.left));
  const int rows = RowCount(f, s.Height());
  for (int r = 0; r < rows; ++r) {
    std::memmove(dst.bits + size_t(d.top / div + r) * size_t(dst.pitch) + dstX,
                 src.bits + size_t(s.top / div + r) * size_t(src.pitch) + srcX, rowBytes);
  }
  return true;
}

// Rounds to nearest and clamps, so float sums just outside 0..65535 become 0 or 65535.
uint16_t ToWord(float v) { return uint16_t(std::clamp(v + 0.5f, 0.0f, 65535.0f)); }

}  // namespace

// Only the low byte is checked and it must lie between NONE and BOX. Mirror, dither and other high
// bits are not checked, and D3DX_DEFAULT is accepted as a whole.
bool IsValidFilter(uint32_t filter) {
  if (filter == D3DX_DEFAULT) return true;
  const uint32_t type = filter & 0xFF;
  return type >= D3DX_FILTER_NONE && type <= D3DX_FILTER_BOX;
}

void ApplyColorKey(WideImage& img, uint32_t colorKey) {
  if (colorKey == 0) return;
  for (WidePixel& p : img.pixels)
    if (WideToArgb(img, p) == colorKey) p = WidePixel{};
}

ImageResult ResampleWide(const WideImage& src, int width, int height, uint32_t filter, WideImage& out) {
  if (!IsValidFilter(filter) || width <= 0 || height <= 0 || src.width <= 0 || src.height <= 0)
    return ImageResult::InvalidCall;
  if (filter == D3DX_DEFAULT) filter = kDefaultImageFilter;
  const uint32_t type = filter & 0xFF;
  WideImage result;
  result.width = width;
  result.height = height;
  if (width == src.width && height == src.height) {
    out = src;
    return ImageResult::Ok;
  }
  // NONE copies the overlapping top-left corner, leaves the rest transparent black and keeps the
  // source's bits, since no value is blended.
  if (type == D3DX_FILTER_NONE) {
    result.bits = src.bits;
    result.pixels.assign(size_t(width) * size_t(height), WidePixel{});
    for (int y = 0; y < std::min(height, src.height); ++y)
      for (int x = 0; x < std::min(width, src.width); ++x) result.At(x, y) = src.At(x, y);
    out = std::move(result);
    return ImageResult::Ok;
  }
  const AxisTaps tx = BuildTaps(src.width, width, type, (filter & D3DX_FILTER_MIRROR_U) != 0);
  const AxisTaps ty = BuildTaps(src.height, height, type, (filter & D3DX_FILTER_MIRROR_V) != 0);
  // Horizontal pass into floats, then vertical.
  std::vector<FloatPixel> rows(size_t(width) * size_t(src.height));
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < width; ++x) {
      FloatPixel acc;
      for (int t = tx.start[size_t(x)]; t < tx.start[size_t(x) + 1]; ++t) {
        const Tap& tap = tx.taps[size_t(t)];
        const WidePixel& p = src.At(tap.index, y);
        acc.r += tap.weight * p.r;
        acc.g += tap.weight * p.g;
        acc.b += tap.weight * p.b;
        acc.a += tap.weight * p.a;
      }
      rows[size_t(y) * size_t(width) + size_t(x)] = acc;
    }
  }
  result.pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      FloatPixel acc;
      for (int t = ty.start[size_t(y)]; t < ty.start[size_t(y) + 1]; ++t) {
        const Tap& tap = ty.taps[size_t(t)];
        const FloatPixel& p = rows[size_t(tap.index) * size_t(width) + size_t(x)];
        acc.r += tap.weight * p.r;
        acc.g += tap.weight * p.g;
        acc.b += tap.weight * p.b;
        acc.a += tap.weight * p.a;
      }
      result.At(x, y) = WidePixel{ToWord(acc.r), ToWord(acc.g), ToWord(acc.b), ToWord(acc.a)};
    }
  }
  // Point sampling only copies, so values keep their precision; blends do not.
  result.bits = type == D3DX_FILTER_POINT ? src.bits : std::array<uint8_t, 4>{16, 16, 16, 16};
  out = std::move(result);
  return ImageResult::Ok;
}

ImageResult LoadSurfacePixels(const SurfacePixels& dst, const PixelRect* dstRect, const ConstSurfacePixels& src,
                              const PixelRect* srcRect, uint32_t filter, uint32_t colorKey) {
  if (!IsValidFilter(filter)) return ImageResult::InvalidCall;
  if (!IsConvertibleFormat(dst.format) || !IsConvertibleFormat(src.format)) return ImageResult::Unsupported;
  const PixelRect s = srcRect ? *srcRect : PixelRect{0, 0, src.width, src.height};
  const PixelRect d = dstRect ? *dstRect : PixelRect{0, 0, dst.width, dst.height};
  if (d.left < 0 || d.top < 0 || d.right > dst.width || d.bottom > dst.height || d.Width() <= 0 ||
      d.Height() <= 0)
    return ImageResult::InvalidCall;
  if (!src.bits || !dst.bits || !InsideLevel(s, src.width, src.height)) return ImageResult::InvalidCall;
  if (colorKey == 0 && TryRawCopy(dst, d, src, s)) return ImageResult::Ok;
  // The wide copies take 8 bytes a pixel and a scaling pass 16 more per pixel of its
  // intermediate; keep them within bounds even where the levels themselves are allowed.
  constexpr size_t kWorkBudget = 2 * kMaxImageBytes;
  // The last term is the horizontal pass's float intermediate: destination width by source height
  // at 16 bytes a pixel. All three are checked before anything is allocated.
  const size_t srcPixels = size_t(s.Width()) * size_t(s.Height()), dstPixels = size_t(d.Width()) * size_t(d.Height());
  if (srcPixels * sizeof(WidePixel) > kWorkBudget || dstPixels * sizeof(WidePixel) > kWorkBudget ||
      size_t(d.Width()) * size_t(s.Height()) * 16 > kWorkBudget)
    return ImageResult::TooLarge;
  WideImage wide;
  ImageResult r = ReadWide(src, s, wide);
  if (r != ImageResult::Ok) return r;
  // The key is applied before resampling, so keyed pixels enter the filter as transparent black
  // and blend into their neighbours.
  ApplyColorKey(wide, colorKey);
  if (wide.width != d.Width() || wide.height != d.Height()) {
    WideImage scaled;
    if ((r = ResampleWide(wide, d.Width(), d.Height(), filter, scaled)) != ImageResult::Ok) return r;
    wide = std::move(scaled);
  }
  return WriteWide(wide, dst, d.left, d.top);
}

// Level l reads level l-1 just written, so levels must fill in increasing order. firstLevel is
// raised to 1, so level 0 is never overwritten, and key 0 makes each level a plain rescale.
ImageResult GenerateMipLevels(ImageData& img, int firstLevel, uint32_t mipFilter) {
  if (mipFilter == D3DX_DEFAULT) mipFilter = kDefaultMipFilter;
  if (!IsValidFilter(mipFilter)) return ImageResult::InvalidCall;
  if (firstLevel < 1) firstLevel = 1;
  for (int f = 0; f < img.faces; ++f) {
    for (int l = firstLevel; l < img.mipLevels; ++l) {
      const ImageResult r = LoadSurfacePixels(img.View(l, f), nullptr, img.View(l - 1, f), nullptr, mipFilter, 0);
      if (r != ImageResult::Ok) return r;
    }
  }
  return ImageResult::Ok;
}

}  // namespace zarvo::gfx
