/*
 * Exercises the texture-file layer end to end. Files are built in memory: with stb_image_write for
 * PNG, JPEG and TGA, with the BuildDds helper for DDS, and with raw header text for PNM. They are
 * then passed to DecodeImage or GetImageInfoFromMemory, and the reported ImageInfo, the decoded
 * ImageData and the returned ImageResult are checked. Decoded pixels are compared through Argb,
 * which converts any level and face to A8R8G8B8 words packed as alpha, red, green, blue.
 * Save-and-reload cases run the other way through Picture, EncodeImage and EncodeSurface, and
 * malformed-header tables pin which ImageResult each kind of lying header must produce.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <stb_image_write.h>

#include "platform/gfx/texfile/image_file.h"
#include "platform/gfx/texfile/pixel_convert.h"
#include "platform/gfx/texfile/surface_loader.h"
#include "test_images.h"

namespace zarvo::gfx {
namespace {

using test::BuildDds;
using test::DdsSpec;

// Write callback for the stbi_write_*_to_func calls: ctx is the std::vector<uint8_t> given as
// context, and each chunk is appended to it, so the vector ends up holding the whole encoded file.
void Append(void* ctx, void* data, int size) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// RGBA bytes of a small picture with varied colours and alpha.
std::vector<uint8_t> Rgba(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[size_t(y * w + x) * 4];
      // Red ramps across x from 0 to 255 and green down y; max(1, …) keeps a one-wide or one-high
      // picture from dividing by zero. For w = 6 and x = 5, red = 5 * 255 / 5 = 255 and blue = 200
      // - 500 / 6 = 117.
      p[0] = uint8_t(x * 255 / std::max(1, w - 1));
      p[1] = uint8_t(y * 255 / std::max(1, h - 1));
      p[2] = uint8_t(200 - x * 100 / w);
      // Alpha falls along the diagonal but never reaches 0: x + y is at most w + h - 2, so less
      // than 200 is subtracted.
      p[3] = uint8_t(255 - (x + y) * 200 / (w + h));
    }
  return px;
}

// Packs one RGBA texel into the word that A8R8G8B8 comparisons use: alpha in bits 24–31, then red,
// green, blue. For bytes {10, 20, 30, 40} this gives 0x280A141E.
uint32_t ArgbOfRgba(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// Converts one level and face of any image into a fresh one-level, one-face A8R8G8B8 image of the
// same size. EXPECT is used rather than ASSERT because gtest's ASSERT needs a void function.
// Callers index the result as y * width + x.
std::vector<uint32_t> Argb(const ImageData& img, int level = 0, int face = 0) {
  ImageData tmp;
  EXPECT_EQ(AllocateImage(FMT_A8R8G8B8, img.Level(level, face).width, img.Level(level, face).height, 1, 1, tmp),
            ImageResult::Ok);
  EXPECT_EQ(ConvertPixels(img.View(level, face), tmp.View(0)), ImageResult::Ok);
  // The whole level buffer is read as 32-bit words, one per texel.
  std::vector<uint32_t> px(tmp.Level(0).bytes.size() / 4);
  std::memcpy(px.data(), tmp.Level(0).bytes.data(), px.size() * 4);
  return px;
}

TEST(TexfileStbFiles, PngWithAndWithoutAlpha) {
  const std::vector<uint8_t> rgba = Rgba(6, 4);
  // comp 3 writes an RGB PNG and comp 4 an RGBA one from the same picture. With three components
  // the decoder must report X8R8G8B8, and every texel must come back with alpha 0xFF.
  for (int comp : {3, 4}) {
    std::vector<uint8_t> src(size_t(6 * 4 * comp)), file;
    // Copies the first comp bytes of each of the 6 × 4 = 24 RGBA texels, which drops alpha when
    // comp is 3.
    for (size_t i = 0; i < 24; ++i) std::memcpy(&src[i * size_t(comp)], &rgba[i * 4], size_t(comp));
    ASSERT_TRUE(stbi_write_png_to_func(Append, &file, 6, 4, comp, src.data(), 6 * comp));
    ImageInfo info;
    ImageData img;
    ASSERT_EQ(DecodeImage(file, img, &info), ImageResult::Ok);
    EXPECT_EQ(info.fileFormat, IFF_PNG);
    EXPECT_EQ(info.format, comp == 4 ? FMT_A8R8G8B8 : FMT_X8R8G8B8);
    EXPECT_EQ(img.format, info.format);
    const std::vector<uint32_t> px = Argb(img);
    for (size_t i = 0; i < 24; ++i)
      EXPECT_EQ(px[i], comp == 4 ? ArgbOfRgba(&rgba[i * 4]) : (ArgbOfRgba(&rgba[i * 4]) | 0xFF000000)) << i;
  }
}

TEST(TexfileStbFiles, JpgAndTga) {
  const std::vector<uint8_t> rgba = Rgba(8, 8);
  std::vector<uint8_t> rgb(8 * 8 * 3), jpg, tga;
  for (size_t i = 0; i < 64; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
  ASSERT_TRUE(stbi_write_jpg_to_func(Append, &jpg, 8, 8, 3, rgb.data(), 100));
  ImageInfo info;
  ImageData img;
  // info.format still reports the file's own X8R8G8B8 even though A8R8G8B8 was requested for the
  // decoded image.
  ASSERT_EQ(DecodeImage(jpg, img, &info, FMT_A8R8G8B8), ImageResult::Ok);
  EXPECT_EQ(info.fileFormat, IFF_JPG);
  EXPECT_EQ(info.format, FMT_X8R8G8B8);
  std::vector<uint32_t> px = Argb(img);
  // JPEG is lossy even at quality 100, so each of blue, green and red (shifts 0, 8 and 16) may
  // differ by up to 24.
  for (size_t i = 0; i < 64; ++i)
    for (int s = 0; s < 24; s += 8)
      EXPECT_NEAR(int(px[i] >> s & 0xFF), int(ArgbOfRgba(&rgba[i * 4]) >> s & 0xFF), 24) << i;

  ASSERT_TRUE(stbi_write_tga_to_func(Append, &tga, 8, 8, 4, rgba.data()));
  // img is reused; a successful decode replaces its contents. TGA is lossless and keeps alpha, so
  // all 64 texels must match exactly.
  ASSERT_EQ(DecodeImage(tga, img, &info), ImageResult::Ok);
  EXPECT_EQ(info.fileFormat, IFF_TGA);
  EXPECT_EQ(info.format, FMT_A8R8G8B8);
  px = Argb(img);
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(px[i], ArgbOfRgba(&rgba[i * 4]));
}

TEST(TexfileDdsFiles, MaskFormatsAndMipLevels) {
  struct Case {
    Format format;
    uint32_t flags;
    int bits;
    std::array<uint32_t, 4> masks;
  };
  // Each case gives the DDS pixel-format flags, the bit count and the R, G, B, A masks, together
  // with the Format the decoder must map them to.
  const Case cases[] = {
      {FMT_A8R8G8B8, 0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
      {FMT_X8R8G8B8, 0x40, 32, {0xFF0000, 0xFF00, 0xFF, 0}},
      {FMT_R5G6B5, 0x40, 16, {0xF800, 0x7E0, 0x1F, 0}},
      {FMT_A1R5G5B5, 0x41, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}},
      {FMT_A4R4G4B4, 0x41, 16, {0xF00, 0xF0, 0xF, 0xF000}},
      {FMT_R8G8B8, 0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
      {FMT_L8, 0x20000, 8, {0xFF, 0, 0, 0}},
      {FMT_A8L8, 0x20001, 16, {0xFF, 0, 0, 0xFF00}},
      {FMT_A8, 0x2, 8, {0, 0, 0, 0xFF}},
  };
  for (const Case& c : cases) {
    DdsSpec s = test::Dds(8, 4, 4);
    s.pfFlags = c.flags;
    s.bitCount = c.bits;
    s.masks = c.masks;
    size_t total = 0;
    // Sums the chain's data size. Levels 8×4, 4×2, 2×1 and 1×1 hold 43 texels, which is 172 bytes
    // at 32 bits or 43 bytes at 8.
    for (int l = 0, w = 8, h = 4; l < 4; ++l, w = std::max(1, w / 2), h = std::max(1, h / 2))
      total += size_t(w * h * c.bits / 8);
    // i * 7 + 1 (wrapping at 256) gives neighbouring bytes different values, so a level read from
    // the wrong offset would not match.
    for (size_t i = 0; i < total; ++i) s.data.push_back(uint8_t(i * 7 + 1));
    ImageInfo info;
    ImageData img;
    ASSERT_EQ(DecodeImage(BuildDds(s), img, &info), ImageResult::Ok) << c.format;
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.mipLevels, 4u);
    EXPECT_EQ(info.fileFormat, IFF_DDS);
    ASSERT_EQ(img.mipLevels, 4);
    EXPECT_EQ(img.Level(3).width, 1);
    EXPECT_EQ(img.Level(3).height, 1);
    // Levels must lie back to back with no padding: each level's bytes are matched against s.data
    // starting where the previous level ended.
    size_t pos = 0;
    for (int l = 0; l < 4; ++l) {
      const std::vector<uint8_t>& b = img.Level(l).bytes;
      EXPECT_TRUE(std::equal(b.begin(), b.end(), s.data.begin() + long(pos))) << c.format << " level " << l;
      pos += b.size();
    }
  }
}

TEST(TexfileDdsFiles, DxtAndCubeMaps) {
  DdsSpec s = test::Dds(8, 8, 1);
  s.fourCC = FMT_DXT1;
  s.cube = true;
  // Each face of the 8 × 8 DXT1 cube has 2 × 2 blocks of 8 bytes. Both endpoints are c and every
  // index bit is 0, so all texels of a face decode to c, whose low five blue bits 0x1F give blue
  // 0xFF.
  for (int face = 0; face < 6; ++face)
    for (int block = 0; block < 4; ++block) {
      const uint16_t c = uint16_t(0x1000 * face + 0x1F);
      const uint8_t b[8] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 8), 0, 0, 0, 0};
      s.data.insert(s.data.end(), b, b + 8);
    }
  ImageInfo info;
  ImageData img;
  // info keeps the file's FMT_DXT1, while img is decompressed to the requested A8R8G8B8.
  ASSERT_EQ(DecodeImage(BuildDds(s), img, &info, FMT_A8R8G8B8), ImageResult::Ok);
  EXPECT_EQ(info.resourceType, IRT_CUBETEXTURE);
  EXPECT_EQ(info.format, FMT_DXT1);
  EXPECT_EQ(img.faces, 6);
  EXPECT_EQ(img.format, FMT_A8R8G8B8);
  for (int face = 0; face < 6; ++face) EXPECT_EQ(Argb(img, 0, face)[0] & 0xFF, 0xFFu) << face;
  // Face 5 has c = 0x501F. Its red bits, 0x5000 >> 11 = 10, expand to (10 << 3) | (10 >> 2) = 82.
  // A match shows the faces come back in file order.
  EXPECT_EQ(Argb(img, 0, 5)[0] >> 16 & 0xFF, ConvertChannel(0x5000u >> 11, 5, 8));
}

TEST(TexfileDdsFiles, RefusesLyingHeaders) {
  DdsSpec good = test::Dds(8, 8, 1);
  good.pfFlags = 0x41;
  good.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  // The reference file is 8 × 8 at 4 bytes per texel with one level, so it has 256 data bytes. It
  // must decode before any change is made, so each failure below comes from its single change.
  good.data.assign(8 * 8 * 4, 0x80);
  ImageData img;
  ASSERT_EQ(DecodeImage(BuildDds(good), img), ImageResult::Ok);
  struct Bad {
    const char* name;
    std::function<void(DdsSpec&)> change;
    ImageResult result;
  };
  // Each lambda changes one field of a copy of good. The results separate size limits from data
  // checks: a 70000 width or a 16384 square gives TooLarge, while a 4096 square without its data
  // gives only InvalidData. An 8 × 8 picture has a full chain of 4 levels, so 4 levels lack data
  // and 5 levels cannot exist.
  const Bad cases[] = {
      {"short data", [](DdsSpec& s) { s.data.pop_back(); }, ImageResult::InvalidData},
      {"more levels than data", [](DdsSpec& s) { s.mips = 4; }, ImageResult::InvalidData},
      {"more levels than a full chain", [](DdsSpec& s) { s.mips = 5; }, ImageResult::InvalidData},
      {"huge", [](DdsSpec& s) { s.width = 70000; }, ImageResult::TooLarge},
      {"huge within limits, no data", [](DdsSpec& s) { s.width = s.height = 16384; }, ImageResult::TooLarge},
      {"large, no data", [](DdsSpec& s) { s.width = s.height = 4096; }, ImageResult::InvalidData},
      {"zero width", [](DdsSpec& s) { s.width = 0; }, ImageResult::InvalidData},
      {"unknown masks", [](DdsSpec& s) { s.masks = {0xFF, 0xFF, 0xFF, 0}; }, ImageResult::Unsupported},
      {"dx10 header", [](DdsSpec& s) { s.fourCC = MakeFourCC('D', 'X', '1', '0'); }, ImageResult::Unsupported},
      {"cube of oblong faces", [](DdsSpec& s) { s.cube = true; s.height = 4; }, ImageResult::Unsupported},
  };
  for (const Bad& c : cases) {
    DdsSpec s = good;
    c.change(s);
    EXPECT_EQ(DecodeImage(BuildDds(s), img), c.result) << c.name;
  }
  std::vector<uint8_t> file = BuildDds(good);
  file[4] = 100;  // header size
  EXPECT_EQ(DecodeImage(file, img), ImageResult::InvalidData);
  // The file is rebuilt before this second patch so that only one raw-byte change is live at a
  // time.
  file = BuildDds(good);
  file[4 + 108 + 2] = 0x20;  // a volume without a depth: one slice deep
  ImageInfo info;
  // GetImageInfoFromMemory reads only the header and must agree with DecodeImage: a volume flag
  // with no depth is taken as depth 1, not refused.
  ASSERT_EQ(GetImageInfoFromMemory(file, info), ImageResult::Ok);
  EXPECT_EQ(info.resourceType, IRT_VOLUMETEXTURE);
  EXPECT_EQ(info.depth, 1u);
  ASSERT_EQ(DecodeImage(file, img), ImageResult::Ok);
  EXPECT_EQ(img.resourceType, IRT_VOLUMETEXTURE);
  EXPECT_EQ(img.Level(0).depth, 1);

  // The reference volume has four 8 × 8 slices at 4 bytes per texel, so 1024 bytes in one level.
  DdsSpec volume = good;
  volume.volume = true;
  volume.depth = 4;
  volume.data.assign(8 * 8 * 4 * 4, 0x80);
  ASSERT_EQ(DecodeImage(BuildDds(volume), img), ImageResult::Ok);
  // Depth 5 lacks a fifth slice's 256 bytes. Depth 1 << 30 and a 2048 cube must be TooLarge,
  // reported before the data length is compared.
  const Bad volumeCases[] = {
      {"slices missing", [](DdsSpec& s) { s.depth = 5; }, ImageResult::InvalidData},
      {"more levels than a full chain of the depth",
       [](DdsSpec& s) {
         s.depth = 32;
         s.mips = 6;
       },
       ImageResult::InvalidData},
      {"absurd depth", [](DdsSpec& s) { s.depth = 1 << 30; }, ImageResult::TooLarge},
      {"huge within limits, no data",
       [](DdsSpec& s) {
         s.width = s.height = 2048;
         s.depth = 2048;
       },
       ImageResult::TooLarge},
  };
  for (const Bad& c : volumeCases) {
    DdsSpec s = volume;
    c.change(s);
    EXPECT_EQ(DecodeImage(BuildDds(s), img), c.result) << c.name;
  }
}

TEST(TexfileDdsFiles, VolumesKeepTheirSlicesPerLevel) {
  // 2 x 2 x 2 with its 1 x 1 x 1 level: the file holds level 0's two slices, then level 1.
  DdsSpec s = test::Dds(2, 2, 2);
  s.pfFlags = 0x41;
  s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  s.volume = true;
  s.depth = 2;
  // Nine texels are written little-endian, each with value 0xFF000000 | i. Texels 0..3 are slice 0
  // of level 0, 4..7 are slice 1, and 8 is the 1 × 1 × 1 level.
  for (uint32_t i = 0; i < 9; ++i) {
    const uint32_t texel = 0xFF000000u | i;
    for (int b = 0; b < 4; ++b) s.data.push_back(uint8_t(texel >> (8 * b)));
  }
  ImageInfo info;
  ImageData img;
  ASSERT_EQ(DecodeImage(BuildDds(s), img, &info), ImageResult::Ok);
  EXPECT_EQ(info.resourceType, IRT_VOLUMETEXTURE);
  EXPECT_EQ(info.depth, 2u);
  EXPECT_EQ(info.mipLevels, 2u);
  ASSERT_EQ(img.mipLevels, 2);
  EXPECT_EQ(img.format, FMT_A8R8G8B8);
  EXPECT_EQ(img.Level(0).depth, 2);
  EXPECT_EQ(img.Level(1).depth, 1);
  EXPECT_EQ(Argb(img, 0)[3], 0xFF000003u);  // slice 0 is the level's first view
  uint32_t texel = 0;
  // Slice(level, slice) gives a 2D view with its own pitch. Row 1 at byte offset 4 is texel (1, 1)
  // of slice 1, which is index 4 + 2 + 1 = 7 in the file order.
  std::memcpy(&texel, img.Slice(0, 1).bits + 1 * img.Slice(0, 1).pitch + 4, 4);  // (1, 1, 1)
  EXPECT_EQ(texel, 0xFF000007u);
  // Level 1's only texel follows all eight texels of level 0, so it holds 8.
  std::memcpy(&texel, img.Slice(1, 0).bits, 4);
  EXPECT_EQ(texel, 0xFF000008u);
  // Conversion keeps every slice.
  ImageData wide;
  // R5G6B5 takes 2 bytes per texel, so 2 × 2 × 2 texels give 16 bytes in level 0; 8 bytes would
  // mean only one slice was converted.
  ASSERT_EQ(ConvertImage(img, FMT_R5G6B5, wide), ImageResult::Ok);
  EXPECT_EQ(wide.resourceType, IRT_VOLUMETEXTURE);
  EXPECT_EQ(wide.Level(0).bytes.size(), size_t(2 * 2 * 2 * 2));
}

// Builds the Rgba test picture as A8R8G8B8 words and converts it to format. Each save test
// therefore starts from texels already quantised to that format, and the reload can be compared
// exactly.
ImageData Picture(Format format, int w, int h) {
  ImageData argb, out;
  EXPECT_EQ(AllocateImage(FMT_A8R8G8B8, w, h, 1, 1, argb), ImageResult::Ok);
  const std::vector<uint8_t> rgba = Rgba(w, h);
  for (size_t i = 0; i < size_t(w * h); ++i) {
    const uint32_t v = ArgbOfRgba(&rgba[i * 4]);
    std::memcpy(&argb.Level(0).bytes[i * 4], &v, 4);
  }
  EXPECT_EQ(ConvertImage(argb, format, out), ImageResult::Ok);
  return out;
}

TEST(TexfileSaveAndReload, ExactFormatsGiveThePixelsBack) {
  struct Case {
    ImageFileFormat kind;
    Format format;
    Format reloaded;
  };
  // reloaded is the format the file reports. The BMP and DIB cases without alpha come back as
  // 24-bit R8G8B8, and the rest keep their format.
  const Case cases[] = {
      {IFF_BMP, FMT_X8R8G8B8, FMT_R8G8B8},     {IFF_BMP, FMT_A8R8G8B8, FMT_A8R8G8B8},
      {IFF_DIB, FMT_R5G6B5, FMT_R8G8B8},       {IFF_PNG, FMT_A8R8G8B8, FMT_A8R8G8B8},
      {IFF_PNG, FMT_X8R8G8B8, FMT_X8R8G8B8},   {IFF_TGA, FMT_A8R8G8B8, FMT_A8R8G8B8},
      {IFF_DDS, FMT_A8R8G8B8, FMT_A8R8G8B8},   {IFF_DDS, FMT_A4R4G4B4, FMT_A4R4G4B4},
      {IFF_DDS, FMT_L8, FMT_L8},               {IFF_DDS, FMT_A2R10G10B10, FMT_A2R10G10B10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.format));
    const ImageData src = Picture(c.format, 7, 5);
    std::vector<uint8_t> file;
    ASSERT_EQ(EncodeImage(c.kind, src, file), ImageResult::Ok);
    ImageInfo info;
    ImageData back;
    ASSERT_EQ(DecodeImage(file, back, &info), ImageResult::Ok);
    EXPECT_EQ(info.format, c.reloaded);
    EXPECT_EQ(info.fileFormat, c.kind == IFF_DIB ? IFF_BMP : c.kind);  // a .dib holds a BMP's bytes
    // Both sides go through Argb, so src's own quantisation, such as R5G6B5, shows on both sides
    // alike. A reloaded format without alpha is compared with alpha forced to 0xFF.
    const std::vector<uint32_t> a = Argb(src), b = Argb(back);
    for (size_t i = 0; i < a.size(); ++i)
      EXPECT_EQ(b[i], FormatHasAlpha(c.reloaded) ? a[i] : (a[i] | 0xFF000000)) << i;
  }
}

TEST(TexfileSaveAndReload, JpgWithinToleranceAndDdsKeepsLevelsAndCompression) {
  const ImageData src = Picture(FMT_X8R8G8B8, 16, 16);
  std::vector<uint8_t> file;
  ASSERT_EQ(EncodeImage(IFF_JPG, src, file), ImageResult::Ok);
  ImageData back;
  ASSERT_EQ(DecodeImage(file, back), ImageResult::Ok);
  const std::vector<uint32_t> a = Argb(src), b = Argb(back);
  double err = 0;
  // Only the mean absolute error over the 256 texels' three colour channels is limited, to below 6
  // per channel, because the JPEG path is lossy.
  for (size_t i = 0; i < a.size(); ++i)
    for (int s = 0; s < 24; s += 8) err += std::abs(int(a[i] >> s & 0xFF) - int(b[i] >> s & 0xFF));
  EXPECT_LT(err / double(a.size() * 3), 6.0);

  ImageData mips;
  // 16 × 16 with six faces. GenerateMipLevels below fills the chain down to 1 × 1, which is five
  // levels (16, 8, 4, 2, 1), and the reload must report all five.
  ASSERT_EQ(AllocateImage(FMT_A8R8G8B8, 16, 16, 0, 6, mips), ImageResult::Ok);
  // Copies the same 16 × 16 picture into each face's top level with no filtering.
  for (int f = 0; f < 6; ++f) {
    ASSERT_EQ(LoadSurfacePixels(mips.View(0, f), nullptr, src.View(0), nullptr, D3DX_FILTER_NONE, 0), ImageResult::Ok);
  }
  ASSERT_EQ(GenerateMipLevels(mips, 1, D3DX_DEFAULT), ImageResult::Ok);
  ImageData dxt;
  ASSERT_EQ(ConvertImage(mips, FMT_DXT3, dxt), ImageResult::Ok);
  ASSERT_EQ(EncodeImage(IFF_DDS, dxt, file), ImageResult::Ok);
  ImageInfo info;
  ASSERT_EQ(DecodeImage(file, back, &info), ImageResult::Ok);
  EXPECT_EQ(info.format, FMT_DXT3);
  EXPECT_EQ(info.mipLevels, 5u);
  EXPECT_EQ(info.resourceType, IRT_CUBETEXTURE);
  // DDS keeps the DXT3 blocks as encoded, so every level of every face must be byte-identical.
  for (int f = 0; f < 6; ++f)
    for (int l = 0; l < 5; ++l) EXPECT_EQ(back.Level(l, f).bytes, dxt.Level(l, f).bytes);

  // A rectangle of a surface, and a DXT file straight from an A8R8G8B8 one.
  const PixelRect rect{2, 3, 6, 7};
  // The rect covers x 2..5 and y 3..6, right and bottom excluded, so the file is 4 wide. Texel 5
  // of the 4-wide result is (1, 1) there, which is (3, 4) in src, index 4 * 16 + 3.
  ASSERT_EQ(EncodeSurface(IFF_PNG, src.View(0), &rect, file), ImageResult::Ok);
  ASSERT_EQ(DecodeImage(file, back, &info), ImageResult::Ok);
  EXPECT_EQ(info.width, 4u);
  EXPECT_EQ(Argb(back)[5], Argb(src)[size_t(4 * 16 + 3)]);
  // A right edge of 20 lies past the 16-wide surface, which gives InvalidCall rather than a
  // clipped save.
  const PixelRect outside{10, 10, 20, 12};
  EXPECT_EQ(EncodeSurface(IFF_PNG, src.View(0), &outside, file), ImageResult::InvalidCall);
}

TEST(TexfileFiles, MissingUnreadableAndRealFiles) {
  ImageInfo info;
  // A missing file, a directory and an empty path all give NotFound.
  EXPECT_EQ(ReadImageInfo("/nonexistent/none.png", info), ImageResult::NotFound);
  EXPECT_EQ(ReadImageInfo("/tmp", info), ImageResult::NotFound);
  EXPECT_EQ(ReadImageInfo("", info), ImageResult::NotFound);
  // A real file on disk: the 3 × 2 BMP is written, read back through ReadImageInfo, then removed
  // so that repeated runs do not find it.
  const std::string path = (std::filesystem::temp_directory_path() / "texfile_test_files.bmp").string();
  std::vector<uint8_t> file;
  ASSERT_EQ(EncodeImage(IFF_BMP, Picture(FMT_X8R8G8B8, 3, 2), file), ImageResult::Ok);
  ASSERT_EQ(WriteFileBytes(path, file), ImageResult::Ok);
  ASSERT_EQ(ReadImageInfo(path, info), ImageResult::Ok);
  EXPECT_EQ(info.width, 3u);
  EXPECT_EQ(info.format, FMT_R8G8B8);
  std::filesystem::remove(path);
  // Twenty bytes matching no known signature and an empty buffer are both InvalidData.
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  EXPECT_EQ(GetImageInfoFromMemory(junk, info), ImageResult::InvalidData);
  EXPECT_EQ(GetImageInfoFromMemory({}, info), ImageResult::InvalidData);
}

}  // namespace
}  // namespace zarvo::gfx

namespace zarvo::gfx {
namespace {

// Builds a PNM file from the header text's bytes followed by raw sample bytes.
std::vector<uint8_t> Text(const std::string& header, const std::vector<uint8_t>& data = {}) {
  std::vector<uint8_t> v(header.begin(), header.end());
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

TEST(TexfilePnmFiles, GreyAndPixelMapsAtAnyDepth) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint32_t> pixels;  // X8R8G8B8 with X = FF
  } cases[] = {
      {"P5 8-bit", Text("P5 2 1 255\n", {0, 200}), {0xFF000000, 0xFFC8C8C8}},
      {"P5 16-bit, most significant byte first", Text("P5\n2 1\n65535\n", {0xFF, 0xFF, 0x80, 0x00}),
       {0xFFFFFFFF, 0xFF808080}},  // 0x8000 * 255 / 65535 = 127.5 -> 128
      {"P6 with comments", Text("P6 # a comment\n# another\n1 2 255\t", {1, 2, 3, 250, 251, 252}),
       {0xFF010203, 0xFFFAFBFC}},
      {"P6 maxval 100 scales", Text("P6 1 1 100\n", {100, 50, 0}), {0xFFFF8000}},  // 50 * 255 / 100 = 127.5 -> 128
      {"samples above maxval are held to it", Text("P5 1 1 10\n", {200}), {0xFFFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageInfo info;
    ImageData img;
    ASSERT_EQ(DecodeImage(c.file, img, &info), ImageResult::Ok);
    EXPECT_EQ(info.fileFormat, IFF_PPM);
    // Every depth decodes to X8R8G8B8, with grey copied to red, green and blue. In the 8-bit case,
    // 200 = 0xC8 gives 0xFFC8C8C8. 16-bit samples are two big-endian bytes, so FF FF is 65535,
    // which is white.
    ASSERT_EQ(img.format, FMT_X8R8G8B8);
    const std::vector<uint8_t>& bytes = img.Level(0).bytes;
    ASSERT_EQ(bytes.size(), c.pixels.size() * 4);
    for (size_t i = 0; i < c.pixels.size(); ++i) {
      uint32_t v = 0;
      std::memcpy(&v, bytes.data() + i * 4, 4);
      EXPECT_EQ(v, c.pixels[i]) << i;
    }
  }
}

TEST(TexfilePnmFiles, RefusesLyingHeadersBeforeReadingData) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    ImageResult result;
  } cases[] = {
      // 25 bytes: 16-bit grey whose data is shorter than the header says.
      {"short 16-bit data", Text("P5\n4 4\n65535\n", std::vector<uint8_t>(11, 0x7F)), ImageResult::InvalidData},
      {"short 8-bit data", Text("P6 2 2 255\n", std::vector<uint8_t>(11, 1)), ImageResult::InvalidData},
      {"number that overflows", Text("P5 7777777777777777777777 1 255\n", {1}), ImageResult::InvalidData},
      {"width beyond the largest image", Text("P5 16385 1 255\n", std::vector<uint8_t>(16385, 1)),
       ImageResult::TooLarge},
      {"large picture in a tiny file", Text("P6 8000 8000 255\n", {1, 2, 3}), ImageResult::InvalidData},
      {"picture beyond the largest image", Text("P6 16384 16384 255\n", {1, 2, 3}), ImageResult::TooLarge},
      {"maxval 0", Text("P5 1 1 0\n", {0}), ImageResult::InvalidData},
      {"maxval 65536", Text("P5 1 1 65536\n", {0, 0}), ImageResult::InvalidData},
      {"zero width", Text("P5 0 1 255\n", {0}), ImageResult::InvalidData},
      {"no space after maxval", Text("P5 1 1 255"), ImageResult::InvalidData},
      {"letters for a number", Text("P5 a 1 255\n", {0}), ImageResult::InvalidData},
      {"comment to the end", Text("P5 1 # 1 255\n"), ImageResult::InvalidData},
  };
  // The short-data rows need 4 × 4 × 2 = 32 and 2 × 2 × 3 = 12 bytes but supply 11. The 16385
  // width carries its full data, so only the size limit can refuse it. An 8000 square in a tiny
  // file is InvalidData, while a 16384 square is TooLarge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageData img;
    EXPECT_EQ(DecodeImage(c.file, img), c.result);
  }
}

TEST(TexfileJpegFiles, TinyFileClaimingAHugePictureIsRefusedAtOnce) {
  std::vector<uint8_t> rgb(16 * 16 * 3, 0x80);
  std::vector<uint8_t> jpeg;
  ASSERT_TRUE(stbi_write_jpg_to_func(Append, &jpeg, 16, 16, 3, rgb.data(), 90));
  // The frame header's height and width (big-endian) after the SOF0 marker and its length.
  size_t sof = 2;
  while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  // The scan starts after the two-byte start marker and stops while at least ten bytes remain.
  // Passing this check means an SOF0 marker was found with its height and width bytes inside the
  // file.
  ASSERT_LT(sof + 9, jpeg.size());
  ImageData img;
  // The unpatched file must decode, so the refusal below comes only from the patched sizes.
  ASSERT_EQ(DecodeImage(jpeg, img), ImageResult::Ok);
  for (size_t at : {sof + 5, sof + 7}) jpeg[at] = 0x1F, jpeg[at + 1] = 0x40;  // 8000 x 8000
  // An 8000 × 8000 frame with this small file's data must be refused as InvalidData.
  EXPECT_EQ(DecodeImage(jpeg, img), ImageResult::InvalidData);
}

}  // namespace
}  // namespace zarvo::gfx
