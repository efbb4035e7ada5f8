// An engine started headless with the bitmap module, pixels written and read back by locking
// bitmap surfaces, and picture files written to a temporary folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/texfile/image_data.h"
#include "support/engine_fixture.h"

namespace zarvo::gfx {
class Device;
class Surface;
}  // namespace zarvo::gfx

namespace zarvo::test {

using PixelFn = std::function<uint32_t(int x, int y)>;

class BitmapTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  gfx::Device* device();
  // Every pixel of a surface (2- or 4-byte pixels), row after row; empty when it cannot be locked.
  static std::vector<uint32_t> Pixels(gfx::Surface* surface);
  std::vector<uint32_t> Pixels(int bitmap);
  uint32_t Pixel(int bitmap, int x, int y);
  // Sets every pixel of the bitmap's surface from pixel(x, y).
  void Fill(int bitmap, const PixelFn& pixel);
  // A picture file of that kind whose pixel (x, y) is pixel(x, y) (A8R8G8B8); returns its path.
  std::string WriteImageFile(const std::string& name, gfx::ImageFileFormat kind, int width, int height,
                             const PixelFn& pixel);

  std::string folder_;
};

}  // namespace zarvo::test
