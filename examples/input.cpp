// Input: the arrow keys move a box, the mouse draws a cross where it points (click to change
// its colour), the first game controller's stick moves a second box, and typed text appears as
// it is typed (Backspace deletes). Keys are named scan codes from zarvo/keys.h. Escape ends it.
#include <string>

#include "zarvo/zarvo.h"

void Program() {
  zarvo::SetWindowCaption("Keyboard, mouse, controller and typed text");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);

  int boxX = 300, boxY = 200;
  zarvo::ClearEntryBuffer();
  while (zarvo::ShouldContinue()) {
    // Held keys: read every frame. LeftKey() and friends are shorthands for KeyState.
    if (zarvo::KeyState(zarvo::kKeyLeft)) boxX -= 4;
    if (zarvo::KeyState(zarvo::kKeyRight)) boxX += 4;
    if (zarvo::KeyState(zarvo::kKeyUp)) boxY -= 4;
    if (zarvo::KeyState(zarvo::kKeyDown)) boxY += 4;

    zarvo::ClearSurface(zarvo::MakeColor(25, 25, 35));
    zarvo::SetInk(zarvo::MakeColor(80, 160, 255), 0);
    zarvo::DrawBox(boxX, boxY, boxX + 40, boxY + 40);

    // The controller's axes run from -1000 to 1000 around the centre (0 without a controller).
    zarvo::SetInk(zarvo::MakeColor(255, 200, 60), 0);
    const int padX = 480 + zarvo::JoystickX() / 20, padY = 120 + zarvo::JoystickY() / 20;
    zarvo::DrawBox(padX - 10, padY - 10, padX + 10, padY + 10);

    // MouseClick: bit 0 the left button, bit 1 the right, ...
    const int mx = zarvo::MouseX(), my = zarvo::MouseY();
    zarvo::SetInk(zarvo::MouseClick() ? zarvo::MakeColor(255, 80, 80) : zarvo::MakeColor(255, 255, 255), 0);
    zarvo::DrawLine(mx - 8, my, mx + 8, my);
    zarvo::DrawLine(mx, my - 8, mx, my + 8);

    // The entry buffer gathers typed characters; 1 lets Backspace remove the one before it.
    const std::string typed = std::string("Typed: ") + zarvo::GetEntryBuffer(1);
    zarvo::DrawTextAt(20, 20, "Arrow keys move the blue box, a controller the yellow one.");
    zarvo::DrawTextAt(20, 440, typed.c_str());
    zarvo::RenderFrame();
  }
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
