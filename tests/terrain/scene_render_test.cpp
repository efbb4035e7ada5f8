// Pixels of terrains, lights, fog and cameras, worked out from the projection, lighting and fog
// formulas. The cameras look straight down (angles (90, 0, 0): look -Y, up +Z, right +X) from a
// height H; with the default lens tan(fov / 2) = 0.6, so a ground point (dx, dz) away from the
// point below the camera lands at x = cx + dx / H * (1 / 0.6) / aspect * (W / 2) and
// y = cy - dz / H * (1 / 0.6) * (H_px / 2) of the viewport.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "camera/camera_services.h"
#include "display/module.h"
#include "images/image_lookups.h"
#include "platform/gfx/device.h"
#include "support/engine_fixture.h"
#include "support/window_pixels.h"
#include "zarvo/camera.h"
#include "zarvo/core.h"
#include "zarvo/display.h"
#include "zarvo/images.h"
#include "zarvo/light.h"
#include "zarvo/objects.h"
#include "zarvo/sprites.h"
#include "zarvo/terrain.h"

namespace zarvo::test {
namespace {

struct Rgb {
  int r, g, b;
};

std::vector<uint32_t> g_presented;  // the frame as the last present showed it

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(StartEngine(0, 640, 480), 0);
    EnableManualRender();
    SetFrameRateLimit(0);
    DisableAutoCamera();
    ShowCameraBackdrop(0);
    SetCameraBackdropColor(0, 0xFF000000u);
  }
  void TearDown() override {
    display::SetPresentObserver(nullptr);
    EngineTest::TearDown();
  }

  gfx::Device& device() { return *display::GetDisplayDevice(); }

  static std::vector<uint32_t> Read(gfx::Device& d) {
    gfx::Surface* rt = nullptr;
    d.GetBackBuffer(0, 0, gfx::D3DBACKBUFFER_TYPE_MONO, &rt);
    if (!rt) return {};
    gfx::SurfaceDesc desc;
    rt->GetDesc(&desc);
    std::unique_ptr<gfx::Surface> copy;
    d.CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, gfx::D3DPOOL_SYSTEMMEM, &copy);
    if (!copy || d.GetRenderTargetData(rt, copy.get()) != gfx::D3D_OK) return {};
    gfx::LockedRect lr;
    copy->LockRect(&lr, nullptr, gfx::D3DLOCK_READONLY);
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < desc.Height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch);
      pixels.insert(pixels.end(), row, row + desc.Width);
    }
    copy->UnlockRect();
    return pixels;
  }

  // One frame; the 3D passes draw after the present, so the back buffer then holds them.
  std::vector<uint32_t> Frame() {
    RenderFrame();
    return Read(device());
  }

  static Rgb At(const std::vector<uint32_t>& pixels, int x, int y) {
    const uint32_t c = pixels.at(size_t(y) * 640 + size_t(x));
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
  }

  static void ExpectNear(const Rgb& c, double r, double g, double b, double tolerance, const char* what) {
    EXPECT_NEAR(c.r, r, tolerance) << what;
    EXPECT_NEAR(c.g, g, tolerance) << what;
    EXPECT_NEAR(c.b, b, tolerance) << what;
  }

  static bool AnyLitAround(const std::vector<uint32_t>& pixels, int x, int y) {
    for (int dy = -2; dy <= 1; ++dy)
      for (int dx = -2; dx <= 1; ++dx)
        if (At(pixels, x + dx, y + dy).r > 128) return true;
    return false;
  }

  // Camera 0 at height h above (x, z), looking down.
  static void LookDown(int camera, float x, float h, float z) {
    SetCameraPosition(camera, x, h, z);
    SetCameraAngles(camera, 90, 0, 0);
  }

  static void MakeImage(int id, int w, int h, uint32_t colour) {
    gfx::Texture* t = images::MakeImage(id, w, h);
    ASSERT_NE(t, nullptr);
    gfx::LockedRect lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), gfx::D3D_OK);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
      for (int x = 0; x < w; ++x) row[x] = colour;
    }
    t->UnlockRect(0);
  }

  // Pixel (x, y) of a surface as 0xAARRGGBB.
  static uint32_t SurfacePixel(gfx::Device& d, gfx::Surface* surface, int x, int y) {
    gfx::SurfaceDesc desc;
    surface->GetDesc(&desc);
    std::unique_ptr<gfx::Surface> copy;
    gfx::Surface* from = surface;
    if (desc.Pool == gfx::D3DPOOL_DEFAULT) {
      d.CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, gfx::D3DPOOL_SYSTEMMEM, &copy);
      if (!copy || d.GetRenderTargetData(surface, copy.get()) != gfx::D3D_OK) return 0xDEADBEEFu;
      from = copy.get();
    }
    gfx::LockedRect lr;
    if (from->LockRect(&lr, nullptr, gfx::D3DLOCK_READONLY) != gfx::D3D_OK) return 0xDEADBEEFu;
    const uint32_t c = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
    from->UnlockRect();
    return c;
  }
  static uint32_t ImagePixel(gfx::Device& d, int image, int x, int y) {
    gfx::Texture* t = images::GetImageTexture(image);
    gfx::Surface* level = nullptr;
    if (!t || t->GetSurfaceLevel(0, &level) != gfx::D3D_OK) return 0xDEADBEEFu;
    return SurfacePixel(d, level, x, y);
  }
};

