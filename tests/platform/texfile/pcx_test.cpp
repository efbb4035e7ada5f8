// PCX pictures (Quake 2 skins): the depths and plane layouts, run-length coding across lines,
// the palette at the end, and damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/texfile/image_file.h"

namespace zarvo::gfx {
namespace {

struct Pcx {
  Pcx(int w, int h, int b, int p, int bpl, bool r, std::vector<uint8_t> l)
      : width(w), height(h), bits(b), planes(p), bytesPerLine(bpl), rle(r), lines(std::move(l)) {}
  int width, height, bits, planes, bytesPerLine;
  bool rle;
  std::vector<uint8_t> lines;  // every line of every plane, unpacked
  std::vector<uint8_t> headerPalette = std::vector<uint8_t>(48, 0);
  std::vector<uint8_t> palette;  // 768 bytes, or none
};

std::vector<uint8_t> Build(const Pcx& p) {
  std::vector<uint8_t> f(128, 0);
  f[0] = 0x0A;
  f[1] = 5;
  f[2] = p.rle ? 1 : 0;
  f[3] = uint8_t(p.bits);
  f[8] = uint8_t(p.width - 1);
  f[9] = uint8_t((p.width - 1) >> 8);
  f[10] = uint8_t(p.height - 1);
  f[11] = uint8_t((p.height - 1) >> 8);
  std::memcpy(&f[16], p.headerPalette.data(), 48);
  f[65] = uint8_t(p.planes);
  f[66] = uint8_t(p.bytesPerLine);
  f[67] = uint8_t(p.bytesPerLine >> 8);
  if (!p.rle) {
    f.insert(f.end(), p.lines.begin(), p.lines.end());
  } else {
    // Runs across the whole picture (so some cross line ends); values of 0xC0 and up always
    // go as runs.
    for (size_t i = 0; i < p.lines.size();) {
      size_t n = 1;
      while (i + n < p.lines.size() && p.lines[i + n] == p.lines[i] && n < 63) ++n;
      if (n > 1 || p.lines[i] >= 0xC0) f.push_back(uint8_t(0xC0 | n));
      f.push_back(p.lines[i]);
      i += n;
    }
  }
  if (!p.palette.empty()) {
    f.push_back(12);
    f.insert(f.end(), p.palette.begin(), p.palette.end());
  }
  return f;
}

std::vector<uint8_t> Palette256() {
  std::vector<uint8_t> pal(768);
  for (int i = 0; i < 256; ++i) {
    pal[size_t(i) * 3] = uint8_t(i);
    pal[size_t(i) * 3 + 1] = uint8_t(255 - i);
    pal[size_t(i) * 3 + 2] = uint8_t(i / 2);
  }
  return pal;
}

// The decoded pixel as A8R8G8B8 (memory B, G, R, A).
uint32_t Pixel(const ImageData& img, int x, int y) {
  const ImageLevel& l = img.Level(0);
  const uint8_t* p = l.bytes.data() + size_t(y) * size_t(l.pitch) + size_t(x) * 4;
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

uint32_t Pal(int i) { return 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i / 2); }

std::vector<Pcx> Samples() {
  std::vector<Pcx> s;
  // 8-bit: 5 wide in lines of 6 bytes, a run crossing the line end, values above 0xC0.
  s.push_back(Pcx(5, 2, 8, 1, 6, true, {7, 7, 7, 200, 0xC5, 9, 9, 9, 1, 2, 3, 4}));
  s.back().palette = Palette256();
  // 24-bit in three planes, stored raw.
  s.push_back(Pcx(3, 2, 8, 3, 4, false,
                  {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0, 11, 21, 31, 0, 41, 51, 61, 0, 71, 81, 91, 0}));
  // Two colours, 10 pixels in 2 bytes.
  s.push_back(Pcx(10, 1, 1, 1, 2, true, {0xA5, 0xC0}));
  // 16 colours as four one-bit planes with the header palette.
  Pcx ega(8, 1, 1, 4, 1, true, {0xF0, 0xCC, 0xAA, 0x01});
  for (int i = 0; i < 16; ++i) {
    ega.headerPalette[size_t(i) * 3] = uint8_t(i * 16);
    ega.headerPalette[size_t(i) * 3 + 1] = uint8_t(i);
    ega.headerPalette[size_t(i) * 3 + 2] = 0x55;
  }
  s.push_back(ega);
  // RGBA in four planes.
  s.push_back(Pcx(2, 1, 8, 4, 2, true, {1, 2, 3, 4, 5, 6, 128, 255}));
  // 4-bit packed, header palette; 8-bit without a palette (grey).
  Pcx four(3, 1, 4, 1, 2, true, {0x12, 0xF0});
  four.headerPalette[15 * 3] = 0xAB;
  four.headerPalette[2 * 3 + 1] = 0xCD;
  s.push_back(four);
  s.push_back(Pcx(2, 1, 8, 1, 2, true, {0x10, 0x80}));
  return s;
}

TEST(PcxCodec, DepthsAndPlanes) {
  const std::vector<Pcx> samples = Samples();
  ImageData img;
  ImageInfo info;
  ASSERT_EQ(DecodeImage(Build(samples[0]), img, &info), ImageResult::Ok);
  EXPECT_EQ(info.fileFormat, IFF_PCX);
  EXPECT_EQ(info.format, FMT_X8R8G8B8);
  EXPECT_EQ(img.width, 5);
  EXPECT_EQ(Pixel(img, 0, 0), Pal(7));
  EXPECT_EQ(Pixel(img, 3, 0), Pal(200));
  EXPECT_EQ(Pixel(img, 4, 0), Pal(0xC5));
  EXPECT_EQ(Pixel(img, 0, 1), Pal(9));  // the run that began in the padding of line 0
  EXPECT_EQ(Pixel(img, 4, 1), Pal(3));

  ASSERT_EQ(DecodeImage(Build(samples[1]), img), ImageResult::Ok);
  EXPECT_EQ(Pixel(img, 0, 0), 0xFF0A2846u);
  EXPECT_EQ(Pixel(img, 2, 1), 0xFF1F3D5Bu);

  ASSERT_EQ(DecodeImage(Build(samples[2]), img), ImageResult::Ok);
  const int bits[10] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(Pixel(img, x, 0), bits[x] ? 0xFFFFFFFFu : 0xFF000000u) << x;

  ASSERT_EQ(DecodeImage(Build(samples[3]), img), ImageResult::Ok);
  // Pixel x takes bit (7 - x) of each plane, plane p giving bit p of the index.
  for (int x = 0; x < 8; ++x) {
    int index = 0;
    const uint8_t planes[4] = {0xF0, 0xCC, 0xAA, 0x01};
    for (int p = 0; p < 4; ++p) index |= ((planes[p] >> (7 - x)) & 1) << p;
    EXPECT_EQ(Pixel(img, x, 0), 0xFF000000u | uint32_t(index * 16) << 16 | uint32_t(index) << 8 | 0x55) << x;
  }

  ASSERT_EQ(DecodeImage(Build(samples[4]), img, &info), ImageResult::Ok);
  EXPECT_EQ(info.format, FMT_A8R8G8B8);
  EXPECT_EQ(Pixel(img, 0, 0), 0x80010305u);
  EXPECT_EQ(Pixel(img, 1, 0), 0xFF020406u);

  ASSERT_EQ(DecodeImage(Build(samples[5]), img), ImageResult::Ok);
  EXPECT_EQ(Pixel(img, 0, 0), 0xFF000000u);  // index 1: black in this header palette
  EXPECT_EQ(Pixel(img, 1, 0), 0xFF00CD00u);
  EXPECT_EQ(Pixel(img, 2, 0), 0xFFAB0000u);

  ASSERT_EQ(DecodeImage(Build(samples[6]), img), ImageResult::Ok);
  EXPECT_EQ(Pixel(img, 0, 0), 0xFF101010u);
  EXPECT_EQ(Pixel(img, 1, 0), 0xFF808080u);
}

TEST(PcxCodec, DamagedFilesAreRefused) {
  const std::vector<uint8_t> good = Build(Samples()[0]);
  ImageData img;
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    ImageResult result;
  } cases[] = {
      {"planes", 65, 2, ImageResult::Unsupported},
      {"line too short", 66, 1, ImageResult::InvalidData},
      {"bits per pixel", 3, 3, ImageResult::InvalidData},  // not a PCX at all then
      {"xmax below xmin", 8, 0xFF, ImageResult::InvalidData},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    if (c.at == 8) {  // xmin 0xFFFF, xmax 0
      bad[4] = bad[5] = 0xFF;
      bad[8] = bad[9] = 0;
    }
    EXPECT_EQ(DecodeImage(bad, img), c.result) << c.what;
  }
  // Data ends before the picture does.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 131);
  EXPECT_EQ(DecodeImage(cut, img), ImageResult::InvalidData);
}

TEST(PcxCodec, EveryTruncationAndMutation) {
  std::vector<std::vector<uint8_t>> seeds;
  for (const Pcx& p : Samples()) seeds.push_back(Build(p));
  for (const auto& seed : seeds) {
    for (size_t n = 0; n < seed.size(); ++n) {
      const std::vector<uint8_t> cut(seed.begin(), seed.begin() + long(n));
      ImageData img;
      if (DecodeImage(cut, img) == ImageResult::Ok) {
        ASSERT_EQ(img.Level(0).bytes.size(), size_t(img.width) * size_t(img.height) * 4);
      }
    }
  }
  uint64_t state = 0x13198A2E03707344ull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> data = seeds[next() % seeds.size()];
    for (int e = 0, edits = 1 + int(next() % 3); e < edits; ++e) {
      const size_t limit = (next() & 1) ? std::min<size_t>(data.size(), 128) : data.size();
      data[next() % limit] = uint8_t(next());
    }
    ImageData img;
    if (DecodeImage(data, img) == ImageResult::Ok) {
      ASSERT_LE(img.width, kMaxImageDimension);
      ASSERT_EQ(img.Level(0).bytes.size(), size_t(img.width) * size_t(img.height) * 4);
    }
  }
}

}  // namespace
}  // namespace zarvo::gfx
