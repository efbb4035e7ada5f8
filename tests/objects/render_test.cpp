// What the object passes put on the screen, against values worked out from the projection,
// lighting and blending formulas.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

#include "core/module_hooks.h"
#include "core/coredata.h"
#include "core/engine.h"
#include <cstring>
#include "object_fixture.h"
#include "platform/gfx/device.h"
#include "platform/mathx/mathx.h"
#include "zarvo/images.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

constexpr uint32_t kBlue = 0xFF0000FFu;

// Perspective view (fov 90, 640 x 480): a point (x, y, z) lands on pixel
// (320 + 320 * 0.75 x / z, 240 - 240 y / z).
TEST_F(ObjectTest, UnitBoxCoversItsProjectedRectangle) {
  CreateBoxObject(1, 1, 1, 1);
  SetObjectLighting(1, 0);
  SetObjectPosition(1, 0, 0, 5);
  UsePerspectiveView();
  DrawObjects(kBlue);
  // Front face at z = 4.5: x from 320 - 240 * 0.5 / 4.5 = 293.3 to 346.7, y from 213.3 to 266.7.
  for (auto [x, y] : {std::pair{295, 215}, {345, 215}, {295, 265}, {345, 265}, {320, 240}})
    EXPECT_TRUE(NearRgb(ReadPixel(x, y), {255, 255, 255}, 0)) << x << ", " << y;
  for (auto [x, y] : {std::pair{291, 240}, {349, 240}, {320, 211}, {320, 269}})
    EXPECT_TRUE(NearRgb(ReadPixel(x, y), {0, 0, 255}, 0)) << x << ", " << y;
  EXPECT_EQ(GetPolygonsDrawn(), 12);
  EXPECT_EQ(GetDrawCallCount(), 1);
}

// Lit colour = ambient state x material ambient + light diffuse x (N . L) x vertex colour (white).
TEST_F(ObjectTest, DirectionalLightOnAFace) {
  CreateFacingPlaneObject(1, 2, 2);
  SetObjectPosition(1, 0, 0, 5);
  UsePerspectiveView();
  gfx::Light light;
  light.Type = gfx::D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 0.25f, 0.75f, 1.0f};
  light.Direction = {0, 0, 1};
  device()->SetLight(0, &light);
  device()->LightEnable(0, 1);
  device()->SetRenderState(gfx::D3DRS_AMBIENT, 0xFF404040u);
  struct Case {
    float turn;  // about Y; the normal (0, 0, -1) becomes (-sin t, 0, -cos t), so N . L = cos t
    Rgb expected;
  } cases[] = {
      {0.0f, {192, 128, 255}},   // 64 + (127.5, 63.75, 191.25)
      {60.0f, {128, 96, 160}},   // 64 + (63.75, 31.9, 95.6)
  };
  for (const Case& c : cases) {
    SetObjectRotation(1, 0, c.turn, 0);
    DrawObjects();
    EXPECT_TRUE(NearRgb(ReadPixel(320, 240), c.expected, 1)) << c.turn;
  }
  device()->LightEnable(0, 0);
}

// Orthographic view: one unit per pixel, so a 64 x 64 plane covers pixels 288..351 and
// 208..271, and pixel 288 + 8 + 16 k samples u = (8 + 16 k) / 64, the centre of texel k of 4.
TEST_F(ObjectTest, TexturedFaceSamplesTexelCentres) {
  std::vector<uint32_t> texels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) texels.push_back(0xFF000000u | uint32_t(x * 80) << 16 | uint32_t(y * 80) << 8 | 0x40u);
  MakeImage(3, 4, 4, texels);
  CreateFacingPlaneObject(1, 64, 64);
  SetObjectLighting(1, 0);
  TextureObject(1, 3);
  SetObjectPosition(1, 0, 0, 10);
  UseOrthographicView();
  DrawObjects();
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx)
      EXPECT_TRUE(NearRgb(ReadPixel(296 + 16 * tx, 216 + 16 * ty), {tx * 80, ty * 80, 0x40}, 1)) << tx << ", " << ty;
}