TEST_F(SceneTest, AWireframeTerrainCoversItsProjectedCorners) {
  CreateTerrain(1, 100, 100, 1, 1);
  LookDown(0, 50, 100, 50);
  const auto pixels = Frame();
  // Corners 50 units off at H 100: x = 320 -/+ 200, y = 240 +/- 200.
  const int corners[4][2] = {{120, 440}, {520, 440}, {120, 40}, {520, 40}};
  for (const auto& c : corners) EXPECT_TRUE(AnyLitAround(pixels, c[0], c[1])) << c[0] << "," << c[1];
  EXPECT_TRUE(AnyLitAround(pixels, 120, 240));  // the left edge
  EXPECT_TRUE(AnyLitAround(pixels, 320, 240));  // the diagonal the tile is split on
  ExpectNear(At(pixels, 220, 240), 0, 0, 0, 0, "inside the tile, off the lines");
  ExpectNear(At(pixels, 60, 240), 0, 0, 0, 0, "outside the terrain");
}

TEST_F(SceneTest, ALitFlatTerrainIsNDotLTimesItsMaterial) {
  CreateTerrain(1, 100, 100, 4, 4);
  HideTerrainWireframe(1);
  LookDown(0, 50, 100, 50);
  SetAmbientLevel(0);
  MakeLightDirectional(0, 0, -1, -1);  // N.L = cos 45 degrees = 0.70710678
  SetLightColorRGB(0, 255, 128, 0);
  ExpectNear(At(Frame(), 320, 240), 0.70710678 * 255, 0.70710678 * 128, 0, 1.0, "white material");
  SetLightColorRGB(0, 255, 255, 255);
  MakeImage(3, 8, 8, 0xFFC86432u);  // (200, 100, 50)
  SetTerrainTexture(1, 3, 1, 1);
  ExpectNear(At(Frame(), 320, 240), 0.70710678 * 200, 0.70710678 * 100, 0.70710678 * 50, 1.5, "textured");
  // The scene ambient adds level x colour: 25 percent of white is 63 of 255.
  SetAmbientLevel(25);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 1, 1, 1);
  ExpectNear(At(Frame(), 320, 240), (63 / 255.0 + 0.70710678) * 200, (63 / 255.0 + 0.70710678) * 100,
             (63 / 255.0 + 0.70710678) * 50, 1.5, "with ambient");
}

TEST_F(SceneTest, LinearFogAtStartMiddleAndEnd) {
  CreateTerrain(1, 100, 100, 2, 2);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 0, 1, 1);  // solid, unlit white, fogged
  LookDown(0, 50, 100, 50);                        // every point 100 units in front of the camera
  SetFogColorRGB(255, 0, 0);
  EnableFog();
  struct Case {
    int start, end;
    double f;  // (end - 100) / (end - start)
  };
  const Case cases[] = {{100, 300, 1.0}, {0, 200, 0.5}, {-100, 100, 0.0}};
  for (const Case& c : cases) {
    SetFogRange(c.start, c.end);
    const double keep = 255 * c.f;
    ExpectNear(At(Frame(), 320, 240), 255, keep, keep, 1.0, "fog");
  }
  DisableFog();
  ExpectNear(At(Frame(), 320, 240), 255, 255, 255, 0, "fog off");
}

