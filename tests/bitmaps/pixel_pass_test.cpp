// Pixel passes and copies on real bitmap surfaces: mirror and flip with their flags, the fade
// and blur figures (32- and 16-bit pixels), whole and rectangle copies (unscaled, scaled, within
// one surface, and rectangles the surfaces cannot hold), and the memory-block hooks' limits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "bitmap_fixture.h"
#include "bitmaps/module.h"
#include "platform/gfx/device.h"
#include "zarvo/bitmaps.h"

namespace zarvo::test {
namespace {

class PixelPassTest : public BitmapTest {
 protected:
  void SetUp() override {
    BitmapTest::SetUp();
    SetBitmapFormat(gfx::FMT_A8R8G8B8);  // alpha survives, so every byte can be checked
  }
};

uint32_t Unique(int x, int y) { return 0x80000000u | uint32_t(y) << 12 | uint32_t(x); }

TEST_F(PixelPassTest, MirrorAndFlipTwiceRestoreThePixelsAndTheFlags) {
  CreateBitmap(1, 5, 3);  // odd sizes: the middle column and row stay where they are
  Fill(1, Unique);
  const std::vector<uint32_t> original = Pixels(1);

  MirrorBitmap(1);
  EXPECT_EQ(BitmapMirrored(1), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(1, x, y), Unique(4 - x, y));
  MirrorBitmap(1);
  EXPECT_EQ(BitmapMirrored(1), 0);
  EXPECT_EQ(Pixels(1), original);

  FlipBitmap(1);
  EXPECT_EQ(BitmapFlipped(1), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(1, x, y), Unique(x, 2 - y));
  FlipBitmap(1);
  EXPECT_EQ(BitmapFlipped(1), 0);
  EXPECT_EQ(Pixels(1), original);
  EXPECT_EQ(errorCode(), 0);

  // 16-bit pixels mirror as whole pixels; the screen's flags are its own.
  SetBitmapFormat(gfx::FMT_R5G6B5);
  CreateBitmap(2, 4, 2);
  Fill(2, [](int x, int y) { return uint32_t(0x1000 * y + x + 1); });
  MirrorBitmap(2);
  EXPECT_EQ(Pixel(2, 0, 1), 0x1004u);
  EXPECT_EQ(Pixel(2, 3, 0), 0x0001u);
  FlipBitmap(0);
  EXPECT_EQ(BitmapFlipped(0), 1);
  EXPECT_EQ(BitmapFlipped(2), 0);
}

TEST_F(PixelPassTest, FadeScalesColourChannelsAndKeepsAlpha) {
  CreateBitmap(1, 4, 4);
  Fill(1, [](int x, int) { return x == 0 ? 0xFFFF8040u : 0x80FF8040u; });
  for (int percent : {100, 101, -1, 1000}) {
    FadeBitmap(1, percent);
    EXPECT_EQ(Pixel(1, 0, 0), 0xFFFF8040u) << percent;
    EXPECT_EQ(Pixel(1, 3, 3), 0x80FF8040u) << percent;
  }
  FadeBitmap(1, 50);
  EXPECT_EQ(Pixel(1, 0, 0), 0xFF7F4020u);
  EXPECT_EQ(Pixel(1, 2, 1), 0x807F4020u);
  FadeBitmap(1, 0);
  EXPECT_EQ(Pixel(1, 2, 1), 0x80000000u);

  // 5-6-5 pixels: each field scaled on its own.
  SetBitmapFormat(gfx::FMT_R5G6B5);
  CreateBitmap(2, 3, 3);
  Fill(2, [](int, int) { return 0xFFFFu; });
  FadeBitmap(2, 50);
  EXPECT_EQ(Pixel(2, 1, 1), uint32_t(15 << 11 | 31 << 5 | 15));
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(PixelPassTest, BlurAveragesTheWindowAroundEachPixel) {
  CreateBitmap(1, 3, 3);
  const auto centre = [](int x, int y) { return x == 1 && y == 1 ? 0xFF909090u : 0u; };
  Fill(1, centre);
  const std::vector<uint32_t> original = Pixels(1);
  for (int radius : {0, 1, -4, 10, 100}) {
    BlurBitmap(1, radius);
    EXPECT_EQ(Pixels(1), original) << radius;
  }

  // Radius 3 spans -1..1: corners see 4 pixels, edges 6, the centre 9; 0x90 = 144, alpha 255.
  BlurBitmap(1, 3);
  const uint32_t corner = 63u << 24 | 36u * 0x010101u;  // 255/4, 144/4
  const uint32_t edge = 42u << 24 | 24u * 0x010101u;    // 255/6, 144/6
  const uint32_t middle = 28u << 24 | 16u * 0x010101u;  // 255/9, 144/9
  const uint32_t expected[9] = {corner, edge, corner, edge, middle, edge, corner, edge, corner};
  const std::vector<uint32_t> blurred = Pixels(1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(blurred[i], expected[i]) << i;

  // Radius 2 spans -1..0: each pixel with those above and to its left.
  Fill(1, centre);
  BlurBitmap(1, 2);
  EXPECT_EQ(Pixel(1, 0, 0), 0u);
  EXPECT_EQ(Pixel(1, 1, 1), corner);
  EXPECT_EQ(Pixel(1, 2, 1), uint32_t(63u << 24 | 36u * 0x010101u));
  EXPECT_EQ(Pixel(1, 2, 0), 0u);
  EXPECT_EQ(errorCode(), 0);
}

// The average over the clipped window, pixel by pixel, as the pass is defined.
std::vector<uint32_t> ReferenceBlur(const std::vector<uint32_t>& in, int w, int h, int radius, bool wide) {
  const int lo = -(radius / 2), hi = lo + radius - 1;
  const int shifts[4] = {24, 16, 8, 0}, masks16[4] = {0, 0x1F, 0x3F, 0x1F}, shifts16[4] = {0, 11, 5, 0};
  std::vector<uint32_t> out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t sums[4] = {}, count = 0;
      for (int j = lo; j <= hi; ++j)
        for (int i = lo; i <= hi; ++i) {
          if (x + i < 0 || x + i >= w || y + j < 0 || y + j >= h) continue;
          const uint32_t v = in[size_t(y + j) * w + (x + i)];
          for (int c = 0; c < 4; ++c) sums[c] += wide ? (v >> shifts[c]) & 0xFF : (v >> shifts16[c]) & masks16[c];
          ++count;
        }
      uint32_t v = 0;
      for (int c = 0; c < 4; ++c) v |= (sums[c] / count) << (wide ? shifts[c] : shifts16[c]);
      out[size_t(y) * w + x] = v;
    }
  return out;
}

TEST_F(PixelPassTest, BlurMatchesTheWindowAverageForEveryRadius) {
  uint32_t seed = 12345;
  const auto random = [&seed](int, int) { return seed = seed * 1664525u + 1013904223u; };
  for (int radius = 2; radius <= 9; ++radius) {
    CreateBitmap(1, 23, 17);
    Fill(1, random);
    const std::vector<uint32_t> before = Pixels(1);
    BlurBitmap(1, radius);
    EXPECT_EQ(Pixels(1), ReferenceBlur(before, 23, 17, radius, true)) << radius;
  }
  SetBitmapFormat(gfx::FMT_R5G6B5);
  for (int radius : {2, 5, 9}) {
    CreateBitmap(2, 11, 3);
    Fill(2, [&random](int x, int y) { return random(x, y) & 0xFFFF; });
    const std::vector<uint32_t> before = Pixels(2);
    BlurBitmap(2, radius);
    EXPECT_EQ(Pixels(2), ReferenceBlur(before, 11, 3, radius, false)) << radius;
  }
}

TEST_F(PixelPassTest, RectangleCopiesUnscaledScaledAndWithinOneBitmap) {
  CreateBitmap(1, 8, 8);
  Fill(1, Unique);
  CreateBitmap(2, 16, 16);

  // Equal widths and a taller destination: the source height only, unscaled.
  CopyBitmapRect(1, 2, 2, 6, 4, 2, 0, 0, 4, 10);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(2, x, y), Unique(x + 2, y + 2));
  EXPECT_EQ(Pixel(2, 0, 2), 0u);
  EXPECT_EQ(Pixel(2, 4, 0), 0u);

  // Twice as large: every source pixel becomes a 2 x 2 block.
  CopyBitmapRect(1, 0, 0, 4, 4, 2, 8, 8, 16, 16);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(2, 8 + x, 8 + y), Unique(x / 2, y / 2));
  // Down to 3 x 3: source positions 0, 8/3, 16/3 truncate to columns and rows 0, 2, 5.
  CopyBitmapRect(1, 0, 0, 8, 8, 2, 0, 12, 3, 15);
  const int picked[3] = {0, 2, 5};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(2, x, 12 + y), Unique(picked[x], picked[y]));

