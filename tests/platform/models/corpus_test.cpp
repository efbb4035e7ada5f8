// Model files written by other people's exporters (Debian's assimp-testmodels): each reads
// with the counts found by reading the file, or is refused cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/models/model_files.h"

namespace zarvo::models {
namespace {

const std::string kModels = "/usr/share/assimp/models/";

// Files that are there but not readable: the test fails outright rather than passing quietly.
void RequireCorpus() {
  ASSERT_TRUE(std::filesystem::is_directory(kModels + "X"))
      << "install the assimp-testmodels package (scripts/install-deps.sh)";
}

struct Expected {
  const char* file;
  size_t frames, meshes, vertices, faces, bones, morphFrames, animations;
  uint32_t ticks;
};

// Counts read from the files: Frame, Mesh (vertex and face counts in the first lines of each
// mesh), SkinWeights and Animation objects; MD2 header fields num_xyz, num_tris, num_frames.
const Expected kReadable[] = {
    {"X/anim_test.x", 4, 1, 1720, 840, 4, 0, 4, 24},
    {"X/BCN_Epileptic.X", 57, 3, 1170 + 1196 + 648, 1966 + 2036 + 1124, 54, 0, 57, 4800},
    {"X/Testwuson.X", 39, 1, 3205, 3732, 37, 0, 117, 4800},
    {"X/fromtruespace_bin32.x", 1, 1, 4132, 6656, 0, 0, 0, 0},
    {"X/kwxport_test_cubewithvcolors.x", 1, 1, 24, 12, 0, 0, 0, 0},
    {"X/test.x", 1, 1, 24, 12, 0, 0, 0, 0},
    {"X/TestFormatDetection", 1, 1, 24, 12, 0, 0, 0, 0},
    {"X/test_cube_text.x", 2, 1, 24, 12, 1, 0, 0, 24},
    {"X/test_cube_binary.x", 2, 1, 24, 12, 1, 0, 0, 24},
    {"X/test_cube_compressed.x", 2, 1, 24, 12, 1, 0, 0, 24},
    {"MD2/faerie.md2", 0, 1, 366, 654, 0, 198, 0, 0},
    {"MD2/sydney.md2", 0, 1, 342, 679, 0, 198, 0, 0},
};

Scene LoadAs(const std::string& name, const std::string& ext, ModelResult& r, std::string& why) {
  std::vector<uint8_t> bytes;
  r = ReadModelFileBytes(kModels + name, bytes);
  Scene s;
  if (r != ModelResult::Ok) return s;
  r = ext == "md2" ? ReadMd2(bytes, s, &why) : ReadXFile(bytes, s, &why);
  return s;
}

TEST(ModelCorpus, ReadableFilesHaveTheirCounts) {
  RequireCorpus();
  for (const Expected& e : kReadable) {
    const std::string name = e.file;
    ModelResult r;
    std::string why;
    const Scene s = LoadAs(name, name.ends_with(".md2") ? "md2" : "x", r, why);
    ASSERT_EQ(r, ModelResult::Ok) << name << ": " << why;
    const SceneCounts c = CountScene(s);
    EXPECT_EQ(c.frames, e.frames) << name;
    EXPECT_EQ(c.meshes, e.meshes) << name;
    EXPECT_EQ(c.vertices, e.vertices) << name;
    EXPECT_EQ(c.faces, e.faces) << name;
    EXPECT_EQ(c.bones, e.bones) << name;
    EXPECT_EQ(c.morphFrames, e.morphFrames) << name;
    EXPECT_EQ(c.animations, e.animations) << name;
    EXPECT_EQ(s.ticksPerSecond, e.ticks) << name;
  }
}

// Every file of the kinds we read, in every folder of the package: read or refused, never
// worse. MDL files there are Half-Life and 3D GameStudio variants, which we refuse.
TEST(ModelCorpus, EveryFileReadsOrIsRefused) {
  RequireCorpus();
  size_t seen = 0, read = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kModels)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (ext != ".x" && ext != ".md2" && ext != ".md3" && ext != ".mdl") continue;
    ++seen;
    Scene s;
    std::string why;
    const ModelResult r = LoadModelFile(entry.path().string(), s, &why);
    if (r == ModelResult::Ok) {
      ++read;
    } else {
      EXPECT_FALSE(why.empty()) << entry.path();
      EXPECT_EQ(s, Scene{}) << entry.path();
    }
    if (ext == ".mdl") {
      EXPECT_NE(r, ModelResult::Ok) << entry.path();
    }
  }
  EXPECT_GE(seen, 40u);
  EXPECT_GE(read, 10u);
}

// An empty file, and the compressed cube with one byte of its deflate data changed.
TEST(ModelCorpus, DamagedFilesAreRefused) {
  RequireCorpus();
  for (const char* name : {"invalid/empty.x", "X/OV_GetNextToken"}) {
    Scene s;
    std::string why;
    EXPECT_EQ(LoadXFile(kModels + name, s, &why), ModelResult::InvalidData) << name;
    EXPECT_FALSE(why.empty());
  }
}

