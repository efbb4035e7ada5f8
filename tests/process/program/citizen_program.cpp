// A small program for the process tests: it runs its first argument's scenario through
// RunProgram, the way a user's program runs, and says on standard output what it got to.
#include <cstdio>
#include <cstring>
#include <string>

#include "zarvo/zarvo.h"

namespace {

std::string g_scenario;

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

void Program() {
  Say("program started");
  if (g_scenario == "loop") Loop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_scenario = argv[1];
  return zarvo::RunProgram(argc, argv, Program);
}
