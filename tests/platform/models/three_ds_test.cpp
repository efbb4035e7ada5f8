// 3DS files through assimp: a real file read left-handed, and damaged copies refused cleanly.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/models/model_files.h"

namespace zarvo::models {
namespace {

const std::string kCube = "/usr/share/assimp/models/3DS/cube_with_diffuse_texture.3DS";

std::vector<uint8_t> ReadCube() {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadModelFileBytes(kCube, bytes), ModelResult::Ok) << "install assimp-testmodels";
  return bytes;
}

// The cube's one mesh object "Quader01" with its material naming "TEST.PNG"; assimp gives every
// corner of the 12 triangles its own vertex.
TEST(ThreeDs, CubeReadsWithItsMaterial) {
  const std::vector<uint8_t> bytes = ReadCube();
  Scene s;
  std::string why;
  ASSERT_EQ(Read3ds(bytes, s, &why), ModelResult::Ok) << why;
  const SceneCounts c = CountScene(s);
  EXPECT_EQ(c.meshes, 1u);
  EXPECT_EQ(c.faces, 12u);
  EXPECT_EQ(c.vertices, 36u);
  const Frame& root = s.root.children.at(0);
  const Mesh* mesh = nullptr;
  for (const Frame& f : root.children)
    if (!f.meshes.empty()) mesh = &f.meshes[0];
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->materials.size(), 1u);
  EXPECT_EQ(mesh->materials[0].textureFiles, std::vector<std::string>{"TEST.PNG"});
  EXPECT_EQ(LoadModelFile(kCube, s), ModelResult::Ok);
}

// Every cut of the file and a run of byte changes: read or refused, never a crash (the
// sanitizer build watches for reads outside the data).
TEST(ThreeDs, DamagedCopiesAreReadOrRefused) {
  const std::vector<uint8_t> bytes = ReadCube();
  ASSERT_FALSE(bytes.empty());
  int refused = 0;
  for (size_t n = 0; n < bytes.size(); ++n) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(n));
    Scene s;
    if (Read3ds(cut, s) != ModelResult::Ok) ++refused;
  }
  EXPECT_GT(refused, 0);
  uint32_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> changed = bytes;
    for (int k = 0; k < 4; ++k) {
      state = state * 1103515245u + 12345u;
      changed[(state >> 8) % changed.size()] = uint8_t(state >> 24);
    }
    Scene s;
    Read3ds(changed, s);
  }
  Scene s;
  EXPECT_EQ(Read3ds(std::vector<uint8_t>{'M', 'M'}, s), ModelResult::InvalidData);
  EXPECT_EQ(Read3ds(std::vector<uint8_t>(64, 0), s), ModelResult::InvalidData);
}

}  // namespace
}  // namespace zarvo::models
