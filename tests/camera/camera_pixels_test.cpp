// What cameras show, as the back buffer holds it and as the X server shows the presented window.
// The scenes are unlit white planes at z = 0 seen from 10 units in front, looking +Z with the
// default lens (tan(fov / 2) = 0.6, aspect 4 / 3): a unit at that depth spans
// 1 / 10 / 0.6 * 240 = 40 pixels up and 1 / 10 / 0.6 / (4 / 3) * 320 = 40 pixels across a full
// 640 x 480 viewport. Direct3D puts pixel centres on whole screen coordinates, so the planes are
// 6.025 wide: centred in view, their edges lie 120.5 pixels off the centre (no centre on an edge)
// and they cover columns 200..440 and rows 120..360.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_services.h"
#include "display/module.h"
#include "platform/gfx/device.h"
#include "support/engine_fixture.h"
#include "support/window_pixels.h"
#include "zarvo/camera.h"
#include "zarvo/core.h"
#include "zarvo/display.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

class CameraPixelsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(StartEngine(1, 640, 480), 0);
    KeepWindowContents(mainWindow());
    EnableManualRender();
    SetFrameRateLimit(0);
    DisableAutoCamera();
    ShowCameraBackdrop(0);
    SetCameraBackdropColor(0, kBlack);
  }

  // An unlit, unculled white plane of 6.025 x 6.025 centred at (x, 0, 0).
  static void WhitePlane(int object, float x) {
    CreatePlaneObject(object, 6.025f, 6.025f);
    SetObjectLighting(object, 0);
    SetObjectCulling(object, 0);
    SetObjectPosition(object, x, 0, 0);
  }

  static std::vector<uint32_t> BackBuffer() {
    gfx::Device& d = *display::GetDisplayDevice();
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
      for (uint32_t x = 0; x < desc.Width; ++x) pixels.push_back(row[x] | 0xFF000000u);
    }
    copy->UnlockRect();
    return pixels;
  }

  // Checks every pixel of the frame against `expected` (0xFFRRGGBB for a pixel, 0 for "either
  // way": pixel centres lying on an edge), in the back buffer and in the window. The 3D passes
  // draw after the frame's present, so a second frame of the same scene puts the first one on
  // the window.
  void ExpectFrame(const std::function<uint32_t(int x, int y)>& expected) {
    RenderFrame();
    const std::vector<uint32_t> drawn = BackBuffer();
    ASSERT_EQ(drawn.size(), size_t(640 * 480));
    RenderFrame();
    const WindowPixels shown = ReadWindowPixels(mainWindow());
    ASSERT_TRUE(shown.ok()) << shown.error;
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    int wrongDrawn = 0, wrongShown = 0;
    std::string first;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint32_t e = expected(x, y);
        if (e == 0) continue;
        const uint32_t d = drawn[size_t(y) * 640 + size_t(x)], s = shown.Pixel(x, y) | 0xFF000000u;
        if (d != e || s != e) {
          if (first.empty())
            first = std::to_string(x) + ", " + std::to_string(y) + ": expected " + Hex(e) + ", drawn " + Hex(d) +
                    ", shown " + Hex(s);
          wrongDrawn += d != e;
          wrongShown += s != e;
        }
      }
    EXPECT_EQ(wrongDrawn, 0) << first;
    EXPECT_EQ(wrongShown, 0) << first;
  }

  static std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
  }
  static bool Inside(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

TEST_F(CameraPixelsTest, APlaneCoversItsProjectedSquareOnScreen) {
  WhitePlane(1, 3);
  SetCameraPosition(0, 3, 0, -10);
  ExpectFrame([](int x, int y) { return Inside(x, y, 200, 120, 441, 361) ? kWhite : kBlack; });
}

// Camera 0 draws the left half of the screen, camera 1 the right half (each 320 wide with the
// display's aspect, so 20 pixels per unit across, 40 down). The plane is seen only by camera 1,
// from (-3, 0, -10): it spans view x 3 -/+ 3.0125, that is 220 -/+ 60.25 pixels into camera 1's
// viewport: columns 160..280 there, 480..600 on the screen.
TEST_F(CameraPixelsTest, AnObjectDrawnByCameraOneUsesCameraOneView) {
  WhitePlane(1, 0);
  SetObjectCameraMask(1, 0b10);
  SetCameraViewport(0, 0, 0, 320, 480);
  SetCameraBackdropColor(0, kRed);
  SetCameraPosition(0, 0, 0, -10);
  CreateCamera(1);
  SetCameraViewport(1, 320, 0, 640, 480);
  SetCameraBackdropColor(1, kBlue);
  SetCameraPosition(1, -3, 0, -10);
  ASSERT_EQ(errorCode(), 0);
  ExpectFrame([](int x, int y) {
    if (x < 320) return kRed;
    return Inside(x, y, 480, 120, 601, 361) ? kWhite : kBlue;
  });
}

// The clip plane is given in world space. Camera at (3, 0, -10), plane centred at (3, 0, 0): the
// pixel centre (column, row) shows world x = 3 + (column - 320) / 40, y = (240 - row) / 40. Were
// the plane taken in view space, "x >= 3.0125" would keep nothing on screen.
TEST_F(CameraPixelsTest, AClipPlaneKeepsExactlyThePixelsOnItsSide) {
  gfx::DeviceCaps caps;
  display::GetDisplayDevice()->GetDeviceCaps(&caps);
  ASSERT_GT(caps.MaxUserClipPlanes, 0u);
  WhitePlane(1, 3);
  SetCameraPosition(0, 3, 0, -10);
  SetCameraClipPlane(0, 1, 3.0125f, 0, 0, 1, 0, 0);  // keeps x >= 3.0125: columns 321..440
  ExpectFrame([](int x, int y) { return Inside(x, y, 321, 120, 441, 361) ? kWhite : kBlack; });
  // Normal (1, 1, 0) through (3, 0, 0) keeps (x - 3) + y >= 0: column - 320 >= row - 240, that
  // is column - row >= 80. Centres on the line itself may go either way.
  SetCameraClipPlane(0, 1, 3, 0, 0, 1, 1, 0);
  ExpectFrame([](int x, int y) {
    if (!Inside(x, y, 200, 120, 441, 361)) return kBlack;
    if (x - y == 80) return 0u;
    return x - y > 80 ? kWhite : kBlack;
  });
  // Mode 0 switches the plane off again.
  SetCameraClipPlane(0, 0, 0, 0, 0, 0, 0, 0);
  ExpectFrame([](int x, int y) { return Inside(x, y, 200, 120, 441, 361) ? kWhite : kBlack; });
}

}  // namespace
}  // namespace zarvo::test
