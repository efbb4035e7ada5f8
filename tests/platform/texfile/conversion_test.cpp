/*
 * Checks pixel conversion and the DXT block code on single texels and small surfaces. ToArgb and
 * FromArgb wrap one 32-bit word as a 1 × 1 surface and run ConvertPixels to or from A8R8G8B8, so
 * each table case reads as a raw texel against an ARGB word. The DXT tests decode hand-built
 * blocks with DecodeDxtBlock and round-trip an 8 × 8 gradient through every DXT format within
 * per-format tolerances. They also check that WriteWide into part of a block keeps the block's
 * other texels.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/texfile/dxt_blocks.h"
#include "platform/gfx/texfile/pixel_convert.h"

namespace zarvo::gfx {
namespace {

int BytesOf(Format f) { return BitsPerPixel(f) / 8; }

// raw is copied in memory order, so a 1-, 2- or 3-byte format reads the low bytes of raw; the
// tables assume a little-endian host. The 1 × 1 source has pitch 4.
uint32_t ToArgb(Format f, uint32_t raw) {
  uint8_t src[4];
  std::memcpy(src, &raw, 4);
  uint32_t out = 0;
  const ImageResult r = ConvertPixels(ConstSurfacePixels(f, src, 4, 1, 1),
                                      SurfacePixels{FMT_A8R8G8B8, reinterpret_cast<uint8_t*>(&out), 4, 1, 1});
  EXPECT_EQ(r, ImageResult::Ok);
  return out;
}

uint32_t FromArgb(Format f, uint32_t argb) {
  uint32_t out = 0;
  const ImageResult r =
      ConvertPixels(ConstSurfacePixels(FMT_A8R8G8B8, reinterpret_cast<const uint8_t*>(&argb), 4, 1, 1),
                    SurfacePixels{f, reinterpret_cast<uint8_t*>(&out), 4, 1, 1});
  EXPECT_EQ(r, ImageResult::Ok);
  // Keeps only the texel's own bytes, masking an L8 result to 0xFF and an R5G6B5 result to 0xFFFF.
  // Four-byte formats skip the mask because 1u << 32 is undefined.
  return BytesOf(f) == 4 ? out : out & ((1u << (8 * BytesOf(f))) - 1);
}

TEST(TexfileConvertChannel, ReplicatesWhenExpandingAndRoundsWhenReducing) {
  // Expansion copies the top bits into the new low bits. For 5 bits, 31 gives (31 << 3) | (31 >>
  // 2) = 255 and 16 gives 132.
  for (uint32_t v = 0; v < 32; ++v) EXPECT_EQ(ConvertChannel(v, 5, 8), (v << 3) | (v >> 2)) << v;
  for (uint32_t v = 0; v < 64; ++v) EXPECT_EQ(ConvertChannel(v, 6, 8), (v << 2) | (v >> 4)) << v;
  for (uint32_t v = 0; v < 256; ++v) {
    // Reduction rounds to nearest: 128 reduced to 5 bits is (3968 + 127) / 255 = 16.
    EXPECT_EQ(ConvertChannel(v, 8, 5), (v * 31 + 127) / 255) << v;
    EXPECT_EQ(ConvertChannel(ConvertChannel(v, 8, 16), 16, 8), v);
  }
  // Expansion keeps repeating the pattern: a single bit 1 fills all eight bits, and two bits 01
  // give 01010101 = 0x55.
  EXPECT_EQ(ConvertChannel(1, 1, 8), 0xFFu);
  EXPECT_EQ(ConvertChannel(1, 2, 8), 0x55u);
  EXPECT_EQ(ConvertChannel(0x3FF, 10, 8), 0xFFu);
}

struct ToArgbCase {
  Format format;
  uint32_t raw;
  uint32_t argb;
};

TEST(TexfileConvertPixels, EveryFormatToA8R8G8B8) {
  // Worked case: R5G6B5 0x8410 has red 16, green 32 and blue 16. 16 expands to 132 = 0x84, and 32
  // in 6 bits expands to (32 << 2) | (32 >> 4) = 130 = 0x82. In A2R10G10B10, alpha 3 gives 0xFF
  // and green 0x200 gives 0x80.
  const ToArgbCase cases[] = {
      {FMT_R5G6B5, 0xF800, 0xFFFF0000},      {FMT_R5G6B5, 0x07E0, 0xFF00FF00},
      {FMT_R5G6B5, 0x001F, 0xFF0000FF},      {FMT_R5G6B5, 0x8410, 0xFF848284},
      {FMT_A1R5G5B5, 0x8000, 0xFF000000},    {FMT_A1R5G5B5, 0x7FFF, 0x00FFFFFF},
      {FMT_X1R5G5B5, 0x7C00, 0xFFFF0000},    {FMT_X1R5G5B5, 0x8000, 0xFF000000},
      {FMT_A4R4G4B4, 0x8F21, 0x88FF2211},    {FMT_X4R4G4B4, 0x0F00, 0xFFFF0000},
      {FMT_L8, 0x80, 0xFF808080},            {FMT_A8L8, 0x40C0, 0x40C0C0C0},
      {FMT_A8, 0x7F, 0x7F000000},            {FMT_R8G8B8, 0x123456, 0xFF123456},
      {FMT_X8R8G8B8, 0x00123456, 0xFF123456}, {FMT_A8R8G8B8, 0x80123456, 0x80123456},
      {FMT_A2R10G10B10, (3u << 30) | (0x3FFu << 20) | (0x200u << 10) | 1u, 0xFFFF8000},
      {FMT_A2B10G10R10, (1u << 30) | (0x3FFu << 10) | 0x3FFu, 0x55FFFF00},
      {FMT_G16R16, 0xFFFF0000, 0xFF00FFFF},  // absent blue reads as full, as a sampler does
      {FMT_A8B8G8R8, 0x80563412, 0x80123456}, {FMT_R3G3B2, 0xE0, 0xFFFF0000},
  };
  for (const ToArgbCase& c : cases)
    EXPECT_EQ(ToArgb(c.format, c.raw), c.argb) << "format " << c.format << " raw " << std::hex << c.raw;
}

TEST(TexfileConvertPixels, A8R8G8B8ToEveryFormat) {
  // Here raw is the expected output. From grey 0x80, R5G6B5 takes red and blue (128 × 31 + 127) /
  // 255 = 16 and green (128 × 63 + 127) / 255 = 32, packed as 0x8410. One-bit alpha splits at
  // 0x80. L8 from 0x123456 is 3.8 + 37.2 + 6.2 ≈ 47.
  const ToArgbCase cases[] = {
      {FMT_R5G6B5, 0xF800, 0xFFFF0000},      {FMT_R5G6B5, 0x8410, 0xFF808080},
      {FMT_A1R5G5B5, 0xFFFF, 0x80FFFFFF},    {FMT_A1R5G5B5, 0x7FFF, 0x7FFFFFFF},
      {FMT_X1R5G5B5, 0xFFFF, 0x00FFFFFF},    // unused bits are written as ones
      {FMT_A4R4G4B4, 0x8F21, 0x88FF2211},    {FMT_L8, 0x80, 0xFF808080},
      {FMT_L8, 47, 0xFF123456},               // 0.2125 R + 0.7154 G + 0.0721 B
      {FMT_A8, 0x12, 0x12345678},             {FMT_X8R8G8B8, 0xFF123456, 0x00123456},
      {FMT_R8G8B8, 0x123456, 0x80123456},     {FMT_A2R10G10B10, 0xFFF00000, 0xFFFF0000},
      {FMT_G16R16, 0xFFFF0000, 0xFF00FF00},   {FMT_A8L8, 0x7FFF, 0x7FFFFFFF},
  };
  for (const ToArgbCase& c : cases)
    EXPECT_EQ(FromArgb(c.format, c.argb), c.raw) << "format " << c.format << " argb " << std::hex << c.argb;
}

TEST(TexfileConvertPixels, ExtremeValuesSurviveEveryRoundTrip) {
  const Format formats[] = {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R8G8B8,  FMT_A1R5G5B5,    FMT_X1R5G5B5,
                            FMT_R5G6B5,   FMT_A4R4G4B4, FMT_X4R4G4B4, FMT_A2B10G10R10, FMT_A2R10G10B10};
  const uint32_t colours[] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
  for (Format f : formats)
    for (uint32_t c : colours) {
      // Black, white, the primaries and transparent black use only the end codes of every channel
      // width, so they must survive exactly. Formats without alpha return alpha 0xFF, so
      // transparent black comes back opaque.
      const uint32_t expect = FormatHasAlpha(f) ? c : (c | 0xFF000000);
      EXPECT_EQ(ToArgb(f, FromArgb(f, c)), expect) << f << " " << std::hex << c;
    }
}

TEST(TexfileConvertPixels, RefusesUnknownFormatsAndMismatchedSizes) {
  uint32_t a = 0, b = 0;
  auto* pa = reinterpret_cast<uint8_t*>(&a);
  auto* pb = reinterpret_cast<uint8_t*>(&b);
  EXPECT_EQ(ConvertPixels(ConstSurfacePixels(FMT_D24S8, pa, 4, 1, 1), SurfacePixels{FMT_A8R8G8B8, pb, 4, 1, 1}),
            ImageResult::Unsupported);
  // A 1 × 1 source into a 2 × 1 destination is InvalidCall, whereas D24S8 above is Unsupported.
  EXPECT_EQ(ConvertPixels(ConstSurfacePixels(FMT_L8, pa, 4, 1, 1), SurfacePixels{FMT_A8R8G8B8, pb, 4, 2, 1}),
            ImageResult::InvalidCall);
}

TEST(TexfileDxt, DecodesHandMadeBlocksInBothDxt1Modes) {
  // Four colours: red, blue and the two thirds between them.
  const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};  // pixels 0..3: indices 0,1,2,3
  // The endpoints are little-endian 0xF800 (red) then 0x001F (blue); the first is larger, so the
  // block uses four colours. Index byte 0xE4 is 11 10 01 00, two bits per texel from the low end.
  // Index 2 is 2/3 red + 1/3 blue = (170, 0, 85).
  uint8_t rgba[64];
  DecodeDxtBlock(FMT_DXT1, four, rgba);
  const uint8_t expectFour[16] = {255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255};
  EXPECT_EQ(std::memcmp(rgba, expectFour, 16), 0);
  // Endpoints in the other order: three colours and transparent black.
  const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  // Now the first endpoint is smaller, which selects three colours. Index 2 is the midpoint, with
  // 255 / 2 truncated to 127, and index 3 is transparent black.
  DecodeDxtBlock(FMT_DXT1, three, rgba);
  const uint8_t expectThree[16] = {0, 0, 255, 255, 255, 0, 0, 255, 127, 0, 127, 255, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(rgba, expectThree, 16), 0);
}

TEST(TexfileDxt, DecodesExplicitAndInterpolatedAlpha) {
  // DXT3 alpha is 4 bits per texel, low nibble first: 0xF0 gives texel 0 alpha 0 and texel 1 alpha
  // 255. The colour half has both endpoints 0xFFFF and all indices 0, so red is 255.
  uint8_t dxt3[16] = {0xF0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  uint8_t rgba[64];
  DecodeDxtBlock(FMT_DXT3, dxt3, rgba);
  EXPECT_EQ(rgba[3], 0);
  EXPECT_EQ(rgba[7], 255);
  EXPECT_EQ(rgba[0], 255);
  // DXT5: a0 = 255, a1 = 0, pixel 0 index 1 (0), pixel 1 index 2 (6/7 of 255).
  uint8_t dxt5[16] = {255, 0, 0x11, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  // Texel 1's 6/7 blend is 1530 / 7 = 218.6, rounded to 219. The high bits of 0x11 and byte 3 give
  // texel 2 index 0, which is a0 = 255.
  DecodeDxtBlock(FMT_DXT5, dxt5, rgba);
  EXPECT_EQ(rgba[3], 0);
  EXPECT_EQ(rgba[7], 219);
  EXPECT_EQ(rgba[11], 255);
}

// 8x8 gradient (along one line in colour space, as DXT needs) with an alpha ramp and a transparent corner.
std::vector<uint32_t> Gradient() {
  std::vector<uint32_t> px(64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Red (x + y) × 16 and green (x + y) × 8, with blue fixed at 0x40, lie on one line. Alpha is
      // 255 - 8y, except in the top-left 4 × 4 area, which is exactly one DXT block at alpha 0.
      const uint32_t a = (x < 4 && y < 4) ? 0 : 255 - uint32_t(y) * 8;
      px[size_t(y * 8 + x)] = a << 24 | uint32_t((x + y) * 16) << 16 | uint32_t((x + y) * 8) << 8 | 0x40;
    }
  return px;
}

TEST(TexfileDxt, RoundTripsWithinTolerance) {
  const std::vector<uint32_t> src = Gradient();
  const ConstSurfacePixels view(FMT_A8R8G8B8, reinterpret_cast<const uint8_t*>(src.data()), 32, 8, 8);
  for (Format f : {FMT_DXT1, FMT_DXT2, FMT_DXT3, FMT_DXT4, FMT_DXT5}) {
    // Two block rows cover the 8 texel rows, so the buffer holds two row pitches.
    std::vector<uint8_t> blocks(size_t(RowPitch(f, 8)) * 2);
    ASSERT_EQ(ConvertPixels(view, SurfacePixels{f, blocks.data(), RowPitch(f, 8), 8, 8}), ImageResult::Ok);
    std::vector<uint32_t> back(64);
    ASSERT_EQ(ConvertPixels(ConstSurfacePixels(f, blocks.data(), RowPitch(f, 8), 8, 8),
                            SurfacePixels{FMT_A8R8G8B8, reinterpret_cast<uint8_t*>(back.data()), 32, 8, 8}),
              ImageResult::Ok);
    for (size_t i = 0; i < 64; ++i) {
      const uint32_t a = src[i] >> 24, b = back[i] >> 24;
      if (f == FMT_DXT1) {
        // DXT1 keeps one bit of alpha: texels under 128 must become transparent black, and the
        // rest must be opaque.
        EXPECT_EQ(b, a < 128 ? 0u : 255u) << i;
        if (a < 128) {
          EXPECT_EQ(back[i], 0u);
        }
      } else {
        // Explicit 4-bit alpha in DXT2/3 may be off by up to 9; interpolated alpha in DXT4/5 by up
        // to 4.
        EXPECT_NEAR(int(b), int(a), f == FMT_DXT2 || f == FMT_DXT3 ? 9 : 4) << f << " " << i;
      }
      // Colour is skipped where alpha is low, because DXT1 zeroes it there.
      if (a < 128) continue;
      // Premultiplied colours are quantised before alpha divides them out again.
      const int tolerance = f == FMT_DXT2 || f == FMT_DXT4 ? 20 : 12;
      for (int s = 0; s < 24; s += 8)
        EXPECT_NEAR(int((back[i] >> s) & 0xFF), int((src[i] >> s) & 0xFF), tolerance) << f << " " << i << " " << s;
    }
  }
}

TEST(TexfileDxt, PartialBlockWriteKeepsTheRestOfTheBlock) {
  std::vector<uint32_t> red(16, 0xFFFF0000);
  std::vector<uint8_t> block(8);
  // A single 4 × 4 DXT1 block, first filled entirely with opaque red.
  SurfacePixels dst{FMT_DXT1, block.data(), 8, 4, 4};
  ASSERT_EQ(ConvertPixels(ConstSurfacePixels(FMT_A8R8G8B8, reinterpret_cast<uint8_t*>(red.data()), 16, 4, 4), dst),
            ImageResult::Ok);
  WideImage blue;
  blue.width = blue.height = 1;
  blue.bits = {8, 8, 8, 8};
  blue.pixels = {ArgbToWide(0xFF0000FF)};
  // Writes the 1 × 1 blue image at (1, 1), texel 5, into the already encoded block. The checks
  // then require texel 5 to be exactly blue while texels 0 and 15 keep their red.
  ASSERT_EQ(WriteWide(blue, dst, 1, 1), ImageResult::Ok);
  std::vector<uint32_t> back(16);
  ASSERT_EQ(ConvertPixels(ConstSurfacePixels(dst),
                          SurfacePixels{FMT_A8R8G8B8, reinterpret_cast<uint8_t*>(back.data()), 16, 4, 4}),
            ImageResult::Ok);
  EXPECT_EQ(back[5], 0xFF0000FFu);
  EXPECT_EQ(back[0], 0xFFFF0000u);
  EXPECT_EQ(back[15], 0xFFFF0000u);
}

}  // namespace
}  // namespace zarvo::gfx
