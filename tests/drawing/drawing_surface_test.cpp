// The pixel lock, other surfaces as the render surface (16-bit, larger than the display), locks
// that outlive their surface, device resets, and the console scrolling through the 2D module.
#include <cstring>
#include <memory>

#include "drawing_fixture.h"
#include "zarvo/display.h"
#include "zarvo/text.h"

namespace zarvo::drawing::test {
namespace {

class DrawingSurfaceTest : public DrawingTest {
 protected:
  // Makes a surface of the device the render surface, as a current bitmap would be.
  std::unique_ptr<gfx::Surface> UseSurface(uint32_t width, uint32_t height, gfx::Format format) {
    std::unique_ptr<gfx::Surface> surface;
    EXPECT_EQ(device()->CreateRenderTarget(width, height, format, gfx::D3DMULTISAMPLE_NONE, 0, 1, &surface), gfx::D3D_OK);
    if (!surface) return surface;
    EXPECT_EQ(device()->ColorFill(surface.get(), nullptr, 0), gfx::D3D_OK);
    core().renderSurface = surface.get();
    core().currentBitmap = 1;
    return surface;
  }

  void UseScreen() {
    core().renderSurface = core().backBufferSurface;
    core().currentBitmap = 0;
    zarvo::UpdatePixelFormat();
  }