// Ghost blends with source s = (64, 128, 32) over destination d = (100, 50, 200), in 0..1 units.
TEST_F(ObjectTest, GhostModesBlendAsTheirTableSays) {
  MakeSolidImage(2, 4, 4, 0xFF408020u);
  CreateFacingPlaneObject(1, 64, 64);
  SetObjectLighting(1, 0);
  TextureObject(1, 2);
  SetObjectPosition(1, 0, 0, 10);
  UseOrthographicView();
  struct Case {
    int mode;
    Rgb expected;
  } cases[] = {
      {0, {139, 153, 207}},  // s + d (1 - s)
      {1, {25, 25, 25}},     // d s
      {2, {116, 114, 204}},  // s s + d
      {3, {164, 178, 232}},  // s a + d a, a = 1
      {4, {55, 74, 161}},    // s s + d d
      {5, {50, 50, 50}},     // s d + d s
  };
  for (const Case& c : cases) {
    GhostObjectOn(1, c.mode);
    DrawObjects(0xFF6432C8u);
    EXPECT_TRUE(NearRgb(ReadPixel(320, 240), c.expected, 2)) << "mode " << c.mode;
  }
  GhostObjectOff(1);
  DrawObjects(0xFF6432C8u);
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {64, 128, 32}, 0));
}

TEST_F(ObjectTest, AlphaTestReference) {
  UseOrthographicView();
  struct Case {
    int type;
    uint32_t alpha;
    int expected;  // white blended over black by the texel's alpha, or nothing
  } cases[] = {{2, 200, 200}, {3, 200, 0}, {3, 210, 210}, {2, 0, 0}, {0, 100, 255}};
  for (const Case& c : cases) {
    MakeSolidImage(2, 4, 4, c.alpha << 24 | 0xFFFFFFu);
    CreateFacingPlaneObject(1, 64, 64);
    SetObjectLighting(1, 0);
    TextureObject(1, 2);
    SetObjectPosition(1, 0, 0, 10);
    SetObjectTransparency(1, c.type);
    DrawObjects(0xFF000000u);
    EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {c.expected, c.expected, c.expected}, 1))
        << "type " << c.type << " alpha " << c.alpha;
    DeleteObject3D(1);
  }
}

TEST_F(ObjectTest, CullingShowsInThePolygonCounter) {
  CreateBoxObject(1, 1, 1, 1);
  CreateBoxObject(2, 1, 1, 1);
  SetObjectPosition(1, 0, 0, 5);
  SetObjectPosition(2, 0, 0, -10);  // behind the camera
  UsePerspectiveView();
  DrawObjects();
  EXPECT_EQ(GetPolygonsDrawn(), 12);
  EXPECT_EQ(GetVisibleObjectCount(), 1);
  SetObjectCullRadius(2, 0);  // never culled: drawn even behind the camera
  DrawObjects();
  EXPECT_EQ(GetPolygonsDrawn(), 24);
  EXPECT_EQ(GetDrawCallCount(), 2);
  HideObject(1);
  DrawObjects();
  EXPECT_EQ(GetPolygonsDrawn(), 12);
}

TEST_F(ObjectTest, OpaqueObjectsDrawByImageThenUntextured) {
  MakeSolidImage(5, 4, 4, 0xFFFF0000u);
  MakeSolidImage(9, 4, 4, 0xFF00FF00u);
  for (int id = 1; id <= 4; ++id) {
    CreateBoxObject(id, 1, 1, 1);
    SetObjectPosition(id, float(id) - 2.5f, 0, 10);
  }
  TextureObject(1, 5);
  TextureObject(2, 9);
  TextureObject(4, 9);
  UsePerspectiveView();
  DrawObjects();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{2, 4, 1, 3}));
}

