// Model files written by other people's exporters (Debian's assimp-testmodels), loaded as
// objects: each loads with the frame, mesh, vertex, index and bone counts found by reading the
// file, or fails with error 7018. Never a crash.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "object_fixture.h"
#include "objects/model_loading.h"
#include "images/image_lookups.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

const std::string kModels = "/usr/share/assimp/models/";

struct Counts {
  int frames, meshes, vertices, indices, bones, tracks;
  bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Counts& c) {
  return o << "{" << c.frames << ", " << c.meshes << ", " << c.vertices << ", " << c.indices << ", " << c.bones
           << ", " << c.tracks << "}";
}

Counts CountsOf(const objects::ObjectRecord& o) {
  Counts c{int(o.frameList.size()), int(o.meshList.size()), 0, 0, 0, 0};
  for (const objects::MeshRecord* m : o.meshList) {
    c.vertices += m->vertexCount;
    c.indices += m->indexCount;
    c.bones += int(m->bones.size());
  }
  for (const objects::AnimationSet* s = o.animation.get(); s; s = s->next.get()) c.tracks += int(s->tracks.size());
  return c;
}

struct Expected {
  const char* file;
  Counts counts;  // tracks -1: not checked
};

// How the counts were read from the files:
// X: frames and meshes are the file's Frame and Mesh objects (its top frames become the root
//    and its siblings); vertices the Mesh vertex counts (every file gives one normal and one
//    texture coordinate per vertex, so none is split); indices 3 per triangle of the Mesh face
//    lists; bones the SkinWeights objects; tracks the Animation objects.
// MD2: one frame, one mesh; vertices the distinct (vertex, texture coordinate) pairs of the
//    triangles (faerie 503 of 366 vertices, sydney 482 of 342); indices 3 per triangle.
// 3DS (through assimp, which gives every triangle corner its own vertex): frames the root plus
//    the keyframer's object and camera nodes (or one per mesh object without a keyframer);
//    meshes one per (mesh object, material); vertices and indices 3 per face of chunk 0x4120.
const Expected kCorpus[] = {
    {"X/anim_test.x", {4, 1, 1720, 2520, 4, 4}},
    {"X/BCN_Epileptic.X", {57, 3, 1170 + 1196 + 648, 3 * (1966 + 2036 + 1124), 54, 57}},
    {"X/Testwuson.X", {39, 1, 3205, 3 * 3732, 37, 117}},
    {"X/fromtruespace_bin32.x", {1, 1, 4132, 3 * 6656, 0, 0}},
    {"X/kwxport_test_cubewithvcolors.x", {1, 1, 24, 36, 0, 0}},
    {"X/test.x", {1, 1, 24, 36, 0, 0}},
    {"X/test_cube_text.x", {2, 1, 24, 36, 1, 0}},
    {"X/test_cube_binary.x", {2, 1, 24, 36, 1, 0}},
    {"X/test_cube_compressed.x", {2, 1, 24, 36, 1, 0}},
    {"MD2/faerie.md2", {1, 1, 503, 3 * 654, 0, 0}},
    {"MD2/sydney.md2", {1, 1, 482, 3 * 679, 0, 0}},
    {"3DS/CameraRollAnim.3ds", {3, 1, 36, 36, 0, -1}},
    {"3DS/CameraRollAnimWithChildObject.3ds", {4, 2, 72, 72, 0, -1}},
    {"3DS/RotatingCube.3DS", {2, 1, 36, 36, 0, -1}},
    {"3DS/TargetCameraAnim.3ds", {3, 1, 36, 36, 0, -1}},
    {"3DS/cube_with_diffuse_texture.3DS", {2, 1, 36, 36, 0, -1}},
    {"3DS/cube_with_specular_texture.3DS", {2, 1, 36, 36, 0, -1}},
    {"3DS/cubes_with_alpha.3DS", {6, 5, 180, 180, 0, -1}},
    {"3DS/fels.3ds", {2, 1, 3 * 768, 3 * 768, 0, -1}},
    {"3DS/test1.3ds", {10, 9, 9 * 36, 9 * 36, 0, -1}},
};

// Refused with 7018: empty files, and the Half-Life and 3D GameStudio MDL variants (only
// Quake's MDL is read).
const char* const kRefused[] = {"invalid/empty.x", "invalid/empty.3ds"};

class ModelCorpusTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    ASSERT_TRUE(std::filesystem::is_directory(kModels + "X"))
        << "install the assimp-testmodels package (scripts/install-deps.sh)";
  }
};

TEST_F(ModelCorpusTest, EveryFileLoadsWithItsCounts) {
  int id = 1;
  for (const Expected& e : kCorpus) {
    clearError();
    LoadObject((kModels + e.file).c_str(), id);
    ASSERT_EQ(errorCode(), 0) << e.file;
    objects::ObjectRecord* o = object(id);
    ASSERT_NE(o, nullptr) << e.file;
    Counts c = CountsOf(*o);
    // Vertex-animated files keep every frame (both MD2 files have 198).
    if (std::string(e.file).ends_with(".md2")) {
      EXPECT_EQ(o->meshList.at(0)->vertexAnimation.frames.size(), 198u) << e.file;
    }
    if (e.counts.tracks < 0) c.tracks = -1;
    EXPECT_EQ(c, e.counts) << e.file;
    // Every mesh is a triangle list whose indices stay inside its vertices.
    for (const objects::MeshRecord* m : o->meshList) {
      EXPECT_EQ(m->primitiveType, 4) << e.file;
      EXPECT_EQ(m->drawPrimitiveCount, m->indexCount / 3) << e.file;
      EXPECT_TRUE(std::all_of(m->indexData.begin(), m->indexData.end(),
                              [&](uint16_t i) { return i < m->vertexCount; }))
          << e.file;
    }
    ++id;
  }
}

