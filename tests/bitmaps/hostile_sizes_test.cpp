// Bitmaps of the sizes and rectangles a hostile program passes, mixed with a window as large
// as it asks for and frames drawn in between: refused or cut to what the surfaces hold, and
// what was there before still drawn.
#include <gtest/gtest.h>

#include <climits>

#include "bitmap_fixture.h"
#include "platform/window/window.h"
#include "zarvo/bitmaps.h"
#include "zarvo/core.h"
#include "zarvo/display.h"
#include "zarvo/drawing.h"

namespace zarvo::test {
namespace {

TEST_F(BitmapTest, HostileSizesAndRectanglesAroundFrames) {
  // Larger than any surface the device makes: refused, and no bitmap is left behind.
  for (const auto& [id, width, height] : {std::tuple{5, 16384, 52}, std::tuple{1, 43, 16384},
                                          std::tuple{3, INT_MAX, INT_MAX}, std::tuple{4, 16385, 16385}}) {
    CreateBitmap(id, width, height);
    EXPECT_EQ(BitmapExists(id), 0) << width << " x " << height;
  }
  clearError();
  CreateBitmap(1, 43, 300);
  CreateBitmap(5, 300, 52);
  Fill(1, [](int, int) { return 0xFF102030u; });
  ASSERT_EQ(errorCode(), 0);
  // The window is held to what the screens can show, so presenting stays cheap.
  SetWindowSize(16384, 52);
  EXPECT_LE(window::GetClientRect(mainWindow()).right, 2 * 1280);
  const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 42, INT_MAX - 1, INT_MAX};
  for (int a : extremes) {
    for (int b : extremes) {
      CopyBitmapRect(1, a, b, b, a, 5, b, a, a, b);
      CopyBitmapRect(1, 0, 0, a, b, 5, a, b, 300, 52);
      CopyBitmapRect(5, a, 0, 43, b, 5, 0, a, b, INT_MAX);
    }
    SetCurrentBitmap(a == 0 ? 5 : 0);
    DrawBox(a, a, INT_MAX, INT_MAX);
    DrawLine(a, INT_MIN, INT_MAX, a);
    ProcessMessages();
    RenderFrame();
  }
  SetCurrentBitmap(0);
  // The source is unharmed, and an ordinary copy still lands.
  EXPECT_EQ(Pixel(1, 42, 299) & 0xFFFFFFu, 0x102030u);
  clearError();
  CopyBitmapRect(1, 0, 0, 10, 10, 5, 0, 0, 10, 10);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(Pixel(5, 9, 9) & 0xFFFFFFu, 0x102030u);
}

}  // namespace
}  // namespace zarvo::test
