// Bouncing sprites: draw a ball with the 2D commands, grab it as an image, and let a few hundred
// sprites bounce around the window, turning and fading. Escape or closing the window ends it.
#include <cmath>
#include <vector>

#include "zarvo/zarvo.h"

namespace {

constexpr int kBallImage = 1;
constexpr int kBallCount = 300;
constexpr int kBallSize = 32;

struct Ball {
  int x, y, dx, dy;
};

void MakeBallImage() {
  // A shaded disc, one box per row; black around it is transparent (the default colour key).
  zarvo::ClearSurface(0xFF000000);
  const int r = kBallSize / 2 - 1;
  for (int y = -r; y <= r; ++y) {
    const int half = int(std::sqrt(double(r * r - y * y)));
    const int shade = 255 - (y + r) * 5;
    zarvo::SetInk(zarvo::MakeColor(shade, shade / 2 + 40, 255 - shade / 3), 0);
    zarvo::DrawBox(kBallSize / 2 - half, kBallSize / 2 + y, kBallSize / 2 + half, kBallSize / 2 + y + 1);
  }
  zarvo::GrabImage(kBallImage, 0, 0, kBallSize, kBallSize);
}

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Bouncing sprites");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);
  MakeBallImage();

  std::vector<Ball> balls;
  for (int i = 0; i < kBallCount; ++i) {
    balls.push_back({zarvo::RandomInteger(600), zarvo::RandomInteger(440), 1 + zarvo::RandomInteger(3),
                     1 + zarvo::RandomInteger(3)});
    const int sprite = i + 1;
    zarvo::PlaceSprite(sprite, balls.back().x, balls.back().y, kBallImage);
    zarvo::SetSpriteDrawMode(sprite, 2, 1);  // clear behind, blend over what is under
    zarvo::OffsetSprite(sprite, kBallSize / 2, kBallSize / 2);
  }

  int frame = 0;
  while (zarvo::ShouldContinue()) {
    for (int i = 0; i < kBallCount; ++i) {
      Ball& b = balls[i];
      b.x += b.dx;
      b.y += b.dy;
      if (b.x < 0 || b.x > 640) b.dx = -b.dx;
      if (b.y < 0 || b.y > 480) b.dy = -b.dy;
      const int sprite = i + 1;
      zarvo::PlaceSprite(sprite, b.x, b.y, kBallImage);
      zarvo::RotateSprite(sprite, float((frame + i * 7) % 360));
      zarvo::SetSpriteAlpha(sprite, 96 + (frame + i * 13) % 160);
    }
    zarvo::RenderFrame();
    ++frame;
  }
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
