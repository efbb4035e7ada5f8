// The four pixel passes over a bitmap: mirror, flip, fade and blur. Each locks the bitmap's
// rectangle once and steps rows by the locked pitch. The pixel size is that of the surface
// being locked, so a bitmap made in another format after SetBitmapFormat is never stepped
// past its end; mirror, fade and blur handle 2- and 4-byte pixels and leave others alone.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bitmaps/bitmap_state.h"
#include "bitmaps/module.h"
#include "zarvo/bitmaps.h"

namespace zarvo::bitmaps {

namespace {

uint32_t ReadPixel(const uint8_t* at, int bytes) {
  if (bytes == 4) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

void WritePixel(uint8_t* at, int bytes, uint32_t v) {
  if (bytes == 4) {
    std::memcpy(at, &v, 4);
  } else {
    const uint16_t h = uint16_t(v);
    std::memcpy(at, &h, 2);
  }
}

// Channels of a pixel: 32-bit A8R8G8B8 (alpha kept), 16-bit 5-6-5 (no alpha).
struct Channels {
  uint32_t a = 0, r = 0, g = 0, b = 0;
};

Channels Split(uint32_t v, int bytes) {
  if (bytes == 4) return {v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
  return {0, (v >> 11) & 0x1F, (v >> 5) & 0x3F, v & 0x1F};
}

uint32_t Pack(const Channels& c, int bytes) {
  if (bytes == 4) return c.a << 24 | c.r << 16 | c.g << 8 | c.b;
  return c.r << 11 | c.g << 5 | c.b;
}

// The bitmap's surface and its rectangle for a pass; false after an ID error or when there is
// nothing to work on.
struct PassTarget {
  BitmapEntry* entry = nullptr;
  gfx::Surface* surface = nullptr;
  gfx::Rect rect{};
  int bytes = 0;
};

bool Target(int bitmap, PassTarget& t) {
  t.entry = CheckedEntry(bitmap);
  if (!t.entry) return false;
  t.surface = ColourSurface(bitmap, *t.entry);
  if (!t.surface) return true;
  t.rect = WholeRect(*t.entry, *t.surface);
  t.bytes = PixelBytes(*t.surface);
  return true;
}

bool HasPixels(const PassTarget& t) { return t.surface && t.rect.right > 0 && t.rect.bottom > 0 && t.bytes > 0; }

}  // namespace

}  // namespace zarvo::bitmaps

namespace zarvo {
using namespace bitmaps;

void MirrorBitmap(int bitmap) {
  PassTarget t;
  if (!Target(bitmap, t)) return;
  t.entry->mirrored = t.entry->mirrored ? 0 : 1;
  if (!HasPixels(t) || (t.bytes != 2 && t.bytes != 4)) return;
  SurfaceLock lock(t.surface, &t.rect, 0);
  if (!lock.Ok()) return;
  const int w = t.rect.right, bytes = t.bytes;
  for (int y = 0; y < t.rect.bottom; ++y) {
    uint8_t* row = lock.Row(y);
    for (int i = 0; i < w / 2; ++i) {
      uint8_t* a = row + size_t(i) * bytes;
      uint8_t* b = row + size_t(w - 1 - i) * bytes;
      const uint32_t va = ReadPixel(a, bytes);
      WritePixel(a, bytes, ReadPixel(b, bytes));
      WritePixel(b, bytes, va);
    }
  }
}

void FlipBitmap(int bitmap) {
  PassTarget t;
  if (!Target(bitmap, t)) return;
  t.entry->flipped = t.entry->flipped ? 0 : 1;
  if (!HasPixels(t)) return;
  SurfaceLock lock(t.surface, &t.rect, 0);
  if (!lock.Ok()) return;
  const size_t rowBytes = size_t(t.rect.right) * size_t(t.bytes);
  std::vector<uint8_t> buffer(rowBytes);
  const int h = t.rect.bottom;
  for (int i = 0; i < h / 2; ++i) {
    uint8_t* a = lock.Row(i);
    uint8_t* b = lock.Row(h - 1 - i);
    std::memcpy(buffer.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, buffer.data(), rowBytes);
  }
}

void FadeBitmap(int bitmap, int percent) {
  PassTarget t;
  if (!Target(bitmap, t)) return;
  if (percent < 0 || percent > 100) return;
  if (!HasPixels(t) || (t.bytes != 2 && t.bytes != 4)) return;
  const float f = float(percent) / 100.0f;
  SurfaceLock lock(t.surface, &t.rect, 0);
  if (!lock.Ok()) return;
  const int bytes = t.bytes;
  for (int y = 0; y < t.rect.bottom; ++y) {
    uint8_t* row = lock.Row(y);
    for (int x = 0; x < t.rect.right; ++x) {
      uint8_t* at = row + size_t(x) * bytes;
      Channels c = Split(ReadPixel(at, bytes), bytes);
      c.r = uint32_t(float(c.r) * f);
      c.g = uint32_t(float(c.g) * f);
      c.b = uint32_t(float(c.b) * f);
      WritePixel(at, bytes, Pack(c, bytes));
    }
  }
}

void BlurBitmap(int bitmap, int radius) {
  PassTarget t;
  if (!Target(bitmap, t)) return;
  // A window of one pixel averages each pixel with itself alone.
  if (radius > 9 || radius <= 1) return;
  if (!HasPixels(t) || (t.bytes != 2 && t.bytes != 4)) return;
  const int lo = -(radius / 2), hi = lo + radius - 1;
  const int w = t.rect.right, h = t.rect.bottom, bytes = t.bytes;
  SurfaceLock lock(t.surface, &t.rect, 0);
  if (!lock.Ok()) return;
  // The window clipped to the bitmap is a rectangle, so its sums are sums of row sums: each
  // source row is summed across once, and a pixel adds up at most nine of those. Row sums are
  // kept for the last `span` rows only; every row is summed before it is overwritten, so all
  // averages read the pixels as they were before the pass.
  const int span = hi - lo + 1;
  std::vector<Channels> rowSums(size_t(span) * size_t(w));
  const auto sumsOf = [&](int row) { return rowSums.data() + size_t(row % span) * size_t(w); };
  int summed = -1;  // the last source row summed
  for (int y = 0; y < h; ++y) {
    const int top = std::max(0, y + lo), bottom = std::min(h - 1, y + hi);
    while (summed < bottom) {
      ++summed;
      const uint8_t* row = lock.Row(summed);
      Channels* out = sumsOf(summed);
      for (int x = 0; x < w; ++x) {
        Channels sum;
        for (int i = std::max(0, x + lo); i <= std::min(w - 1, x + hi); ++i) {
          const Channels c = Split(ReadPixel(row + size_t(i) * bytes, bytes), bytes);
          sum.a += c.a;
          sum.r += c.r;
          sum.g += c.g;
          sum.b += c.b;
        }
        out[x] = sum;
      }
    }
    uint8_t* row = lock.Row(y);
    for (int x = 0; x < w; ++x) {
      Channels sum;
      for (int r = top; r <= bottom; ++r) {
        const Channels& c = sumsOf(r)[x];
        sum.a += c.a;
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
      }
      const uint32_t count = uint32_t(std::min(w - 1, x + hi) - std::max(0, x + lo) + 1) * uint32_t(bottom - top + 1);
      const Channels average{sum.a / count, sum.r / count, sum.g / count, sum.b / count};
      WritePixel(row + size_t(x) * bytes, bytes, Pack(average, bytes));
    }
  }
}

}  // namespace zarvo
