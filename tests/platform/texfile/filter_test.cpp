/*
 * Checks the resampling LoadSurfacePixels does between A8R8G8B8 buffers: point, none, linear,
 * triangle and box filters with wrapped or mirrored edges, rectangles, bad arguments and colour
 * keys, then the mip chain GenerateMipLevels builds and the limits of AllocateImage. Make fills an
 * Argb, View exposes it as a surface, and Grey and Reds set and read the red channel, so each
 * expectation is a small sum over reds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/texfile/surface_loader.h"

namespace zarvo::gfx {
namespace {

// View points into px with a pitch of width * 4, so px must not be resized while a view of it is
// in use.
struct Argb {
  int width, height;
  std::vector<uint32_t> px;
  SurfacePixels View() { return SurfacePixels{FMT_A8R8G8B8, reinterpret_cast<uint8_t*>(px.data()), width * 4, width, height}; }
};

// An empty px gets 0xDEADBEEF so that any pixel a call fails to write shows up in the comparisons.
Argb Make(int w, int h, std::vector<uint32_t> px = {}) {
  if (px.empty()) px.assign(size_t(w * h), 0xDEADBEEF);
  return Argb{w, h, std::move(px)};
}

std::vector<int> Reds(const Argb& a) {
  std::vector<int> r;
  for (uint32_t p : a.px) r.push_back(int(p >> 16 & 0xFF));
  return r;
}

// Opaque pixels with only a red value, green and blue zero: 100 becomes 0xFF640000.
std::vector<uint32_t> Grey(std::initializer_list<int> reds) {
  std::vector<uint32_t> v;
  for (int r : reds) v.push_back(0xFF000000 | uint32_t(r) << 16);
  return v;
}

TEST(TexfileFilters, PointAndNone) {
  Argb src = Make(2, 2, {1, 2, 3, 4});
  Argb dst = Make(4, 4);
  ASSERT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), nullptr, D3DX_FILTER_POINT, 0), ImageResult::Ok);
  EXPECT_EQ(dst.px, (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
  // NONE neither scales nor filters: the source is cropped, or padded with transparent black.
  Argb small = Make(3, 3);
  ASSERT_EQ(LoadSurfacePixels(small.View(), nullptr, src.View(), nullptr, D3DX_FILTER_NONE, 0), ImageResult::Ok);
  EXPECT_EQ(small.px, (std::vector<uint32_t>{1, 2, 0, 3, 4, 0, 0, 0, 0}));
  Argb one = Make(1, 1);
  ASSERT_EQ(LoadSurfacePixels(one.View(), nullptr, src.View(), nullptr, D3DX_FILTER_NONE, 0), ImageResult::Ok);
  EXPECT_EQ(one.px[0], 1u);
}

TEST(TexfileFilters, LinearWrapsUnlessMirrored) {
  Argb src = Make(2, 1, Grey({0, 200}));
  Argb dst = Make(4, 1);
  ASSERT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), nullptr, D3DX_FILTER_LINEAR, 0), ImageResult::Ok);
  // Samples fall at source x = -0.25, 0.25, 0.75 and 1.25; at -0.25 the wrapped neighbour 200
  // weighs 0.25 and pixel 0 weighs 0.75, giving 50.
  EXPECT_EQ(Reds(dst), (std::vector<int>{50, 50, 150, 150}));
  ASSERT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), nullptr, D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR, 0),
            ImageResult::Ok);
  // Mirrored, the off-edge neighbour is the edge pixel itself, so the two ends keep 0 and 200
  // exactly.
  EXPECT_EQ(Reds(dst), (std::vector<int>{0, 50, 150, 200}));
}

TEST(TexfileFilters, BoxAndTriangleDownsampling) {
  Argb src = Make(4, 2, Grey({0, 40, 100, 100, 80, 120, 0, 200}));
  Argb dst = Make(2, 1);
  ASSERT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), nullptr, D3DX_FILTER_BOX, 0), ImageResult::Ok);
  // Means of 2 x 2 blocks: (0 + 40 + 80 + 120) / 4 = 60 and (100 + 100 + 0 + 200) / 4 = 100.
  EXPECT_EQ(Reds(dst), (std::vector<int>{60, 100}));
  Argb row = Make(4, 1, Grey({0, 100, 200, 100}));
  // Tent of half-width 2: weights 1/8, 3/8, 3/8, 1/8 around each centre.
  ASSERT_EQ(LoadSurfacePixels(dst.View(), nullptr, row.View(), nullptr, D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, 0),
            ImageResult::Ok);
  EXPECT_NEAR(Reds(dst)[0], 63, 1);   // (0 + 0 + 3*100 + 200) / 8
  EXPECT_NEAR(Reds(dst)[1], 138, 1);  // (100 + 3*200 + 3*100 + 100) / 8
  // Reusing dst works because each call rewrites all of it; the expected values are the tent sums
  // above with off-edge taps wrapped: (100 + 0 + 300 + 200) / 8 = 75 and (100 + 600 + 300 + 0) / 8
  // = 125.
  ASSERT_EQ(LoadSurfacePixels(dst.View(), nullptr, row.View(), nullptr, D3DX_DEFAULT, 0), ImageResult::Ok);
  EXPECT_EQ(Reds(dst), (std::vector<int>{75, 125}));  // wrapped: the first tap reads the last pixel
}

// At equal sizes even the averaging filters must return the source bit for bit, alpha and extreme
// values included.
TEST(TexfileFilters, EqualSizesCopyWhateverTheFilter) {
  Argb src = Make(3, 2, {0x01020304, 0x80FF0000, 0, 0xFFFFFFFF, 0x7F7F7F7F, 0x12345678});
  for (uint32_t f : {D3DX_FILTER_NONE, D3DX_FILTER_POINT, D3DX_FILTER_LINEAR, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX,
                     D3DX_DEFAULT}) {
    Argb dst = Make(3, 2);
    ASSERT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), nullptr, f, 0), ImageResult::Ok);
    EXPECT_EQ(dst.px, src.px) << f;
  }
}

TEST(TexfileFilters, RectanglesAndBadArguments) {
  Argb src = Make(4, 4, std::vector<uint32_t>(16, 0xFF00FF00));
  src.px[5] = 0xFFFF0000;
  Argb dst = Make(4, 4, std::vector<uint32_t>(16, 7));
  // Right and bottom are exclusive, as the expectations show: from is the single red pixel at (1,
  // 1), to is the 2 x 2 lower-right corner that point filtering fills with it, and the fill of 7
  // stays everywhere else.
  const PixelRect from{1, 1, 2, 2}, to{2, 2, 4, 4};
  ASSERT_EQ(LoadSurfacePixels(dst.View(), &to, src.View(), &from, D3DX_FILTER_POINT, 0), ImageResult::Ok);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst.px[size_t(i)], (i % 4 >= 2 && i / 4 >= 2) ? 0xFFFF0000 : 7u) << i;
  // outside passes the 4-pixel width; reversed has right and bottom before left and top.
  const PixelRect outside{3, 3, 5, 4}, reversed{2, 2, 1, 1};
  EXPECT_EQ(LoadSurfacePixels(dst.View(), &outside, src.View(), nullptr, D3DX_FILTER_POINT, 0), ImageResult::InvalidCall);
  EXPECT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), &reversed, D3DX_FILTER_POINT, 0), ImageResult::InvalidCall);
  EXPECT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), &outside, D3DX_FILTER_POINT, 0), ImageResult::InvalidCall);
  for (uint32_t bad : {0u, 6u, 0x80000u})
    EXPECT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), nullptr, bad, 0), ImageResult::InvalidCall) << bad;
}

TEST(TexfileColorKey, MatchingPixelsBecomeTransparentBlackBeforeFiltering) {
  Argb src = Make(2, 2, {0xFF000000, 0xFF00FF00, 0xFFFFFFFF, 0xFF000000});
  Argb dst = Make(2, 2);
  // The key is compared with the whole 32-bit pixel; a match becomes 0, alpha included, and other
  // pixels pass unchanged.
  ASSERT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), nullptr, D3DX_FILTER_NONE, 0xFF000000), ImageResult::Ok);
  EXPECT_EQ(dst.px, (std::vector<uint32_t>{0, 0xFF00FF00, 0xFFFFFFFF, 0}));
  ASSERT_EQ(LoadSurfacePixels(dst.View(), nullptr, src.View(), nullptr, D3DX_FILTER_NONE, 0xFF00FF00), ImageResult::Ok);
  EXPECT_EQ(dst.px, (std::vector<uint32_t>{0xFF000000, 0, 0xFFFFFFFF, 0xFF000000}));
  // Formats without alpha compare with alpha 0xFF; 16-bit colours compare after expansion.
  std::vector<uint16_t> rgb565 = {0xF800, 0x001F};
  // R5G6B5 pure red and pure blue at a 4-byte pitch; red expands to 0xFFFF0000 and so matches the
  // key.
  const ConstSurfacePixels s565(FMT_R5G6B5, reinterpret_cast<uint8_t*>(rgb565.data()), 4, 2, 1);
  Argb two = Make(2, 1);
  ASSERT_EQ(LoadSurfacePixels(two.View(), nullptr, s565, nullptr, D3DX_FILTER_NONE, 0xFFFF0000), ImageResult::Ok);
  EXPECT_EQ(two.px, (std::vector<uint32_t>{0, 0xFF0000FF}));
  // Keyed pixels are averaged as transparent black.
  Argb pair = Make(2, 1, {0xFF000000, 0xFFFFFFFF});
  Argb one = Make(1, 1);
  // The black pixel is keyed to 0 and then averaged with white, so alpha and blue both come out
  // near 255 / 2.
  ASSERT_EQ(LoadSurfacePixels(one.View(), nullptr, pair.View(), nullptr, D3DX_FILTER_BOX, 0xFF000000), ImageResult::Ok);
  EXPECT_NEAR(int(one.px[0] >> 24), 128, 1);
  EXPECT_NEAR(int(one.px[0] & 0xFF), 128, 1);
  // Into a format without alpha the key still blacks the pixel out.
  uint16_t out[2] = {1, 1};
  ASSERT_EQ(LoadSurfacePixels(SurfacePixels{FMT_X1R5G5B5, reinterpret_cast<uint8_t*>(out), 4, 2, 1}, nullptr,
                              src.View(), nullptr, D3DX_FILTER_NONE, 0xFF000000),
            ImageResult::Ok);
  // out starts at 1, so 0x8000 shows the colour bits were written as zero while the top bit is
  // set.
  EXPECT_EQ(out[0], 0x8000);
}

TEST(TexfileMipChain, BoxFilterHalvesEachLevel) {
  ImageData img;
  ASSERT_EQ(AllocateImage(FMT_A8R8G8B8, 4, 2, 0, 1, img), ImageResult::Ok);
  ASSERT_EQ(img.mipLevels, 3);
  const std::vector<uint32_t> top = Grey({0, 40, 100, 100, 80, 120, 0, 200});
  std::memcpy(img.Level(0).bytes.data(), top.data(), 32);
  ASSERT_EQ(GenerateMipLevels(img, 1, D3DX_DEFAULT), ImageResult::Ok);
  EXPECT_EQ(img.Level(1).width, 2);
  EXPECT_EQ(img.Level(1).height, 1);
  // Pixels lie B, G, R, A in memory, so bytes 2 and 6 are the reds of level 1: the box means 60
  // and 100, which level 2 averages to 80.
  EXPECT_EQ(img.Level(1).bytes[2], 60);
  EXPECT_EQ(img.Level(1).bytes[6], 100);
  EXPECT_EQ(img.Level(2).bytes[2], 80);
  EXPECT_EQ(img.Level(2).bytes[3], 255);
}

TEST(TexfileLimits, AllocationRefusesAbsurdSizes) {
  ImageData img;
  // One past 16384 on a side, 16384 on both sides, and a six-face DXT1 chain of that size are all
  // too large; a zero side is an invalid call instead.
  EXPECT_EQ(AllocateImage(FMT_A8R8G8B8, 16385, 1, 1, 1, img), ImageResult::TooLarge);
  EXPECT_EQ(AllocateImage(FMT_A8R8G8B8, 16384, 16384, 1, 1, img), ImageResult::TooLarge);
  EXPECT_EQ(AllocateImage(FMT_A8R8G8B8, 0, 1, 1, 1, img), ImageResult::InvalidCall);
  EXPECT_EQ(AllocateImage(FMT_D24S8, 4, 4, 1, 1, img), ImageResult::Unsupported);
  EXPECT_EQ(AllocateImage(FMT_DXT1, 16384, 16384, 0, 6, img), ImageResult::TooLarge);
  // DXT5 stores 16-byte blocks of 4 x 4 pixels, so a 5 x 3 level takes 2 x 1 blocks.
  EXPECT_EQ(AllocateImage(FMT_DXT5, 5, 3, 0, 6, img), ImageResult::Ok);
  EXPECT_EQ(img.Level(0).bytes.size(), size_t(2 * 16));
}

}  // namespace
}  // namespace zarvo::gfx
