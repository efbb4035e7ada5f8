// Sprite throughput on Zarvo: N image sprites moved every frame, drawn with blending.
#include <string>

#include <unistd.h>

#include "bench_common.h"
#include "zarvo/core.h"
#include "zarvo/images.h"
#include "zarvo/sprites.h"

namespace {

// Program takes no arguments, so main stores the options here before RunProgram calls it. g_status
// carries the exit code back to main.
bench::Options g_options;
int g_status = 0;

// Sprite ids are one-based, so index i is sprite i + 1, and every sprite shows image 1.
void Place(int frame) {
  const int n = g_options.count;
  if (g_options.rotate) {
    // Offset (16, 16) puts the handle at the centre; place by the centre to keep the same
    // top-left as the other programs.
    for (int i = 0; i < n; ++i) {
      zarvo::PlaceSprite(i + 1, bench::SpriteX(i, frame) + 16, bench::SpriteY(i, frame) + 16, 1);
      zarvo::RotateSprite(i + 1, float(bench::SpriteAngle(i, frame)));
      zarvo::SetSpriteAlpha(i + 1, bench::SpriteAlpha(i, frame));
    }
  } else {
    for (int i = 0; i < n; ++i) zarvo::PlaceSprite(i + 1, bench::SpriteX(i, frame), bench::SpriteY(i, frame), 1);
  }
}

void Program() {
  // The process id keeps the temporary names of concurrent runs apart.
  const std::string file = "/tmp/zarvo_bench_sprite_" + std::to_string(getpid()) + ".png";
  if (!bench::WritePng(file, bench::MakePixels())) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    g_status = 1;
    return;
  }
  zarvo::LoadImage(file.c_str(), 1);
  // The file is removed right after loading, before the error check, so a failed load leaves
  // nothing behind either.
  unlink(file.c_str());
  if (zarvo::GetLastErrorCode() != 0) {
    std::fprintf(stderr, "LoadImage failed: %s\n", zarvo::RuntimeErrorText(zarvo::GetLastErrorCode()));
    g_status = 1;
    return;
  }
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(0);

  // The sprites are placed first, then given the centre offset that the rotated placement in Place
  // relies on.
  Place(0);
  if (g_options.rotate) {
    for (int i = 0; i < g_options.count; ++i) zarvo::OffsetSprite(i + 1, 16, 16);
  }

  int frame = 0;
  for (; frame < g_options.warmup && zarvo::ShouldContinue(); ++frame) {
    Place(frame);
    zarvo::RenderFrame();
  }
  const auto start = bench::Clock::now();
  int done = 0;
  for (; done < g_options.frames && zarvo::ShouldContinue(); ++done, ++frame) {
    Place(frame);
    zarvo::RenderFrame();
  }
  const auto end = bench::Clock::now();
  // An error raised during the frames sets a failing status, but the timing is still reported.
  if (zarvo::GetLastErrorCode() != 0) {
    std::fprintf(stderr, "error: %s\n", zarvo::RuntimeErrorText(zarvo::GetLastErrorCode()));
    g_status = 1;
  }
  bench::Report(g_options, done, start, end);
}

}  // namespace

int main(int argc, char** argv) {
  g_options = bench::ParseOptions(argc, argv);
  // The exit code is g_status, not RunProgram's result.
  zarvo::RunProgram(argc, argv, Program);
  return g_status;
}
