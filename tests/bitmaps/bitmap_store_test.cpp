// The bitmap store on a real device under Xvfb: creating, replacing and deleting bitmaps, the
// current bitmap as the device's target, loading files into bitmaps and onto the screen,
// drawing into the current bitmap through a frame, the error table, and bitmaps dropped by a
// display mode change.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bitmap_fixture.h"
#include "bitmaps/module.h"
#include "images/module.h"
#include "platform/gfx/device.h"
#include "platform/window/window.h"
#include "zarvo/bitmaps.h"
#include "zarvo/core.h"
#include "zarvo/display.h"
#include "zarvo/images.h"
#include "zarvo/sprites.h"
#include "zarvo/text.h"

namespace zarvo::test {
namespace {

using BitmapStoreTest = BitmapTest;

// A picture whose every pixel tells where it is.
uint32_t Where(int x, int y) {
  // The low byte of x goes to red and the low byte of y to green; blue holds both high parts. For
  // example, (300, 400) gives red 0x2C, green 0x90 and blue 1*16+1 = 17, which is 0xFF2C9011.
  return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x >> 8) * 16 + (y >> 8));
}

gfx::Surface* DeviceTarget(gfx::Device* d) {
  gfx::Surface* s = nullptr;
  // s stays null unless the call stores a surface in it.
  d->GetRenderTarget(0, &s);
  return s;
}
gfx::Surface* DeviceDepth(gfx::Device* d) {
  gfx::Surface* s = nullptr;
  d->GetDepthStencilSurface(&s);
  return s;
}

// Bitmap 0 is the screen, with the 640 x 480 size the fixture started the engine at.
TEST_F(BitmapStoreTest, CreateMakesACurrentTransparentBlackBitmapAndDeleteReturnsToTheScreen) {
  EXPECT_EQ(CurrentBitmap(), 0);
  EXPECT_EQ(BitmapExists(0), 1);
  EXPECT_EQ(BitmapWidth(0), 640);
  EXPECT_EQ(BitmapHeight(0), 480);
  EXPECT_EQ(BitmapDepth(0), 32);

  SetBitmapFormat(gfx::FMT_A8R8G8B8);  // alpha is kept, so transparency can be seen
  CreateBitmap(1, 320, 200);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(CurrentBitmap(), 1);
  EXPECT_EQ(CurrentBitmapExists(), 1);
  EXPECT_EQ(CurrentBitmapWidth(), 320);
  EXPECT_EQ(CurrentBitmapHeight(), 200);
  EXPECT_EQ(CurrentBitmapDepth(), 32);
  EXPECT_EQ(CurrentBitmapMirrored(), 0);
  EXPECT_EQ(CurrentBitmapFlipped(), 0);
  gfx::Surface* surface = bitmaps::GetBitmapSurface(1);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->Width(), 320u);
  EXPECT_EQ(surface->GetFormat(), gfx::FMT_A8R8G8B8);
  // Creating a bitmap makes it the render surface, the device's target and, through its D24S8
  // surface, the device's depth buffer.
  EXPECT_EQ(core().renderSurface, surface);
  EXPECT_EQ(DeviceTarget(device()), surface);
  ASSERT_NE(bitmaps::GetBitmapDepthSurface(1), nullptr);
  EXPECT_EQ(bitmaps::GetBitmapDepthSurface(1)->GetFormat(), gfx::FMT_D24S8);
  EXPECT_EQ(DeviceDepth(device()), bitmaps::GetBitmapDepthSurface(1));
  const std::vector<uint32_t> pixels = Pixels(1);
  ASSERT_EQ(pixels.size(), 320u * 200u);
  // Every byte is zero, alpha included, so the new bitmap is transparent black.
  for (uint32_t v : pixels) ASSERT_EQ(v, 0u);

  DeleteBitmap(1);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(BitmapExists(1), 0);
  EXPECT_EQ(CurrentBitmap(), 0);
  // Deleting the current bitmap hands the screen's back buffer and depth surface back to the
  // device.
  EXPECT_EQ(core().renderSurface, core().backBufferSurface);
  EXPECT_EQ(DeviceTarget(device()), core().backBufferSurface);
  EXPECT_EQ(DeviceDepth(device()), core().depthSurface);
}

