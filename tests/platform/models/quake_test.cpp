// MD2, MD3 and MDL files made here: every frame kept with the positions the formats' formulas
// give, texture coordinates, seams, tags and skins.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "model_builders.h"
#include "platform/models/model_files.h"

namespace zarvo::models {
namespace {

using test::Md2Frame;

std::vector<uint8_t> SmallMd2() {
  // Two triangles over four vertices, five texture coordinates (one corner with its own).
  const std::vector<int16_t> st{0, 0, 64, 0, 64, 32, 0, 32, 32, 16};
  // Each triangle lists three vertex indices and then three st indices; the second triangle's
  // first corner uses st 4 where its vertex is 0.
  const std::vector<int16_t> tris{0, 1, 2, 0, 1, 2, 0, 2, 3, 4, 2, 3};
  std::vector<Md2Frame> frames{
      {{1, 1, 1}, {0, 0, 0}, "stand1", {0, 0, 0, 0, 10, 0, 0, 0, 10, 10, 0, 0, 0, 10, 0, 0}},
      {{0.5f, 2, 1}, {1, -1, 3}, "run1", {2, 4, 6, 0, 8, 10, 12, 0, 14, 16, 18, 0, 255, 0, 1, 0}},
      {{1, 1, 1}, {0, 0, 5}, "run2", {0, 0, 0, 0, 10, 0, 0, 0, 10, 10, 0, 0, 0, 10, 0, 0}},
  };
  // Two 64-byte skins put st at 196, triangles at 216 and frames at 240.
  return test::BuildMd2(64, 32, {"models/skin.pcx", "skin2.pcx"}, st, tris, frames, 4);
}

TEST(QuakeModels, Md2KeepsEveryFrame) {
  Scene s;
  std::string why;
  ASSERT_EQ(ReadMd2(SmallMd2(), s, &why), ModelResult::Ok) << why;
  ASSERT_EQ(s.root.meshes.size(), 1u);
  const Mesh& m = s.root.meshes[0];
  ASSERT_EQ(m.morphFrames.size(), 3u);
  EXPECT_EQ(m.morphFrames[1].name, "run1");
  // byte * scale + translate
  EXPECT_EQ(m.morphFrames[1].positions, (std::vector<Vec3>{{2, 7, 9}, {5, 19, 15}, {8, 31, 21}, {128.5f, -1, 4}}));
  // run2 shares stand1's bytes but adds 5 to z, so vertex 3 (0, 10, 0) becomes (0, 10, 5).
  EXPECT_EQ(m.morphFrames[2].positions[3], (Vec3{0, 10, 5}));
  EXPECT_EQ(m.positions, m.morphFrames[0].positions);
  EXPECT_EQ(m.faceIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(m.texCoordIndices, (std::vector<uint32_t>{0, 1, 2, 4, 2, 3}));
  // st values are divided by the skin size with no half-texel shift: (32, 16) / (64, 32) = (0.5,
  // 0.5) and (64, 32) gives (1, 1).
  EXPECT_EQ(m.texCoords[4], (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(m.texCoords[2], (Vec2{1, 1}));
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].textureFiles, (std::vector<std::string>{"models/skin.pcx", "skin2.pcx"}));
  // A flat quad in z = 0: every normal along z, all the same way.
  for (const Vec3& n : m.morphFrames[0].normals) EXPECT_EQ(std::abs(n.z), 1.0f);
}

// The offsets are header fields: version 4, skin width 8, skin count 20, vertex count 24, triangle
// count 32, frame count 40, st offset 48; 100 vertices need 440 bytes per frame, far more than the
// 56 given.
TEST(QuakeModels, Md2BadHeadersAreRefused) {
  const std::vector<uint8_t> good = SmallMd2();
  const struct {
    const char* what;
    size_t offset;
    int32_t value;
  } cases[] = {
      {"version", 4, 7},
      {"vertex count beyond frame size", 24, 100},
      {"negative triangles", 32, -1},
      {"frames beyond the end", 40, 1000},
      {"skins beyond the end", 20, 1 << 28},
      {"texture coordinates offset negative", 48, -8},
      {"skin width zero", 8, 0},
  };
  for (const auto& c : cases) {
    test::Bytes b;
    b.data = good;
    // Each case patches a fresh copy of the good file, so only one field is wrong at a time.
    b.PatchI32(c.offset, c.value);
    Scene s;
    std::string why;
    EXPECT_EQ(ReadMd2(b.data, s, &why), ModelResult::InvalidData) << c.what;
    EXPECT_FALSE(why.empty());
  }
  test::Bytes badIndex;
  badIndex.data = good;
  // 68 + two 64-byte skins + ten shorts of st = 216, where the triangles start; vertex 9 is
  // outside the four vertices.
  badIndex.data[68 + 128 + 20] = 9;  // first triangle's first vertex index
  Scene s;
  EXPECT_EQ(ReadMd2(badIndex.data, s), ModelResult::InvalidData);
}

// MD3 normals: latitude (high byte) and longitude (low byte) in steps of 2 pi / 255.
Vec3 Md3Normal(int lat, int lng) {
  // The expected value is computed with the same latitude/longitude formula the format uses, so
  // the test compares within 1e-5.
  const double a = lat * 2 * M_PI / 255, b = lng * 2 * M_PI / 255;
  return Vec3{float(std::cos(a) * std::sin(b)), float(std::sin(a) * std::sin(b)), float(std::cos(b))};
}

std::vector<uint8_t> SmallMd3() {
  test::Md3Surface body{"body", {"textures/body.tga"}, {0, 1, 2}, {0, 0, 1, 0, 0.5f, 1}, {}};
  // Positions are in 1/64 units, and the fourth short of each vertex packs latitude 0x40 in the
  // high byte and longitude 0x20 in the low byte.
  body.xyzn = {{64, 0, 0, 0, 0, 128, 0, 0, 0, 0, 64, 64}, {-64, 32, 16, 0x4020, 640, 0, 0, 0, 0, 0, 0, 0}};
  test::Md3Surface head{"head", {"a.tga", "b.tga"}, {0, 1, 2, 2, 1, 3}, {0, 0, 1, 0, 0, 1, 1, 1}, {}};
  // Four head vertices of four shorts each; in frame 1 every short is 64, so every position is (1,
  // 1, 1).
  head.xyzn = {std::vector<int16_t>(16, 0), std::vector<int16_t>(16, 64)};
  std::vector<std::vector<test::Md3Tag>> tags{
      {{"tag_head", {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}, {"tag_weapon", {0, 0, 0}, {0, 1, 0, -1, 0, 0, 0, 0, 1}}},
      {{"tag_head", {4, 5, 6}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}, {"tag_weapon", {7, 8, 9}, {0, 1, 0, -1, 0, 0, 0, 0, 1}}}};
  return test::BuildMd3({"idle", "walk"}, tags, {body, head});
}

TEST(QuakeModels, Md3SurfacesFramesAndTags) {
  Scene s;
  std::string why;
  ASSERT_EQ(ReadMd3(SmallMd3(), s, &why), ModelResult::Ok) << why;
  ASSERT_EQ(s.root.meshes.size(), 2u);
  const Mesh& body = s.root.meshes[0];
  EXPECT_EQ(body.name, "body");
  ASSERT_EQ(body.morphFrames.size(), 2u);
  EXPECT_EQ(body.morphFrames[1].name, "walk");
  // Positions are 1/64 units.
  EXPECT_EQ(body.morphFrames[0].positions, (std::vector<Vec3>{{1, 0, 0}, {0, 2, 0}, {0, 0, 1}}));
  // (-64, 32, 16) / 64 = (-1, 0.5, 0.25); the next vertex's 640 / 64 gives 10.
  EXPECT_EQ(body.morphFrames[1].positions[0], (Vec3{-1, 0.5f, 0.25f}));
  EXPECT_EQ(body.morphFrames[1].positions[1], (Vec3{10, 0, 0}));
  const Vec3 n = body.morphFrames[1].normals[0];
  const Vec3 want = Md3Normal(0x40, 0x20);
  EXPECT_NEAR(n.x, want.x, 1e-5);
  EXPECT_NEAR(n.y, want.y, 1e-5);
  EXPECT_NEAR(n.z, want.z, 1e-5);
  EXPECT_EQ(body.morphFrames[0].normals[0], (Vec3{0, 0, 1}));  // 0, 0: straight up
  EXPECT_EQ(body.texCoords, (std::vector<Vec2>{{0, 0}, {1, 0}, {0.5f, 1}}));
  EXPECT_EQ(body.materials.at(0).textureFiles, (std::vector<std::string>{"textures/body.tga"}));
  const Mesh& head = s.root.meshes[1];
  EXPECT_EQ(head.faceIndices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(head.morphFrames[1].positions[3], (Vec3{1, 1, 1}));
  EXPECT_EQ(head.materials.at(0).textureFiles.size(), 2u);
  ASSERT_EQ(s.tagFrames.size(), 2u);
  ASSERT_EQ(s.tagFrames[1].size(), 2u);
  EXPECT_EQ(s.tagFrames[1][1].name, "tag_weapon");
  EXPECT_EQ(s.tagFrames[1][1].origin, (Vec3{7, 8, 9}));
  // The axis is kept as three rows: floats 3 to 5 of tag_weapon, (-1, 0, 0), form the second row.
  EXPECT_EQ(s.tagFrames[1][1].axis[1], (Vec3{-1, 0, 0}));
  // Two surfaces with two frames each give four morph frames.
  EXPECT_EQ(CountScene(s).morphFrames, 4u);
}

TEST(QuakeModels, Md3BadSurfacesAreRefused) {
  const std::vector<uint8_t> good = SmallMd3();
  // The first surface starts at 668; inside it, +72 is the frame count, +80 the vertex count, +104
  // the end offset, and +108 + 68 the first triangle index after one 68-byte shader, where 7
  // exceeds the three vertices.
  const size_t surface = 108 + 2 * 56 + 2 * 2 * 112;
  const struct {
    const char* what;
    size_t offset;
    int32_t value;
  } cases[] = {
      {"version", 4, 16},
      {"surface frames differ", surface + 72, 3},
      {"vertices beyond the end", surface + 80, 1 << 24},
      {"zero length surface", surface + 104, 0},
      {"tags beyond the end", 80, 1 << 20},
      {"surface offset beyond the end", 100, 1 << 30},
      {"triangle index", surface + 108 + 68, 7},
  };
  for (const auto& c : cases) {
    test::Bytes b;
    b.data = good;
    b.PatchI32(c.offset, c.value);
    Scene s;
    std::string why;
    EXPECT_EQ(ReadMd3(b.data, s, &why), ModelResult::InvalidData) << c.what;
  }
}

std::vector<uint8_t> SmallMdl(bool groups) {
  // A 4 x 2 skin; two triangles, the second facing back; vertex 1 on the seam.
  const std::vector<std::vector<uint8_t>> skins{{0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}};
  const std::vector<int32_t> st{0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 3, 1};
  // Each triangle is a faces-front flag and three indices: the first faces front, the second (1,
  // 3, 2) faces back.
  const std::vector<int32_t> tris{1, 0, 1, 2, 0, 1, 3, 2};
  const std::vector<test::MdlFrame> frames{{"frame1", {0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 2, 2, 0, 0}},
                                           {"frame2", {1, 1, 1, 0, 3, 1, 1, 0, 1, 3, 1, 0, 3, 3, 1, 0}}};
  const float scale[3] = {0.5f, 0.5f, 2};
  const float translate[3] = {-1, -1, 10};
  // One flag makes both skins and frames grouped, so the grouped variant covers both kinds of
  // group at once.
  return test::BuildMdl(4, 2, skins, groups, st, tris, frames, groups, scale, translate);
}

TEST(QuakeModels, MdlFramesSeamsAndSkins) {
  // Both layouts must give identical frames and skins, so groups flatten into the same mesh.
  for (bool groups : {false, true}) {
    Scene s;
    std::string why;
    ASSERT_EQ(ReadMdl(SmallMdl(groups), s, &why), ModelResult::Ok) << why;
    const Mesh& m = s.root.meshes.at(0);
    ASSERT_EQ(m.morphFrames.size(), 2u) << groups;
    EXPECT_EQ(m.morphFrames[1].name, "frame2");
    EXPECT_EQ(m.morphFrames[0].positions, (std::vector<Vec3>{{-1, -1, 10}, {0, -1, 10}, {-1, 0, 10}, {0, 0, 10}}));
    EXPECT_EQ(m.morphFrames[1].positions[3], (Vec3{0.5f, 0.5f, 12}));
    // Texture coordinates at texel centres; the back triangle's seam vertex half a skin over.
    EXPECT_EQ(m.texCoords[1], (Vec2{1.5f / 4, 0.5f / 2}));
    // s = 1 plus half of width 4 gives 3, whose texel centre 3.5 divides to 3.5 / 4.
    EXPECT_EQ(m.texCoords[4 + 1], (Vec2{3.5f / 4, 0.5f / 2}));
    EXPECT_EQ(m.faceIndices, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    // The back triangle's first corner is seam vertex 1, so it takes the second set of texture
    // coordinates, which starts after the 4 vertices.
    EXPECT_EQ(m.texCoordIndices, (std::vector<uint32_t>{0, 1, 2, 4 + 1, 3, 2}));
    ASSERT_EQ(s.embeddedSkins.size(), 2u);
    EXPECT_EQ(s.embeddedSkins[1].width, 4);
    EXPECT_EQ(s.embeddedSkins[1].pixels, (std::vector<uint8_t>{7, 6, 5, 4, 3, 2, 1, 0}));
  }
}

TEST(QuakeModels, MdlVariantsWeDoNotReadAreRefused) {
  std::vector<uint8_t> data = SmallMdl(false);
  Scene s;
  std::string why;
  // The magic is overwritten in place, so data is rebuilt before the version and width patches.
  std::memcpy(data.data(), "IDST", 4);
  EXPECT_EQ(ReadMdl(data, s, &why), ModelResult::Unsupported);
  std::memcpy(data.data(), "MDL7", 4);
  EXPECT_EQ(ReadMdl(data, s, &why), ModelResult::Unsupported);
  data = SmallMdl(false);
  test::Bytes b;
  b.data = data;
  b.PatchI32(4, 5);
  EXPECT_EQ(ReadMdl(b.data, s, &why), ModelResult::InvalidData);
  b.data = data;
  // Offset 4 holds the version and offset 52 the skin width.
  b.PatchI32(52, 1 << 20);  // skin wider than the file
  EXPECT_EQ(ReadMdl(b.data, s, &why), ModelResult::InvalidData);
}

TEST(QuakeModels, SkinsDecodeThroughThePaletteIntoAPrivateFolder) {
  Scene s;
  ASSERT_EQ(ReadMdl(SmallMdl(false), s), ModelResult::Ok);
  Palette pal{};
  // Entry i is (i, 255 - i, 2i mod 256), so every channel shows which index was used.
  for (int i = 0; i < 256; ++i) {
    pal[size_t(i) * 3] = uint8_t(i);
    pal[size_t(i) * 3 + 1] = uint8_t(255 - i);
    pal[size_t(i) * 3 + 2] = uint8_t(i * 2);
  }
  const std::vector<uint8_t> rgba = DecodeIndexedImage(s.embeddedSkins[0], pal);
  ASSERT_EQ(rgba.size(), 4u * 2 * 4);
  // Pixel 3 of skin 0 has index 3, giving (3, 252, 6) with alpha 255 at bytes 12 to 15.
  EXPECT_EQ((std::vector<uint8_t>(rgba.begin() + 12, rgba.begin() + 16)), (std::vector<uint8_t>{3, 252, 6, 255}));

  const std::string base = std::filesystem::temp_directory_path().string();
  const std::string a = MakePrivateFolder(base, "zarvo-skins-");
  const std::string b = MakePrivateFolder(base, "zarvo-skins-");
  ASSERT_FALSE(a.empty());
  ASSERT_NE(a, b);
  const auto perms = std::filesystem::status(a).permissions();
  // The folder must have no group or other permission bits.
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  const std::vector<std::string> files = WriteEmbeddedSkins(s, pal, a, "skin");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1], a + "/skin1.bmp");
  std::vector<uint8_t> bmp;
  ASSERT_EQ(ReadModelFileBytes(files[0], bmp), ModelResult::Ok);
  // 54-byte header, rows of 4 x 3 bytes bottom-up in B, G, R: the first pixel of the file is
  // the bottom row's first, index 4.
  ASSERT_EQ(bmp.size(), 54u + 2 * 12);
  EXPECT_EQ(bmp[0], 'B');
  // Each row is 12 bytes, so no padding; the bottom row of skin 0 starts with index 4, which is
  // RGB (4, 251, 8), stored as B, G, R = 8, 251, 4.
  EXPECT_EQ((std::vector<uint8_t>(bmp.begin() + 54, bmp.begin() + 57)), (std::vector<uint8_t>{8, 251, 4}));
  // A prefix containing '/' and a base name containing ".." are both refused with empty results.
  EXPECT_TRUE(MakePrivateFolder(base, "a/b").empty());
  EXPECT_TRUE(WriteEmbeddedSkins(s, pal, a, "../x").empty());
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);
  // The grey palette puts 200 in every channel of entry 200; this checks the green one.
  EXPECT_EQ(GreyPalette()[3 * 200 + 1], 200);
}

}  // namespace
}  // namespace zarvo::models
