// Sprite store: geometry, commands, errors, priorities, backdrop and collision.
#include <functional>

#include "images/image_lookups.h"
#include "platform/gfx/device.h"
#include "sprite_fixture.h"
#include "sprites/module.h"
#include "sprites/sprite_state.h"

namespace zarvo::test {
namespace {

using namespace zarvo::sprites;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kClear = 0xFF202020;
const Rgb kRedRgb{255, 0, 0}, kBlueRgb{0, 0, 255}, kClearRgb{0x20, 0x20, 0x20};

// When the sprite is missing, a failure is recorded and a static default entry is returned, so
// callers can read fields without a null check.
const SpriteEntry& Entry(int sprite) {
  const SpriteEntry* e = State().sprites.Find(sprite);
  EXPECT_NE(e, nullptr);
  static SpriteEntry none;
  return e ? *e : none;
}

class SpriteStoreTest : public SpriteTest {
 protected:
  // The clear comes first because DrawSprites draws over whatever the buffer already holds.
  void Draw(uint32_t clear = kClear) {
    ClearBackBuffer(clear);
    DrawSprites();
  }
};

TEST_F(SpriteStoreTest, CornersFollowTheHalfPixelRuleWithOffsetAndRotation) {
  MakeSolidImage(1, 64, 32, kRed);
  PlaceSprite(1, 100, 50, 1);
  ASSERT_EQ(errorCode(), 0);
  {
    const auto& v = Entry(1).vertices;
    // Corners sit half a pixel up and left: 100 - 0.5 = 99.5 on the left, 100 + 64 - 0.5 = 163.5
    // on the right, and 50 + 32 - 0.5 = 81.5 at the bottom.
    EXPECT_FLOAT_EQ(v[kTopLeft].x, 99.5f);
    EXPECT_FLOAT_EQ(v[kTopRight].x, 163.5f);
    EXPECT_FLOAT_EQ(v[kTopRight].y, 49.5f);
    EXPECT_FLOAT_EQ(v[kBottomLeft].y, 81.5f);
    EXPECT_EQ(Entry(1).diffuse, 0xFFFFFFFFu);
  }
  RotateSprite(1, 90);
  // The rotation turns about the handle at (100, 50): the top-right offset (64, 0) becomes (0,
  // 64), giving (100, 114) less the half pixel.
  EXPECT_NEAR(Entry(1).vertices[kTopRight].x, 100.5f, 1e-3);
  EXPECT_NEAR(Entry(1).vertices[kTopRight].y, 113.5f, 1e-3);
  RotateSprite(1, 0);
  // The offset moves the handle into the image, so the corners shift left by 32 and up by 16: 100
  // - 32 - 0.5 = 67.5 and 50 - 16 - 0.5 = 33.5.
  OffsetSprite(1, 32, 16);
  const auto& v = Entry(1).vertices;
  EXPECT_FLOAT_EQ(v[kTopLeft].x, 67.5f);
  EXPECT_FLOAT_EQ(v[kBottomRight].x, 131.5f);
  EXPECT_FLOAT_EQ(v[kTopLeft].y, 33.5f);
  EXPECT_FLOAT_EQ(v[kBottomRight].y, 65.5f);

  // Scaled offsets, then an explicit size with unscaled offsets.
  ScaleSprite(1, 50.0f);
  // At 50 percent both the size and the offset halve: width 64 becomes 32 and offset 32 becomes
  // 16.
  EXPECT_FLOAT_EQ(Entry(1).vertices[kTopLeft].x, 100 - 16 - 0.5f);
  EXPECT_FLOAT_EQ(Entry(1).vertices[kBottomRight].x, 100 - 16 + 32 - 0.5f);
  EXPECT_EQ(SpriteWidth(1), 32);
  SizeSprite(1, 10, 20);
  // With an explicit size of 10 by 20, the offset returns to its unscaled 32 and 16.
  EXPECT_FLOAT_EQ(Entry(1).vertices[kTopLeft].x, 100 - 32 - 0.5f);
  EXPECT_FLOAT_EQ(Entry(1).vertices[kBottomRight].y, 50 - 16 + 20 - 0.5f);
  EXPECT_EQ(SpriteWidth(1), 10);
  EXPECT_EQ(SpriteHeight(1), 20);
}

TEST_F(SpriteStoreTest, MirrorFlipAndMoveDirections) {
  MakeSolidImage(1, 64, 32, kRed);
  PlaceSprite(1, 100, 50, 1);
  // The scales are the texture coordinates of the image's far edge; mirroring swaps u between left
  // and right, and flipping swaps v between top and bottom.
  const float u = images::GetImageUScale(1), vs = images::GetImageVScale(1);
  MirrorSprite(1);
  EXPECT_FLOAT_EQ(Entry(1).vertices[kTopLeft].u, u);
  EXPECT_FLOAT_EQ(Entry(1).vertices[kTopRight].u, 0.0f);
  FlipSprite(1);
  EXPECT_FLOAT_EQ(Entry(1).vertices[kTopLeft].v, vs);
  EXPECT_FLOAT_EQ(Entry(1).vertices[kBottomLeft].v, 0.0f);
  EXPECT_EQ(SpriteMirrored(1), 1);
  EXPECT_EQ(SpriteFlipped(1), 1);

  // At angle 0 a move of 10 goes up the screen (y 50 becomes 40); at 90 degrees it goes right (x
  // 100 becomes 110).
  MoveSprite(1, 10);
  EXPECT_EQ(SpriteX(1), 100);
  EXPECT_EQ(SpriteY(1), 40);
  RotateSprite(1, 90);
  MoveSprite(1, 10);
  EXPECT_EQ(SpriteX(1), 110);
  EXPECT_EQ(SpriteY(1), 40);
  EXPECT_FLOAT_EQ(SpriteAngle(1), 90.0f);
}

TEST_F(SpriteStoreTest, ErrorsAndReturnValues) {
  MakeSolidImage(1, 8, 8, kRed);
  PlaceSprite(1, 0, 0, 1);
  struct Case {
    const char* what;
    std::function<int()> call;  // returns the command's result (0 for commands)
    int code;
    int result;
  };
  // Wraps a command that returns nothing into one that returns 0, so commands and queries share
  // one table.
  auto cmd = [](std::function<void()> f) { return [f] { f(); return 0; }; };
  // IDs of 0 or above 22000000 give 301, a missing sprite gives 302, and SpriteExists on a missing
  // sprite returns 0 with no error.
  const Case cases[] = {
      {"id 0", [] { return SpriteX(0); }, 301, -1},
      {"id too large", [] { return SpriteY(22000001); }, 301, -1},
      {"missing", [] { return SpriteImage(2); }, 302, -1},
      {"exists range", [] { return SpriteExists(-5); }, 301, 0},
      {"exists missing", [] { return SpriteExists(2); }, 0, 0},
      {"mirrored missing", [] { return SpriteMirrored(2); }, 302, 0},
      {"collision other range", [] { return SpriteCollision(1, -1); }, 301, 0},
      {"collision other missing", [] { return SpriteCollision(1, 9); }, 302, 0},
      {"new collision missing", [] { return SpriteNewCollision(3, 0); }, 302, 0},
      {"place image 0", cmd([] { PlaceSprite(5, 0, 0, 0); }), 501, 0},
      {"place image without texture", cmd([] { PlaceSprite(5, 0, 0, 77); }), 501, 0},
      {"draw mode", cmd([] { SetSpriteDrawMode(9, 3, 0); }), 303, 0},
      {"transparency", cmd([] { SetSpriteDrawMode(9, 0, 2); }), 304, 0},
      {"scale above", cmd([] { ScaleSprite(1, 250000.5f); }), 311, 0},
      {"scale below", cmd([] { ScaleSprite(1, -1.0f); }), 311, 0},
      {"stretch", cmd([] { StretchSprite(1, 10, 250001); }), 311, 0},
      {"size", cmd([] { SizeSprite(1, -1, 5); }), 312, 0},
      {"alpha", cmd([] { SetSpriteAlpha(1, 256); }), 314, 0},
      {"diffuse", cmd([] { SetSpriteDiffuse(1, 0, 256, 0); }), 315, 0},
      {"corner", cmd([] { SetSpriteTextureCoordinates(1, 4, 0, 0); }), 317, 0},
      {"clone onto existing", cmd([] { CloneSprite(1, 1); }), 321, 0},
      {"clone id", cmd([] { CloneSprite(1, 0); }), 301, 0},
      {"image id", cmd([] { SetSpriteImage(1, 22000001); }), 501, 0},
  };
  // The error is cleared before each case, so the code checked belongs to that call alone.
  for (const Case& c : cases) {
    clearError();
    EXPECT_EQ(c.call(), c.result) << c.what;
    EXPECT_EQ(errorCode(), c.code) << c.what;
  }
  // The failed PlaceSprite and SetSpriteDrawMode cases must not leave sprites 5 and 9 behind.
  EXPECT_EQ(SpriteExists(5), 0);
  EXPECT_EQ(SpriteExists(9), 0);
  clearError();
  // 250000 is the limit itself and is accepted, while 250000.5 raised 311.
  ScaleSprite(1, 250000.0f);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(SpriteScaleX(1), 250000);
}

TEST_F(SpriteStoreTest, EqualPrioritiesDrawInCreationOrderAndPriorityMinusOneIsHidden) {
  MakeSolidImage(1, 16, 16, kRed);
  MakeSolidImage(2, 16, 16, kBlue);
  PlaceSprite(1, 10, 10, 1);
  PlaceSprite(2, 10, 10, 2);
  Draw();
  // Both sprites start at the same priority, so sprite 2, made later, is drawn on top; raising
  // sprite 1 to priority 1 then puts it above.
  EXPECT_EQ(ReadPixel(15, 15), kBlueRgb);
  SetSpritePriority(1, 1);
  Draw();
  EXPECT_EQ(ReadPixel(15, 15), kRedRgb);
  // A large priority is drawn like any other.
  SetSpritePriority(2, 1000000);
  Draw();
  EXPECT_EQ(ReadPixel(15, 15), kBlueRgb);
  // Priority -1 hides both sprites, leaving the clear colour.
  SetSpritePriority(1, -1);
  SetSpritePriority(2, -1);
  Draw();
  EXPECT_EQ(ReadPixel(15, 15), kClearRgb);
  SetSpritePriority(1, 0);
  HideSprite(1);
  Draw();
  EXPECT_EQ(ReadPixel(15, 15), kClearRgb);
  EXPECT_EQ(SpriteVisible(1), 0);
  // The sprite covers exactly its pixels.
  ShowSprite(1);
  Draw();
  // The 16 by 16 sprite at (10, 10) covers pixels 10 to 25, so 9 and 26 keep the clear colour.
  EXPECT_EQ(ReadPixel(10, 10), kRedRgb);
  EXPECT_EQ(ReadPixel(25, 25), kRedRgb);
  EXPECT_EQ(ReadPixel(9, 10), kClearRgb);
  EXPECT_EQ(ReadPixel(26, 25), kClearRgb);
}

// Placing 101 sprites exceeds the queue's capacity of 100, which then doubles to 200. Because all
// of them share one texture, the draw counter may rise by at most three. Sprite 101 at x = 500
// covers 500 to 503, so 504 stays clear.
TEST_F(SpriteStoreTest, QueueGrowsPastOneHundredAndSharedTexturesMerge) {
  MakeSolidImage(1, 4, 4, kRed);
  for (int i = 1; i <= 101; ++i) PlaceSprite(i, (i - 1) * 5, 0, 1);
  EXPECT_EQ(QueueCapacity(), 100);
  // The flush before the counter is read keeps earlier queued work out of the count.
  device()->Flush();
  const uint64_t before = device()->Stats().glDraws;
  Draw();
  device()->Flush();
  EXPECT_EQ(LastQueueLength(), 101);
  EXPECT_EQ(QueueCapacity(), 200);
  EXPECT_LE(device()->Stats().glDraws - before, 3u);
  EXPECT_EQ(ReadPixel(500, 2), kRedRgb);
  EXPECT_EQ(ReadPixel(504, 2), kClearRgb);
}

// The first sprite switches backdrop mode from 0 to 2, and restoring then fills the buffer with
// the backdrop colour (0, 0, 0x80). Deleting the sprite returns the mode to 0, and a new sprite
// does not switch it back, so restoring leaves the cleared buffer untouched.
TEST_F(SpriteStoreTest, AutomaticBackdropIsAOneShot) {
  EXPECT_EQ(BackdropMode(), 0);
  MakeSolidImage(1, 4, 4, kRed);
  PlaceSprite(1, 0, 0, 1);
  EXPECT_EQ(BackdropMode(), 2);
  ClearBackBuffer(kClear);
  RestoreSpriteBackdrop();
  EXPECT_EQ(ReadPixel(300, 300), (Rgb{0, 0, 0x80}));
  DeleteSprite(1);
  EXPECT_EQ(BackdropMode(), 0);
  PlaceSprite(1, 0, 0, 1);
  EXPECT_EQ(BackdropMode(), 0);
  ClearBackBuffer(kClear);
  RestoreSpriteBackdrop();
  EXPECT_EQ(ReadPixel(300, 300), kClearRgb);
}

// Mode 1 restores the screen that SaveSpriteBackdrop saved, so the green screen replaces the grey
// clear.
TEST_F(SpriteStoreTest, BackdropModeOneRestoresTheSavedScreen) {
  MakeSolidImage(1, 4, 4, kRed);
  SetSpriteDrawMode(1, 1, 1);
  PlaceSprite(1, 0, 0, 1);
  ClearBackBuffer(0xFF00FF00);
  SaveSpriteBackdrop();
  ClearBackBuffer(kClear);
  RestoreSpriteBackdrop();
  EXPECT_EQ(ReadPixel(200, 200), (Rgb{0, 255, 0}));
}

// With 0 as the second argument, each call returns the id of a colliding sprite.
// SpriteNewCollision reports an overlap only on the first query while it lasts, and again after
// the sprites part and then touch edge to edge at x = 16.
TEST_F(SpriteStoreTest, NewCollisionReportsOnce) {
  MakeSolidImage(1, 16, 16, kRed);
  PlaceSprite(1, 0, 0, 1);
  PlaceSprite(2, 8, 8, 1);
  EXPECT_EQ(SpriteCollision(1, 2), 1);
  EXPECT_EQ(SpriteCollision(1, 0), 2);
  EXPECT_EQ(SpriteNewCollision(1, 0), 2);
  EXPECT_EQ(SpriteNewCollision(1, 0), 0);
  EXPECT_EQ(SpriteNewCollision(1, 0), 0);
  PlaceSprite(2, 100, 100, 1);
  EXPECT_EQ(SpriteNewCollision(1, 0), 0);
  PlaceSprite(2, 16, 0, 1);  // edges touching count
  EXPECT_EQ(SpriteNewCollision(1, 0), 2);
  // A sprite made without an image never collides.
  SetSpriteDrawMode(3, 0, 1);
  EXPECT_EQ(SpriteImage(3), 0);
  EXPECT_EQ(SpriteCollision(3, 0), 0);
  EXPECT_EQ(SpriteCollision(1, 3), 0);
}

// The clone copies the green diffuse, and sprite 2 still shows green on the white image after
// being placed at (40, 0).
TEST_F(SpriteStoreTest, CloneDeleteAndColours) {
  MakeSolidImage(1, 16, 16, 0xFFFFFFFF);
  PlaceSprite(1, 0, 0, 1);
  SetSpriteDiffuse(1, 0, 255, 0);
  SetSpriteAlpha(1, 255);
  CloneSprite(1, 2);
  EXPECT_EQ(SpriteGreen(2), 255);
  EXPECT_EQ(SpriteRed(2), 0);
  PlaceSprite(2, 40, 0, 1);
  SetSpriteDrawMode(2, 0, 0);
  Draw();
  EXPECT_EQ(ReadPixel(5, 5), (Rgb{0, 255, 0}));
  EXPECT_EQ(ReadPixel(45, 5), (Rgb{0, 255, 0}));
  DeleteSprite(1);
  EXPECT_EQ(SpriteExists(1), 0);
  Draw();
  EXPECT_EQ(ReadPixel(5, 5), kClearRgb);
  // Half alpha blends with what is underneath.
  SetSpriteDrawMode(2, 0, 1);
  SetSpriteAlpha(2, 128);
  SetSpriteDiffuse(2, 255, 255, 255);
  Draw(0xFF000000);
  const Rgb c = ReadPixel(45, 5);
  EXPECT_NEAR(c.r, 128, 2);
}

// Pastes draw straight into the back buffer. Hidden sprite 1 stays hidden, and its stored corners
// stay at its own position (0, 0).
TEST_F(SpriteStoreTest, PastesDrawAtOnceAndStoreNothing) {
  MakeSolidImage(1, 16, 16, kBlue);
  PlaceSprite(1, 0, 0, 1);
  HideSprite(1);
  ClearBackBuffer(kClear);
  PasteSprite(1, 100, 100);
  EXPECT_EQ(ReadPixel(105, 105), kBlueRgb);
  EXPECT_EQ(SpriteVisible(1), 0);
  EXPECT_FLOAT_EQ(Entry(1).vertices[kTopLeft].x, -0.5f);
  // Passing the image's full u and v scales draws the whole 16 by 16 image, covering pixels 200 to
  // 215.
  PasteImageRegion(1, 200, 200, images::GetImageUScale(1), images::GetImageVScale(1));
  EXPECT_EQ(ReadPixel(215, 215), kBlueRgb);
  EXPECT_EQ(ReadPixel(216, 216), kClearRgb);
  PasteTexture(images::GetImageTexture(1), 1.0f, -1.0f, 300, 300, 310, 310);
  EXPECT_EQ(ReadPixel(305, 305), kBlueRgb);
  // An absent image draws nothing and adds nothing to the store, which still holds one sprite.
  PasteImageRegion(99, 0, 0, 1, 1);  // absent: nothing
  EXPECT_EQ(State().sprites.Count(), 1u);
}

}  // namespace
}  // namespace zarvo::test