TEST_F(SceneTest, APointLightFallsOffWithItsRange) {
  CreateTerrain(1, 20, 20, 20, 20);  // a vertex every unit, one right below the light
  HideTerrainWireframe(1);
  LookDown(0, 10, 50, 10);
  SetAmbientLevel(0);
  DisableLight(0);
  CreateLight(1);
  SetLightRange(1, 300);  // attenuation 1 / (1 + d^2 / 100^2)
  struct Case {
    float height;
    double factor;
  };
  const Case cases[] = {{100, 0.5}, {200, 0.2}};
  for (const Case& c : cases) {
    MakeLightPoint(1, 10, c.height, 10);
    ExpectNear(At(Frame(), 320, 240), 255 * c.factor, 255 * c.factor, 255 * c.factor, 2.0, "fall-off");
  }
  SetLightRange(1, 0);  // reaches nothing
  ExpectNear(At(Frame(), 320, 240), 0, 0, 0, 0, "range 0");
}

TEST_F(SceneTest, TwoCamerasDrawIntoTheirOwnViewports) {
  CreateTerrain(1, 100, 100, 2, 2);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 0, 1, 1);
  SetCameraViewport(0, 0, 0, 320, 480);
  SetCameraBackdropColor(0, 0xFFFF0000u);
  CreateCamera(1);
  SetCameraViewport(1, 320, 0, 640, 480);
  SetCameraBackdropColor(1, 0xFF0000FFu);
  LookDown(0, 50, 100, 50);
  LookDown(1, 50, 100, 50);
  const auto pixels = Frame();
  // Each viewport is 320 wide with the display's aspect: the terrain spans 100 pixels each way.
  ExpectNear(At(pixels, 160, 240), 255, 255, 255, 0, "camera 0 sees the terrain");
  ExpectNear(At(pixels, 40, 240), 255, 0, 0, 0, "camera 0 backdrop");
  ExpectNear(At(pixels, 300, 240), 255, 0, 0, 0, "camera 0 backdrop right of the terrain");
  ExpectNear(At(pixels, 480, 240), 255, 255, 255, 0, "camera 1 sees the terrain");
  ExpectNear(At(pixels, 360, 240), 0, 0, 255, 0, "camera 1 backdrop");
  ExpectNear(At(pixels, 620, 240), 0, 0, 255, 0, "camera 1 backdrop at the right");
  ExpectNear(At(pixels, 160, 20), 255, 0, 0, 0, "above the terrain");
}

TEST_F(SceneTest, TheCameraAfterAGapInTheMaskIsPrepared) {
  SetCameraViewport(0, 0, 0, 320, 480);
  SetCameraBackdropColor(0, 0xFFFF0000u);
  CreateCamera(2);
  SetCameraViewport(2, 320, 0, 640, 480);
  SetCameraBackdropColor(2, 0xFF0000FFu);
  SetCameraMask(0b101);  // cameras 0 and 2; the flag must come from camera 2, not number 1
  const auto pixels = Frame();
  ExpectNear(At(pixels, 100, 100), 255, 0, 0, 0, "camera 0");
  ExpectNear(At(pixels, 500, 100), 0, 0, 255, 0, "camera 2 cleared its viewport");
}

TEST_F(SceneTest, ACameraRenderedIntoAnImageIsShownByASprite) {
  CreateTerrain(1, 100, 100, 2, 2);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 0, 1, 1);
  SetCameraAngles(0, -90, 0, 0);  // camera 0 looks up, at nothing
  CreateCamera(1);
  SetCameraBackdropColor(1, 0xFF0000FFu);
  LookDown(1, 50, 100, 50);
  RenderCameraToImage(1, 5, 64, 64);
  ASSERT_EQ(errorCode(), 0);
  PlaceSprite(1, 100, 100, 5);
  display::SetPresentObserver([](gfx::Device* d, int, int) { g_presented = Read(*d); });
  RenderFrame();  // camera 1 draws into the image
  RenderFrame();  // the sprite shows it, and the frame is presented
  RenderFrame();
  ASSERT_FALSE(g_presented.empty());
  // In the 64 x 64 image the terrain spans 32 -/+ 20 across and 32 -/+ 26.7 down.
  ExpectNear(At(g_presented, 100 + 32, 100 + 32), 255, 255, 255, 0, "terrain in the image");
  ExpectNear(At(g_presented, 100 + 4, 100 + 32), 0, 0, 255, 0, "camera 1 backdrop in the image");
  ExpectNear(At(g_presented, 100 + 32, 100 + 62), 0, 0, 255, 0, "below the terrain");
  ExpectNear(At(g_presented, 90, 90), 0, 0, 0, 0, "outside the sprite");
}

