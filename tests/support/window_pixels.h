// Test support: the pixels of a window as the X server holds them, read with XGetImage on the
// window's own X11 handle. A GL read-back can hold the right picture while the window shows
// something else; tests of what is presented check both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace zarvo::test {

struct WindowPixels {
  int width = 0, height = 0;
  int screenX = 0, screenY = 0;  // where the client area's top-left corner is on the screen
  std::vector<uint32_t> pixels;  // 0xFFRRGGBB, rows top first
  std::string error;             // why nothing could be read, empty on success

  bool ok() const { return error.empty(); }
  uint32_t Pixel(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0;
  }
  // How many pixels of the rectangle [x0, x1) x [y0, y1) are `colour` (alpha ignored).
  int Count(uint32_t colour, int x0, int y0, int x1, int y1) const;
};

// Has the X server keep the window's contents apart from the screen, so that other windows
// over it (tests run side by side on one server) do not change what a read finds. Safe to
// call again; ReadWindowPixels calls it, but a window whose contents matter should be kept
// before it is drawn.
void KeepWindowContents(window::Window* w);

// Waits for the X server to finish every request made so far (the GL swap among them) and
// reads the client area of the window. The window must be mapped; the part of it that lies
// off the screen is not read (it reads as 0).
WindowPixels ReadWindowPixels(window::Window* w);

}  // namespace zarvo::test
