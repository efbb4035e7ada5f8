// The smallest Zarvo program worth running: a window with a box that moves and a line of text.
// Build it against an installed Zarvo with CMake (see CMakeLists.txt) or with pkg-config:
//   c++ -std=c++20 main.cpp $(pkg-config --cflags --libs zarvo) -o hello_zarvo
#include <zarvo/zarvo.h>

void Program() {
  zarvo::SetWindowCaption("Hello, Zarvo");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);
  int x = 0;
  while (zarvo::ShouldContinue()) {
    zarvo::ClearSurface(zarvo::MakeColor(20, 30, 60));
    zarvo::SetInk(zarvo::MakeColor(250, 200, 40), 0);
    zarvo::DrawBox(x, 200, x + 80, 280);
    zarvo::DrawTextAt(20, 20, "Hello from Zarvo " ZARVO_VERSION_STRING " - Escape ends it");
    zarvo::RenderFrame();
    x = (x + 4) % 640;
  }
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