  template <typename T>
  T At(int x, int y) {
    T v;
    std::memcpy(&v, zarvo::GetPixelsPointer() + size_t(y) * size_t(zarvo::GetPixelsPitch()) + size_t(x) * sizeof(T),
                sizeof(T));
    return v;
  }
};

TEST_F(DrawingSurfaceTest, LockIsHeldUntilUnlockedOrACircleOrEllipse) {
  Start();
  gfx::Surface* screen = core().renderSurface;
  EXPECT_EQ(zarvo::UpdatePixelFormat(), 4);
  ASSERT_EQ(zarvo::LockPixels(), 0);
  EXPECT_TRUE(screen->IsLocked());
  const uint8_t* bits = zarvo::GetPixelsPointer();
  EXPECT_EQ(zarvo::LockPixels(), 0);  // already locked: nothing changes
  EXPECT_EQ(zarvo::GetPixelsPointer(), bits);
  zarvo::DrawDotColor(3, 4, kRed);
  EXPECT_EQ(At<uint32_t>(3, 4) & 0xFFFFFF, 0xFF0000u);
  EXPECT_TRUE(screen->IsLocked());
  zarvo::DrawCircle(50, 50, 10);
  EXPECT_FALSE(screen->IsLocked());

  ASSERT_EQ(zarvo::LockPixels(), 0);
  zarvo::DrawEllipse(50, 50, 10, 5);
  EXPECT_FALSE(screen->IsLocked());
  zarvo::UnlockPixels();  // not locked: nothing
  EXPECT_EQ(zarvo::ReadPoint(3, 4), kRed);
}

TEST_F(DrawingSurfaceTest, SixteenBitPixelsPackAndExpand) {
  Start();
  auto surface = UseSurface(64, 64, gfx::FMT_R5G6B5);
  ASSERT_TRUE(surface);

  // The pixel size is still the screen's: nothing is written past the 16-bit rows.
  zarvo::DrawDotColor(63, 63, kWhite);
  zarvo::DrawCircle(32, 32, 40);
  EXPECT_EQ(zarvo::ReadPoint(63, 63), 0u);
  ASSERT_EQ(zarvo::LockPixels(), 0);
  EXPECT_EQ(At<uint16_t>(63, 63), 0u);
  zarvo::UnlockPixels();

  EXPECT_EQ(zarvo::UpdatePixelFormat(), 2);
  zarvo::DrawDotColor(1, 1, 0xFFFFFFFFu);
  zarvo::DrawDotColor(3, 3, 0xFF848484u);
  zarvo::DrawDotColor(64, 0, kWhite);
  ASSERT_EQ(zarvo::LockPixels(), 0);
  EXPECT_EQ(At<uint16_t>(1, 1), 0xFFFFu);
  EXPECT_EQ(At<uint16_t>(3, 3), 0x8430u);
  EXPECT_EQ(At<uint16_t>(2, 2), 0u);
  EXPECT_EQ(zarvo::ReadPoint(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(zarvo::ReadPoint(2, 2), 0xFF000000u);
  EXPECT_EQ(zarvo::ReadPoint(3, 3), 0xFF848784u);
  EXPECT_EQ(zarvo::ReadPoint(64, 0), 0u);
  zarvo::UnlockPixels();
  UseScreen();
  EXPECT_EQ(zarvo::UpdatePixelFormat(), 4);
}

TEST_F(DrawingSurfaceTest, LargerBitmapAllowsDotsBeyondTheDisplay) {
  Start();
  auto surface = UseSurface(800, 600, core().backBufferSurface->GetFormat());
  ASSERT_TRUE(surface);
  EXPECT_EQ(zarvo::UpdatePixelFormat(), 4);
  zarvo::DrawDotColor(640, 10, kRed);
  zarvo::DrawDotColor(799, 599, kGreen);
  EXPECT_EQ(zarvo::ReadPoint(640, 10), kRed);
  EXPECT_EQ(zarvo::ReadPoint(799, 599), kGreen);
  EXPECT_EQ(zarvo::ReadPoint(800, 10), 0u);
  UseScreen();
}

// A lock whose surface went away is forgotten, never used.
TEST_F(DrawingSurfaceTest, LockOfASurfaceSinceReleasedIsDropped) {
  Start();
  zarvo::ClearSurface(kBlack);
  {
    auto surface = UseSurface(32, 32, core().backBufferSurface->GetFormat());
    ASSERT_EQ(zarvo::LockPixels(), 0);
    UseScreen();
  }  // the surface is released while locked
  zarvo::DrawDotColor(5, 5, kRed);  // locks the screen afresh
  EXPECT_EQ(zarvo::ReadPoint(5, 5), kRed);
  zarvo::UnlockPixels();
  EXPECT_FALSE(core().renderSurface->IsLocked());

  // A surface that is still there is unlocked even when no longer the render surface.
  auto other = UseSurface(32, 32, core().backBufferSurface->GetFormat());
  ASSERT_EQ(zarvo::LockPixels(), 0);
  UseScreen();
  EXPECT_TRUE(other->IsLocked());
  zarvo::UnlockPixels();
  EXPECT_FALSE(other->IsLocked());
}

TEST_F(DrawingSurfaceTest, DeviceResetReleasesTheLockAndRemakesTheLineBuffer) {
  Start();
  const void* before = LineVertexBuffer();
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(zarvo::LockPixels(), 0);
  zarvo::ChangeDisplayMode(640, 480, 32);
  ASSERT_EQ(errorCode(), 0);
  ASSERT_NE(core().renderSurface, nullptr);
  EXPECT_FALSE(core().renderSurface->IsLocked());
  zarvo::UnlockPixels();
  EXPECT_NE(LineVertexBuffer(), nullptr);
  EXPECT_EQ(zarvo::UpdatePixelFormat(), 4);

  zarvo::ClearSurface(kBlack);
  zarvo::SetInk(kWhite, 0);
  zarvo::DrawLine(10, 30, 100, 30);
  EXPECT_EQ(zarvo::ReadPoint(50, 30), kWhite);
  zarvo::DrawDotColor(7, 7, kRed);
  EXPECT_EQ(zarvo::ReadPoint(7, 7), kRed);
}

// Printing past the bottom moves the picture up by the text's overshoot and clears the
// bottom line with the ink background.
TEST_F(DrawingSurfaceTest, ConsoleScrollsThePictureUp) {
  Start();
  zarvo::ClearConsole();
  zarvo::SetInk(kRed, 0);
  zarvo::DrawBox(300, 400, 340, 410);
  zarvo::SetInk(kWhite, 0);
  const int h = zarvo::MeasureTextHeight(" ");
  ASSERT_GT(h, 0);
  int startY = 470 - h;
  zarvo::SetPrintCursor(0, startY);
  zarvo::PrintText("scroll", true);
  const int excess = startY + h - core().textCursorY;
  ASSERT_GT(excess, 0);
  EXPECT_EQ(PixelsOf(kRed, 280, 300, 360, 430), [&] {
    PixelSet moved;
    for (int y = 400; y < 410; ++y)
      for (int x = 300; x < 340; ++x) moved.insert({x, y - excess});
    return moved;
  }());
  const int bottom = core().textCursorY;
  for (int y = bottom; y < 480; y += 3) EXPECT_EQ(Rgb(320, y), 0u) << y;
}

}  // namespace
}  // namespace zarvo::drawing::test