TEST_F(SceneTest, AGhostTerrainBlendsOverWhatIsDrawnBeforeIt) {
  CreateTerrain(1, 100, 100, 2, 2);
  MakeImage(3, 8, 8, 0xFF808080u);
  SetTerrainTexture(1, 3, 1, 1);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 0, 1, 1);
  SetTerrainGhost(1, 2);  // source x source colour + destination
  SetCameraBackdropColor(0, 0xFFFF0000u);
  LookDown(0, 50, 100, 50);
  const double square = 128.0 / 255 * 128.0 / 255 * 255;  // 64.25
  ExpectNear(At(Frame(), 320, 240), 255, square, square, 1.0, "ghost mode 2");
  ClearTerrainGhost(1);
  ExpectNear(At(Frame(), 320, 240), 128, 128, 128, 1.0, "opaque again");
}

TEST_F(SceneTest, ClipPlanesCutAndMirrorWhereTheDeviceOffersThem) {
  CreateTerrain(1, 100, 100, 2, 2);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 0, 1, 1);
  LookDown(0, 50, 100, 50);
  gfx::DeviceCaps caps;
  device().GetDeviceCaps(&caps);
  SetCameraClipPlane(0, 1, 50, 0, 50, 1, 0, 0);  // keeps x >= 50
  if (caps.MaxUserClipPlanes == 0) {
    EXPECT_EQ(camera::GetCameraRecord(0)->clipMode, 0);
    return;
  }
  auto pixels = Frame();
  ExpectNear(At(pixels, 220, 240), 0, 0, 0, 0, "clipped");
  ExpectNear(At(pixels, 420, 240), 255, 255, 255, 0, "kept");
  // Mirrored in the ground plane, a terrain raised 50 units shows 150 units below the camera
  // (corners 50 / 150 * 400 = 133 pixels off the centre) instead of 50 (400 pixels, off screen).
  // The mirror shows its underside, which culling (reversed for the mirrored pass) removes.
  SetTerrainPosition(1, 0, 50, 0);
  SetCameraClipPlane(0, 2, 0, 0, 0, 0, 1, 0);
  pixels = Frame();
  ExpectNear(At(pixels, 320, 240), 0, 0, 0, 0, "the mirrored underside is culled");
  SetTerrainRenderFlags(1, 0, 0, 0, 2, 0, 1, 1);
  pixels = Frame();
  ExpectNear(At(pixels, 320, 240), 255, 255, 255, 0, "mirrored terrain without culling");
  ExpectNear(At(pixels, 320 + 200, 240), 0, 0, 0, 0, "beyond the mirrored terrain");
  SetCameraClipPlane(0, 0, 0, 0, 0, 0, 0, 0);
  pixels = Frame();
  ExpectNear(At(pixels, 320 + 200, 240), 255, 255, 255, 0, "unmirrored: the terrain fills the view");
}

