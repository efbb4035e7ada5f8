/*
 * Checks BMP and packed DIB decoding with files built from a BmpLayout by BuildBmp, so every
 * header field and pixel byte is known. Rows packs per-pixel values in file order with row
 * padding. DepthCases pairs each layout with the format DecodeImage must report and with the ARGB
 * value each pixel must decode to. DecodeArgb asks for A8R8G8B8 and copies level 0 out as 32-bit
 * words in top-down order, which the tests compare pixel by pixel. Run-length streams and broken
 * files are then checked byte by byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/gfx/texfile/image_file.h"
#include "test_images.h"

namespace zarvo::gfx {
namespace {

using test::BmpLayout;
using test::BuildBmp;

// A width of 5 forces row padding at every depth: 5 bits at 1 bpp take 4 bytes, and 15 bytes at 24
// bpp take 16.
constexpr int kW = 5, kH = 3;

// Returns an empty vector on failure, so the caller's size check fails instead of reading garbage.
// The memcpy assumes that level 0 is width × height × 4 bytes with no row padding.
std::vector<uint32_t> DecodeArgb(const std::vector<uint8_t>& file, ImageInfo* info = nullptr) {
  ImageData img;
  const ImageResult r = DecodeImage(file, img, info, FMT_A8R8G8B8);
  EXPECT_EQ(r, ImageResult::Ok) << ImageResultText(r);
  if (r != ImageResult::Ok) return {};
  std::vector<uint32_t> px(size_t(img.width) * size_t(img.height));
  std::memcpy(px.data(), img.Level(0).bytes.data(), px.size() * 4);
  return px;
}

// These widen 5- and 6-bit channels to 8 bits by repeating the top bits in the low ones. So 31
// becomes 248|7 = 255, 16 becomes 128|4 = 132, and Rep6(63) becomes 252|3 = 255.
uint32_t Rep5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Rep6(uint32_t v) { return (v << 2) | (v >> 4); }

// Rows in file order (bottom-up unless topDown), each padded to 4 bytes.
std::vector<uint8_t> Rows(int bpp, bool topDown, const std::function<uint32_t(int, int)>& value) {
  // Rounds each row up to a whole 32-bit word: 5 × 24 = 120 bits gives (120 + 31) / 32 = 4 words,
  // which is 16 bytes.
  const size_t stride = ((size_t(kW) * size_t(bpp) + 31) / 32) * 4;
  std::vector<uint8_t> out(stride * kH, 0);
  for (int r = 0; r < kH; ++r) {
    const int y = topDown ? r : kH - 1 - r;
    uint8_t* row = out.data() + size_t(r) * stride;
    for (int x = 0; x < kW; ++x) {
      const uint32_t v = value(x, y);
      // Below 8 bpp the first pixel takes the high bits. At 4 bpp, x = 1 has bit 4, so its shift
      // is 8 − 4 − 4 = 0 and it fills the low nibble. Wider pixels are stored little-endian.
      if (bpp < 8) {
        const int bit = x * bpp;
        row[bit / 8] |= uint8_t(v << (8 - bpp - bit % 8));
      } else {
        for (int b = 0; b < bpp / 8; ++b) row[size_t(x * bpp / 8 + b)] = uint8_t(v >> (8 * b));
      }
    }
  }
  return out;
}

struct DepthCase {
  const char* name;
  BmpLayout layout;
  Format format;
  std::function<uint32_t(int, int)> expected;
};

std::vector<uint32_t> Palette(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; ++i) p.push_back(uint32_t(i * 37 % 256) << 16 | uint32_t(255 - i) << 8 | uint32_t(i * 3 % 256));
  return p;
}

std::vector<DepthCase> DepthCases() {
  std::vector<DepthCase> cases;
  // The index pattern (x*7 + y*3) % n reaches both entries at 1 bpp and many entries at 4 and 8
  // bpp. Paletted files report X8R8G8B8 with alpha forced opaque.
  for (int bpp : {1, 4, 8}) {
    const int n = 1 << bpp;
    auto index = [n](int x, int y) { return uint32_t((x * 7 + y * 3) % n); };
    BmpLayout s = test::Bmp(kW, kH, bpp);
    s.palette = Palette(n);
    s.pixels = Rows(bpp, false, index);
    const std::vector<uint32_t> pal = s.palette;
    cases.push_back({"palette", s, FMT_X8R8G8B8, [pal, index](int x, int y) { return 0xFF000000 | pal[index(x, y)]; }});
  }
  // Every channel fits in 5 bits: x*6 ≤ 24, y*10 ≤ 20, x + y*9 ≤ 22. With no masks given, 16 bits
  // means 555.
  auto v555 = [](int x, int y) { return uint32_t(x * 6) << 10 | uint32_t(y * 10) << 5 | uint32_t(x + y * 9); };
  BmpLayout s16 = test::Bmp(kW, kH, 16);
  s16.pixels = Rows(16, false, v555);
  cases.push_back({"555", s16, FMT_X1R5G5B5, [v555](int x, int y) {
                     const uint32_t v = v555(x, y);
                     return 0xFF000000 | Rep5(v >> 10 & 31) << 16 | Rep5(v >> 5 & 31) << 8 | Rep5(v & 31);
                   }});
  // Given as bitfields (compression 3). The green value y*20 + x reaches 44, so it needs the sixth
  // bit.
  auto v565 = [](int x, int y) { return uint32_t(x * 7) << 11 | uint32_t(y * 20 + x) << 5 | uint32_t(31 - x); };
  BmpLayout s565 = test::Bmp(kW, kH, 16, 3);
  s565.masks = {0xF800, 0x7E0, 0x1F, 0};
  s565.pixels = Rows(16, false, v565);
  cases.push_back({"565", s565, FMT_R5G6B5, [v565](int x, int y) {
                     const uint32_t v = v565(x, y);
                     return 0xFF000000 | Rep5(v >> 11) << 16 | Rep6(v >> 5 & 63) << 8 | Rep5(v & 31);
                   }});
  auto rgb = [](int x, int y) { return uint32_t(x * 50) << 16 | uint32_t(y * 100) << 8 | uint32_t(x * y * 10 + 1); };
  BmpLayout s24 = test::Bmp(kW, kH, 24);
  s24.pixels = Rows(24, false, rgb);
  cases.push_back({"24", s24, FMT_R8G8B8, [rgb](int x, int y) { return 0xFF000000 | rgb(x, y); }});
  BmpLayout s24td = s24;
  s24td.topDown = true;
  s24td.pixels = Rows(24, true, rgb);
  cases.push_back({"24 top-down", s24td, FMT_R8G8B8, [rgb](int x, int y) { return 0xFF000000 | rgb(x, y); }});
  BmpLayout s32 = test::Bmp(kW, kH, 32);
  // Without masks the fourth byte is ignored and alpha comes out 0xFF.
  s32.pixels = Rows(32, false, [rgb](int x, int y) { return rgb(x, y) | 0x12000000; });  // stray high byte
  cases.push_back({"32", s32, FMT_X8R8G8B8, [rgb](int x, int y) { return 0xFF000000 | rgb(x, y); }});
  auto argb = [rgb](int x, int y) { return uint32_t(x * 60) << 24 | rgb(x, y); };
  // The alpha mask is honoured in all three header sizes. The 40-byte header carries it with
  // compression 6. Alpha x*60 stays within 0..240.
  for (int header : {40, 108, 124}) {
    BmpLayout s = test::Bmp(kW, kH, 32, 3);
    s.headerSize = header;
    s.compression = header == 40 ? 6 : 3;  // alpha bitfields in the short header
    s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    s.pixels = Rows(32, false, argb);
    cases.push_back({"32 alpha", s, FMT_A8R8G8B8, argb});
  }
  // The decoder reports A8R8G8B8 and moves the channels. Each stored pixel is the ARGB value
  // rotated one byte left.
  BmpLayout odd = test::Bmp(kW, kH, 32, 6);
  odd.masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF};  // RGBA order: no Direct3D format has it
  odd.pixels = Rows(32, false, [argb](int x, int y) { const uint32_t v = argb(x, y); return v << 8 | v >> 24; });
  cases.push_back({"32 RGBA masks", odd, FMT_A8R8G8B8, argb});
  // The 12-byte core header. The indices x + y*5 run from 0 to 14.
  BmpLayout core = test::Bmp(kW, kH, 8);
  core.headerSize = 12;
  core.palette = Palette(256);
  core.pixels = Rows(8, false, [](int x, int y) { return uint32_t(x + y * 5); });
  const std::vector<uint32_t> pal = core.palette;
  cases.push_back({"core header", core, FMT_X8R8G8B8, [pal](int x, int y) { return 0xFF000000 | pal[size_t(x + y * 5)]; }});
  return cases;
}

TEST(TexfileBmp, DecodesEveryDepthAndLayout) {
  for (const DepthCase& c : DepthCases()) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.layout.bpp));
    ImageInfo info;
    const std::vector<uint32_t> px = DecodeArgb(BuildBmp(c.layout), &info);
    ASSERT_EQ(px.size(), size_t(kW * kH));
    EXPECT_EQ(info.width, uint32_t(kW));
    EXPECT_EQ(info.height, uint32_t(kH));
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.fileFormat, IFF_BMP);
    EXPECT_EQ(info.resourceType, IRT_TEXTURE);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) EXPECT_EQ(px[size_t(y * kW + x)], c.expected(x, y)) << x << "," << y;
  }
}

// Without the file header the format is IFF_DIB. Pixel (4, 2) holds index (4 + 2) % 16 = 6.
TEST(TexfileBmp, PackedDibWithoutFileHeader) {
  BmpLayout s = test::Bmp(kW, kH, 8);
  s.fileHeader = false;
  s.palette = Palette(16);
  s.pixels = Rows(8, false, [](int x, int y) { return uint32_t(x + y) % 16; });
  ImageInfo info;
  const std::vector<uint32_t> px = DecodeArgb(BuildBmp(s), &info);
  EXPECT_EQ(info.fileFormat, IFF_DIB);
  ASSERT_EQ(px.size(), size_t(kW * kH));
  EXPECT_EQ(px[size_t(2 * kW + 4)], 0xFF000000 | s.palette[6]);
}

// The RLE8 stream is read from the bottom row up. "4,1" writes four of index 1, and "0,0" ends the
// row. "0,3" is a literal of 2 3 2, padded to an even length, then "1,0" writes one index 0.
// "0,2,2,0" moves right 2, and "2,3" writes two of index 3. "0,1" ends the bitmap. The skipped
// pixels decode to opaque black, not to palette[0].
TEST(TexfileBmp, Rle8AndRle4) {
  const std::vector<uint32_t> pal = {0x000010, 0x110000, 0x002200, 0x333333, 0x440000, 0x005500, 0x000066};
  BmpLayout s8 = test::Bmp(4, 3, 8, 1);
  s8.palette = pal;
  s8.pixels = {4, 1, 0, 0,              // bottom row: four of index 1
               0, 3, 2, 3, 2, 0, 1, 0,  // literal 2 3 2 (padded), then one index 0
               0, 0,                    //
               0, 2, 2, 0, 2, 3,        // skip two pixels, two of index 3
               0, 1};
  const std::vector<uint32_t> p8 = DecodeArgb(BuildBmp(s8));
  const uint32_t o = 0xFF000000;
  const std::vector<uint32_t> e8 = {o,          o,          o | pal[3], o | pal[3],  // top row, two never written
                                    o | pal[2], o | pal[3], o | pal[2], o | pal[0],  //
                                    o | pal[1], o | pal[1], o | pal[1], o | pal[1]};
  EXPECT_EQ(p8, e8);

  // The RLE4 run "4,0x12" alternates the nibbles 1,2,1,2 on the bottom row. The literal
  // "0,4,0x34,0x56" gives 3,4,5,6 on the top row.
  BmpLayout s4 = test::Bmp(4, 2, 4, 2);
  s4.palette = pal;
  s4.pixels = {4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1};
  const std::vector<uint32_t> p4 = DecodeArgb(BuildBmp(s4));
  const std::vector<uint32_t> e4 = {o | pal[3], o | pal[4], o | pal[5], o | pal[6],
                                    o | pal[1], o | pal[2], o | pal[1], o | pal[2]};
  EXPECT_EQ(p4, e4);

  // A run longer than the row is clipped to it.
  BmpLayout clip = test::Bmp(4, 1, 8, 1);
  clip.palette = pal;
  clip.pixels = {10, 2, 0, 1};
  EXPECT_EQ(DecodeArgb(BuildBmp(clip)), std::vector<uint32_t>(4, o | pal[2]));
}

// Each case changes one copy of a valid 24-bit file. The decoder must return the stated code and
// leave no levels in the image. The changes: a width of 20000 is TooLarge; the scattered mask is
// not one contiguous run of bits; the palette has 2 entries while x reaches 4; the literal of 50
// runs past the data; the delta's second byte is missing.
TEST(TexfileBmp, RefusesBadFiles) {
  BmpLayout good = test::Bmp(kW, kH, 24);
  good.pixels = Rows(24, false, [](int, int) { return 0x123456u; });
  struct Bad {
    const char* name;
    std::function<void(BmpLayout&)> change;
    ImageResult result;
  };
  const Bad cases[] = {
      {"short pixel data", [](BmpLayout& s) { s.pixels.pop_back(); }, ImageResult::InvalidData},
      {"zero width", [](BmpLayout& s) { s.width = 0; }, ImageResult::InvalidData},
      {"zero height", [](BmpLayout& s) { s.height = 0; }, ImageResult::InvalidData},
      {"huge", [](BmpLayout& s) { s.width = 20000; }, ImageResult::TooLarge},
      {"bad depth", [](BmpLayout& s) { s.bpp = 7; }, ImageResult::InvalidData},
      {"unknown compression", [](BmpLayout& s) { s.compression = 9; }, ImageResult::Unsupported},
      {"bitfields at 24 bits", [](BmpLayout& s) { s.compression = 3; s.masks = {0xFF0000, 0xFF00, 0xFF, 0}; },
       ImageResult::InvalidData},
      {"scattered mask", [](BmpLayout& s) { s.bpp = 32; s.compression = 3; s.masks = {0xF0F000, 0xF00, 0xFF, 0}; },
       ImageResult::InvalidData},
      {"rle at 24 bits", [](BmpLayout& s) { s.compression = 1; }, ImageResult::InvalidData},
      {"index out of palette",
       [](BmpLayout& s) { s.bpp = 8; s.palette = {0, 0xFFFFFF}; s.pixels = Rows(8, false, [](int x, int) { return uint32_t(x); }); },
       ImageResult::InvalidData},
      {"rle index out of palette", [](BmpLayout& s) { s.bpp = 8; s.compression = 1; s.palette = {0}; s.pixels = {2, 5, 0, 1}; },
       ImageResult::InvalidData},
      {"rle literal past the end", [](BmpLayout& s) { s.bpp = 8; s.compression = 1; s.palette = {0}; s.pixels = {0, 50, 0, 0}; },
       ImageResult::InvalidData},
      {"rle delta past the end", [](BmpLayout& s) { s.bpp = 4; s.compression = 2; s.palette = {0}; s.pixels = {0, 2, 1}; },
       ImageResult::InvalidData},
  };
  for (const Bad& c : cases) {
    BmpLayout s = good;
    c.change(s);
    ImageData img;
    EXPECT_EQ(DecodeImage(BuildBmp(s), img), c.result) << c.name;
    EXPECT_TRUE(img.levels.empty()) << c.name;
  }
  // Bytes 10–11 are the low half of the BMP file header's pixel-data offset, and 14 is the first
  // byte of the info header's size field. These checks go straight to the bytes because BmpLayout
  // would write the right values.
  std::vector<uint8_t> file = BuildBmp(good);
  file[10] = 0xF0;  // pixel data offset beyond the file
  file[11] = 0xFF;
  ImageData img;
  EXPECT_NE(DecodeImage(file, img), ImageResult::Ok);
  file = BuildBmp(good);
  file[14] = 7;  // header size
  EXPECT_NE(DecodeImage(file, img), ImageResult::Ok);
  ImageInfo info;
  // Only "BM" and one more byte: the info query must refuse the file rather than read past it.
  EXPECT_EQ(GetImageInfoFromMemory(std::vector<uint8_t>{'B', 'M', 1}, info), ImageResult::InvalidData);
}

}  // namespace
}  // namespace zarvo::gfx