TEST_F(ObjectTest, TransparentObjectsDrawFarthestFirst) {
  UsePerspectiveView();
  const float distances[] = {10, 30, 20};
  for (int id = 1; id <= 3; ++id) {
    CreateBoxObject(id, 1, 1, 1);
    SetObjectPosition(id, 0, 0, distances[id - 1]);
    SetObjectTransparency(id, 2);
  }
  CreateBoxObject(4, 1, 1, 1);  // opaque: drawn first, in the main pass
  SetObjectPosition(4, 0, 0, 50);
  DrawObjects();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{4, 2, 3, 1}));
}

// The water's distance is the camera's range (1000 here), for either kind of lens.
TEST_F(ObjectTest, ObjectsBelowWaterDrawBeforeIt) {
  CreateBoxObject(1, 1, 1, 1);  // water at y = 0, near
  SetObjectPosition(1, 0, 0, 5);
  SetObjectTransparency(1, 5);
  CreateBoxObject(2, 1, 1, 1);  // above the water, far
  SetObjectPosition(2, 0, 10, 40);
  SetObjectTransparency(2, 2);
  CreateBoxObject(3, 1, 1, 1);  // below the water: lowest point -10 - 1 < 0
  SetObjectPosition(3, 0, -10, 30);
  SetObjectTransparency(3, 2);
  for (const bool perspective : {true, false}) {
    if (perspective) UsePerspectiveView();
    else UseOrthographicView();
    DrawObjects();
    EXPECT_EQ(DrawnIds(), (std::vector<int>{3, 1, 2})) << (perspective ? "perspective" : "orthographic");
  }
}

// A point-list mesh from an object file is drawn as point sprites of size radius / 100,
// scaled by distance: viewport height x size / sqrt(2 De^2). Points at x = -50, 0, 50 give the
// radius 50, so size 0.5; the middle one, 5 ahead of the eye, is 480 x 0.5 / (1.4142 x 5) =
// 33.94 pixels wide around the centre x = 320: columns 303 to 336.
TEST_F(ObjectTest, APointListObjectFromAFileDrawsPointSpritesOfItsRadius) {
  objects::ObjectRecord* made = objects::CreateObjectWithFrames(1, "points", 1);
  ASSERT_NE(made, nullptr);
  objects::MeshRecord& points = *made->frameList.at(0)->mesh;
  ASSERT_TRUE(objects::AllocateMesh(points, gfx::D3DFVF_XYZ, 3, 0));
  const float positions[9] = {-50, 0, 0, 0, 0, 0, 50, 0, 0};
  std::memcpy(points.vertexData.data(), positions, sizeof positions);
  points.primitiveType = gfx::D3DPT_POINTLIST;
  points.drawVertexCount = 3;
  points.drawPrimitiveCount = 3;
  ASSERT_TRUE(objects::FinaliseObject(1, *made, -1));
  const std::string file = ::testing::TempDir() + "zarvo-points-" + std::to_string(::getpid()) + ".zvm";
  std::remove(file.c_str());
  SaveObject(file.c_str(), 1);
  DeleteObject3D(1);
  LoadObject(file.c_str(), 2);
  std::remove(file.c_str());
  ASSERT_EQ(errorCode(), 0);
  ASSERT_EQ(firstMesh(2).primitiveType, gfx::D3DPT_POINTLIST);
  EXPECT_FLOAT_EQ(firstMesh(2).bounds.radius, 50.0f);
  SetObjectLighting(2, 0);
  SetObjectPosition(2, 0, 0, 5);
  UsePerspectiveView();
  DrawObjects();
  std::vector<int> lit;
  for (int x = 280; x < 360; ++x)
    if (ReadPixel(x, 240).r > 128) lit.push_back(x);
  ASSERT_EQ(lit.size(), 34u);
  EXPECT_EQ(lit.front(), 303);
  EXPECT_EQ(lit.back(), 336);
  int rows = 0;
  for (int y = 200; y < 280; ++y) rows += ReadPixel(320, y).r > 128;
  EXPECT_EQ(rows, 34);
}