TEST_F(BitmapStoreTest, CreatingOverAnIdReplacesTheBitmapAndAFailedCreationLeavesNoEntry) {
  CreateBitmap(1, 320, 200);
  Fill(1, [](int, int) { return 0xFF112233u; });
  CreateBitmap(2, 8, 8);
  CreateBitmap(1, 64, 32);
  EXPECT_EQ(errorCode(), 0);
  // The screen plus IDs 1 and 2: replacing ID 1 does not add an entry.
  EXPECT_EQ(bitmaps::BitmapCount(), 3);
  EXPECT_EQ(BitmapWidth(1), 64);
  EXPECT_EQ(BitmapHeight(1), 32);
  EXPECT_EQ(CurrentBitmap(), 1);
  EXPECT_EQ(bitmaps::GetBitmapSurface(1)->Width(), 64u);
  // Alpha is masked off, so only the colour is checked; the 0x112233 fill is gone.
  EXPECT_EQ(Pixel(1, 5, 5) & 0x00FFFFFFu, 0u);  // a new, cleared surface

  // Replacing the current bitmap with one the device refuses: the screen is current again.
  for (auto [width, height] : {std::pair{0, 10}, {10, -1}, {100000, 4}}) {
    // The sizes are a zero width, a negative height and a width beyond what the device accepts;
    // bitmap 1 is made current first, so each pass checks that the screen is made current again.
    SetCurrentBitmap(1);
    const int boxes = window::MessageBoxCount();
    CreateBitmap(1, width, height);
    EXPECT_EQ(window::MessageBoxCount(), boxes + 1);
    EXPECT_EQ(window::LastMessageBoxText(), "Failed to create new bitmap");
    // The old bitmap 1 is gone too, not only the new one that failed.
    EXPECT_EQ(BitmapExists(1), 0);
    EXPECT_EQ(CurrentBitmap(), 0);
    EXPECT_EQ(core().renderSurface, core().backBufferSurface);
    EXPECT_EQ(DeviceTarget(device()), core().backBufferSurface);
    // Recreated so that the next pass has a current bitmap 1 to replace.
    CreateBitmap(1, 16, 16);
  }
  // The failures were reported by message box, not through the error code.
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(BitmapStoreTest, LoadingALargerPictureIntoABitmapKeepsItsSizeAndShowsTheTopLeftPart) {
  const std::string file = WriteImageFile("big.bmp", gfx::IFF_BMP, 640, 480, Where);
  CreateBitmap(1, 320, 200);
  // The screen is made current first to show that loading makes bitmap 1 current.
  SetCurrentBitmap(0);
  LoadBitmap(file.c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(CurrentBitmap(), 1);
  EXPECT_EQ(BitmapWidth(1), 320);
  EXPECT_EQ(BitmapHeight(1), 200);
  const std::vector<uint32_t> pixels = Pixels(1);
  ASSERT_EQ(pixels.size(), 320u * 200u);
  // Sampled every 7th row and 5th column, with alpha masked off since the BMP round trip need not
  // keep it.
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 320; x += 5) ASSERT_EQ(pixels[y * 320 + x] & 0xFFFFFF, Where(x, y) & 0xFFFFFF) << x << "," << y;
  // Row 199 is not a multiple of 7, so the bottom-right corner is checked separately.
  EXPECT_EQ(pixels[199 * 320 + 319] & 0xFFFFFF, Where(319, 199) & 0xFFFFFF);

  // A new ID takes the picture's size; PNG and TGA come the same way.
  for (auto [name, kind] : {std::pair{"p.png", gfx::IFF_PNG}, {"t.tga", gfx::IFF_TGA}, {"d.dds", gfx::IFF_DDS}}) {
    const std::string other = WriteImageFile(name, kind, 300, 260, Where);
    // On the first pass ID 2 does not exist and the delete raises an error, which clearError drops
    // before the load is checked.
    DeleteBitmap(2);
    clearError();
    LoadBitmap(other.c_str(), 2);
    ASSERT_EQ(errorCode(), 0) << name;
    EXPECT_EQ(CurrentBitmap(), 2);
    EXPECT_EQ(BitmapWidth(2), 300);
    EXPECT_EQ(BitmapHeight(2), 260);
    EXPECT_EQ(BitmapDepth(2), 32);
    // Both points have x of 256 or more, so the blue channel checks the high part of x as well.
    EXPECT_EQ(Pixel(2, 299, 259) & 0xFFFFFF, Where(299, 259) & 0xFFFFFF) << name;
    EXPECT_EQ(Pixel(2, 257, 3) & 0xFFFFFF, Where(257, 3) & 0xFFFFFF) << name;
  }
}

TEST_F(BitmapStoreTest, LoadingOntoTheScreenClipsToTheDisplayAndLeavesTheScreenCurrent) {
  const std::string file = WriteImageFile("screen.png", gfx::IFF_PNG, 800, 600, Where);
  CreateBitmap(1, 16, 16);
  // With no ID the picture goes onto the screen, and the 800 x 600 picture is cut to 640 x 480.
  LoadBitmap(file.c_str());
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(CurrentBitmap(), 0);
  EXPECT_EQ(BitmapWidth(0), 640);
  // Loading onto the screen leaves bitmap 1 in place.
  EXPECT_EQ(BitmapExists(1), 1);
  EXPECT_EQ(Pixel(0, 0, 0) & 0xFFFFFF, Where(0, 0) & 0xFFFFFF);
  EXPECT_EQ(Pixel(0, 639, 479) & 0xFFFFFF, Where(639, 479) & 0xFFFFFF);
  EXPECT_EQ(Pixel(0, 300, 400) & 0xFFFFFF, Where(300, 400) & 0xFFFFFF);
}

TEST_F(BitmapStoreTest, FilesThatCannotBeLoadedRaise1003AndChangeNothing) {
  CreateBitmap(1, 8, 8);
  Fill(1, [](int, int) { return 0xFF445566u; });
  // The file starts with "BM" but holds no picture.
  const std::string notAPicture = folder_ + "/junk.bmp";
  {
    FILE* f = std::fopen(notAPicture.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("BM not really", f);
    std::fclose(f);
  }
  // The file name alone is 304 characters long.
  const std::string tooLong = folder_ + "/" + std::string(300, 'a') + ".bmp";
  for (const std::string& name : {folder_ + "/missing.bmp", notAPicture, tooLong}) {
    clearError();
    LoadBitmap(name.c_str(), 1);
    EXPECT_EQ(errorCode(), 1003) << name;
    // ID 3 does not exist; a failed load must not create it, as checked below.
    LoadBitmap(name.c_str(), 3);
    EXPECT_EQ(errorCode(), 1003) << name;
  }
  clearError();
  LoadBitmap(nullptr, 1);
  EXPECT_EQ(errorCode(), 1003);
  EXPECT_EQ(BitmapExists(3), 0);
  // Bitmap 1 keeps its fill, and only the screen and bitmap 1 are counted.
  EXPECT_EQ(Pixel(1, 3, 3), 0xFF445566u);
  EXPECT_EQ(bitmaps::BitmapCount(), 2);
}

// What the media hooks saw, in order.
std::vector<std::string> g_mediaCalls;
// The captureless hook lambdas reach the file's path through this global.
std::string g_realPath;

TEST_F(BitmapStoreTest, LoadsAreBracketedByTheMediaHooks) {
  g_realPath = WriteImageFile("real.bmp", gfx::IFF_BMP, 4, 4, Where);
  g_mediaCalls.clear();
  // A copy of the core data, so the three hooks can be put back after the load.
  const CoreData saved = core();
  // The resolve hook rewrites the name in place with the real file's path, bounded to 260 bytes.
  core().ResolveMediaPath = [](char* name) {
    g_mediaCalls.push_back(std::string("resolve ") + name);
    std::snprintf(name, 260, "%s", g_realPath.c_str());
  };
  core().PrepareMediaFile = [](const char* name) { g_mediaCalls.push_back(std::string("prepare ") + name); };
  core().ReleaseMediaFile = [](const char* name) { g_mediaCalls.push_back(std::string("release ") + name); };
  LoadBitmap("alias.bmp", 1);
  // The hooks are restored before any check, so a failed expectation cannot leave them installed.
  core().ResolveMediaPath = saved.ResolveMediaPath;
  core().PrepareMediaFile = saved.PrepareMediaFile;
  core().ReleaseMediaFile = saved.ReleaseMediaFile;
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(BitmapWidth(1), 4);
  // Resolve sees the name as passed, while prepare and release both see the resolved path.
  EXPECT_EQ(g_mediaCalls,
            (std::vector<std::string>{"resolve alias.bmp", "prepare " + g_realPath, "release " + g_realPath}));
}

// In the table, 1002 is raised for IDs in range that hold no bitmap, and 1001 for IDs refused
// outright: negative values, 22000001, 0 for create and delete, and copying a bitmap onto itself.
// The palette commands raise 116. BitmapExists(5) returns 0 with no error.
TEST_F(BitmapStoreTest, ErrorTable) {
  CreateBitmap(2, 8, 8);
  CreateBitmap(3, 8, 8);
  struct Case {
    const char* what;
    std::function<int()> call;
    int code;
    int result;
  };
  const Case cases[] = {
      {"CopyBitmap(2, 2)", [] { CopyBitmap(2, 2); return 0; }, 1001, 0},
      {"CopyBitmap(-1, 2)", [] { CopyBitmap(-1, 2); return 0; }, 1001, 0},
      {"CopyBitmap(2, 5)", [] { CopyBitmap(2, 5); return 0; }, 1002, 0},
      {"BitmapWidth(5)", [] { return BitmapWidth(5); }, 1002, 0},
      {"BitmapHeight(22000001)", [] { return BitmapHeight(22000001); }, 1001, 0},
      {"BitmapDepth(-3)", [] { return BitmapDepth(-3); }, 1001, 0},
      {"BitmapMirrored(5)", [] { return BitmapMirrored(5); }, 1002, 0},
      {"BitmapFlipped(5)", [] { return BitmapFlipped(5); }, 1002, 0},
      {"BitmapExists(5)", [] { return BitmapExists(5); }, 0, 0},
      {"BitmapExists(22000001)", [] { return BitmapExists(22000001); }, 1001, 0},
      {"CreateBitmap(0)", [] { CreateBitmap(0, 8, 8); return 0; }, 1001, 0},
      {"CreateBitmap(22000001)", [] { CreateBitmap(22000001, 8, 8); return 0; }, 1001, 0},
      {"DeleteBitmap(0)", [] { DeleteBitmap(0); return 0; }, 1001, 0},
      {"DeleteBitmap(INT_MIN)", [] { DeleteBitmap(INT_MIN); return 0; }, 1001, 0},
      {"DeleteBitmap(5)", [] { DeleteBitmap(5); return 0; }, 1002, 0},
      {"SetCurrentBitmap(5)", [] { SetCurrentBitmap(5); return 0; }, 1002, 0},
      {"SetCurrentBitmap(-1)", [] { SetCurrentBitmap(-1); return 0; }, 1001, 0},
      {"LoadBitmap(-1)", [] { LoadBitmap("x.bmp", -1); return 0; }, 1001, 0},
      {"MirrorBitmap(5)", [] { MirrorBitmap(5); return 0; }, 1002, 0},
      {"FlipBitmap(5)", [] { FlipBitmap(5); return 0; }, 1002, 0},
      {"FadeBitmap(5)", [] { FadeBitmap(5, 50); return 0; }, 1002, 0},
      {"BlurBitmap(22000001)", [] { BlurBitmap(22000001, 3); return 0; }, 1001, 0},
      {"CopyBitmapRect from 5", [] { CopyBitmapRect(5, 0, 0, 1, 1, 2, 0, 0, 1, 1); return 0; }, 1002, 0},
      {"CopyBitmapRect to -1", [] { CopyBitmapRect(2, 0, 0, 1, 1, -1, 0, 0, 1, 1); return 0; }, 1001, 0},
      {"SetBitmapPalette", [] { SetBitmapPalette(); return 0; }, 116, 0},
      {"GetBitmapPalette", [] { GetBitmapPalette(); return 0; }, 116, 0},
      {"BitmapWidth(2)", [] { return BitmapWidth(2); }, 0, 8},
      {"BitmapExists(0)", [] { return BitmapExists(0); }, 0, 1},
  };
  for (const Case& c : cases) {
    clearError();
    // Bitmap 3 is made current before each call, so the check below can see whether the command
    // changed it.
    SetCurrentBitmap(3);
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(errorCode(), c.code) << c.what;
    EXPECT_EQ(CurrentBitmap(), 3) << c.what;  // failed commands leave the current bitmap alone
  }
  EXPECT_EQ(bitmaps::BitmapCount(), 3);
}

TEST_F(BitmapStoreTest, DrawingWhileABitmapIsCurrentLandsInTheBitmapAndNotOnTheScreen) {
  const uint32_t screen = 0xFF123456u;
  // The screen gets a known colour, so any drawing that leaks onto it shows.
  ASSERT_EQ(device()->ColorFill(core().backBufferSurface, nullptr, screen), gfx::D3D_OK);
  // Image 1 is a 16 x 16 texture, filled solid red through a lock.
  gfx::Texture* red = images::MakeImage(1, 16, 16);
  ASSERT_NE(red, nullptr);
  gfx::LockedRect lr{};
  ASSERT_EQ(red->LockRect(0, &lr, nullptr, 0), gfx::D3D_OK);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFFF0000u;
  red->UnlockRect(0);

  SetBitmapFormat(gfx::FMT_A8R8G8B8);
  // Creating bitmap 1 makes it current, so the sprite and the text go into it.
  CreateBitmap(1, 128, 64);
  // A sprite drawn by the frame (the backdrop left alone, so the bitmap keeps what is drawn),
  // and text drawn at once.
  PlaceSprite(1, 40, 20, 1);
  SetSpriteDrawMode(1, 0, 0);
  SetTextColour(255, 255, 255, 255);
  DrawTextAt(0, 0, "HHHH");
  RenderFrame();
  // Two frames, with the current bitmap expected to stay the target across them.
  RenderFrame();
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(CurrentBitmap(), 1);
  EXPECT_EQ(DeviceTarget(device()), bitmaps::GetBitmapSurface(1));  // frames keep the target

  // The sprite at (40, 20) covers 40..55 and 20..35, so (45, 25) is red and (39, 19) keeps the
  // cleared zero.
  EXPECT_EQ(Pixel(1, 45, 25), 0xFFFF0000u);
  EXPECT_EQ(Pixel(1, 39, 19), 0u);
  const std::vector<uint32_t> inBitmap = Pixels(1);
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) lit += (inBitmap[y * 128 + x] & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(lit, 10);

  SetCurrentBitmap(0);
  const std::vector<uint32_t> onScreen = Pixels(0);
  const uint32_t width = core().backBufferSurface->Width();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) ASSERT_EQ(onScreen[y * width + x] & 0xFFFFFF, screen & 0xFFFFFF) << x << "," << y;
}

TEST_F(BitmapStoreTest, OnlyTheScreenBitmapSurvivesADisplayModeChange) {
  CreateBitmap(1, 32, 32);
  CreateBitmap(2, 64, 64);
  SetCurrentBitmap(1);
  // The change is made while bitmap 1 is current.
  ChangeDisplayMode(800, 600, 32);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(bitmaps::BitmapCount(), 1);
  EXPECT_EQ(BitmapExists(1), 0);
  EXPECT_EQ(BitmapExists(2), 0);
  EXPECT_EQ(CurrentBitmap(), 0);
  EXPECT_EQ(BitmapWidth(0), 800);
  EXPECT_EQ(BitmapHeight(0), 600);
  EXPECT_EQ(core().renderSurface, core().backBufferSurface);
  EXPECT_EQ(DeviceTarget(device()), core().backBufferSurface);
  EXPECT_EQ(DeviceDepth(device()), core().depthSurface);
  // The dropped IDs can be used again right away.
  CreateBitmap(1, 32, 32);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(CurrentBitmap(), 1);
}

TEST_F(BitmapStoreTest, TheBitmapFormatAppliesToBitmapsMadeAfterwards) {
  const uint32_t screenFormat = core().backBufferSurface->GetFormat();
  // With no format set, bitmaps take the back buffer's format.
  EXPECT_EQ(bitmaps::GetBitmapFormat(), screenFormat);
  SetBitmapFormat(gfx::FMT_R5G6B5);
  CreateBitmap(1, 8, 8);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(bitmaps::GetBitmapSurface(1)->GetFormat(), gfx::FMT_R5G6B5);
  EXPECT_EQ(BitmapDepth(1), 32);  // the engine's depth stays that of the screen
  // -1 sets the bitmap format back to the screen's.
  SetBitmapFormat(-1);
  EXPECT_EQ(bitmaps::GetBitmapFormat(), screenFormat);
  CreateBitmap(2, 8, 8);
  EXPECT_EQ(bitmaps::GetBitmapSurface(2)->GetFormat(), screenFormat);

  // A format no surface can have: the creation fails with the message.
  const int boxes = window::MessageBoxCount();
  SetBitmapFormat(12345);
  // The failed creation leaves ID 3 without an entry and shows the same message as the refused
  // sizes.
  CreateBitmap(3, 8, 8);
  EXPECT_EQ(window::MessageBoxCount(), boxes + 1);
  EXPECT_EQ(window::LastMessageBoxText(), "Failed to create new bitmap");
  EXPECT_EQ(BitmapExists(3), 0);

  // The reset puts the bitmap format back to the screen's, undoing the 12345 left set above.
  ResetScreenBitmap();
  EXPECT_EQ(bitmaps::GetBitmapFormat(), screenFormat);
  EXPECT_EQ(BitmapWidth(0), 640);
  EXPECT_EQ(CurrentBitmap(), 2);  // not changed by the reset
}

}  // namespace
}  // namespace zarvo::test
