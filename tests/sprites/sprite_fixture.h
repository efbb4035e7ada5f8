// An engine started headless with the sprite module, images made in memory or written as BMP
// files, and pixels read back from the back buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace zarvo::gfx {
class Device;
}

namespace zarvo::test {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);

class SpriteTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  gfx::Device* device();
  // An image of one colour (0xAARRGGBB), made in memory.
  void MakeSolidImage(int image, int width, int height, uint32_t colour);
  // Writes a 24-bit BMP whose pixel (x, y) is pixel(x, y) as 0xRRGGBB; returns its path.
  std::string WriteBmp(const std::string& name, int width, int height, uint32_t (*pixel)(int x, int y));
  void ClearBackBuffer(uint32_t colour);
  // The back buffer's pixels as 0xRRGGBB, rows top first (width: its width in pixels).
  std::vector<uint32_t> ReadBackBuffer(uint32_t* width = nullptr);
  // Pixel (x, y) of the back buffer.
  Rgb ReadPixel(int x, int y);

  std::string folder_;
};

}  // namespace zarvo::test