namespace zarvo::test {
namespace {

using namespace zarvo::sprites;

// A separate fixture for checks on device state and device reset.
class SpriteDeviceTest : public SpriteTest {};

TEST_F(SpriteDeviceTest, FilterStatesAndADeviceResetDiscardsSprites) {
  MakeSolidImage(1, 4, 4, 0xFFFF0000);
  PlaceSprite(1, 0, 0, 1);
  struct Case {
    int flag;
    uint32_t filter;
  } cases[] = {{1, gfx::D3DTEXF_LINEAR}, {0, gfx::D3DTEXF_POINT}};
  // Flag 1 selects linear magnification and flag 0 selects point. In both cases DrawSprites leaves
  // depth testing enabled and alpha blending off.
  for (const Case& c : cases) {
    SetSpriteFilter(c.flag);
    DrawSprites();
    uint32_t mag = 0, zenable = 0, blend = 1;
    device()->GetSamplerState(0, gfx::D3DSAMP_MAGFILTER, &mag);
    device()->GetRenderState(gfx::D3DRS_ZENABLE, &zenable);
    device()->GetRenderState(gfx::D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(mag, c.filter);
    EXPECT_EQ(zenable, 1u);
    EXPECT_EQ(blend, 0u);
  }
  // RefreshD3D(0) discards every sprite. After RefreshD3D(1) the backdrop colour reads 0xFF000080
  // and sprites can be placed again.
  RefreshD3D(0);
  EXPECT_EQ(SpriteExists(1), 0);
  RefreshD3D(1);
  EXPECT_EQ(core().backdropColour, 0xFF000080u);
  PlaceSprite(1, 0, 0, 1);
  EXPECT_EQ(SpriteExists(1), 1);
}

}  // namespace
}  // namespace zarvo::test
