// Stencil shadows and mirrors drawn through the object passes, checked pixel by pixel against
// outlines worked out by hand, in the back buffer and in the window as the X server shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "display/module.h"
#include "object_fixture.h"
#include "objects/effect_objects.h"
#include "platform/gfx/device.h"
#include "platform/mathx/mathx.h"
#include "support/window_pixels.h"
#include "zarvo/camera.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

gfx::Matrix ToGfx(const mathx::Matrix& m) {
  gfx::Matrix g;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) g.m[r][c] = m.m[r][c];
  return g;
}

class StencilTest : public ObjectTest {
 protected:
  // A visible window, so that what is presented can be read from the X server too.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(StartEngine(1, 640, 480, nullptr), 0);
    ASSERT_NE(device(), nullptr);
    DisableAutoCamera();
    KeepWindowContents(mainWindow());
  }

  // Orthographic, one world unit per pixel, looking straight down from above (x, height, z):
  // screen right is +x, screen up is +z.
  void LookDown(float x, float height) {
    const gfx::Matrix view = ToGfx(mathx::MatrixLookAtLH({x, height, 0}, {x, height - 1, 0}, {0, 0, 1}));
    device()->SetTransform(gfx::D3DTS_VIEW, &view);
    const gfx::Matrix projection = ToGfx(mathx::MatrixOrthoLH(640.0f, 480.0f, 1.0f, 1000.0f));
    device()->SetTransform(gfx::D3DTS_PROJECTION, &projection);
  }

  void SetLight(float x, float y, float z) {
    gfx::Light light;
    light.Type = gfx::D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {x, y, z};
    device()->SetLight(0, &light);
  }

  // Every pass of one camera view, as the core's frame runs them.
  void DrawAllPasses(uint32_t clearColour) {
    gfx::Device* d = device();
    d->Clear(0, nullptr, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER | gfx::D3DCLEAR_STENCIL, clearColour, 1.0f, 0);
    objects::ObjectsPreUpdate();
    for (core().passIndex = 0; core().passIndex < core().passCount; ++core().passIndex) {
      objects::BeginStencilEffects();
      objects::DrawObjectsMainPass();
      objects::DrawObjectsSortedPass();
      objects::EndStencilEffects();
      objects::DrawObjectsOverlayPass();
    }
    core().passIndex = 0;
    objects::ObjectsPostUpdate();
  }

  WindowPixels Present() {
    display::EndFrameScene();
    display::PresentFrame();
    display::BeginFrameScene();
    Pump();
    return ReadWindowPixels(mainWindow());
  }

  // A wide slab whose top is the ground y = 0, and a box above it, each in one flat colour.
  void MakeGroundAndBox() {
    MakeSolidImage(1, 4, 4, 0xFFC8C8C8u);
    MakeSolidImage(2, 4, 4, 0xFFC80000u);
    CreateBoxObject(1, 900, 2, 900);
    SetObjectPosition(1, 0, -1, 0);
    TextureObject(1, 1);
    SetObjectLighting(1, 0);
    CreateBoxObject(2, 40, 40, 40);
    SetObjectPosition(2, 0, 100, 0);
    TextureObject(2, 2);
    SetObjectLighting(2, 0);
  }
};

int Grey(uint32_t pixel) { return int(pixel & 0xFF); }

// Light along (1, -1, 0): a point (x, y, z) throws its shadow on the ground at (x + y, 0, z).
// The box spans x and z from -20 to 20 and y from 80 to 120, so its shadow covers x from 60 to
// 140 and z from -20 to 20. Shadowed ground is 200 * (1 - 64 / 255) = 149.8. Mode 0 builds the
// volume on the processor, mode 1 has the shadow-volume effect extrude it: the same pixels.
class BoxShadowTest : public StencilTest, public ::testing::WithParamInterface<int> {};

