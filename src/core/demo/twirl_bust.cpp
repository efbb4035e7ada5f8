/*
 * Shows a four-frame strip as an animated sprite. Setup must run first: it sets the colour key,
 * loads the sprite, switches to manual rendering and sets a frame rate limit of 60. Each loop then
 * advances the animation, places the sprite at the origin and renders one frame. Teardown deletes
 * the sprite and image.
 */
#include "core/demo/twirl_bust.h"

#include "zarvo/zarvo.h"

namespace zarvo::demo {
namespace {

constexpr int kSprite = 1;
constexpr int kImage = 1;

void Setup() {
  SetImageColorKey(0, 255, 0);  // pure green is transparent in images loaded from now on
  CreateAnimatedSprite(kSprite, "twirlBust.bmp", 4, 1, kImage);
  EnableManualRender();
  SetFrameRateLimit(60);
}

void Teardown() {
  DeleteSprite(kSprite);
  DeleteImage(kImage);
}

}  // namespace

void RunTwirlBustDemo() {
  SetWindowCaption("Twirl Bust(Sprite)");
  const int depth = GetDisplayDepth();
  ChangeDisplayMode(250, 220, depth);
  Setup();
  while (ShouldContinue()) {
    PlaySprite(kSprite, 1, 4, 200);
    PlaceSprite(kSprite, 0, 0, kImage);
    RenderFrame();
  }
  Teardown();
}

}  // namespace zarvo::demo
