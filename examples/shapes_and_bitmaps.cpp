// Shapes and bitmaps: draw a picture once into an off-screen bitmap, soften it with a blur, and
// copy it to the screen every frame under a circle that follows the mouse. Escape ends it.
#include "zarvo/zarvo.h"

namespace {

constexpr int kPicture = 1;

void DrawPicture() {
  zarvo::CreateBitmap(kPicture, 640, 480);  // now the current bitmap: drawing goes here
  zarvo::DrawGradientBox(0, 0, 640, 480, 0xFF102040, 0xFF4080C0, 0xFF200810, 0xFFC06040);
  zarvo::SetInk(0xFFFFFF80, 0);
  for (int i = 0; i < 24; ++i) zarvo::DrawLine(0, i * 20, 640, 480 - i * 20);
  zarvo::SetInk(0xFF80FF80, 0);
  for (int r = 20; r < 200; r += 15) zarvo::DrawEllipse(320, 240, r * 3 / 2, r);
  zarvo::BlurBitmap(kPicture, 3);
  zarvo::SetCurrentBitmap(0);  // back to the screen
}

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Shapes and bitmaps");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);
  DrawPicture();

  while (zarvo::ShouldContinue()) {
    zarvo::CopyBitmap(kPicture, 0);
    zarvo::SetInk(0xFFFFFFFF, 0);
    zarvo::DrawCircle(zarvo::MouseX(), zarvo::MouseY(), 24);
    zarvo::SetInk(0xFFFFFFFF, 0xFF000000);
    zarvo::DrawTextAt(8, 8, "Move the mouse; Escape ends.");
    zarvo::RenderFrame();
  }
  zarvo::DeleteBitmap(kPicture);
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
