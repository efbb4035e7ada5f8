// Skinned meshes drawn by the device's vertex blending: the same picture as skinning on the CPU,
// the pose still there for whatever reads the vertices, and the CPU taking over where the device
// would differ.
#include <cmath>
#include <cstring>
#include <memory>

#include "object_fixture.h"
#include "objects/object_manager.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

using objects::BoneRecord;
using objects::FrameRecord;
using objects::MeshRecord;
using objects::ObjectRecord;

constexpr uint32_t kFvf = gfx::D3DFVF_XYZ | gfx::D3DFVF_NORMAL | gfx::D3DFVF_DIFFUSE;

class SkinningTest : public ObjectTest {
 protected:
  // A skinned object from a mesh and its bone frames (children of the root, each with its base
  // matrix); vertices and weights per bone as given.
  struct Bone {
    const char* name;
    mathx::Matrix base;
    std::vector<int32_t> vertices;
    std::vector<float> weights;
    mathx::Matrix offset = mathx::MatrixIdentity();
  };
  ObjectRecord* MakeSkinned(int id, std::unique_ptr<MeshRecord> mesh, const std::vector<Bone>& bones) {
    auto record = std::make_unique<ObjectRecord>();
    record->root = std::make_unique<FrameRecord>();
    record->root->name = "root";
    std::unique_ptr<FrameRecord>* next = &record->root->child;
    for (const Bone& b : bones) {
      BoneRecord bone;
      bone.frameName = b.name;
      bone.vertices = b.vertices;
      bone.weights = b.weights;
      bone.offset = b.offset;
      mesh->bones.push_back(bone);
      *next = std::make_unique<FrameRecord>();
      (*next)->parent = record->root.get();
      (*next)->name = b.name;
      (*next)->base = b.base;
      next = &(*next)->sibling;
    }
    record->root->mesh = std::move(mesh);
    objects::RebuildObjectLists(*record);
    ObjectRecord* o = objects::AddObjectRecord(id, std::move(record));
    EXPECT_TRUE(objects::FinaliseObject(id, *o, -1));
    return o;
  }

  // A square of cells x cells quads, side `size`, centred on (x, y, z) and facing the camera.
  static std::unique_ptr<MeshRecord> Grid(int cells, float size, float x, float y, float z, uint32_t colour) {
    auto mesh = std::make_unique<MeshRecord>();
    const int side = cells + 1;
    EXPECT_TRUE(objects::AllocateMesh(*mesh, kFvf, side * side, cells * cells * 6));
    for (int j = 0; j < side; ++j)
      for (int i = 0; i < side; ++i)
        objects::WriteVertex(*mesh, j * side + i, x - size / 2 + size * float(i) / float(cells),
                             y - size / 2 + size * float(j) / float(cells), z, 0, 0, -1, colour, 0, 0);
    for (int j = 0; j < cells; ++j)
      for (int i = 0; i < cells; ++i) {
        const uint16_t a = uint16_t(j * side + i), b = uint16_t(a + 1), c = uint16_t(a + side), d = uint16_t(c + 1);
        const uint16_t quad[6] = {a, c, b, b, c, d};  // clockwise as the camera sees them
        std::memcpy(&mesh->indexData[size_t(j * cells + i) * 6], quad, sizeof quad);
      }
    mesh->primitiveType = gfx::D3DPT_TRIANGLELIST;
    mesh->drawVertexCount = side * side;
    mesh->drawPrimitiveCount = cells * cells * 2;
    return mesh;
  }

  // The whole back buffer, 0xRRGGBB per pixel.
  std::vector<uint32_t> ReadTarget() {
    gfx::Surface* rt = nullptr;
    EXPECT_EQ(device()->GetRenderTarget(0, &rt), gfx::D3D_OK);
    gfx::SurfaceDesc desc;
    rt->GetDesc(&desc);
    std::unique_ptr<gfx::Surface> copy;
    EXPECT_EQ(device()->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, gfx::D3DPOOL_SYSTEMMEM, &copy),
              gfx::D3D_OK);
    EXPECT_EQ(device()->GetRenderTargetData(rt, copy.get()), gfx::D3D_OK);
    gfx::LockedRect lr;
    EXPECT_EQ(copy->LockRect(&lr, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
    std::vector<uint32_t> pixels(size_t(desc.Width) * desc.Height);
    for (uint32_t y = 0; y < desc.Height; ++y)
      for (uint32_t x = 0; x < desc.Width; ++x)
        pixels[size_t(y) * desc.Width + x] =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * uint32_t(lr.Pitch))[x] &
            0xFFFFFFu;
    copy->UnlockRect();
    return pixels;
  }

  static bool DeviceSkinned(const MeshRecord& mesh) { return mesh.buffer.ref && mesh.buffer.ref->vertexBlend != 0; }
};