// The cube in three encodings: binary and compressed are the same bytes, text the same values
// to the six decimals it was written with.
TEST(ModelCorpus, CubeEncodingsAgree) {
  RequireCorpus();
  Scene text, binary, compressed;
  ASSERT_EQ(LoadXFile(kModels + "X/test_cube_text.x", text), ModelResult::Ok);
  ASSERT_EQ(LoadXFile(kModels + "X/test_cube_binary.x", binary), ModelResult::Ok);
  ASSERT_EQ(LoadXFile(kModels + "X/test_cube_compressed.x", compressed), ModelResult::Ok);
  EXPECT_EQ(binary, compressed);
  // Frame Root holds frame Cube, which holds mesh Cube.
  const Mesh& a = text.root.children.at(0).children.at(0).meshes.at(0);
  const Mesh& b = binary.root.children.at(0).children.at(0).meshes.at(0);
  ASSERT_EQ(a.positions.size(), b.positions.size());
  for (size_t i = 0; i < a.positions.size(); ++i) {
    EXPECT_NEAR(a.positions[i].x, b.positions[i].x, 1e-5);
    EXPECT_NEAR(a.positions[i].y, b.positions[i].y, 1e-5);
    EXPECT_NEAR(a.positions[i].z, b.positions[i].z, 1e-5);
  }
  EXPECT_EQ(a.faceIndices, b.faceIndices);
  ASSERT_EQ(a.skinWeights.size(), 1u);
  EXPECT_EQ(a.skinWeights[0].boneName, "Cube");
  EXPECT_EQ(a.skinWeights[0].vertices.size(), 24u);
  EXPECT_EQ(a.skinWeights[0].weights, std::vector<float>(24, 1.0f));
  EXPECT_EQ(b.skinWeights, a.skinWeights);
  ASSERT_EQ(a.materials.size(), 1u);
  EXPECT_EQ(a.materials[0].name, "Material");
  EXPECT_NEAR(a.materials[0].power, 96.07843, 1e-4);
}

TEST(ModelCorpus, VertexColoursAndTexturesOfTheKwxportCube) {
  RequireCorpus();
  Scene s;
  ASSERT_EQ(LoadXFile(kModels + "X/kwxport_test_cubewithvcolors.x", s), ModelResult::Ok);
  const Mesh& m = s.root.children.at(0).meshes.at(0);
  ASSERT_EQ(m.vertexColors.size(), 24u);
  EXPECT_EQ(m.vertexColors[0], (ColorRGBA{1, 0, 0, 1}));
  EXPECT_EQ(m.vertexColors[1], (ColorRGBA{1, 1, 1, 1}));
  ASSERT_EQ(m.materials.size(), 3u);
  EXPECT_EQ(m.materials[1].name, "top");
  ASSERT_EQ(m.materials[1].textureFiles.size(), 1u);
  EXPECT_TRUE(m.materials[1].textureFiles[0].ends_with("top.tga"));
  EXPECT_EQ(m.faceMaterials, (std::vector<uint32_t>{0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
}

// First vertex of the first and last frame and the first texture coordinate, worked out from
// the header, the frame's scale and translation and the packed bytes.
TEST(ModelCorpus, Md2FramesKeepEveryPosition) {
  RequireCorpus();
  Scene s;
  ASSERT_EQ(LoadModelFile(kModels + "MD2/faerie.md2", s), ModelResult::Ok);
  const Mesh& m = s.root.meshes.at(0);
  ASSERT_EQ(m.morphFrames.size(), 198u);
  EXPECT_EQ(m.morphFrames[0].name, "stand01");
  EXPECT_EQ(m.morphFrames[197].name, "death308");
  const Vec3 first = m.morphFrames[0].positions[0];
  EXPECT_NEAR(first.x, 217 * 0.07876662909984589 - 16.813762664794922, 1e-4);
  EXPECT_NEAR(first.y, 214 * 0.10279949754476547 - 14.130598068237305, 1e-4);
  EXPECT_NEAR(first.z, 123 * 0.20379742980003357 - 24.53026580810547, 1e-4);
  const Vec3 last = m.morphFrames[197].positions[0];
  EXPECT_NEAR(last.x, 180 * 0.18444739282131195 - 40.51975631713867, 1e-4);
  EXPECT_NEAR(last.y, 73 * 0.14253315329551697 - 19.90031623840332, 1e-4);
  EXPECT_NEAR(last.z, 136 * 0.04249108210206032 - 25.264101028442383, 1e-4);
  EXPECT_EQ(m.positions, m.morphFrames[0].positions);
  EXPECT_NEAR(m.texCoords[0].x, 142.0 / 220, 1e-6);
  EXPECT_NEAR(m.texCoords[0].y, 45.0 / 193, 1e-6);
  EXPECT_EQ(m.texCoords.size(), 487u);
  EXPECT_EQ((std::vector<uint32_t>(m.faceIndices.begin(), m.faceIndices.begin() + 3)),
            (std::vector<uint32_t>{294, 296, 295}));
  EXPECT_EQ((std::vector<uint32_t>(m.texCoordIndices.begin(), m.texCoordIndices.begin() + 3)),
            (std::vector<uint32_t>{0, 1, 2}));
  for (const Vec3& n : m.morphFrames[100].normals) {
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    EXPECT_TRUE(std::abs(len - 1) < 1e-4 || len == 0);
  }
}

}  // namespace
}  // namespace zarvo::models
