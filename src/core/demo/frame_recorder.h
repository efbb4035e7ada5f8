// Records the frames the display presents, for the headless demo run and its tests: each
// presented picture that differs from the one before, with the engine time it appeared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::demo {

struct RecordedFrame {
  uint32_t timeMs = 0;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
  uint32_t Pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Starts recording (at most `maxFrames` distinct pictures). When escapeAfterMs is non-zero,
// Escape is sent to the main window once that much engine time has passed since the first
// presented frame.
void StartRecording(size_t maxFrames, uint32_t escapeAfterMs);
void StopRecording();
const std::vector<RecordedFrame>& RecordedFrames();
// How many frames were presented in all (repeats included).
int PresentedFrameCount();

// The last picture, and every distinct picture side by side, as PNG files.
bool SaveLastFramePng(const std::string& path);
bool SaveFrameStripPng(const std::string& path);

}  // namespace zarvo::demo
