// Hostile input: valid files of every kind, cut at every length and mutated byte by byte,
// must be refused or decoded without reading or writing outside any buffer.
#include <gtest/gtest.h>

#include <cstring>

#include <stb_image_write.h>

#include "platform/gfx/texfile/image_file.h"
#include "platform/gfx/texfile/pixel_convert.h"
#include "test_images.h"

namespace zarvo::gfx {
namespace {


// Builds one valid file of each kind the decoders take: BMP, PNG, JPG and TGA with and without
// alpha, DDS in five formats and as a cube map, 8- and 16-bit PNM, palettised, run-length and
// bitfield BMP, and a bitfield BMP with no file header.
std::vector<std::vector<uint8_t>> SeedCorpus() {
  std::vector<std::vector<uint8_t>> seeds;
  std::vector<uint8_t> rgba(8 * 8 * 4);
  // A byte pattern that differs between neighbours, so encoders and decoders see varied data.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 13 + i / 7);
  ImageData argb;
  EXPECT_EQ(AllocateImage(FMT_A8R8G8B8, 8, 8, 0, 1, argb), ImageResult::Ok);
  std::memcpy(argb.Level(0).bytes.data(), rgba.data(), rgba.size());
  for (ImageFileFormat kind : {IFF_BMP, IFF_PNG, IFF_JPG, IFF_TGA}) {
    for (Format f : {FMT_A8R8G8B8, FMT_X8R8G8B8}) {
      ImageData img;
      EXPECT_EQ(ConvertImage(argb, f, img), ImageResult::Ok);
      std::vector<uint8_t> file;
      EXPECT_EQ(EncodeImage(kind, img, file), ImageResult::Ok);
      seeds.push_back(file);
    }
  }
  for (Format f : {FMT_A8R8G8B8, FMT_R5G6B5, FMT_L8, FMT_DXT1, FMT_DXT5}) {
    ImageData img;
    EXPECT_EQ(ConvertImage(argb, f, img), ImageResult::Ok);
    std::vector<uint8_t> file;
    EXPECT_EQ(EncodeImage(IFF_DDS, img, file), ImageResult::Ok);
    seeds.push_back(file);
  }
  for (const char* header : {"P5 # grey\n3 2 255\n", "P5 3 2 65535\n", "P6\n3 2\n200\n", "P6 3 2 1000\n"}) {
    std::vector<uint8_t> pnm(header, header + std::strlen(header));
    // 3 x 2 pixels, three samples each for P6, and two bytes per sample when the maximum is above
    // 255: "P6 3 2 1000" needs 3 * 2 * 3 * 2 = 36 bytes.
    const size_t samples = 3 * 2 * (header[1] == '6' ? 3 : 1) * (std::strstr(header, "5535") || std::strstr(header, "1000") ? 2 : 1);
    for (size_t i = 0; i < samples; ++i) pnm.push_back(uint8_t(i * 29 + 3));
    seeds.push_back(pnm);
  }
  test::DdsSpec cube = test::Dds(4, 4, 3);
  cube.fourCC = FMT_DXT3;
  cube.cube = true;
  // Six faces of three levels, each level one 16-byte DXT3 block, from 4 x 4 down to 1 x 1.
  cube.data.assign(6 * 3 * 16, 0x5A);
  seeds.push_back(test::BuildDds(cube));
  for (int bpp : {1, 4, 8}) {
    test::BmpLayout s = test::Bmp(7, 3, bpp);
    for (int i = 0; i < (1 << bpp); ++i) s.palette.push_back(uint32_t(i * 0x010203));
    // At 1 or 4 bits per pixel a row of 7 pixels fits in 4 bytes; at 8 bits the 7 bytes pad to 8,
    // so rows take two words.
    s.pixels.assign(4 * 3 * (bpp == 8 ? 2 : 1), 0x21);
    seeds.push_back(test::BuildBmp(s));
  }
  test::BmpLayout rle8 = test::Bmp(6, 3, 8, 1);
  rle8.palette = {0x102030, 0x405060, 0x708090};
  rle8.pixels = {3, 1, 0, 3, 0, 1, 2, 0, 0, 0, 0, 2, 1, 1, 2, 2, 0, 1};
  seeds.push_back(test::BuildBmp(rle8));
  test::BmpLayout rle4 = rle8;
  rle4.bpp = 4;
  rle4.compression = 2;
  rle4.pixels = {5, 0x12, 0, 0, 0, 4, 0x21, 0x02, 0, 2, 1, 0, 2, 0x11, 0, 1};
  seeds.push_back(test::BuildBmp(rle4));
  test::BmpLayout bitfields = test::Bmp(5, 2, 16, 3);
  bitfields.masks = {0xF800, 0x7E0, 0x1F, 0};
  // Five 16-bit pixels are 10 bytes, padded to 12 per row.
  bitfields.pixels.assign(12 * 2, 0xA5);
  seeds.push_back(test::BuildBmp(bitfields));
  // The same bitmap again as a bare info header with no BM file header.
  bitfields.fileHeader = false;
  seeds.push_back(test::BuildBmp(bitfields));
  return seeds;
}

// Decodes in the file's format and as A8R8G8B8; whatever comes back must be consistent.
void Exercise(const std::vector<uint8_t>& data) {
  ImageInfo info;
  const ImageResult ir = GetImageInfoFromMemory(data, info);
  ImageData img;
  ImageInfo decodedInfo;
  // Info is checked only once decoding succeeds: a file that decodes must also give info, and both
  // must agree on the size.
  const ImageResult dr = DecodeImage(data, img, &decodedInfo, FMT_A8R8G8B8);
  if (dr != ImageResult::Ok) return;
  ASSERT_EQ(ir, ImageResult::Ok);
  ASSERT_EQ(img.format, FMT_A8R8G8B8);
  ASSERT_EQ(uint32_t(img.width), info.width);
  ASSERT_EQ(uint32_t(img.height), info.height);
  ASSERT_LE(img.width, kMaxImageDimension);
  // Each level must be tightly packed at 4 bytes per pixel, whatever the source format was.
  for (const ImageLevel& l : img.levels) ASSERT_EQ(l.bytes.size(), size_t(l.width) * size_t(l.height) * 4);
}

TEST(TexfileRobustness, SeedsDecode) {
  for (const std::vector<uint8_t>& seed : SeedCorpus()) {
    ImageData img;
    EXPECT_EQ(DecodeImage(seed, img, nullptr, FMT_A8R8G8B8), ImageResult::Ok) << seed.size();
  }
}

TEST(TexfileRobustness, EveryTruncation) {
  for (const std::vector<uint8_t>& seed : SeedCorpus()) {
    for (size_t n = 0; n < seed.size(); ++n) {
      // A copy of exactly n bytes, so that a read past the end is caught by the sanitizers.
      const std::vector<uint8_t> cut(seed.begin(), seed.begin() + long(n));
      Exercise(cut);
      // An ASSERT inside Exercise only returns from Exercise, so the fatal failure is checked here
      // to stop and name the seed and length.
      if (HasFatalFailure()) FAIL() << "seed of " << seed.size() << " bytes cut to " << n;
    }
  }
}

TEST(TexfileRobustness, DeterministicMutations) {
  const std::vector<std::vector<uint8_t>> seeds = SeedCorpus();
  // A fixed seed and a 64-bit linear congruential step, so every run replays the same mutations;
  // the high bits are returned.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  };
  // Boundary byte values: zero, small counts, powers of two and the edges of the sign bit.
  const uint8_t interesting[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x08, 0x10, 0x20, 0x40, 0x7F, 0x80, 0xFE, 0xFF};
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> data = seeds[next() % seeds.size()];
    const int edits = 1 + int(next() % 3);
    for (int e = 0; e < edits; ++e) {
      // Mostly header bytes, where the lengths and sizes live.
      const size_t limit = (next() & 1) ? std::min<size_t>(data.size(), 160) : data.size();
      const size_t pos = next() % limit;
      // Half the edits write a random byte, half one of the boundary values.
      data[pos] = (next() & 1) ? uint8_t(next()) : interesting[next() % sizeof(interesting)];
    }
    Exercise(data);
    if (HasFatalFailure()) FAIL() << "round " << round;
  }
}

}  // namespace
}  // namespace zarvo::gfx