TEST_F(SceneTest, RenderToImageModes) {
  CreateTerrain(1, 100, 100, 2, 2);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 0, 1, 1);
  struct Case {
    int camera, image, mode;
  };
  const Case cases[] = {{1, 5, 0}, {2, 6, 1}, {3, 7, 2}};
  for (const Case& c : cases) {
    CreateCamera(c.camera);
    SetCameraBackdropColor(c.camera, 0xFF0000FFu);
    LookDown(c.camera, 50, 100, 50);
    RenderCameraToImage(c.camera, c.image, 64, 64, c.mode);
  }
  // A second binding changes nothing, even with another image.
  RenderCameraToImage(1, 8, 32, 32);
  EXPECT_EQ(images::ImageIsPresent(8), false);
  RenderFrame();
  gfx::Device& d = device();
  EXPECT_EQ(ImagePixel(d, 5, 32, 32) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(ImagePixel(d, 5, 2, 32) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(ImagePixel(d, 7, 2, 32), 0xFF0000FFu);  // mode 2 keeps an alpha channel
  // Mode 1 copies at the start of the next pass: one frame late, black becomes transparent.
  EXPECT_EQ(ImagePixel(d, 6, 2, 32), 0u);
  RenderFrame();
  EXPECT_EQ(ImagePixel(d, 6, 2, 32), 0xFF0000FFu);
  EXPECT_EQ(ImagePixel(d, 6, 32, 32), 0xFFFFFFFFu);
}

TEST_F(SceneTest, DeletingTheImageOfACameraLeavesItDrawingOnTheScreen) {
  CreateCamera(1);
  SetCameraViewport(1, 320, 0, 640, 480);
  SetCameraBackdropColor(1, 0xFF0000FFu);
  RenderCameraToImage(1, 5, 32, 32);
  RenderFrame();
  DeleteImage(5);
  SetCameraViewport(1, 320, 0, 640, 480);
  ExpectNear(At(Frame(), 500, 100), 0, 0, 255, 0, "the camera's viewport on the screen");
}

TEST_F(SceneTest, ACameraRendersIntoTheCubeFaceAttachedToItsImage) {
  CreateCamera(1);
  SetCameraBackdropColor(1, 0xFF00FF00u);
  RenderCameraToImage(1, 5, 32, 32);
  std::unique_ptr<gfx::CubeTexture> cube;
  ASSERT_EQ(device().CreateCubeTexture(32, 1, gfx::D3DUSAGE_RENDERTARGET, gfx::FMT_X8R8G8B8, gfx::D3DPOOL_DEFAULT,
                                       &cube),
            gfx::D3D_OK);
  images::SetImageAuxTexture(5, cube.get(), 2);
  RenderFrame();
  gfx::Surface* face = nullptr;
  ASSERT_EQ(cube->GetCubeMapSurface(gfx::D3DCUBEMAP_FACE_POSITIVE_Y, 0, &face), gfx::D3D_OK);
  EXPECT_EQ(SurfacePixel(device(), face, 10, 10) & 0xFFFFFFu, 0x00FF00u);
  images::SetImageAuxTexture(5, nullptr, 0);
}

TEST_F(SceneTest, AViewportReachingOffTheTargetIsCutAndClearCameraViewportIgnoresTheBackdropFlag) {
  SetCameraBackdropColor(0, 0xFFFF0000u);
  CreateCamera(1);
  SetCameraViewport(1, 600, 0, 900, 480);
  SetCameraBackdropColor(1, 0xFF0000FFu);
  auto pixels = Frame();
  ExpectNear(At(pixels, 620, 100), 0, 0, 255, 0, "the part on the target");
  ExpectNear(At(pixels, 590, 100), 255, 0, 0, 0, "left of the viewport");
  HideCameraBackdrop(1);
  SetCameraBackdropColor(1, 0xFF00FF00u);
  RenderFrame();
  SetCameraViewport(0, 0, 0, 640, 480);
  ClearCameraViewport(1);  // the device's viewport is camera 0's full area again after the passes
  ExpectNear(At(Read(device()), 100, 100), 0, 255, 0, 0, "cleared");
}

// Parts of a terrain wholly out of view are left out of its draws. Every tile in view must still
// show: a 128 x 128 grid is drawn from two index chunks (the first ends inside row 85), and the
// camera looks down on tile (42, 85), 10 units above, so the view spans rows 79 to 91 and
// columns 34 to 50 of unit tiles, across the chunks' seam. What a tile's bounds say must follow
// its heights: with the far plane at 8 the ground is out of view until a refresh raises it to 5.
TEST_F(SceneTest, EveryTileInViewShowsAndFollowsItsHeights) {
  // A shown window, so that the presented frame can be read as the X server holds it.
  StopEngine();
  ASSERT_EQ(StartEngine(1, 640, 480, nullptr), 0);
  KeepWindowContents(mainWindow());
  EnableManualRender();
  SetFrameRateLimit(0);
  DisableAutoCamera();
  ShowCameraBackdrop(0);
  SetCameraBackdropColor(0, 0xFF000000u);
  CreateTerrain(1, 128, 128, 128, 128);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 0, 1, 1);  // solid, unlit white
  LookDown(0, 42.5f, 10, 85.5f);
  auto expectAll = [&](uint32_t rgb, const char* what) {
    const auto pixels = Frame();
    ASSERT_EQ(pixels.size(), 640u * 480u);
    int matching = 0;
    for (uint32_t c : pixels) matching += (c & 0xFFFFFFu) == rgb;
    EXPECT_EQ(matching, 640 * 480) << what << ", back buffer";
    display::EndFrameScene();
    display::PresentFrame();
    display::BeginFrameScene();
    const WindowPixels shown = ReadWindowPixels(mainWindow());
    ASSERT_TRUE(shown.ok()) << shown.error;
    EXPECT_EQ(shown.Count(rgb, 0, 0, 640, 480), 640 * 480) << what << ", window";
  };
  expectAll(0xFFFFFFu, "ground 10 below");
  SetCameraDepthRange(0, 1, 8);
  expectAll(0x000000u, "ground beyond the far plane");
  for (int z = 75; z <= 96; ++z)
    for (int x = 30; x <= 55; ++x) SetTerrainPointHeight(1, x, z, 5);
  RefreshTerrain(1);
  expectAll(0xFFFFFFu, "raised into view");
  for (int z = 75; z <= 96; ++z)
    for (int x = 30; x <= 55; ++x) SetTerrainPointHeight(1, x, z, 0);
  RefreshTerrain(1);
  expectAll(0x000000u, "lowered out of view");
}

