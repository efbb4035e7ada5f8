// Handling runtime errors: commands never return error codes and never crash on bad input;
// they store a numbered runtime error and do nothing. A program checks GetLastErrorCode()
// where it matters and turns the number into words with RuntimeErrorText(). Set
// ZARVO_PRINT_ERRORS=1 to see every error on the standard error stream as it happens.
// Escape ends it.
#include <string>
#include <vector>

#include "zarvo/zarvo.h"

namespace {

struct Attempt {
  std::string what;
  int code;
};

// Runs one command and notes the error it left, if any.
template <typename Command>
Attempt Try(const char* what, Command command) {
  const int before = zarvo::GetLastErrorCode();
  command();
  const int after = zarvo::GetLastErrorCode();
  return {what, after != before ? after : 0};
}

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Handling runtime errors");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);

  std::vector<Attempt> attempts;
  attempts.push_back(Try("LoadImage of a missing file", [] { zarvo::LoadImage("media/no-such-file.png", 1); }));
  attempts.push_back(Try("DeleteSprite of a sprite never made", [] { zarvo::DeleteSprite(5); }));
  attempts.push_back(Try("PlaySound of sound number 0", [] { zarvo::PlaySound(0); }));
  attempts.push_back(Try("MakeMemoryBlock number 300", [] { zarvo::MakeMemoryBlock(300, 16); }));
  // A missing file is better found before the load: FileExists answers without an error.
  const bool haveShip = zarvo::FileExists("media/ship.png") != 0;

  while (zarvo::ShouldContinue()) {
    zarvo::ClearSurface(zarvo::MakeColor(50, 20, 20));
    int y = 20;
    for (const Attempt& a : attempts) {
      zarvo::DrawTextAt(20, y, a.what.c_str());
      const std::string result = a.code ? "  error " + std::to_string(a.code) + ": " + zarvo::RuntimeErrorText(a.code)
                                        : std::string("  no error");
      zarvo::DrawTextAt(20, y + 18, result.c_str());
      y += 50;
    }
    zarvo::DrawTextAt(20, y, haveShip ? "media/ship.png is there" : "media/ship.png is missing");
    zarvo::RenderFrame();
  }
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
