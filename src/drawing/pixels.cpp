// Dots, circles and ellipses written into the locked surface, and reading pixels back.
//
// The circle and ellipse walks only visit the steps that can land on the surface: a huge
// radius or a far-away centre costs no more than the surface's size.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/coredata.h"
#include "drawing/drawing_state.h"
#include "drawing/module.h"
#include "zarvo/drawing.h"

namespace zarvo::drawing {

namespace {

struct Span {
  int64_t lo, hi;  // inclusive; empty when lo > hi
};

uint16_t Pack565(uint32_t c) {
  return uint16_t((((c >> 16) & 0xFF) >> 3) << 11 | (((c >> 8) & 0xFF) >> 2) << 5 | ((c & 0xFF) >> 3));
}

// Where a pixel may be written or read: inside the lock, inside the display while the screen
// is current, and only when the module's pixel size is the locked surface's own (a stale
// size would address past the rows).
uint8_t* PixelAddress(int64_t x, int64_t y) {
  const DrawingState& s = State();
  const PixelLock& lock = s.lock;
  if (x < 0 || y < 0 || x >= lock.width || y >= lock.height) return nullptr;
  if (s.core && s.core->currentBitmap == 0 && (x >= s.core->displayWidth || y >= s.core->displayHeight))
    return nullptr;
  if ((s.pixelSize != 2 && s.pixelSize != 4) || s.pixelSize != lock.bytesPerPixel) return nullptr;
  return lock.bits + y * lock.pitch + x * s.pixelSize;
}

uint32_t ReadPixel(int64_t x, int64_t y) {
  const uint8_t* p = PixelAddress(x, y);
  if (!p) return 0;
  if (State().pixelSize == 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  uint16_t v;
  std::memcpy(&v, p, 2);
  const uint32_t red = std::min(255u, uint32_t(double((v >> 11) & 31) * 8.3));
  const uint32_t green = std::min(255u, uint32_t(double((v >> 5) & 63) * 4.1));
  const uint32_t blue = std::min(255u, uint32_t(double(v & 31) * 8.3));
  return 0xFF000000u + red * 65536u + green * 256u + blue;
}

// Offsets p from a centre c that put c + p or c - p inside [0, size): two spans, made one
// when they overlap or touch (the second is then empty).
void OffsetsOnSurface(int64_t c, int64_t size, Span out[2]) {
  out[0] = {-c, size - 1 - c};
  out[1] = {c - size + 1, c};
  if (out[1].lo <= out[0].hi + 1 && out[0].lo <= out[1].hi + 1) {
    out[0] = {std::min(out[0].lo, out[1].lo), std::max(out[0].hi, out[1].hi)};
    out[1] = {1, 0};
  }
}

Span Intersect(Span a, Span b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// ---- circle --------------------------------------------------------------------------------
//
// The walk: i = 0, j = r, d = 1 - r; while j > i: d < 0 ? d += 2i : (d += 2(i - j), j -= 1);
// i += 1. Its d is always i^2 - i + j^2 + j - (r + 1)^2 + 2, and j only drops by one when that
// is not negative, so j at step i >= 1 is the largest v with v^2 + v below
// K - (i - 1)^2 + (i - 1), K = (r + 1)^2 - 2. That lets the walk start at any step.
int64_t CircleJ(int64_t r, int64_t i) {
  if (i == 0) return r;
  const int64_t k = i - 1;
  const int64_t limit = (r + 1) * (r + 1) - 2 - k * k + k;
  if (limit <= 0) return -1;
  int64_t v = int64_t(std::sqrt(static_cast<long double>(limit)));
  while (v > 0 && v * v + v >= limit) --v;
  while ((v + 1) * (v + 1) + (v + 1) < limit) ++v;
  return v;
}

void PlotOctants(int64_t cx, int64_t cy, int64_t i, int64_t j, uint32_t colour) {
  Plot(cx + i, cy + j, colour);
  Plot(cx - i, cy + j, colour);
  Plot(cx + i, cy - j, colour);
  Plot(cx - i, cy - j, colour);
  Plot(cx + j, cy + i, colour);
  Plot(cx - j, cy + i, colour);
  Plot(cx + j, cy - i, colour);
  Plot(cx - j, cy - i, colour);
}

void WalkCircle(int64_t cx, int64_t cy, int64_t r, uint32_t colour) {
  PlotOctants(cx, cy, 0, r, colour);
  if (r <= 0) return;
  // A step plots on the surface only when cx +- i or cy +- i lies across it.
  const PixelLock& lock = State().lock;
  Span spans[4];
  OffsetsOnSurface(cx, lock.width, spans);
  OffsetsOnSurface(cy, lock.height, spans + 2);
  std::sort(std::begin(spans), std::end(spans), [](const Span& a, const Span& b) { return a.lo < b.lo; });
  int64_t next = 1;  // first step not yet visited
  for (const Span& span : spans) {
    const int64_t from = std::max(span.lo, next);
    for (int64_t i = from; i <= span.hi; ++i) {
      if (CircleJ(r, i - 1) <= i - 1) return;  // the walk ended before step i
      PlotOctants(cx, cy, i, CircleJ(r, i), colour);
    }
    next = std::max(next, span.hi + 1);
  }
}

// ---- ellipse -------------------------------------------------------------------------------

// Steps k in [1, n] of a run where c0 + s * min(k, m) lies in [lo, hi] (s is -1, 0 or 1).
Span RunSteps(int64_t c0, int64_t s, int64_t m, int64_t n, Span range) {
  if (s == 0 || m == 0) return (c0 >= range.lo && c0 <= range.hi) ? Span{1, n} : Span{1, 0};
  Span k = s > 0 ? Span{range.lo - c0, range.hi - c0} : Span{c0 - range.hi, c0 - range.lo};
  k.lo = std::max<int64_t>(k.lo, 1);
  k.hi = std::min(k.hi, m);
  if (n > m && k.lo <= k.hi && k.hi == m) k.hi = n;  // the coordinate then stays put
  return k;
}

int64_t Sign(int64_t v) { return (v > 0) - (v < 0); }

// Moves (px, py) to (tx, ty), both coordinates one step at a time, plotting the four mirrored
// points after each step; steps that cannot reach the surface are skipped.
void EllipseRun(int64_t cx, int64_t cy, int64_t px, int64_t py, int64_t tx, int64_t ty, uint32_t colour) {
  const int64_t sx = Sign(tx - px), sy = Sign(ty - py);
  const int64_t mx = std::abs(tx - px), my = std::abs(ty - py);
  const int64_t n = std::max(mx, my);
  const PixelLock& lock = State().lock;
  Span xs[2], ys[2];
  OffsetsOnSurface(cx, lock.width, xs);
  OffsetsOnSurface(cy, lock.height, ys);
  for (const Span& xr : xs) {
    const Span kx = RunSteps(px, sx, mx, n, xr);
    for (const Span& yr : ys) {
      const Span k = Intersect(kx, RunSteps(py, sy, my, n, yr));
      for (int64_t step = k.lo; step <= k.hi; ++step) {
        const int64_t x = px + sx * std::min(step, mx), y = py + sy * std::min(step, my);
        Plot(cx + x, cy + y, colour);
        Plot(cx - x, cy + y, colour);
        Plot(cx + x, cy - y, colour);
        Plot(cx - x, cy - y, colour);
      }
    }
  }
}

void WalkEllipse(int64_t cx, int64_t cy, int64_t rx, int64_t ry, uint32_t colour) {
  int64_t px = 0, py = ry;
  double t = 0.0;
  do {
    const auto tx = int64_t(std::sin(t) * double(rx));
    const auto ty = int64_t(std::cos(t) * double(ry));
    if (tx != px || ty != py) {
      EllipseRun(cx, cy, px, py, tx, ty, colour);
      px = tx;
      py = ty;
    }
    t += 0.001;
  } while (t < 2.0);
}

uint32_t Ink() {
  const CoreData* core = State().core;
  return core ? core->inkForeground : 0xFFFFFFFFu;
}

}  // namespace

void Plot(int64_t x, int64_t y, uint32_t colour) {
  uint8_t* p = PixelAddress(x, y);
  if (!p) return;
  if (State().pixelSize == 4) {
    std::memcpy(p, &colour, 4);
  } else {
    const uint16_t v = Pack565(colour);
    std::memcpy(p, &v, 2);
  }
}

}  // namespace zarvo::drawing

namespace zarvo {
using namespace drawing;

void DrawDotColor(int x, int y, uint32_t colour) {
  if (HeldLockValid()) {
    Plot(x, y, colour);
    return;
  }
  if (LockPixels() != 0) return;
  Plot(x, y, colour);
  UnlockPixels();
}

void DrawDot(int x, int y) { DrawDotColor(x, y, Ink()); }

uint32_t ReadPoint(int x, int y) {
  if (HeldLockValid()) return ReadPixel(x, y);
  if (LockPixels() != 0) return 0;
  const uint32_t value = ReadPixel(x, y);
  UnlockPixels();
  return value;
}

// Circles and ellipses always end the lock, even one the program took before.
void DrawCircle(int x, int y, int radius) {
  LockPixels();
  if (HeldLockValid()) WalkCircle(x, y, radius, Ink());
  UnlockPixels();
}

void DrawEllipse(int x, int y, int xRadius, int yRadius) {
  LockPixels();
  if (HeldLockValid()) WalkEllipse(x, y, xRadius, yRadius, Ink());
  UnlockPixels();
}

}  // namespace zarvo