TEST_F(ModelCorpusTest, EveryOtherModelFileIsRefusedCleanly) {
  std::set<std::string> listed;
  for (const Expected& e : kCorpus) listed.insert(e.file);
  int id = 1, refused = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kModels)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    const objects::ModelKind kind = objects::ModelKindOf(path);
    if (kind == objects::ModelKind::None || listed.count(path.substr(kModels.size()))) continue;
    // A new file of a kind we read shows up here rather than passing unseen.
    const bool expectedRefusal = kind == objects::ModelKind::Mdl ||
                                 std::count(std::begin(kRefused), std::end(kRefused), path.substr(kModels.size()));
    EXPECT_TRUE(expectedRefusal) << path << " is not in the table";
    clearError();
    LoadObject(path.c_str(), id);
    EXPECT_EQ(errorCode(), 7018) << path;
    EXPECT_EQ(ObjectExists(id), 0) << path;
    ++refused;
    ++id;
  }
  EXPECT_GE(refused, 40);
}

// The image store hands out the image already holding a file name instead of loading it again:
// asking for the expected file tells which file the image came from.
bool LoadedFrom(int image, const std::string& path) {
  return image != 0 && images::LoadInternalImage(path.c_str()) == image;
}

// Texture names as exporters wrote them: ".\test.png" (a Windows relative path), "TEST.PNG"
// for a file named test.png, and a full Windows path to a file that sits beside the model.
TEST_F(ModelCorpusTest, TexturesNamedByRealFilesAreFound) {
  struct Case {
    const char* file;
    const char* image;  // the file the first slot's image was loaded from
  } cases[] = {
      {"X/test.x", "X/test.png"},
      {"3DS/cube_with_diffuse_texture.3DS", "3DS/test.png"},
  };
  int id = 1;
  for (const Case& c : cases) {
    LoadObject((kModels + c.file).c_str(), id);
    ASSERT_EQ(errorCode(), 0) << c.file;
    const objects::MeshRecord& mesh = firstMesh(id);
    ASSERT_FALSE(mesh.textures.empty());
    const objects::TextureSlot& slot = mesh.textures[0];
    EXPECT_TRUE(LoadedFrom(slot.imageId, kModels + c.image)) << c.file;
    // Texture mode 0: the texture modulates a white material.
    EXPECT_EQ(slot.colourOp, 4);
    EXPECT_EQ(slot.colourArg1, 2);
    EXPECT_EQ(mesh.material.Diffuse.r, 1.0f);
    ++id;
  }
  // Three materials, each naming a full Windows path: three material groups, each bound to
  // the picture beside the model; the first found also becomes the mesh's texture.
  LoadObject((kModels + "X/kwxport_test_cubewithvcolors.x").c_str(), id);
  const objects::MeshRecord& mesh = firstMesh(id);
  ASSERT_GE(mesh.materialGroups.size(), 2u);
  int indices = 0;
  for (const objects::MaterialGroup& g : mesh.materialGroups) {
    EXPECT_TRUE(LoadedFrom(g.imageId, kModels + "X/" + g.name.substr(g.name.find_last_of('\\') + 1))) << g.name;
    EXPECT_EQ(g.firstIndex, indices);
    indices += g.indexCount;
    EXPECT_EQ(g.primitiveCount * 3, g.indexCount);
  }
  EXPECT_EQ(indices, mesh.indexCount);
  ASSERT_EQ(mesh.textures.size(), 1u);
  EXPECT_EQ(mesh.textures[0].imageId, mesh.materialGroups[0].imageId);
}

// Testwuson.X's exporter wrote the first rotation key of each bone equal to the bone's frame
// matrix (its bind pose). Posed at animation frame 0, the bones therefore turn exactly as their
// frame matrices do: a key read the wrong way round turns them the opposite way.
TEST_F(ModelCorpusTest, RealSkinnedFileAtItsFirstKeyTurnsItsBonesAsItsFrames) {
  LoadObject((kModels + "X/Testwuson.X").c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  SetObjectFrame(1, 0);
  DrawObjects();
  int compared = 0;
  for (const char* bone : {"Root", "Spine_Back01", "Spine_Front01"}) {
    SCOPED_TRACE(bone);
    const auto& frames = object(1)->frameList;
    const auto it = std::find_if(frames.begin(), frames.end(), [&](const auto* f) { return f->name == bone; });
    ASSERT_NE(it, frames.end());
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR((*it)->local.m[r][c], (*it)->base.m[r][c], 2e-3f) << r << ", " << c;
    ++compared;
  }
  EXPECT_EQ(compared, 3);
}

}  // namespace
}  // namespace zarvo::test