// What a frame sends is the blocks (runs of 16 tiles in a row) whose bounds may reach the view;
// every pixel still comes out as the formulas give it. Looking down from 10 above (42.5, 85.5)
// of a 128 x 128 grid of unit tiles, the view reaches 8 across and 6 along (the bounds test
// widens it by under 2 %, too little to take in another row or block), so rows 79 to 91 and
// columns 34 to 50 show: blocks 2 and 3 of 13 rows, 26 x 16 tiles, 832 of the grid's 32,768
// triangles, and the screen all white. With the far plane at 8 the flat ground is out of view
// and nothing is sent. Raising one point, (46, 84) near the right end of block 2, to 5 brings
// back exactly the blocks of the four tiles around it (rows 83 and 84 of block 2: 64 triangles),
// of which the camera sees the front of tile (45, 84) only, and of it what is higher than 2
// (nearer than the far plane): its point (45.85, 84.2) lies on the half (x0, z0), (x1, z1),
// (x1, z0) at height 5 x (0.85 - 0.2) = 3.25, 6.75 below the camera, so it shows at
// x = 320 + 3.35 / (6.75 x 0.8) x 320 = 518.5 and y = 240 + 1.3 / (6.75 x 0.6) x 240 = 317.0,
// about ten pixels inside the tile's edges; the tile spans x 465 to 600 and y 285 to 360. A
// camera with the grid wholly behind it sends nothing.
TEST_F(SceneTest, OnlyBlocksThatMayReachTheViewAreSent) {
  StopEngine();
  ASSERT_EQ(StartEngine(1, 640, 480, nullptr), 0);
  KeepWindowContents(mainWindow());
  EnableManualRender();
  SetFrameRateLimit(0);
  DisableAutoCamera();
  ShowCameraBackdrop(0);
  SetCameraBackdropColor(0, 0xFF000000u);
  CreateTerrain(1, 128, 128, 128, 128);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 0, 1, 1);  // solid, unlit white
  // One frame: the triangles it sent, with the back buffer and the window as presented.
  struct Shown {
    uint64_t triangles = 0;
    std::vector<uint32_t> drawn;
    WindowPixels window;
  };
  auto frame = [&] {
    Shown f;
    const uint64_t before = device().Stats().primitives;
    f.drawn = Frame();
    f.triangles = device().Stats().primitives - before;
    display::EndFrameScene();
    display::PresentFrame();
    display::BeginFrameScene();
    f.window = ReadWindowPixels(mainWindow());
    return f;
  };
  LookDown(0, 42.5f, 10, 85.5f);
  Shown f = frame();
  EXPECT_EQ(f.triangles, 832u);
  ASSERT_TRUE(f.window.ok()) << f.window.error;
  EXPECT_EQ(f.window.Count(0xFFFFFFu, 0, 0, 640, 480), 640 * 480);
  SetCameraDepthRange(0, 1, 8);
  f = frame();
  EXPECT_EQ(f.triangles, 0u);
  EXPECT_EQ(f.window.Count(0x000000u, 0, 0, 640, 480), 640 * 480);
  SetTerrainPointHeight(1, 46, 84, 5);
  RefreshTerrain(1);
  f = frame();
  EXPECT_EQ(f.triangles, 64u);
  ExpectNear(At(f.drawn, 518, 317), 255, 255, 255, 0, "the raised tile");
  EXPECT_EQ(f.window.Pixel(518, 317) & 0xFFFFFFu, 0xFFFFFFu) << "the raised tile as shown";
  EXPECT_GT(f.window.Count(0xFFFFFFu, 0, 0, 640, 480), 0);
  EXPECT_EQ(f.window.Count(0xFFFFFFu, 460, 280, 605, 365), f.window.Count(0xFFFFFFu, 0, 0, 640, 480))
      << "white only around the peak";
  EXPECT_EQ(f.window.Pixel(320, 240) & 0xFFFFFFu, 0u);
  // From 5 above (64, -10), looking away from the grid, then towards it.
  SetCameraDepthRange(0, 1, 3000);
  SetCameraPosition(0, 64, 5, -10);
  SetCameraAngles(0, 0, 180, 0);
  f = frame();
  EXPECT_EQ(f.triangles, 0u);
  EXPECT_EQ(f.window.Count(0x000000u, 0, 0, 640, 480), 640 * 480);
  SetCameraAngles(0, 0, 0, 0);
  f = frame();
  EXPECT_GT(f.triangles, 0u);
  EXPECT_LT(f.triangles, 32768u);
  ASSERT_EQ(errorCode(), 0);
}

