// Shared by every sprite benchmark program: the arguments, the picture, the motion rule and the
// result line, so that each program does exactly the same work.
#pragma once

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_result.h"

namespace bench {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kImageSize = 32;

struct Options {
  int count = 1000;
  int frames = 200;
  int warmup = 20;       // untimed frames first
  bool rotate = false;  // "rot": rotation and per-sprite alpha as well
};

// Arguments: numbers are N, the timed frame count and the warm-up frame count, in that order;
// "rot" anywhere selects the rotation case.
inline Options ParseOptions(int argc, char** argv) {
  Options o;
  int numbers = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "rot") == 0) {
      o.rotate = true;
      continue;
    }
    char* end = nullptr;
    long v = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || v < 0 || v > 10000000 || numbers > 2 || (numbers < 2 && v < 1)) {
      std::fprintf(stderr, "usage: %s [N] [frames] [warmup] [rot]\n", argv[0]);
      std::exit(2);
    }
    if (numbers == 0) o.count = int(v);
    else if (numbers == 1) o.frames = int(v);
    else o.warmup = int(v);
    ++numbers;
  }
  return o;
}

// Top-left position of sprite i (0-based) in a frame; the sprite stays inside the window.
inline int SpriteX(int i, int frame) { return int((int64_t(i) * 37 + int64_t(frame) * 3) % (kWidth - kImageSize)); }
inline int SpriteY(int i, int frame) { return int((int64_t(i) * 53 + int64_t(frame) * 2) % (kHeight - kImageSize)); }
// Rotation case: degrees about the sprite's centre, and alpha 64..255.
inline int SpriteAngle(int i, int frame) { return int((int64_t(i) * 7 + int64_t(frame) * 5) % 360); }
inline int SpriteAlpha(int i, int frame) { return 64 + int((int64_t(i) * 29 + frame) % 192); }

// 32 x 32 RGBA (bytes in R, G, B, A order): a shaded disc with a soft edge on a clear ground,
// so that blending really matters.
inline std::vector<uint8_t> MakePixels() {
  std::vector<uint8_t> px(size_t(kImageSize) * kImageSize * 4);
  for (int y = 0; y < kImageSize; ++y) {
    for (int x = 0; x < kImageSize; ++x) {
      const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      float a = 15.5f - d;  // one pixel of soft edge
      a = a < 0 ? 0 : (a > 1 ? 1 : a);
      uint8_t* p = &px[(size_t(y) * kImageSize + x) * 4];
      p[0] = uint8_t(96 + x * 5);
      p[1] = uint8_t(64 + y * 6);
      p[2] = uint8_t(255 - x * 3 - y * 2);
      p[3] = uint8_t(std::lround(a * 255.0f));
    }
  }
  return px;
}

// The sprite picture as a PNG file.
inline bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba) {
  return WritePng(path, kImageSize, kImageSize, 4, rgba);
}

// The result line: N frames seconds fps peak_kb.
inline void Report(const Options& o, int framesDone, Clock::time_point start, Clock::time_point end) {
  std::printf("%d ", o.count);
  FinishResultLine(framesDone, Seconds(start, end));
}

}  // namespace bench
