// The text X writer: what it writes reads back as the same scene, value for value.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/models/model_files.h"
#include "xfile_samples.h"

namespace zarvo::models {
namespace {

// The write must succeed and start with the text header. The text is then read back from its bytes
// in place. Failures show up as EXPECTs, and the scene is returned for the caller's comparison.
Scene RoundTrip(const Scene& in) {
  std::string text;
  EXPECT_EQ(WriteXText(in, text), ModelResult::Ok);
  EXPECT_TRUE(text.starts_with("xof 0303txt 0032\n"));
  Scene out;
  std::string why;
  EXPECT_EQ(ReadXFile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), out, &why),
            ModelResult::Ok)
      << why;
  return out;
}

TEST(XFileWriter, SkinnedAnimatedSceneRoundTrips) {
  const std::string src = test::kSkinnedX;
  Scene s;
  ASSERT_EQ(ReadXFile(std::span(reinterpret_cast<const uint8_t*>(src.data()), src.size()), s), ModelResult::Ok);
  EXPECT_EQ(RoundTrip(s), s);
}

// The floats here only compare equal if the writer prints every bit: FLT_MAX, the smallest normal
// float, −0.0 and 0.1. There are also mixed face sizes (4 + 3 corners with 7 normal indices), a
// default Material, an animation set with no name and an empty set. The 12 declaration words are
// 1.0f, three per vertex.
TEST(XFileWriter, AwkwardValuesRoundTrip) {
  Scene s;
  s.ticksPerSecond = 4800;
  Mesh m;
  m.name = "odd";
  m.positions = {{0.1f, -1e-7f, 3.4028235e38f}, {1.17549435e-38f, 123456.789f, -0.0f}, {1, 2, 3}, {4, 5, 6}};
  m.faceSizes = {4, 3};
  m.faceIndices = {0, 1, 2, 3, 3, 2, 1};
  m.normals = {{0, 0, 1}, {0, 1, 0}};
  m.normalIndices = {0, 0, 1, 1, 0, 1, 0};
  m.texCoords = {{0.25f, 0.75f}, {1, 0}, {0, 1}, {0.333333343f, 0.666666687f}};
  m.materials = {Material{"m1", {0.1f, 0.2f, 0.3f, 0.4f}, 7.5f, {1, 1, 1}, {0, 0.5f, 0}, {"a.bmp", "sub\\b.dds"}},
                 Material{}};
  m.faceMaterials = {1, 0};
  m.skinWeights = {SkinWeights{"B", {3, 0}, {0.125f, 1}, Matrix{}}};
  m.declaration = {{2, 0, 6, 0}};  // a tangent per vertex
  m.declarationData.assign(12, 1065353216u);
  Frame f;
  f.name = "Top";
  f.transform.m[13] = -2.5f;
  f.meshes.push_back(m);
  Frame child;
  child.name = "B";
  f.children.push_back(child);
  s.root.children.push_back(f);
  s.root.meshes.push_back(m);
  Animation a;
  a.frameName = "B";
  a.rotationKeys = {{0, {0.7071068f, 0, 0.7071068f, 0}}};
  a.matrixKeys = {{5, Matrix{}}};
  a.closed = false;
  a.splinePositions = true;
  s.animationSets = {AnimationSet{"", {a}}, AnimationSet{"second", {}}};
  EXPECT_EQ(RoundTrip(s), s);
}

// These are files shipped with assimp's test models. They must read, write and read back to equal
// scenes.
TEST(XFileWriter, CorpusScenesRoundTrip) {
  for (const char* name :
       {"BCN_Epileptic.X", "Testwuson.X", "kwxport_test_cubewithvcolors.x", "fromtruespace_bin32.x"}) {
    Scene s;
    ASSERT_EQ(LoadXFile(std::string("/usr/share/assimp/models/X/") + name, s), ModelResult::Ok) << name;
    EXPECT_TRUE(RoundTrip(s) == s) << name;
  }
}

// Spaces and braces become '_', and a name starting with a digit gets a leading '_', while '.' is
// kept. Per-corner texture coordinates are refused: the output string is left untouched, and
// SaveXText leaves no file. The file is deleted first so the existence check means something.
TEST(XFileWriter, NamesBecomeIdentifiersAndPerCornerTexCoordsAreRefused) {
  Scene s;
  Frame f;
  f.name = "two words{}";
  s.root.children.push_back(f);
  Frame g;
  g.name = "3.5";
  s.root.children.push_back(g);
  const Scene back = RoundTrip(s);
  EXPECT_EQ(back.root.children.at(0).name, "two_words__");
  EXPECT_EQ(back.root.children.at(1).name, "_3.5");

  Mesh m;
  m.positions = {{0, 0, 0}};
  m.texCoords = {{0, 0}};
  m.texCoordIndices = {0};
  s.root.meshes.push_back(m);
  std::string text = "unchanged";
  EXPECT_EQ(WriteXText(s, text), ModelResult::Unsupported);
  EXPECT_EQ(text, "unchanged");
  const std::string path = (std::filesystem::temp_directory_path() / "zarvo_writer_refused.x").string();
  std::filesystem::remove(path);
  EXPECT_EQ(SaveXText(path, s), ModelResult::Unsupported);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The saved file is loaded through LoadModelFile, which picks the reader by extension. A folder
// that does not exist gives NotFound.
TEST(XFileWriter, SavedFileLoads) {
  const std::string src = test::kSkinnedX;
  Scene s;
  ASSERT_EQ(ReadXFile(std::span(reinterpret_cast<const uint8_t*>(src.data()), src.size()), s), ModelResult::Ok);
  const std::string path = (std::filesystem::temp_directory_path() / "zarvo_writer_saved.x").string();
  ASSERT_EQ(SaveXText(path, s), ModelResult::Ok);
  Scene back;
  EXPECT_EQ(LoadModelFile(path, back), ModelResult::Ok);
  EXPECT_EQ(back, s);
  std::filesystem::remove(path);
  EXPECT_EQ(SaveXText("/nonexistent-folder/x.x", s), ModelResult::NotFound);
}

}  // namespace
}  // namespace zarvo::models
