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

namespace detail {
inline uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  Put32(out, uint32_t(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc32(out.data() + start, out.size() - start));
}
}  // namespace detail

// Writes the pixels as an RGBA PNG with stored (uncompressed) deflate blocks. Returns false on
// a write failure.
inline bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba) {
  using namespace detail;
  std::vector<uint8_t> raw;
  for (int y = 0; y < kImageSize; ++y) {
    raw.push_back(0);  // filter: none
    const uint8_t* row = &rgba[size_t(y) * kImageSize * 4];
    raw.insert(raw.end(), row, row + kImageSize * 4);
  }
  std::vector<uint8_t> z{0x78, 0x01};
  for (size_t pos = 0; pos < raw.size();) {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
    pos += n;
  }
  uint32_t s1 = 1, s2 = 0;
  for (uint8_t b : raw) {
    s1 = (s1 + b) % 65521;
    s2 = (s2 + s1) % 65521;
  }
  Put32(z, (s2 << 16) | s1);

  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, kImageSize);
  Put32(ihdr, kImageSize);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

// Peak resident memory of this process in kB (VmHWM), 0 if unknown.
inline long PeakKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) {
      kb = std::strtol(line + 6, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb;
}

using Clock = std::chrono::steady_clock;

// The result line: N frames seconds fps peak_kb.
inline void Report(const Options& o, int framesDone, Clock::time_point start, Clock::time_point end) {
  const double seconds = std::chrono::duration<double>(end - start).count();
  const double fps = seconds > 0 ? framesDone / seconds : 0.0;
  std::printf("%d %d %.3f %.2f %ld\n", o.count, framesDone, seconds, fps, PeakKb());
  std::fflush(stdout);
}

}  // namespace bench