// One bone moves the whole square: orthographic view, one unit per pixel, origin at the centre,
// y up. The 40 x 40 square centred on (-100, 0) is moved by (150, 60): it covers x 30..70 and
// y 40..80, that is pixels 350..390 across and 160..200 down.
TEST_F(SkinningTest, OneBoneMovesTheSquareWhereTheMatrixSays) {
  UseOrthographicView();
  const int32_t all[] = {0, 1, 2, 3};
  MakeSkinned(1, Grid(1, 40, -100, 0, 5, 0xFF30A050u),
              {{"a", mathx::MatrixTranslation(150, 60, 0), {all, all + 4}, {1, 1, 1, 1}}});
  SetObjectLighting(1, 0);
  DrawObjects();
  EXPECT_TRUE(DeviceSkinned(firstMesh(1)));
  for (auto [x, y] : {std::pair{352, 162}, {388, 162}, {352, 198}, {388, 198}, {370, 180}})
    EXPECT_TRUE(NearRgb(ReadPixel(x, y), {0x30, 0xA0, 0x50}, 0)) << x << ", " << y;
  for (auto [x, y] : {std::pair{348, 180}, {392, 180}, {370, 158}, {370, 202}, {220, 240}})
    EXPECT_TRUE(NearRgb(ReadPixel(x, y), {0, 0, 0}, 0)) << x << ", " << y;
  // Whoever reads the vertices finds them posed: corner 0 from (-120, -20, 5) to (30, 40, 5).
  const MeshRecord& mesh = firstMesh(1);
  objects::EnsureSkinned(mesh);
  float p[3];
  std::memcpy(p, mesh.vertexData.data(), sizeof p);
  EXPECT_NEAR(p[0], 30.0f, 1e-4f);
  EXPECT_NEAR(p[1], 40.0f, 1e-4f);
  EXPECT_NEAR(p[2], 5.0f, 1e-4f);
}

// Turned, weighted and unweighted vertices, lit: the device's blending puts the same picture on
// the screen as the CPU's skinning.
TEST_F(SkinningTest, TheDeviceDrawsWhatTheProcessorSkins) {
  UsePerspectiveView();
  constexpr int kCells = 8, kSide = kCells + 1;
  // Bone a turns the square 30 degrees about z, bone b 40 degrees about y (so the light falls
  // on it differently), bone c moves it. Columns 0-2 follow a alone, 3-4 a and b half each, 5-6
  // a, b and c with weights adding up to 0.8; column 7 has no bone at all, column 8 c alone.
  std::vector<Bone> bones = {
      {"a", mathx::MatrixRotationZ(0.5235988f), {}, {}},
      {"b", mathx::MatrixMultiply(mathx::MatrixRotationY(0.6981317f), mathx::MatrixTranslation(0, 0, 1)), {}, {}},
      {"c", mathx::MatrixTranslation(0.5f, -0.25f, 0), {}, {}, mathx::MatrixTranslation(0, 0.5f, 0)}};
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      const int v = j * kSide + i;
      auto add = [&](size_t bone, float weight) {
        bones[bone].vertices.push_back(v);
        bones[bone].weights.push_back(weight);
      };
      if (i <= 2) add(0, 1.0f);
      if (i == 3 || i == 4) add(0, 0.5f), add(1, 0.5f);
      if (i == 5 || i == 6) add(0, 0.3f), add(1, 0.3f), add(2, 0.2f);
      if (i == 8) add(2, 1.0f);
    }
  MakeSkinned(1, Grid(kCells, 6, 0, 0, 6, 0xFFFFFFFFu), bones);
  gfx::Light light;
  light.Type = gfx::D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
  light.Direction = {0.3f, -0.4f, 0.866f};
  device()->SetLight(0, &light);
  device()->LightEnable(0, 1);
  device()->SetRenderState(gfx::D3DRS_AMBIENT, 0xFF202020u);

  DrawObjects();
  ASSERT_TRUE(DeviceSkinned(firstMesh(1)));
  const std::vector<uint32_t> blended = ReadTarget();
  state().deviceSkinning = false;
  object(1)->bufferRefresh = 1;
  DrawObjects();
  ASSERT_FALSE(DeviceSkinned(firstMesh(1)));
  const std::vector<uint32_t> skinned = ReadTarget();

  int drawn = 0, differing = 0;
  for (size_t i = 0; i < skinned.size(); ++i) {
    if (skinned[i] != 0) ++drawn;
    for (int shift : {0, 8, 16})
      if (std::abs(int((blended[i] >> shift) & 255) - int((skinned[i] >> shift) & 255)) > 1) {
        ++differing;
        break;
      }
  }
  EXPECT_GT(drawn, 20000);
  // Rounding may move an edge pixel or two; the picture is the same.
  EXPECT_LE(differing, 8) << "of " << drawn << " drawn pixels";
}