// The frame's counters take every draw the terrain makes. A 200 x 200 grid is 80,000 triangles
// in four index chunks (21,844 triangles each, the rest in the last). Seen whole from 2,000
// above its middle (the view reaches 0.8 x 2,000 = 1,600 across and 0.6 x 2,000 = 1,200 along,
// past its 1,000-unit half), every block is in view and makes one run of all its tiles, cut at
// the three chunk seams: four draws. A box beside it adds one draw of 12 triangles. Looking up,
// no block is in view and the terrain draws nothing, though its triangles still count as sent.
TEST_F(SceneTest, TheFrameCountersTakeEveryTerrainDraw) {
  CreateTerrain(1, 2000, 2000, 200, 200);
  SetTerrainRenderFlags(1, 0, 0, 1, 2, 0, 1, 1);
  LookDown(0, 1000, 2000, 1000);
  RenderFrame();
  EXPECT_EQ(GetDrawCallCount(), 4);
  EXPECT_EQ(GetPolygonsDrawn(), 80000);
  CreateBoxObject(1, 10, 10, 10);
  SetObjectPosition(1, 1000, 5, 1000);
  RenderFrame();
  EXPECT_EQ(GetDrawCallCount(), 5);
  EXPECT_EQ(GetPolygonsDrawn(), 80012);
  SetCameraAngles(0, -90, 0, 0);
  RenderFrame();
  EXPECT_EQ(GetDrawCallCount(), 0);
  EXPECT_EQ(GetPolygonsDrawn(), 80000);
  ASSERT_EQ(errorCode(), 0);
}

TEST_F(SceneTest, ImageCamerasKeepDrawingAfterADisplayModeChange) {
  CreateCamera(1);
  SetCameraBackdropColor(1, 0xFF0000FFu);
  RenderCameraToImage(1, 5, 32, 32);
  RenderFrame();
  ASSERT_EQ(ImagePixel(device(), 5, 4, 4) & 0xFFFFFFu, 0x0000FFu);
  ChangeDisplayMode(800, 600, 32);
  SetCameraBackdropColor(1, 0xFF00FF00u);
  RenderFrame();
  EXPECT_EQ(images::ImageIsPresent(5), true);
  EXPECT_EQ(ImagePixel(device(), 5, 4, 4) & 0xFFFFFFu, 0x00FF00u);
  // Camera 0 follows the new display.
  EXPECT_EQ(camera::GetCameraRecord(0)->viewport.Width, 800u);
}

}  // namespace
}  // namespace zarvo::test