  // Within one bitmap, through a copy of it.
  CopyBitmapRect(1, 0, 0, 4, 4, 1, 2, 2, 6, 6);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(1, 2 + x, 2 + y), Unique(x, y));
  CopyBitmapRect(1, 0, 0, 2, 2, 1, 0, 0, 4, 4);  // scaled onto itself
  EXPECT_EQ(Pixel(1, 3, 3), Unique(1, 1));
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(PixelPassTest, RectanglesTheSurfacesCannotHoldCopyNothing) {
  CreateBitmap(1, 8, 8);
  Fill(1, Unique);
  CreateBitmap(2, 8, 8);
  Fill(2, [](int, int) { return 0xFF0000FFu; });
  const std::vector<uint32_t> source = Pixels(1), dest = Pixels(2);
  struct Rects {
    int l, t, r, b, dl, dt, dr, db;
  };
  const Rects cases[] = {
      {5, 5, 0, 0, 5, 5, 0, 0},                          // reversed, equal widths
      {5, 5, 0, 0, 0, 0, 8, 8},                          // reversed source, scaled
      {0, 0, 8, 8, 8, 8, 0, 0},                          // reversed destination
      {-10, -10, 4, 4, 0, 0, 4, 4},                      // outside the source
      {0, 0, 4, 4, 6, 6, 10, 10},                        // leaves the destination, unscaled
      {0, 0, 4, 4, 6, 6, 20, 20},                        // leaves the destination, scaled
      {0, 0, 8, 8, 0, 0, 4, 0},                          // no destination rows
      {0, 0, 4, 4, INT_MAX - 4, INT_MAX - 1, INT_MAX, 0},  // the unscaled bottom edge beyond 32 bits
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 4, 4},  // sizes beyond 32 bits
      {0, 0, 4, 4, INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX},
      {0, 0, 1, 1, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
  };
  for (const Rects& c : cases) {
    CopyBitmapRect(1, c.l, c.t, c.r, c.b, 2, c.dl, c.dt, c.dr, c.db);
    CopyBitmapRect(1, c.l, c.t, c.r, c.b, 1, c.dl, c.dt, c.dr, c.db);
  }
  EXPECT_EQ(Pixels(1), source);
  EXPECT_EQ(Pixels(2), dest);
  EXPECT_EQ(errorCode(), 0);

  // Pixels of different sizes are not moved by the scaled copy.
  SetBitmapFormat(gfx::FMT_R5G6B5);
  CreateBitmap(3, 8, 8);
  CopyBitmapRect(3, 0, 0, 2, 2, 2, 0, 0, 8, 8);
  EXPECT_EQ(Pixels(2), dest);
}

