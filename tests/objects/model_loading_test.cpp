// Loading objects from model files: the converter chosen by extension, the errors, the
// texture lookup and texture modes, bones of a skinned file, Quake models with their frames
// and skins, stand-alone mesh files, and what a loaded textured model puts on the screen.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../platform/models/model_builders.h"
#include "../platform/models/xfile_samples.h"
#include "display/module.h"
#include "images/image_lookups.h"
#include "object_fixture.h"
#include "objects/model_loading.h"
#include "platform/models/model_files.h"
#include "support/window_pixels.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class ModelLoadingTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = (fs::temp_directory_path() / ("zarvo_models_" + std::to_string(getpid()) + "_" + info->name())).string() + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    ObjectTest::TearDown();
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::string Write(const std::string& name, const std::string& text) {
    return Write(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A w x h BMP of 0xRRGGBB texels, rows top first.
  std::string WriteBmp(const std::string& name, int w, int h, const std::vector<uint32_t>& texels) {
    std::vector<uint8_t> rgba;
    for (uint32_t t : texels) rgba.insert(rgba.end(), {uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t), 255});
    return Write(name, models::EncodeBmp24(w, h, rgba));
  }
  bool LoadedFrom(int image, const std::string& path) {
    return image != 0 && images::LoadInternalImage(path.c_str()) == image;
  }
  std::string dir_;
};

// The textured quad of the X-file samples, its texture named by a full path of another system.
const std::string kTexturedQuad = models::test::TexturedQuadX(R"(C:\\art\\QUAD.BMP)");

