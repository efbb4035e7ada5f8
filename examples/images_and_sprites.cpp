// Images and sprites from files: a backdrop picture stretched over the window, a ship with
// soft edges (the PNG's own alpha) flying a figure of eight, and a ball bouncing through the
// eight frames of a sprite sheet. Run it from the examples folder so that media/ is found.
// Escape or closing the window ends it.
#include "zarvo/zarvo.h"

namespace {

// Every resource has a number the program chooses; images and sprites count separately.
constexpr int kBackdropImage = 1, kShipImage = 2, kBallSheetImage = 3;
constexpr int kBackdropSprite = 1, kShipSprite = 2, kBallSprite = 3;

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Images and sprites");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);

  // A 160 x 120 picture sized to fill the 640 x 480 window. Sprites of equal priority draw in the
  // order they were made, so the backdrop made first stays behind.
  zarvo::LoadImage("media/backdrop.bmp", kBackdropImage);
  zarvo::PlaceSprite(kBackdropSprite, 0, 0, kBackdropImage);
  zarvo::SizeSprite(kBackdropSprite, 640, 480);

  // PNG keeps its alpha; transparency 1 blends the ship over the backdrop. The offset puts the
  // sprite's handle at its centre, so that it turns about its middle.
  zarvo::LoadImage("media/ship.png", kShipImage);
  zarvo::PlaceSprite(kShipSprite, 320, 240, kShipImage);
  zarvo::SetSpriteDrawMode(kShipSprite, 0, 1);
  zarvo::OffsetSprite(kShipSprite, 24, 16);
  zarvo::ScaleSprite(kShipSprite, 200);

  // The sheet is cut into 4 across and 2 down; frames count from 1, left to right, row by row.
  // Black is the default colour key, so the sheet's empty corners are see-through.
  zarvo::CreateAnimatedSprite(kBallSprite, "media/bounce.png", 4, 2, kBallSheetImage);
  zarvo::PlaceSprite(kBallSprite, 420, 300, kBallSheetImage);
  zarvo::ScaleSprite(kBallSprite, 200);

  int frame = 0;
  while (zarvo::ShouldContinue()) {
    // A figure of eight: Sin and Cos take degrees.
    const float t = float(frame) * 1.5f;
    const float x = 320 + 200 * zarvo::Sin(t), y = 200 + 90 * zarvo::Sin(2 * t);
    const float dx = 200 * zarvo::Cos(t), dy = 180 * zarvo::Cos(2 * t);
    zarvo::PlaceSprite(kShipSprite, int(x), int(y), kShipImage);
    zarvo::RotateSprite(kShipSprite, zarvo::WrapAngle(zarvo::ATan2(dy, dx)));

    zarvo::PlaySprite(kBallSprite, 1, 8, 80);  // the next frame every 80 ms
    zarvo::RenderFrame();
    ++frame;
  }

  zarvo::DeleteSprite(kBallSprite);
  zarvo::DeleteSprite(kShipSprite);
  zarvo::DeleteSprite(kBackdropSprite);
  zarvo::DeleteImage(kBallSheetImage);
  zarvo::DeleteImage(kShipImage);
  zarvo::DeleteImage(kBackdropImage);
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