// Copies of one skinned model draw from one place in the buffers, each posed by its own bones.
// As above, the source's square covers pixels 350..390 across and 160..200 down; the copy stands
// 100 lower (260..300 down), a second copy 100 higher (60..100 down). Scaled twice by its bone,
// the first copy goes to the processor and a place of its own: its square of 80 centred on
// (-50, 60 - 100) covers pixels 230..310 and 240..320. With the source deleted both copies are
// placed again and still drawn.
TEST_F(SkinningTest, CopiesShareTheirPlaceAndKeepTheirOwnPose) {
  UseOrthographicView();
  const int32_t all[] = {0, 1, 2, 3};
  MakeSkinned(1, Grid(1, 40, -100, 0, 5, 0xFF30A050u),
              {{"a", mathx::MatrixTranslation(150, 60, 0), {all, all + 4}, {1, 1, 1, 1}}});
  SetObjectLighting(1, 0);
  CloneObject(2, 1);
  ASSERT_EQ(errorCode(), 0);
  SetObjectPosition(2, 0, -100, 0);
  CloneObject(3, 1);
  SetObjectPosition(3, 0, 100, 0);
  DrawObjects();
  ASSERT_TRUE(DeviceSkinned(firstMesh(1)));
  ASSERT_TRUE(DeviceSkinned(firstMesh(2)));
  EXPECT_EQ(firstMesh(1).buffer.ref, firstMesh(2).buffer.ref);
  EXPECT_EQ(firstMesh(1).buffer.ref, firstMesh(3).buffer.ref);
  // Nothing posed them on the processor: each keeps one copy of its vertices, the rest pose.
  EXPECT_TRUE(firstMesh(2).savedVertexData.empty());
  auto shows = [&](std::initializer_list<std::pair<int, int>> inside, std::initializer_list<std::pair<int, int>> outside) {
    for (auto [x, y] : inside) EXPECT_TRUE(NearRgb(ReadPixel(x, y), {0x30, 0xA0, 0x50}, 0)) << x << ", " << y;
    for (auto [x, y] : outside) EXPECT_TRUE(NearRgb(ReadPixel(x, y), {0, 0, 0}, 0)) << x << ", " << y;
  };
  shows({{352, 162}, {388, 198}, {352, 262}, {388, 298}, {352, 62}, {388, 98}},
        {{370, 230}, {370, 302}, {348, 280}, {370, 130}});

  FrameRecord* bone = object(2)->frameList.at(1);
  bone->user = mathx::MatrixScaling(2, 2, 2);
  object(2)->animationState.frameChanged = 1;
  DrawObjects();
  EXPECT_TRUE(firstMesh(2).cpuSkinningOnly);
  EXPECT_NE(firstMesh(1).buffer.ref, firstMesh(2).buffer.ref);
  EXPECT_EQ(firstMesh(1).buffer.ref, firstMesh(3).buffer.ref);
  shows({{352, 162}, {388, 198}, {232, 242}, {308, 318}}, {{370, 230}, {370, 280}, {228, 280}, {312, 280}});

  DeleteObject3D(1);
  DrawObjects();
  ASSERT_TRUE(DeviceSkinned(firstMesh(3)));
  shows({{232, 242}, {308, 318}, {352, 62}, {388, 98}}, {{370, 180}, {228, 280}});
}

// A bone that scales turns normals differently on the device (by the inverse transpose): that
// mesh goes back to the CPU for good, drawn as the CPU skins it.
TEST_F(SkinningTest, ScalingBonesGoBackToTheProcessor) {
  UseOrthographicView();
  const int32_t all[] = {0, 1, 2, 3};
  MakeSkinned(1, Grid(1, 40, 0, 0, 5, 0xFFFFFFFFu), {{"a", mathx::MatrixIdentity(), {all, all + 4}, {1, 1, 1, 1}}});
  SetObjectLighting(1, 0);
  DrawObjects();
  ASSERT_TRUE(DeviceSkinned(firstMesh(1)));
  // Twice the size: the square now covers x and y -40..40, pixels 280..360 and 200..280.
  FrameRecord* bone = object(1)->frameList.at(1);
  bone->user = mathx::MatrixScaling(2, 2, 2);
  object(1)->animationState.frameChanged = 1;  // posed again, as a new animation frame would be
  DrawObjects();
  EXPECT_FALSE(DeviceSkinned(firstMesh(1)));
  EXPECT_TRUE(firstMesh(1).cpuSkinningOnly);
  for (auto [x, y] : {std::pair{282, 202}, {358, 278}, {320, 240}})
    EXPECT_TRUE(NearRgb(ReadPixel(x, y), {255, 255, 255}, 0)) << x << ", " << y;
  for (auto [x, y] : {std::pair{278, 240}, {362, 240}})
    EXPECT_TRUE(NearRgb(ReadPixel(x, y), {0, 0, 0}, 0)) << x << ", " << y;
}

}  // namespace
}  // namespace zarvo::test
