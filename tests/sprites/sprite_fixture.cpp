/*
 * Gives sprite tests an engine started at 640 by 480 with a scratch folder per process, plus
 * helpers that fill in-memory images with one colour, write 24-bit BMP files into that folder,
 * clear the device's render target and copy it back to CPU memory for pixel checks. SetUp must run
 * before any helper, since device() and folder_ are only usable after it. TearDown runs the base
 * teardown before removing the folder. ReadPixel copies the whole back buffer through
 * ReadBackBuffer on every call.
 */
#include "sprite_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>

#include "display/module.h"
#include "images/image_lookups.h"
#include "platform/gfx/device.h"

namespace zarvo::test {

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

void SpriteTest::SetUp() {
  EngineTest::SetUp();
  // The process id in the name keeps test processes running side by side from sharing files; each
  // test's TearDown removes the folder and the next SetUp makes it again.
  folder_ = (std::filesystem::temp_directory_path() / ("zarvo_sprites_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder_);
  // An ASSERT in SetUp ends the test at once when the engine does not start (a non-zero result) or
  // has no device.
  ASSERT_EQ(StartEngine(0, 640, 480, nullptr), 0);
  ASSERT_NE(device(), nullptr);
}

void SpriteTest::TearDown() {
  EngineTest::TearDown();
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing during teardown.
  std::filesystem::remove_all(folder_, ec);
}

gfx::Device* SpriteTest::device() { return display::GetDisplayDevice(); }

void SpriteTest::MakeSolidImage(int image, int width, int height, uint32_t colour) {
  gfx::Texture* t = images::MakeImage(image, width, height);
  ASSERT_NE(t, nullptr);
  gfx::SurfaceDesc desc;
  ASSERT_EQ(t->GetLevelDesc(0, &desc), gfx::D3D_OK);
  // Only 32-bit formats are accepted, because the fill loop writes one uint32_t per pixel.
  ASSERT_TRUE(desc.Format == gfx::FMT_A8R8G8B8 || desc.Format == gfx::FMT_X8R8G8B8);
  gfx::LockedRect lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), gfx::D3D_OK);
  for (uint32_t y = 0; y < desc.Height; ++y) {
    // Rows are stepped by Pitch rather than Width * 4, because a locked row may carry padding.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
    for (uint32_t x = 0; x < desc.Width; ++x) row[x] = colour;
  }
  t->UnlockRect(0);
}

std::string SpriteTest::WriteBmp(const std::string& name, int width, int height, uint32_t (*pixel)(int, int)) {
  const std::string path = folder_ + "/" + name;
  // Each BMP row is padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
  const int rowBytes = (width * 3 + 3) & ~3;
  const uint32_t dataSize = uint32_t(rowBytes) * uint32_t(height);
  // The 54 bytes are the 14-byte file header and the 40-byte info header; put32 writes
  // little-endian, and every field not set stays zero.
  std::vector<uint8_t> file(54 + dataSize, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, uint32_t(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  // One plane at offset 26 and 24 bits per pixel at offset 28.
  file[26] = 1;
  file[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < height; ++y) {
    // A positive height means rows are stored bottom-up, so image row y goes to file row height -
    // 1 - y.
    uint8_t* row = &file[54 + size_t(height - 1 - y) * rowBytes];
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      // The BMP stores blue, green, red, so the low byte of 0xRRGGBB comes first.
      row[x * 3 + 0] = uint8_t(c), row[x * 3 + 1] = uint8_t(c >> 8), row[x * 3 + 2] = uint8_t(c >> 16);
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  // EXPECT rather than ASSERT because the function returns a value; the path is returned even when
  // the file could not be opened.
  EXPECT_NE(f, nullptr);
  if (f) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  return path;
}

void SpriteTest::ClearBackBuffer(uint32_t colour) {
  device()->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, colour, 1.0f, 0);
}

std::vector<uint32_t> SpriteTest::ReadBackBuffer(uint32_t* width) {
  gfx::Device* d = device();
  gfx::Surface* rt = nullptr;
  EXPECT_EQ(d->GetRenderTarget(0, &rt), gfx::D3D_OK);
  if (!rt) return {};
  gfx::SurfaceDesc desc;
  rt->GetDesc(&desc);
  if (width) *width = desc.Width;
  std::unique_ptr<gfx::Surface> copy;
  // The render target is copied into a system-memory surface, which is the surface that gets
  // locked and read.
  EXPECT_EQ(d->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, gfx::D3DPOOL_SYSTEMMEM, &copy),
            gfx::D3D_OK);
  EXPECT_EQ(d->GetRenderTargetData(rt, copy.get()), gfx::D3D_OK);
  gfx::LockedRect lr;
  EXPECT_EQ(copy->LockRect(&lr, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < desc.Height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch);
    // The top byte is masked off so comparisons do not depend on whether the format is A8R8G8B8 or
    // X8R8G8B8.
    for (uint32_t x = 0; x < desc.Width; ++x) pixels.push_back(row[x] & 0xFFFFFFu);
  }
  copy->UnlockRect();
  return pixels;
}

Rgb SpriteTest::ReadPixel(int x, int y) {
  uint32_t width = 0;
  const std::vector<uint32_t> pixels = ReadBackBuffer(&width);
  if (pixels.empty()) return {0, 0, 0};
  // Row-major index y * width + x, with no bounds check on x or y.
  const uint32_t c = pixels[size_t(y) * width + size_t(x)];
  return Rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

}  // namespace zarvo::test
