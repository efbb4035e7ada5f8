// Drawing into bitmaps: the current bitmap receives everything, the screen keeps its own
// pixels, larger bitmaps are drawn in past the display's size, and a locked bitmap may go.
#include <cstring>

#include "drawing_fixture.h"
#include "zarvo/bitmaps.h"
#include "zarvo/display.h"

namespace zarvo::drawing::test {
namespace {

using DrawingBitmapTest = DrawingTest;

// CreateBitmap makes the new bitmap current at once, so every draw call below lands in bitmap 1.
// Reads past its 320 x 200 edge return 0.
TEST_F(DrawingBitmapTest, BitmapAndScreenKeepTheirOwnPixels) {
  Start();
  zarvo::ClearSurface(kBlack);
  zarvo::CreateBitmap(1, 320, 200);
  ASSERT_EQ(zarvo::CurrentBitmap(), 1);
  zarvo::SetInk(kRed, 0);
  zarvo::DrawBox(10, 10, 20, 20);
  zarvo::DrawLine(0, 100, 100, 100);
  zarvo::DrawDotColor(300, 150, kGreen);
  zarvo::DrawCircle(200, 100, 5);
  EXPECT_EQ(Rgb(15, 15), 0xFF0000u);
  EXPECT_EQ(Rgb(50, 100), 0xFF0000u);
  EXPECT_EQ(zarvo::ReadPoint(300, 150), kGreen);
  EXPECT_EQ(Rgb(200, 95), 0xFF0000u);
  EXPECT_EQ(zarvo::ReadPoint(320, 0), 0u);  // past the bitmap
  EXPECT_EQ(zarvo::ReadPoint(0, 200), 0u);

  zarvo::SetCurrentBitmap(0);
  // None of the bitmap's red or green appears on the screen, so drawing into a bitmap leaves the
  // back buffer untouched.
  EXPECT_EQ(PixelsOf(kRed, 0, 0, 640, 480).size(), 0u);
  EXPECT_EQ(PixelsOf(kGreen, 0, 0, 640, 480).size(), 0u);
  zarvo::DrawDotColor(5, 5, kBlue);
  zarvo::DrawDotColor(400, 300, kBlue);
  EXPECT_EQ(zarvo::ReadPoint(5, 5), kBlue);
  EXPECT_EQ(zarvo::ReadPoint(400, 300), kBlue);

  zarvo::SetCurrentBitmap(1);
  // The screen dot at (5, 5) is absent from the bitmap, while its own box is still there when it
  // becomes current again.
  EXPECT_EQ(Rgb(5, 5), 0u);
  EXPECT_EQ(Rgb(15, 15), 0xFF0000u);
  zarvo::DeleteBitmap(1);
  EXPECT_EQ(errorCode(), 0);
}

// A dot at x = 640 lands inside an 800 x 600 bitmap but is dropped on the 640-pixel screen, so
// clipping follows the current surface.
TEST_F(DrawingBitmapTest, LargerBitmapTakesDotsPastTheDisplayWidth) {
  Start();
  zarvo::CreateBitmap(2, 800, 600);
  zarvo::SetInk(kWhite, 0);
  zarvo::DrawDot(640, 10);
  zarvo::DrawDot(799, 599);
  EXPECT_EQ(zarvo::ReadPoint(640, 10), kWhite);
  EXPECT_EQ(zarvo::ReadPoint(799, 599), kWhite);
  zarvo::SetCurrentBitmap(0);
  zarvo::DrawDot(640, 10);
  EXPECT_EQ(zarvo::ReadPoint(640, 10), 0u);
}

// In R5G6B5 white is stored as 0xFFFF. Reading it back expands it to 0xFFFFFFFF, and
// UpdatePixelFormat reports 2 bytes per pixel.
TEST_F(DrawingBitmapTest, SixteenBitBitmap) {
  Start();
  zarvo::SetBitmapFormat(gfx::FMT_R5G6B5);
  zarvo::CreateBitmap(3, 64, 64);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(zarvo::UpdatePixelFormat(), 2);
  zarvo::DrawDotColor(1, 1, 0xFFFFFFFFu);
  EXPECT_EQ(zarvo::ReadPoint(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(zarvo::ReadPoint(2, 2), 0xFF000000u);
  ASSERT_EQ(zarvo::LockPixels(), 0);
  uint16_t stored;
  // One pitch plus 2 bytes is row 1, column 1 at 2 bytes per pixel.
  std::memcpy(&stored, zarvo::GetPixelsPointer() + zarvo::GetPixelsPitch() + 2, 2);
  EXPECT_EQ(stored, 0xFFFFu);
  zarvo::UnlockPixels();
  // SetBitmapFormat(-1) goes back to the default format, and the screen reads 4 bytes per pixel
  // again.
  zarvo::SetBitmapFormat(-1);
  zarvo::SetCurrentBitmap(0);
  EXPECT_EQ(zarvo::UpdatePixelFormat(), 4);
}

// The lock of a deleted bitmap, or of bitmaps lost in a display change, is never used again.
TEST_F(DrawingBitmapTest, LockedBitmapDeletedOrLostInADisplayChange) {
  Start();
  zarvo::ClearSurface(kBlack);
  zarvo::CreateBitmap(4, 32, 32);
  ASSERT_EQ(zarvo::LockPixels(), 0);
  // Deleting the locked current bitmap makes the screen current. Drawing and the later
  // UnlockPixels then work on the screen.
  zarvo::DeleteBitmap(4);
  ASSERT_EQ(zarvo::CurrentBitmap(), 0);
  zarvo::DrawDotColor(5, 5, kRed);
  EXPECT_EQ(zarvo::ReadPoint(5, 5), kRed);
  zarvo::UnlockPixels();

  zarvo::CreateBitmap(5, 32, 32);
  ASSERT_EQ(zarvo::LockPixels(), 0);
  // The mode change removes bitmap 5 while it is locked. The render surface must not stay locked
  // after the following unlock and draw.
  zarvo::ChangeDisplayMode(640, 480, 32);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(zarvo::BitmapExists(5), 0);
  zarvo::UnlockPixels();
  zarvo::DrawDotColor(6, 6, kGreen);
  EXPECT_EQ(zarvo::ReadPoint(6, 6), kGreen);
  EXPECT_FALSE(core().renderSurface->IsLocked());
}

}  // namespace
}  // namespace zarvo::drawing::test