TEST_F(ModelLoadingTest, ConverterIsChosenByTheWholeExtension) {
  const std::string x = models::test::kSkinnedX;
  struct Case {
    const char* name;
    int error;
  } cases[] = {
      {"upper.X", 0},        // case ignored
      {"model.x", 0},
      {"model.xml", 7018},   // not an X file, although it starts with x
      {"model.xyz", 7018},
      {"noextension", 7018},
      {"model.x.bak", 7018},
  };
  int id = 1;
  for (const Case& c : cases) {
    clearError();
    LoadObject(Write(c.name, x).c_str(), id);
    EXPECT_EQ(errorCode(), c.error) << c.name;
    EXPECT_EQ(ObjectExists(id), c.error ? 0 : 1) << c.name;
    ++id;
  }
  // A ".zvm" file is the object stream itself, parsed without conversion.
  clearError();
  SaveObject((dir_ + "saved.ZVM").c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  LoadObject((dir_ + "saved.ZVM").c_str(), 20);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(object(20)->frameList.size(), object(1)->frameList.size());
  EXPECT_EQ(firstMesh(20).vertexData, firstMesh(1).vertexData);
  EXPECT_EQ(objects::ModelKindOf("a/b.c/model.3DS"), objects::ModelKind::ThreeDs);
  EXPECT_EQ(objects::ModelKindOf("dir.x/model"), objects::ModelKind::None);
  EXPECT_EQ(objects::ModelKindOf("m.ZVM"), objects::ModelKind::ObjectFile);
}

TEST_F(ModelLoadingTest, ErrorsOfLoadObject) {
  const std::string path = Write("skinned.x", models::test::kSkinnedX);
  LoadObject((dir_ + "missing.x").c_str(), 1);
  EXPECT_EQ(errorCode(), 105);
  clearError();
  // MD3 files skip the existence test: a missing one fails as a conversion.
  LoadObject((dir_ + "missing.md3").c_str(), 1);
  EXPECT_EQ(errorCode(), 7018);
  clearError();
  LoadObject(path.c_str(), 0);
  EXPECT_EQ(errorCode(), 7006);
  clearError();
  LoadObject(path.c_str(), 22000001);
  EXPECT_EQ(errorCode(), 7006);
  clearError();
  LoadObject(Write("garbage.x", std::string("xof 0303txt 0032\nFrame {")).c_str(), 1);
  EXPECT_EQ(errorCode(), 7018);
  EXPECT_EQ(ObjectExists(1), 0);
  clearError();
  // An ID in use keeps its object.
  CreateBoxObject(1, 2, 2, 2);
  LoadObject(path.c_str(), 1);
  EXPECT_EQ(errorCode(), 7007);
  EXPECT_EQ(object(1)->frameList.size(), 1u);
  EXPECT_EQ(object(1)->root->name, "box");
  clearError();
  // Linux file names keep their case: "SKINNED.X" finds skinned.x in its folder.
  LoadObject((dir_ + "SKINNED.X").c_str(), 2);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(ObjectExists(2), 1);
}

// kSkinnedX: frame Root holds mesh Quad and frames Bone1 > Bone2. Bone1 moves vertices 0..3
// with weights 1, 1, 0.25, 0.25; Bone2 vertices 2, 3 with 0.75 and offset translation
// (0, -2, 0). Two materials (red with a texture name, green), one face each.
TEST_F(ModelLoadingTest, SkinnedFileKeepsBonesGroupsAndTracks) {
  const std::string path = Write("skinned.x", models::test::kSkinnedX);
  LoadObject(path.c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  objects::ObjectRecord& o = *object(1);
  ASSERT_EQ(o.frameList.size(), 3u);
  EXPECT_EQ(o.frameList[0]->name, "Root");
  EXPECT_EQ(o.frameList[1]->name, "Bone1");
  EXPECT_EQ(o.frameList[2]->name, "Bone2");
  EXPECT_EQ(o.frameList[0]->base.m[3][2], 5.0f);
  EXPECT_EQ(o.frameList[2]->base.m[3][1], 2.0f);
  ASSERT_EQ(o.meshList.size(), 1u);
  const objects::MeshRecord& mesh = *o.meshList[0];
  EXPECT_EQ(mesh.vertexCount, 4);
  EXPECT_EQ(mesh.fvf, 0x152u);  // vertex colours given: position, normal, diffuse, one texture set
  EXPECT_EQ(mesh.indexData, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
  ASSERT_EQ(mesh.bones.size(), 2u);
  EXPECT_EQ(mesh.bones[0].frameName, "Bone1");
  EXPECT_EQ(mesh.bones[0].vertices, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(mesh.bones[0].weights, (std::vector<float>{1.0f, 1.0f, 0.25f, 0.25f}));
  EXPECT_EQ(mesh.bones[1].vertices, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(mesh.bones[1].weights, (std::vector<float>{0.75f, 0.75f}));
  EXPECT_EQ(mesh.bones[1].offset.m[3][1], -2.0f);
  // Bones are bound to the frames of their names.
  ASSERT_EQ(mesh.boneFrames.size(), 2u);
  EXPECT_EQ(mesh.boneFrames[0], o.frameList[1]);
  EXPECT_EQ(mesh.boneFrames[1], o.frameList[2]);
  ASSERT_EQ(mesh.materialGroups.size(), 2u);
  EXPECT_EQ(mesh.materialGroups[0].name, "skins\\\\red skin.bmp");  // as the file has it
  EXPECT_EQ(mesh.materialGroups[0].indexCount, 3);
  EXPECT_EQ(mesh.materialGroups[1].firstIndex, 3);
  // No picture for either group: they keep their colours (ambient made equal to diffuse).
  EXPECT_EQ(mesh.materialGroups[0].imageId, 0);
  EXPECT_EQ(mesh.materialGroups[0].material.Diffuse.r, 1.0f);
  EXPECT_EQ(mesh.materialGroups[1].material.Ambient.g, 1.0f);
  ASSERT_NE(o.animation, nullptr);
  EXPECT_EQ(o.animation->name, "Walk");
  ASSERT_EQ(o.animation->tracks.size(), 2u);
  EXPECT_EQ(o.animation->tracks[0]->frameName, "Bone1");
  EXPECT_EQ(o.animation->tracks[1]->frameName, "Bone2");
  EXPECT_EQ(o.animation->length, 30);
  // Bone1: rotation keys at 0 and 30 (the conjugates of the file's w, x, y, z), position keys at 0 and 30
  // with the change per frame towards the next, (0, 1, 0) / 30.
  const objects::AnimationTrack& bone1 = *o.animation->tracks[0];
  ASSERT_EQ(bone1.rotationKeys.size(), 2u);
  EXPECT_EQ(bone1.rotationKeys[1].time, 30u);
  EXPECT_EQ(bone1.rotationKeys[0].value.w, 1.0f);
  EXPECT_EQ(bone1.rotationKeys[1].value.x, -0.5f);
  ASSERT_EQ(bone1.positionKeys.size(), 2u);
  EXPECT_FLOAT_EQ(bone1.positionKeys[0].delta.y, 1.0f / 30.0f);
  EXPECT_EQ(bone1.positionKeys[1].delta.y, 0.0f);
  EXPECT_EQ(bone1.positionKeys[1].value.y, 1.0f);
  // Bone2: one scale key at 15 and one matrix key at 10 translating by (3, 4, 5).
  const objects::AnimationTrack& bone2 = *o.animation->tracks[1];
  ASSERT_EQ(bone2.scaleKeys.size(), 1u);
  EXPECT_EQ(bone2.scaleKeys[0].time, 15u);
  EXPECT_EQ(bone2.scaleKeys[0].value.x, 2.0f);
  ASSERT_EQ(bone2.matrixKeys.size(), 1u);
  EXPECT_EQ(bone2.matrixKeys[0].time, 10u);
  EXPECT_EQ(bone2.matrixKeys[0].matrix.m[3][1], 4.0f);
  EXPECT_EQ(bone1.target, o.frameList[1]);
}

// The lookup order: folder + file part, folder + file part with ".dds", the full name as
// stored, the file part alone; names of 4 characters or fewer skip the ".dds" try.
TEST_F(ModelLoadingTest, TextureLookupOrder) {
  const std::string folder = dir_ + "models/";
  WriteBmp("models/WALL.BMP", 1, 1, {0xFF0000});
  WriteBmp("models/floor.dds", 1, 1, {0x00FF00});  // a BMP under a .dds name still loads
  WriteBmp("elsewhere/sky.bmp", 1, 1, {0x0000FF});
  WriteBmp("models/a.bm", 1, 1, {0xFFFFFF});
  struct Case {
    std::string stored;
    std::string expected;  // empty: not found
  } cases[] = {
      {"C:\\textures\\wall.bmp", folder + "WALL.BMP"},  // file part, other case
      {"floor.tga", folder + "floor.dds"},
      {dir_ + "elsewhere/sky.bmp", dir_ + "elsewhere/sky.bmp"},  // the full name as stored
      {"a.bm", folder + "a.bm"},
      {"b.dd", ""},                                       // too short for the .dds try
      {"", ""},
      {std::string("wall.bmp\x01junk"), folder + "WALL.BMP"},  // control characters end a name
  };
  for (const Case& c : cases) {
    const int id = objects::FindTextureImage(c.stored, folder, 0);
    if (c.expected.empty())
      EXPECT_EQ(id, 0) << c.stored;
    else
      EXPECT_TRUE(LoadedFrom(id, c.expected)) << c.stored << " gave " << id;
  }
  // The file part alone, relative to the working folder.
  const fs::path before = fs::current_path();
  fs::current_path(dir_ + "elsewhere");
  const int alone = objects::FindTextureImage("Q:\\nowhere\\sky.bmp", folder, 0);
  fs::current_path(before);
  EXPECT_NE(alone, 0);
}

// What each texture mode does to a mesh whose one slot finds its image.
TEST_F(ModelLoadingTest, TextureModes) {
  WriteBmp("t.bmp", 1, 1, {0x808080});
  struct Case {
    int mode;
    int op, arg1, arg2;
    float diffuseR, ambientR;
  } cases[] = {
      {0, 4, 2, 0, 1.0f, 1.0f}, {1, 4, 2, 0, 1.0f, 1.0f}, {2, 2, 0, 0, 0.5f, 0.25f},
      {3, 2, 2, 0, 0.5f, 0.25f}, {4, 4, 2, 0, 0.5f, 0.25f}, {5, 4, 2, 0, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    objects::MeshRecord mesh;
    mesh.material.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    mesh.material.Ambient = {0.25f, 0.25f, 0.25f, 1};
    mesh.textures.resize(2);
    mesh.textures[0].imageName = mesh.textures[1].imageName = "t.bmp";
    mesh.textures[1].colourArg2 = 7;
    objects::BindMeshTextures(mesh, dir_, c.mode, 0);
    const objects::TextureSlot& s = mesh.textures[0];
    EXPECT_NE(s.imageId, 0);
    EXPECT_EQ(s.colourOp, c.op) << c.mode;
    EXPECT_EQ(s.colourArg1, c.arg1) << c.mode;
    EXPECT_EQ(s.colourArg2, c.arg2) << c.mode;
    EXPECT_EQ(mesh.material.Diffuse.r, c.diffuseR) << c.mode;
    EXPECT_EQ(mesh.material.Ambient.r, c.ambientR) << c.mode;
    // Mode 4 changes only the first slot.
    if (c.mode == 4) {
      EXPECT_EQ(mesh.textures[1].colourArg2, 7);
    }
  }
  // A name that finds nothing clears the slot's image.
  objects::MeshRecord mesh;
  mesh.textures.resize(1);
  mesh.textures[0].imageName = "absent.bmp";
  mesh.textures[0].imageId = 5;
  objects::BindMeshTextures(mesh, dir_, 0, 0);
  EXPECT_EQ(mesh.textures[0].imageId, 0);
}

// Quake models keep every animation frame; MDL skins come from the file through a private
// folder that is gone once the images are loaded.
TEST_F(ModelLoadingTest, QuakeModelsKeepTheirFramesAndSkins) {
  using models::test::BuildMd3;
  using models::test::BuildMdl;
  // MD3: one triangle surface, two frames; shader "tri.bmp" beside the model.
  WriteBmp("tri.bmp", 1, 1, {0x00FF00});
  models::test::Md3Surface s{"s", {"tri.bmp"}, {0, 1, 2}, {0, 0, 1, 0, 0, 1},
                             {{0, 0, 0, 0, 64, 0, 0, 0, 0, 64, 0, 0}, {0, 0, 0, 0, 128, 0, 0, 0, 0, 128, 0, 0}}};
  LoadObject(Write("tri.md3", BuildMd3({"f0", "f1"}, {}, {s})).c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  const objects::MeshRecord& md3 = firstMesh(1);
  EXPECT_EQ(md3.vertexCount, 3);
  // Every frame kept, each holding its pose: vertex 1 at x = 64 / 64 then 128 / 64 units.
  ASSERT_EQ(md3.vertexAnimation.frames.size(), 2u);
  auto xOf = [](const objects::MeshRecord& m, int v) {
    float x;
    std::memcpy(&x, m.vertexData.data() + size_t(v) * m.vertexSize, 4);
    return x;
  };
  EXPECT_EQ(xOf(*md3.vertexAnimation.frames[0]->mesh, 1), 1.0f);
  EXPECT_EQ(xOf(*md3.vertexAnimation.frames[1]->mesh, 1), 2.0f);
  EXPECT_EQ(object(1)->animationState.totalFrames, 2);
  EXPECT_TRUE(LoadedFrom(md3.textures.at(0).imageId, dir_ + "tri.bmp"));

  // MDL: a 2 x 2 skin of palette indices; the grey ramp stands in for the missing palette.
  const float scale[3] = {1, 1, 1}, move[3] = {0, 0, 0};
  const auto mdl = BuildMdl(2, 2, {{0, 85, 170, 255}}, false, {0, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 1, 2},
                            {{"a", {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}}, {"b", {0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0}}},
                            false, scale, move);
  // The system's temporary folder for this load is one the test watches alone.
  const std::string temporary = dir_ + "tmp";
  fs::create_directories(temporary);
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string saved = oldTmp ? oldTmp : "";
  setenv("TMPDIR", temporary.c_str(), 1);
  LoadObject(Write("tri.mdl", mdl).c_str(), 2);
  if (oldTmp) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  ASSERT_EQ(errorCode(), 0);
  const objects::MeshRecord& skinned = firstMesh(2);
  ASSERT_EQ(skinned.vertexAnimation.frames.size(), 2u);
  EXPECT_EQ(xOf(*skinned.vertexAnimation.frames[1]->mesh, 1), 2.0f);
  ASSERT_FALSE(skinned.textures.empty());
  const int skin = skinned.textures[0].imageId;
  ASSERT_NE(skin, 0);
  EXPECT_EQ(images::GetImageWidth(skin), 2);
  EXPECT_EQ(images::GetImageHeight(skin), 2);
  EXPECT_TRUE(fs::is_empty(temporary)) << "the skin folder is left behind";
}

// LoadMesh / SaveMesh: a mesh written and read again keeps its vertices, triangles and
// material; a failed load keeps the mesh that was there.
TEST_F(ModelLoadingTest, MeshFilesRoundTrip) {
  LoadMesh(Write("quad.x", std::string(kTexturedQuad)).c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  ASSERT_EQ(MeshExists(1), 1);
  const objects::MeshRecord original = *objects::CopyMesh(*state().meshes.at(1));
  // The frame's matrix places the mesh: z = 10.
  float z;
  std::memcpy(&z, original.vertexData.data() + 8, 4);
  EXPECT_EQ(z, 10.0f);
  EXPECT_EQ(original.drawPrimitiveCount, 2);
  SaveMesh((dir_ + "saved.x").c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  LoadMesh((dir_ + "saved.x").c_str(), 2);
  ASSERT_EQ(errorCode(), 0);
  const objects::MeshRecord& again = *state().meshes.at(2);
  EXPECT_EQ(again.fvf, original.fvf);
  EXPECT_EQ(again.vertexData, original.vertexData);
  EXPECT_EQ(again.indexData, original.indexData);
  EXPECT_EQ(again.material.Diffuse.b, 0.6f);
  EXPECT_EQ(again.textures.at(0).imageName, original.textures.at(0).imageName);

  LoadMesh(Write("broken.x", std::string("xof 0303txt 0032\nMesh {")).c_str(), 2);
  EXPECT_EQ(errorCode(), 7003);
  ASSERT_EQ(MeshExists(2), 1);
  EXPECT_EQ(state().meshes.at(2)->vertexData, original.vertexData);
  clearError();
  LoadMesh((dir_ + "quad.x").c_str(), 0);
  EXPECT_EQ(errorCode(), 7001);
  clearError();
  SaveMesh((dir_ + "x.x").c_str(), 9);
  EXPECT_EQ(errorCode(), 7003);
}

// The universe file keeps its objects' streams and placings; loading puts them back under
// their own IDs.
TEST_F(ModelLoadingTest, UniverseSavesAndLoadsItsObjects) {
  LoadObject(Write("skinned.x", models::test::kSkinnedX).c_str(), 1);
  CreateBoxObject(2, 2, 4, 6);
  SetObjectPosition(2, 1, 2, 3);
  SetObjectRotation(2, 0, 90, 0);
  SetObjectScale(2, 50, 100, 200);
  AddObjectToUniverse(1);
  AddObjectToUniverse(2);
  AddObjectToUniverse(2);
  AddObjectToUniverse(3);  // no such object: 7008
  EXPECT_EQ(errorCode(), 7008);
  clearError();
  EXPECT_EQ(GetUniverseObjectCount(), 2);
  SaveUniverse((dir_ + "level.zvq").c_str());
  ASSERT_EQ(errorCode(), 0);
  const std::vector<uint8_t> boxVertices = firstMesh(2).vertexData;
  DeleteObject3D(1);
  EXPECT_EQ(GetUniverseObjectCount(), 1);
  DeleteObject3D(2);
  EXPECT_EQ(GetUniverseObjectCount(), 0);

  // Named by its model: the universe file beside it, under the model's name with ".zvq".
  LoadUniverse((dir_ + "level.x").c_str(), 0);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(GetUniverseObjectCount(), 2);
  ASSERT_EQ(ObjectExists(1), 1);
  ASSERT_EQ(ObjectExists(2), 1);
  EXPECT_EQ(object(1)->frameList.size(), 3u);
  EXPECT_EQ(object(1)->meshList.at(0)->bones.size(), 2u);
  EXPECT_EQ(firstMesh(2).vertexData, boxVertices);
  EXPECT_EQ(GetObjectPositionX(2), 1.0f);
  EXPECT_EQ(GetObjectPositionZ(2), 3.0f);
  EXPECT_EQ(GetObjectAngleY(2), 90.0f);
  EXPECT_EQ(object(2)->transform.scale.z, 2.0f);

  // IDs in use keep their objects (7007); the others still load.
  DeleteObject3D(1);
  LoadUniverse((dir_ + "level.zvq").c_str(), 0);
  EXPECT_EQ(errorCode(), 7007);
  EXPECT_EQ(ObjectExists(1), 1);
  clearError();

  // Damaged and foreign files.
  std::ifstream in(dir_ + "level.zvq", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  struct Case {
    std::vector<uint8_t> data;
    int error;
  } cases[] = {
      {std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40), 7018},
      {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), 7018},
      {std::vector<uint8_t>(8, 'A'), 7018},
  };
  std::vector<uint8_t> future = bytes;
  future[8] = 2;  // a version this reader does not know
  for (Case& c : {std::ref(cases[0]), std::ref(cases[1]), std::ref(cases[2])}) {
    DeleteObjectRange(1, 2);
    clearError();
    LoadUniverse(Write("bad.zvq", c.data).c_str(), 0);
    EXPECT_EQ(errorCode(), c.error);
  }
  DeleteObjectRange(1, 2);
  clearError();
  LoadUniverse(Write("future.zvq", future).c_str(), 0);
  EXPECT_EQ(errorCode(), 7018);
  EXPECT_EQ(ObjectExists(1), 0);
  clearError();
  LoadUniverse((dir_ + "none.zvq").c_str(), 0);
  EXPECT_EQ(errorCode(), 105);
}

// An X file's rotation key turns its frame as the file's own frame matrices do. Frame Arm holds a
// triangle and frame Hand one unit along x. Exporters write the key of a turn of +90 degrees
// about y (row vectors: x goes to -z, as RotationY(90) has it) as w, x, y, z =
// cos 45, 0, -sin 45, 0; Testwuson.X's first key of Root is such a key and equals Root's matrix.
TEST_F(ModelLoadingTest, RotationKeysTurnFramesAsTheFileMeans) {
  const char* file = R"(xof 0303txt 0032
Frame Arm {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
  Frame Hand { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; } }
}
AnimationSet Turn {
  Animation { { Arm } AnimationKey { 0; 2; 0;4;0.7071068,0,-0.7071068,0;;, 10;4;0.7071068,0,-0.7071068,0;;; } }
}
)";
  LoadObject(Write("turn.x", std::string(file)).c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  ASSERT_EQ(GetFrameCount(1), 2);
  SetObjectFrame(1, 0);
  DrawObjects();
  EXPECT_NEAR(GetFramePositionX(1, 1), 0.0f, 1e-5f);
  EXPECT_NEAR(GetFramePositionY(1, 1), 0.0f, 1e-5f);
  EXPECT_NEAR(GetFramePositionZ(1, 1), -1.0f, 1e-5f);
}

// The quad of kTexturedQuad under the orthographic view (one unit per pixel, origin at the
// centre, y up), unlit. At animation frame 0 its frame sits at (0, 0, 10): the quad covers x
// 280..359, y 200..279 (Direct3D's pixel centres, top-left rule), each quarter showing its
// texel. At frame 10 the position key is halfway to (100, 0, 10): x + 50, so x 330..409.
// A still model holds its vertices once (no rest pose aside: nothing can pose it), and a saved
// file holds exactly those vertices.
TEST_F(ModelLoadingTest, AStillModelHoldsOneCopyOfItsVerticesAndSavesThem) {
  LoadObject(Write("quad.x", std::string(kTexturedQuad)).c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  const objects::MeshRecord& mesh = firstMesh(1);
  EXPECT_TRUE(mesh.savedVertexData.empty());
  // Position, normal, texture coordinate; the file's order, the corner normals all (0, 0, -1).
  ASSERT_EQ(mesh.fvf, 0x112u);
  ASSERT_EQ(mesh.vertexCount, 4);
  const float expected[4][8] = {{-40, 40, 0, 0, 0, -1, 0, 0},
                                {40, 40, 0, 0, 0, -1, 1, 0},
                                {40, -40, 0, 0, 0, -1, 1, 1},
                                {-40, -40, 0, 0, 0, -1, 0, 1}};
  ASSERT_EQ(mesh.vertexData.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(mesh.vertexData.data(), expected, sizeof expected), 0);
  SaveObject((dir_ + "quad.zvm").c_str(), 1);
  LoadObject((dir_ + "quad.zvm").c_str(), 2);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(firstMesh(2).vertexData, mesh.vertexData);
  EXPECT_EQ(firstMesh(2).indexData, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(ModelLoadingTest, TexturedModelOnScreenAtAnimationFrames) {
  StopEngine();
  ASSERT_EQ(StartEngine(1, 640, 480, nullptr), 0);
  KeepWindowContents(mainWindow());
  // 2 x 2 texels: red, green / blue, white.
  WriteBmp("quad.bmp", 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
  LoadObject(Write("quad.x", std::string(kTexturedQuad)).c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(GetObjectTotalFrames(1), 20);
  SetObjectLighting(1, 0);
  UseOrthographicView();
  struct Probe {
    int x, y;
    Rgb colour;
  };
  for (int frame : {0, 10}) {
    SCOPED_TRACE("animation frame " + std::to_string(frame));
    const int shift = frame * 5;  // 100 units over 20 frames
    SetObjectFrame(1, float(frame));
    DrawObjects(0xFF000000u);
    const Probe probes[] = {
        {300 + shift, 220, {255, 0, 0}}, {340 + shift, 220, {0, 255, 0}},
        {300 + shift, 260, {0, 0, 255}}, {340 + shift, 260, {255, 255, 255}},
        {279 + shift, 240, {0, 0, 0}},   {360 + shift, 240, {0, 0, 0}},
        {320 + shift, 199, {0, 0, 0}},   {320 + shift, 280, {0, 0, 0}},
    };
    for (const Probe& p : probes) EXPECT_TRUE(NearRgb(ReadPixel(p.x, p.y), p.colour, 12)) << p.x << ", " << p.y;
    display::EndFrameScene();
    display::PresentFrame();
    display::BeginFrameScene();
    const WindowPixels shown = ReadWindowPixels(mainWindow());
    ASSERT_TRUE(shown.ok()) << shown.error;
    // Exactly the quad's 80 x 80 pixels are covered, all inside its rectangle.
    EXPECT_EQ(shown.Count(0xFF000000u, 0, 0, 640, 480), 640 * 480 - 80 * 80);
    EXPECT_EQ(shown.Count(0xFF000000u, 280 + shift, 200, 360 + shift, 280), 0);
    for (const Probe& p : probes) {
      const uint32_t c = shown.Pixel(p.x, p.y);
      EXPECT_TRUE(NearRgb({int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}, p.colour, 12)) << p.x << ", " << p.y;
    }
  }
}

}  // namespace
}  // namespace zarvo::test