TEST_P(BoxShadowTest, ABoxShadowDarkensExactlyTheGroundInsideItsOutline) {
  MakeGroundAndBox();
  SetLight(1, -1, 0);
  SetObjectShadow(2, GetParam());
  const objects::MeshRecord* volume = object(2)->frameList.at(0)->shadowMesh.get();
  if (GetParam() == 1) {
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->effect, nullptr) << GetEffectErrors();
    EXPECT_EQ(volume->effect->fileName, "stencilshadow.fx");
  } else {
    EXPECT_EQ(volume, nullptr);
  }
  EXPECT_EQ(core().passData[0], 1);
  EXPECT_EQ(core().passCount, 1);
  for (const float eyeX : {0.0f, 70.0f}) {
    // From high above, and from inside the shadow volume (the eye at (70, 30, 0) lies in it).
    SCOPED_TRACE(eyeX);
    const float height = eyeX == 0.0f ? 500.0f : 30.0f;
    LookDown(eyeX, height);
    DrawAllPasses(0xFF000040u);
    const WindowPixels shown = Present();
    ASSERT_TRUE(shown.ok()) << shown.error;
    int shadowed = 0;
    for (int py = 240 - 60; py <= 240 + 60; py += 3)
      for (int px = 0; px < 640; px += 3) {
        // The pixel's centre on the ground.
        const float x = eyeX + float(px) + 0.5f - 320.0f, z = 240.0f - float(py) - 0.5f;
        const bool onBox = eyeX == 0.0f && std::fabs(x) < 20.0f && std::fabs(z) < 20.0f;
        const bool edge = std::fabs(std::fabs(x - 100.0f) - 40.0f) < 1.5f || std::fabs(std::fabs(z) - 20.0f) < 1.5f ||
                          std::fabs(std::fabs(x) - 20.0f) < 1.5f;
        if (onBox || edge) continue;
        const bool inShadow = x > 60.0f && x < 140.0f && std::fabs(z) < 20.0f;
        const int expected = inShadow ? 150 : 200;
        shadowed += inShadow;
        const Rgb back = ReadPixel(px, py);
        ASSERT_TRUE(NearRgb(back, {expected, expected, expected}, 1)) << px << ", " << py;
        ASSERT_NEAR(Grey(shown.Pixel(px, py)), expected, 1) << "window " << px << ", " << py;
      }
    EXPECT_GT(shadowed, 300);
  }
  // The box itself is lit from above and keeps its colour.
  LookDown(0, 500);
  DrawAllPasses(0xFF000040u);
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {200, 0, 0}, 1));
  // Without the caster the ground is even again.
  SetObjectShadowOff(2);
  EXPECT_EQ(core().passData[0], 0);
  EXPECT_EQ(object(2)->frameList.at(0)->shadowMesh, nullptr);
  DrawAllPasses(0xFF000040u);
  EXPECT_TRUE(NearRgb(ReadPixel(320 + 100, 240), {200, 200, 200}, 1));
}

INSTANTIATE_TEST_SUITE_P(ByProcessorAndByEffect, BoxShadowTest, ::testing::Values(0, 1));

// A skinned box: its mesh spans -20..20 about the object at (0, 100, 0), and one bone moves
// every vertex by (100, 0, 0). The box shows at x 80..120 and its shadow, under the same light,
// at x 160..240; where the unmoved box would throw its shadow (x 120..140) the ground stays
// lit. With the effect, the skinned variant of the volume effect moves the volume by the bone.
TEST_P(BoxShadowTest, ASkinnedMeshShadowFollowsItsBones) {
  MakeSolidImage(1, 4, 4, 0xFFC8C8C8u);
  MakeSolidImage(2, 4, 4, 0xFFC80000u);
  CreateBoxObject(1, 900, 2, 900);
  SetObjectPosition(1, 0, -1, 0);
  TextureObject(1, 1);
  SetObjectLighting(1, 0);
  objects::ObjectRecord* o = objects::CreateObjectWithFrames(2, "skinned", 2);
  ASSERT_NE(o, nullptr);
  objects::FrameRecord* bone = o->root->child.get();
  bone->mesh.reset();
  bone->name = "bone";
  bone->base = mathx::MatrixTranslation(100, 0, 0);
  objects::RebuildObjectLists(*o);
  objects::MeshRecord& mesh = *o->root->mesh;
  ASSERT_TRUE(objects::BuildBoxMesh(mesh, true, -20, -20, -20, 20, 20, 20, 274, 0xFFFFFFFFu));
  objects::BoneRecord influence;
  influence.frameName = "bone";
  for (int v = 0; v < mesh.vertexCount; ++v) influence.vertices.push_back(v), influence.weights.push_back(1.0f);
  mesh.bones.push_back(influence);
  ASSERT_TRUE(objects::FinaliseObject(2, *o, -1));
  SetObjectPosition(2, 0, 100, 0);
  TextureObject(2, 2);
  SetObjectLighting(2, 0);
  SetLight(1, -1, 0);
  SetObjectShadow(2, GetParam());
  const objects::MeshRecord* volume = o->frameList.at(0)->shadowMesh.get();
  if (GetParam() == 1) {
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->effect, nullptr) << GetEffectErrors();
    EXPECT_EQ(volume->effect->fileName, "stencilshadowbone.fx");
  }
  LookDown(0, 500);
  DrawAllPasses(0xFF000040u);
  const WindowPixels shown = Present();
  ASSERT_TRUE(shown.ok()) << shown.error;
  struct Case {
    int x, z;
    Rgb colour;
  };
  const Case cases[] = {
      {100, 0, {200, 0, 0}},  {85, 15, {200, 0, 0}},                                     // the moved box
      {170, 0, {150, 150, 150}}, {200, 15, {150, 150, 150}}, {235, -15, {150, 150, 150}},  // its shadow
      {130, 0, {200, 200, 200}}, {0, 0, {200, 200, 200}},  {250, 0, {200, 200, 200}},    // lit ground
      {200, 25, {200, 200, 200}},
  };
  for (const Case& c : cases) {
    const int px = 320 + c.x, py = 240 - c.z;
    EXPECT_TRUE(NearRgb(ReadPixel(px, py), c.colour, 1)) << c.x << ", " << c.z;
    const uint32_t w = shown.Pixel(px, py);
    EXPECT_TRUE(NearRgb({int(w >> 16) & 255, int(w >> 8) & 255, int(w) & 255}, c.colour, 1)) << "window " << c.x << ", " << c.z;
  }
}

