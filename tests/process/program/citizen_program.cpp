// A small program for the process tests: it runs its first argument's scenario through
// RunProgram, the way a user's program runs, and says on standard output what it got to.
#include <cstdio>
#include <cstring>
#include <string>

#include "zarvo/zarvo.h"

namespace {

std::string g_scenario, g_argument;

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

// Renders until the engine says stop, reporting the first frame and how many were drawn.
void Loop() {
  int frames = 0;
  while (zarvo::ShouldContinue()) {
    zarvo::RenderFrame();
    if (++frames == 1) Say("running");
  }
  std::printf("frames %d\n", frames);
  std::fflush(stdout);
}

// Commands that fail the way a new user's first program does, each twice.
void Mistakes() {
  for (int i = 0; i < 2; ++i) {
    zarvo::LoadImage("no_such_picture.bmp", 1);
    zarvo::DeleteSprite(5);
  }
  std::printf("code %d\n", zarvo::GetLastErrorCode());
  zarvo::ClearLastError();
  std::printf("cleared %d\n", zarvo::GetLastErrorCode());
  std::fflush(stdout);
}

void Program() {
  Say("program started");
  if (g_scenario == "loop") Loop();
  if (g_scenario == "mistakes") Mistakes();
  if (g_scenario == "music") zarvo::LoadMusic(g_argument.c_str(), 1);
  if (g_scenario == "filemap") {
    zarvo::WriteFileMap("citizen test map", 42);
    Say("mapped");
    Loop();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_scenario = argv[1];
  if (argc > 2) g_argument = argv[2];
  return zarvo::RunProgram(argc, argv, Program);
}
