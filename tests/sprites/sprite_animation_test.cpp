// Animated sprites from sheets on disk, timed by the engine's clock; colour-keyed sheets.
#include <cstdlib>
#include <string>

#include "images/image_lookups.h"
#include "images/module.h"
#include "sprite_fixture.h"
#include "sprites/module.h"
#include "sprites/sprite_state.h"

namespace zarvo::test {
namespace {

using namespace zarvo::sprites;

// A 2 x 2 sheet of 16 x 16 frames: red, green / blue, white.
uint32_t GridPixel(int x, int y) {
  // The cell index is row × 2 + column: pixel (20, 5) is row 0, column 1, green.
  static const uint32_t cells[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  return cells[(y / 16) * 2 + x / 16];
}
// A strip of four 8 x 8 frames: the frame number in the red channel.
uint32_t StripPixel(int x, int) { return uint32_t((x / 8 + 1) * 40) << 16; }

// Dereferences without a check, so it is used only for sprites known to exist.
const SpriteEntry& Entry(int sprite) { return *State().sprites.Find(sprite); }

class AnimationTest : public SpriteTest {
 protected:
  void Strip() {
    // Four frames across and one down from a 32 × 8 sheet, each 8 × 8, with red 40, 80, 120 and
    // 160.
    CreateAnimatedSprite(1, WriteBmp("strip.bmp", 32, 8, StripPixel).c_str(), 4, 1, 1);
    ASSERT_EQ(errorCode(), 0);
    PlaceSprite(1, 0, 0, 0);
  }
  int ShownRed() {
    ClearBackBuffer(0xFF000000);
    DrawSprites();
    // Pixel (3, 3) lies inside the sprite placed at 0, 0.
    return ReadPixel(3, 3).r;
  }
};

TEST_F(AnimationTest, GridFramesSelectTheirCells) {
  CreateAnimatedSprite(1, WriteBmp("grid.bmp", 32, 32, GridPixel).c_str(), 2, 2, 1);
  ASSERT_EQ(errorCode(), 0);
  const SpriteEntry& e = Entry(1);
  // The 32-pixel sheet split two ways gives 16-pixel frames, 2 × 2 = 4 in all.
  EXPECT_EQ(e.animation->frameWidth, 16);
  EXPECT_EQ(e.animation->frameCount, 4);
  EXPECT_EQ(SpriteFrame(1), 1);
  EXPECT_EQ(SpriteWidth(1), 16);
  // fu and fv are one frame's share of the image's texture scale in u and v.
  const float fu = images::GetImageUScale(1) / 2, fv = images::GetImageVScale(1) / 2;
  // Frame 3 is row 1, column 0: u runs from 0 to fu and v from fv to 2 × fv.
  SetSpriteFrame(1, 3);
  EXPECT_FLOAT_EQ(e.vertices[kTopLeft].u, 0.0f);
  EXPECT_FLOAT_EQ(e.vertices[kBottomRight].u, fu);
  EXPECT_FLOAT_EQ(e.vertices[kTopLeft].v, fv);
  EXPECT_FLOAT_EQ(e.vertices[kBottomRight].v, 2 * fv);

  PlaceSprite(1, 100, 100, 0);  // an animated sprite ignores the image argument
  EXPECT_EQ(errorCode(), 0);
  const Rgb expected[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int frame = 1; frame <= 4; ++frame) {
    SetSpriteFrame(1, frame);
    ClearBackBuffer(0xFF000000);
    DrawSprites();
    EXPECT_EQ(ReadPixel(100, 100), expected[frame - 1]) << frame;
    EXPECT_EQ(ReadPixel(115, 115), expected[frame - 1]) << frame;
    // (116, 116) is outside the 16 × 16 sprite at 100, 100, so the cleared black shows.
    EXPECT_EQ(ReadPixel(116, 116), (Rgb{0, 0, 0})) << frame;
  }
  SetSpriteFrame(1, 5);  // beyond the sheet: unchanged
  // SpriteFrame counts from 1 while currentFrame counts from 0, so frame 4 is stored as 3; frame 0
  // is accepted and stores 0, while −1 records an error.
  EXPECT_EQ(e.animation->currentFrame, 3);
  SetSpriteFrame(1, 0);
  EXPECT_EQ(e.animation->currentFrame, 0);
  SetSpriteFrame(1, -1);
  EXPECT_EQ(errorCode(), 501);
}


// A clone's frames are its own from the moment it is made.
TEST_F(AnimationTest, ACloneStepsItsFramesApartFromItsSource) {
  CreateAnimatedSprite(1, WriteBmp("grid.bmp", 32, 32, GridPixel).c_str(), 2, 2, 1);
  ASSERT_EQ(errorCode(), 0);
  SetSpriteFrame(1, 2);
  CloneSprite(1, 2);
  SetSpriteFrame(2, 4);
  // Frame 4 on the clone stores 3, while the source keeps frame 2, stored as 1.
  EXPECT_EQ(Entry(2).animation->currentFrame, 3);
  EXPECT_EQ(Entry(2).animation->frameCount, 4);
  EXPECT_EQ(Entry(1).animation->currentFrame, 1);
  EXPECT_EQ(errorCode(), 0);
}
TEST_F(AnimationTest, PlaySpriteArmsThenStepsOnTheClock) {
  Strip();
  auto& clock = time_.clock();
  // The first call only arms the animation, so frame 1 still shows.
  PlaySprite(1, 1, 4, 200);  // arms only
  EXPECT_EQ(SpriteFrame(1), 1);
  EXPECT_EQ(ShownRed(), 40);
  int shown[7];
  for (int& s : shown) {
    // Called every 1/60 s; a frame advances on the first call more than 200 ms after the last.
    uint32_t start = clock.Now();
    int before = Entry(1).animation->currentFrame;
    do {
      PlaySprite(1, 1, 4, 200);
      clock.Advance(17);
    } while (Entry(1).animation->currentFrame == before && clock.Now() - start < 1000);
    s = SpriteFrame(1);
    EXPECT_EQ(ShownRed(), s * 40);
  }
  // Frames run 1 to 4 and wrap back to 1.
  const int expected[7] = {1, 2, 3, 4, 1, 2, 3};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(shown[i], expected[i]) << i;

  // Delay 0 advances whenever the clock moved; the same reading does not.
  PlaySprite(1, 1, 4, 0);
  const int frame = SpriteFrame(1);
  PlaySprite(1, 1, 4, 0);
  EXPECT_EQ(SpriteFrame(1), frame);
  clock.Advance(1);
  PlaySprite(1, 1, 4, 0);
  EXPECT_NE(SpriteFrame(1), frame);
}

TEST_F(AnimationTest, TimingOfTheFirstAdvancesAndABackwardRange) {
  Strip();
  auto& clock = time_.clock();
  // With the first frame 3 after the last frame 2, the checks below show each advance landing back
  // on frame 3, stored as 2.
  PlaySprite(1, 3, 2, 100);
  PlaySprite(1, 3, 2, 100);  // last change time starts at 0: advances at once
  EXPECT_EQ(SpriteFrame(1), 3);
  clock.Advance(100);
  PlaySprite(1, 3, 2, 100);  // exactly the delay: not yet
  EXPECT_EQ(Entry(1).animation->currentFrame, 2);
  clock.Advance(1);
  PlaySprite(1, 3, 2, 100);
  EXPECT_EQ(SpriteFrame(1), 3);
  EXPECT_EQ(Entry(1).animation->currentFrame, 2);

  struct Bad {
    int first, last, delay, code;
  } bad[] = {{0, 2, 1, 501}, {1, 22000001, 1, 501}, {1, 2, -1, 316}, {1, 2, 22000001, 316}};
  for (const Bad& b : bad) {
    // Clearing before each call lets the check see only that call's code.
    clearError();
    PlaySprite(1, b.first, b.last, b.delay);
    EXPECT_EQ(errorCode(), b.code);
  }
  clearError();
  // Sprite 2 does not exist.
  PlaySprite(2, 1, 1, 1);
  EXPECT_EQ(errorCode(), 302);
}

TEST_F(AnimationTest, CreationChecksAndAMissingSheet) {
  const std::string sheet = WriteBmp("s.bmp", 32, 8, StripPixel);
  struct Bad {
    int sprite, across, down, image, code;
  } bad[] = {{0, 1, 1, 1, 301}, {1, 0, 1, 1, 318}, {1, 1, 22000001, 1, 319}, {1, 1, 1, -1, 320},
             {1, 1, 1, 22000001, 320}};
  for (const Bad& b : bad) {
    clearError();
    CreateAnimatedSprite(b.sprite, sheet.c_str(), b.across, b.down, b.image);
    EXPECT_EQ(errorCode(), b.code);
  }
  clearError();
  CreateAnimatedSprite(1, sheet.c_str(), 4, 1, 1);
  // Creating an existing sprite ID again is refused.
  CreateAnimatedSprite(1, sheet.c_str(), 4, 1, 1);
  EXPECT_EQ(errorCode(), 321);

  // With ZARVO_PRINT_ERRORS set each error is printed to stderr, so the test sees the whole chain
  // raised by one missing sheet, in order; errorCode() holds the last printed one, 300.
  setenv("ZARVO_PRINT_ERRORS", "1", 1);
  testing::internal::CaptureStderr();
  CreateAnimatedSprite(2, (folder_ + "/missing.bmp").c_str(), 4, 1, 2);
  const std::string printed = testing::internal::GetCapturedStderr();
  unsetenv("ZARVO_PRINT_ERRORS");
  const size_t a = printed.find("error 506"), b = printed.find("error 501"), c = printed.find("error 300");
  EXPECT_NE(a, std::string::npos) << printed;
  EXPECT_NE(b, std::string::npos) << printed;
  EXPECT_NE(c, std::string::npos) << printed;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(errorCode(), 300);
  clearError();
  EXPECT_EQ(SpriteExists(2), 0);
}

TEST_F(AnimationTest, ScaleDrawsOneFrameAtTheSheetSize) {
  Strip();
  ScaleSprite(1, 100.0f);
  EXPECT_EQ(SpriteWidth(1), 32);
  // At scale 100 one frame is drawn at the full 32-pixel sheet width, putting the top-right vertex
  // at x 31.5.
  EXPECT_FLOAT_EQ(Entry(1).vertices[kTopRight].x, 31.5f);
}

TEST_F(AnimationTest, PlainSpritesStepThroughImages) {
  MakeSolidImage(1, 8, 8, 0xFFFF0000);
  MakeSolidImage(2, 8, 8, 0xFF00FF00);
  PlaceSprite(5, 0, 0, 1);
  // For a plain sprite, frame n selects image n − 1.
  SetSpriteFrame(5, 3);  // image 2
  EXPECT_EQ(SpriteImage(5), 2);
  SetSpriteFrame(5, 9);  // no image 8: unchanged
  EXPECT_EQ(SpriteImage(5), 2);
  PlaySprite(5, 2, 3, 0);  // frames 2 and 3: images 1 and 2
  PlaySprite(5, 2, 3, 0);
  EXPECT_EQ(SpriteFrame(5), 1);
  // With delay 0 the frame changes only once the clock has moved.
  time_.clock().Advance(5);
  PlaySprite(5, 2, 3, 0);
  EXPECT_EQ(SpriteFrame(5), 2);
}

TEST_F(AnimationTest, GreenKeyedPixelsShowTheBackdropAndBlackStaysOpaque) {
  // Left half pure green, right half black.
  const std::string file = WriteBmp("keyed.bmp", 16, 8, [](int x, int) -> uint32_t { return x < 8 ? 0x00FF00 : 0; });
  // Pure green is made the key before loading, so the left half becomes transparent; black is not
  // the key and stays opaque.
  zarvo::SetImageColorKey(0, 255, 0);
  ASSERT_TRUE(images::LoadImageFile(file.c_str(), 3, 1));
  PlaceSprite(1, 10, 10, 3);
  ClearBackBuffer(0xFFFFFFFF);
  RestoreSpriteBackdrop();  // mode 2: the backdrop colour
  DrawSprites();
  // The keyed pixel shows the backdrop colour 0, 0, 0x80 rather than the white clear.
  EXPECT_EQ(ReadPixel(12, 12), (Rgb{0, 0, 0x80}));
  EXPECT_EQ(ReadPixel(22, 12), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace zarvo::test