TEST_F(ObjectTest, LockedObjectsDrawLastWithAFixedView) {
  MakeSolidImage(2, 4, 4, 0xFF00FF00u);
  CreateBoxObject(1, 1, 1, 1);
  SetObjectPosition(1, 0, 0, 5);
  CreateFacingPlaneObject(2, 1, 1);
  SetObjectLighting(2, 0);
  TextureObject(2, 2);
  SetObjectPosition(2, 0, 0, 10);
  SetObjectLocked(2, 1);
  UsePerspectiveView();
  // The camera turns away: the locked plane stays in front of it.
  const gfx::Matrix turned = [] {
    const mathx::Matrix m = mathx::MatrixRotationY(3.14159265f);
    gfx::Matrix g;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) g.m[r][c] = m.m[r][c];
    return g;
  }();
  device()->SetTransform(gfx::D3DTS_VIEW, &turned);
  SetObjectCullRadius(1, 0);
  DrawObjects();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {0, 255, 0}, 0));
  gfx::Matrix view;
  device()->GetTransform(gfx::D3DTS_VIEW, &view);
  EXPECT_EQ(view.m[0][0], turned.m[0][0]);  // the camera's view is back after the pass
}

// A lens of its own: 30 degrees scales y by 1 / tan 15 = 3.732, so a 1 x 1 plane at z = 5
// reaches 240 * 3.732 * 0.5 / 5 = 89.6 pixels from the centre instead of 24.
TEST_F(ObjectTest, ObjectFieldOfViewLeavesTheCameraLensAlone) {
  CreateFacingPlaneObject(1, 1, 1);
  SetObjectLighting(1, 0);
  SetObjectPosition(1, 0, 0, 5);
  UsePerspectiveView();
  gfx::Matrix before;
  device()->GetTransform(gfx::D3DTS_PROJECTION, &before);
  DrawObjects(kBlue);
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240 + 60), {0, 0, 255}, 0));
  SetObjectFieldOfView(1, 30);
  DrawObjects(kBlue);
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240 + 60), {255, 255, 255}, 0));
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240 + 95), {0, 0, 255}, 0));
  gfx::Matrix after;
  device()->GetTransform(gfx::D3DTS_PROJECTION, &after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(ObjectTest, WireframeDrawsOnlyEdges) {
  CreateFacingPlaneObject(1, 64, 64);
  SetObjectLighting(1, 0);
  SetObjectPosition(1, 0, 0, 10);
  SetObjectWireframe(1, 1);
  UseOrthographicView();
  DrawObjects(kBlue);
  EXPECT_TRUE(NearRgb(ReadPixel(300, 230), {0, 0, 255}, 0));
  int white = 0;
  for (int x = 284; x <= 292; ++x) white += ReadPixel(x, 240).r == 255;
  EXPECT_GE(white, 1);
}

// Bounds: a 12-triangle box and a strip of 5 rings x 9 vertices x 2 - 2 = 88 triangles.
TEST_F(ObjectTest, BoundsDrawAroundTheMesh) {
  CreateBoxObject(1, 100, 100, 100);
  SetObjectLighting(1, 0);
  SetObjectColor(1, 0, 0, 0);
  SetObjectPosition(1, 0, 0, 200);
  ShowObjectBounds(1, 1);
  UseOrthographicView();
  DrawObjects(kBlue);
  EXPECT_EQ(GetPolygonsDrawn(), 12 + 12 + 88);
  // The sphere's radius is 1.01 x 86.6: its outline passes outside the box.
  int lit = 0;
  for (int x = 320 + 60; x < 320 + 90; ++x) lit += ReadPixel(x, 240).r == 255;
  EXPECT_GE(lit, 1);
  ShowObjectBounds(1, 0);
  DrawObjects(kBlue);
  EXPECT_EQ(GetPolygonsDrawn(), 12);
}

TEST_F(ObjectTest, CameraMaskChoosesTheCameras) {
  CreateBoxObject(1, 1, 1, 1);
  SetObjectPosition(1, 0, 0, 5);
  UsePerspectiveView();
  SetObjectCameraMask(1, 2);  // camera 1 only
  DrawObjects();
  EXPECT_EQ(GetPolygonsDrawn(), 0);
  SetObjectCameraMask(1, 1);
  DrawObjects();
  EXPECT_EQ(GetPolygonsDrawn(), 12);
}

TEST_F(ObjectTest, InstancesDrawTheirSourceWhereTheyStand) {
  CreateFacingPlaneObject(1, 32, 32);
  SetObjectLighting(1, 0);
  SetObjectPosition(1, -100, 0, 10);
  InstanceObject(2, 1);
  SetObjectPosition(2, 100, 0, 10);
  UseOrthographicView();
  DrawObjects(kBlue);
  EXPECT_TRUE(NearRgb(ReadPixel(220, 240), {255, 255, 255}, 0));
  EXPECT_TRUE(NearRgb(ReadPixel(420, 240), {255, 255, 255}, 0));
  HideObject(1);
  DrawObjects(kBlue);
  EXPECT_TRUE(NearRgb(ReadPixel(220, 240), {0, 0, 255}, 0));
  EXPECT_TRUE(NearRgb(ReadPixel(420, 240), {255, 255, 255}, 0));
}

TEST_F(ObjectTest, MeshesShareBuffersThatStayOnTheDevice) {
  for (int id = 1; id <= 100; ++id) {
    CreateBoxObject(id, 1, 1, 1);
    SetObjectLighting(id, 0);
    SetObjectPosition(id, float(id % 10) * 40 - 180, float(id / 10) * 40 - 180, 10);
  }
  UseOrthographicView();
  DrawObjects();
  EXPECT_EQ(state().manager.vertexNodes.size(), 1u);
  EXPECT_EQ(state().manager.indexNodes.size(), 1u);
  const gfx::VertexBuffer* buffer = state().manager.vertexNodes.front().buffer.get();
  DrawObjects();
  EXPECT_EQ(state().manager.vertexNodes.front().buffer.get(), buffer);
  // Deleting one frees the shared node: the others find new places before the next draw.
  DeleteObject3D(1);
  DrawObjects(kBlue);
  EXPECT_EQ(GetPolygonsDrawn(), 99 * 12);
  EXPECT_TRUE(NearRgb(ReadPixel(320 + 80 - 180, 240 - 40 + 180), {255, 255, 255}, 0));  // object 12
}

TEST_F(ObjectTest, BuffersComeBackAfterADeviceReset) {
  CreateBoxObject(1, 1, 1, 1);
  SetObjectLighting(1, 0);
  SetObjectPosition(1, 0, 0, 5);
  UsePerspectiveView();
  DrawObjects(kBlue);
  ModuleEntry& entry = GetModuleHooks().Module(ModuleId::Objects);
  entry.RefreshD3D(0);
  EXPECT_TRUE(state().manager.vertexNodes.empty());
  entry.RefreshD3D(1);
  DrawObjects(kBlue);
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {255, 255, 255}, 0));
}

TEST_F(ObjectTest, AnimationAdvancesOncePerFrame) {
  CreateBoxObject(1, 1, 1, 1);
  objects::AnimationState& a = object(1)->animationState;
  a.playing = 1;
  a.endFrame = 100;
  UsePerspectiveView();
  objects::ObjectsPreUpdate();
  for (int camera = 0; camera < 3; ++camera) {  // three camera views in one frame
    objects::DrawObjectsMainPass();
    objects::DrawObjectsSortedPass();
    objects::DrawObjectsOverlayPass();
  }
  EXPECT_EQ(a.currentFrame, 1.0f);
  DrawObjects();
  EXPECT_EQ(a.currentFrame, 2.0f);
}

}  // namespace
}  // namespace zarvo::test
