// The engine started headless with the 2D drawing module, and helpers to read what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "core/module_hooks.h"
#include "display/module.h"
#include "drawing/module.h"
#include "platform/gfx/device.h"
#include "support/engine_fixture.h"
#include "zarvo/drawing.h"

namespace zarvo::drawing::test {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

class DrawingTest : public zarvo::test::EngineTest {
 protected:
  // Starts hidden; the 2D module is added to the module table when the build has not.
  void Start(int width = 640, int height = 480) {
    ASSERT_EQ(StartEngine(0, width, height, nullptr,
                          [](ModuleHooks& hooks) {
                            if (!hooks.present[static_cast<int>(ModuleId::TwoD)]) Register(hooks);
                          }),
              0);
    ASSERT_NE(device(), nullptr);
    ASSERT_NE(core().renderSurface, nullptr);
  }

  static gfx::Device* device() { return display::GetDisplayDevice(); }

  // Pixels of the rectangle [left, right) x [top, bottom) that read as `colour` (RGB only),
  // read under one lock.
  PixelSet PixelsOf(uint32_t colour, int left, int top, int right, int bottom) {
    PixelSet found;
    EXPECT_EQ(zarvo::LockPixels(), 0);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if ((zarvo::ReadPoint(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) found.insert({x, y});
    zarvo::UnlockPixels();
    return found;
  }

  uint32_t Rgb(int x, int y) { return zarvo::ReadPoint(x, y) & 0xFFFFFF; }
};

// The circle and ellipse walks as written out step by step, as offsets from the centre.
inline PixelSet ReferenceCircle(int r) {
  PixelSet out;
  const auto add = [&](int i, int j) {
    for (int sx : {1, -1})
      for (int sy : {1, -1}) {
        out.insert({sx * i, sy * j});
        out.insert({sx * j, sy * i});
      }
  };
  int i = 0, j = r, d = 1 - r;
  add(i, j);
  if (r > 0) {
    do {
      if (d < 0) {
        d += 2 * i;
      } else {
        d += 2 * (i - j);
        --j;
      }
      ++i;
      add(i, j);
    } while (j > i);
  }
  return out;
}

inline PixelSet ReferenceEllipse(int rx, int ry) {
  PixelSet out;
  int px = 0, py = ry;
  double t = 0.0;
  do {
    const int tx = int(std::sin(t) * rx), ty = int(std::cos(t) * ry);
    while (px != tx || py != ty) {
      if (px != tx) px += tx > px ? 1 : -1;
      if (py != ty) py += ty > py ? 1 : -1;
      for (int sx : {1, -1})
        for (int sy : {1, -1}) out.insert({sx * px, sy * py});
    }
    t += 0.001;
  } while (t < 2.0);
  return out;
}

inline PixelSet Offset(const PixelSet& offsets, int cx, int cy) {
  PixelSet out;
  for (const Pixel& p : offsets) out.insert({cx + p.first, cy + p.second});
  return out;
}

}  // namespace zarvo::drawing::test