// A mirror at (0, 0, 300) turned 45 degrees about y, seen straight down +z: a view ray at x
// meets it at z = 300 - x and leaves along -x. A tall green box at x = -250 is reflected into
// the screen columns |x| < 30; the mirror covers |x| < 70.7 and |y| < 100. Inside the mirror
// the reflection is green 200 * (1 - 64 / 255); the rest of the mirror is black; outside it the
// background shows even where the reflection would continue.
TEST_F(StencilTest, AMirrorShowsTheReflectionOnlyInsideItsArea) {
  UseOrthographicView();
  MakeSolidImage(1, 4, 4, 0xFF00C800u);
  CreateFacingPlaneObject(1, 200, 200);
  SetObjectPosition(1, 0, 0, 300);
  SetObjectRotation(1, 0, 45, 0);
  SetObjectReflection(1, 1);
  EXPECT_EQ(core().passData[0], 2);
  EXPECT_EQ(core().passCount, 2);
  CreateBoxObject(2, 60, 300, 60);
  SetObjectPosition(2, -250, 0, 300);
  TextureObject(2, 1);
  SetObjectLighting(2, 0);
  // A white box drawn by an effect behind the mirror (x + z > 300): its reflection would fall
  // at x = 50, but the mirror clips what lies behind it, for shaders as for fixed stages.
  const std::string effectFile =
      (std::filesystem::temp_directory_path() / ("zarvo-mirror-" + std::to_string(::getpid()) + ".fx")).string();
  std::ofstream(effectFile) << R"(
float4x4 Wvp : WORLDVIEWPROJECTION;
float4 VS(float4 position : POSITION) : POSITION { return mul(position, Wvp); }
float4 PS() : COLOR { return float4(1, 1, 1, 1); }
technique White { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";
  CreateBoxObject(3, 20, 20, 20);
  SetObjectPosition(3, 150, 0, 250);
  ApplyEffectFileToObject(3, effectFile.c_str(), 0);
  std::filesystem::remove(effectFile);
  ASSERT_NE(firstMesh(3).effect, nullptr) << GetEffectErrors();
  DrawAllPasses(0xFF000064u);
  const WindowPixels shown = Present();
  ASSERT_TRUE(shown.ok()) << shown.error;
  struct Case {
    int x, y;
    Rgb colour;
  };
  const Case cases[] = {
      {0, 0, {0, 150, 0}},     {-25, 90, {0, 150, 0}},  {25, -90, {0, 150, 0}},  // the reflection
      {50, 0, {0, 0, 0}},      {-60, 50, {0, 0, 0}},                              // the empty mirror
      {0, 120, {0, 0, 100}},   {0, -130, {0, 0, 100}},  {100, 0, {0, 0, 100}},    // beyond it
      {-250, 0, {0, 200, 0}},  {150, 0, {255, 255, 255}},                       // the boxes themselves
  };
  for (const Case& c : cases) {
    const int px = 320 + c.x, py = 240 - c.y;
    EXPECT_TRUE(NearRgb(ReadPixel(px, py), c.colour, 1)) << c.x << ", " << c.y;
    const uint32_t w = shown.Pixel(px, py);
    EXPECT_TRUE(NearRgb({int(w >> 16) & 255, int(w >> 8) & 255, int(w) & 255}, c.colour, 1)) << "window " << c.x << ", " << c.y;
  }
  // The camera's view is the same after the mirrored pass.
  gfx::Matrix view;
  device()->GetTransform(gfx::D3DTS_VIEW, &view);
  EXPECT_EQ(view.m[3][0], 0.0f);
  EXPECT_EQ(view.m[0][0], 1.0f);
  EXPECT_EQ(view.m[2][2], 1.0f);
  SetObjectReflectionOff(1);
  EXPECT_EQ(core().passCount, 1);
}

}  // namespace
}  // namespace zarvo::test