TEST_F(PixelPassTest, CopyBitmapCopiesTheSharedTopLeftPart) {
  CreateBitmap(1, 8, 6);
  Fill(1, Unique);
  CreateBitmap(2, 4, 10);
  CopyBitmap(1, 2);
  ASSERT_EQ(errorCode(), 0);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(Pixel(2, x, 5), Unique(x, 5));
    EXPECT_EQ(Pixel(2, x, 6), 0u);
  }
  CopyBitmap(2, 0);  // onto the screen
  EXPECT_EQ(Pixel(0, 3, 5) & 0xFFFFFF, Unique(3, 5) & 0xFFFFFF);
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(PixelPassTest, BitmapDataHooksStayInsideTheirBuffers) {
  CreateBitmap(1, 4, 3);
  Fill(1, Unique);
  memoryblocks::PixelData got;
  bitmaps::GetBitmapData(1, &got, 1);
  ASSERT_NE(got.data, nullptr);
  EXPECT_EQ(got.width, 4u);
  EXPECT_EQ(got.height, 3u);
  EXPECT_EQ(got.depth, 32u);
  ASSERT_EQ(got.size, 4u * 3u * 4u);
  std::vector<uint8_t> rows(got.data, got.data + got.size);
  bitmaps::GetBitmapData(1, &got, 0);
  EXPECT_EQ(got.data, nullptr);
  bitmaps::GetBitmapData(9, &got, 1);  // missing: no payload
  EXPECT_EQ(got.data, nullptr);

  // Data shorter than its size claims, depths without a layout and empty sizes change nothing.
  CreateBitmap(2, 4, 3);
  const std::vector<uint32_t> blank = Pixels(2);
  bitmaps::SetBitmapData(2, 4, 3, 32, rows.data(), uint32_t(rows.size() - 1));
  bitmaps::SetBitmapData(2, 4, 3, 8, rows.data(), uint32_t(rows.size()));
  bitmaps::SetBitmapData(2, 0, 3, 32, rows.data(), uint32_t(rows.size()));
  bitmaps::SetBitmapData(2, 4, 3, 32, nullptr, uint32_t(rows.size()));
  bitmaps::SetBitmapData(-1, 4, 3, 32, rows.data(), uint32_t(rows.size()));
  EXPECT_EQ(Pixels(2), blank);
  EXPECT_EQ(BitmapWidth(2), 4);
  bitmaps::SetBitmapData(2, 4, 3, 32, rows.data(), uint32_t(rows.size()));
  EXPECT_EQ(Pixels(2), Pixels(1));

  // Rows wider and taller than the screen are cut to it.
  const uint32_t screenWidth = core().backBufferSurface->Width(), screenHeight = core().backBufferSurface->Height();
  std::vector<uint32_t> wide(size_t(screenWidth + 5) * (screenHeight + 2), 0xFF00FF00u);
  bitmaps::SetBitmapData(0, screenWidth + 5, screenHeight + 2, 32, reinterpret_cast<const uint8_t*>(wide.data()),
                         uint32_t(wide.size() * 4));
  EXPECT_EQ(Pixel(0, int(screenWidth) - 1, int(screenHeight) - 1) & 0xFFFFFF, 0x00FF00u);

  // 16-bit rows into a 32-bit bitmap are converted (5-6-5 red becomes full red).
  const uint16_t red565[4] = {0xF800, 0xF800, 0xF800, 0xF800};
  bitmaps::SetBitmapData(3, 2, 2, 16, reinterpret_cast<const uint8_t*>(red565), sizeof red565);
  EXPECT_EQ(BitmapExists(3), 1);
  EXPECT_EQ(Pixel(3, 1, 1) & 0xFFFFFF, 0xFF0000u);

  // A bitmap in another format hands out the depth its rows really have.
  SetBitmapFormat(gfx::FMT_R5G6B5);
  CreateBitmap(4, 3, 2);
  bitmaps::GetBitmapData(4, &got, 1);
  ASSERT_NE(got.data, nullptr);
  EXPECT_EQ(got.depth, 16u);
  EXPECT_EQ(got.size, 3u * 2u * 2u);
  bitmaps::GetBitmapData(4, &got, 0);
}

}  // namespace
}  // namespace zarvo::test
