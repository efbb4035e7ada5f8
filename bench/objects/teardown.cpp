// What deleting many objects costs: N boxes made and drawn once, then all deleted at once
// (DeleteObjectRange); made and drawn again, then deleted one by one in a loop (DeleteObject3D,
// as a program without the range command would); made and drawn a third time, then the engine
// shut down with them. Prints "teardown N delete_seconds shutdown_seconds loop_seconds".
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "zarvo/core.h"
#include "zarvo/objects.h"

namespace {

using Clock = std::chrono::steady_clock;
int g_count = 5000;
double g_delete = 0;
double g_loop = 0;
Clock::time_point g_programEnd;

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

void Build() {
  for (int i = 0; i < g_count; ++i) {
    zarvo::CreateBoxObject(i + 1, 1, 1, 1);
    zarvo::SetObjectPosition(i + 1, float(i % 100) * 2.0f, float(i / 100) * 2.0f, 300.0f);
  }
  zarvo::RenderFrame();
}

void Program() {
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(0);
  Build();
  const auto start = Clock::now();
  zarvo::DeleteObjectRange(1, g_count);
  g_delete = Seconds(start, Clock::now());
  Build();
  const auto loopStart = Clock::now();
  for (int i = 0; i < g_count; ++i) zarvo::DeleteObject3D(i + 1);
  g_loop = Seconds(loopStart, Clock::now());
  Build();
  g_programEnd = Clock::now();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_count = std::atoi(argv[1]);
  if (g_count < 1) {
    std::fprintf(stderr, "usage: %s [objects]\n", argv[0]);
    return 2;
  }
  const int status = zarvo::RunProgram(1, argv, Program);
  std::printf("teardown %d %.4f %.4f %.4f\n", g_count, g_delete, Seconds(g_programEnd, Clock::now()), g_loop);
  return status;
}
