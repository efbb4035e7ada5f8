/*
 * Gives each bitmap test a headless engine at 640 x 480 and its own temporary folder, helpers that
 * read and write a bitmap's pixels by locking its surface, and a writer that encodes an A8R8G8B8
 * picture into a file in that folder. SetUp runs the base setup before making the folder and
 * starting the engine. TearDown runs the base teardown before deleting the folder. Pixel reads
 * every pixel through Pixels and then picks one.
 */
#include "bitmap_fixture.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "bitmaps/module.h"
#include "display/module.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texfile/image_file.h"

namespace zarvo::test {

namespace fs = std::filesystem;

void BitmapTest::SetUp() {
  EngineTest::SetUp();
  // mkdtemp replaces the XXXXXX in place, so after the call the array holds the created folder's
  // name; a null return fails the setup.
  char pattern[] = "/tmp/zarvo_bitmaps_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  folder_ = pattern;
  ASSERT_EQ(StartEngine(0, 640, 480, nullptr), 0);
  ASSERT_NE(device(), nullptr);
  // Before any test creates one, the store already counts one bitmap.
  ASSERT_EQ(bitmaps::BitmapCount(), 1);
}

void BitmapTest::TearDown() {
  EngineTest::TearDown();
  // The error_code overload makes a folder that cannot be removed a silent leftover rather than an
  // exception during teardown.
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

gfx::Device* BitmapTest::device() { return display::GetDisplayDevice(); }

std::vector<uint32_t> BitmapTest::Pixels(gfx::Surface* surface) {
  std::vector<uint32_t> out;
  if (!surface) return out;
  // 32-bit formats give 4 and 16-bit formats give 2; any other size, such as 3 bytes, returns an
  // empty vector without locking.
  const int bytes = gfx::BitsPerPixel(surface->GetFormat()) / 8;
  gfx::LockedRect lr{};
  if ((bytes != 2 && bytes != 4) || surface->LockRect(&lr, nullptr, gfx::D3DLOCK_READONLY) != gfx::D3D_OK) return out;
  for (uint32_t y = 0; y < surface->Height(); ++y) {
    // Rows are stepped by the locked Pitch, which can be wider than Width times the pixel size.
    const uint8_t* row = static_cast<const uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch);
    for (uint32_t x = 0; x < surface->Width(); ++x) {
      uint32_t v = 0;
      // v starts at zero, so a 2-byte pixel leaves the other two bytes of v zero.
      std::memcpy(&v, row + size_t(x) * bytes, size_t(bytes));
      out.push_back(v);
    }
  }
  surface->UnlockRect();
  return out;
}

std::vector<uint32_t> BitmapTest::Pixels(int bitmap) { return Pixels(bitmaps::GetBitmapSurface(bitmap)); }

uint32_t BitmapTest::Pixel(int bitmap, int x, int y) {
  gfx::Surface* s = bitmaps::GetBitmapSurface(bitmap);
  const std::vector<uint32_t> all = Pixels(s);
  // The whole surface is read on each call; a position outside it, or a surface that could not be
  // read, gives the sentinel 0xDEADBEEF.
  if (all.empty() || x < 0 || y < 0 || uint32_t(x) >= s->Width() || uint32_t(y) >= s->Height()) return 0xDEADBEEF;
  return all[size_t(y) * s->Width() + size_t(x)];
}

void BitmapTest::Fill(int bitmap, const PixelFn& pixel) {
  gfx::Surface* s = bitmaps::GetBitmapSurface(bitmap);
  ASSERT_NE(s, nullptr);
  const int bytes = gfx::BitsPerPixel(s->GetFormat()) / 8;
  // A failed ASSERT here returns from Fill early, before anything is locked.
  ASSERT_TRUE(bytes == 2 || bytes == 4);
  gfx::LockedRect lr{};
  ASSERT_EQ(s->LockRect(&lr, nullptr, 0), gfx::D3D_OK);
  for (uint32_t y = 0; y < s->Height(); ++y) {
    uint8_t* row = static_cast<uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch);
    for (uint32_t x = 0; x < s->Width(); ++x) {
      const uint32_t v = pixel(int(x), int(y));
      // Only the first bytes-many bytes of the 32-bit value are stored, so a 2-byte pixel takes
      // just part of what pixel returns.
      std::memcpy(row + size_t(x) * bytes, &v, size_t(bytes));
    }
  }
  s->UnlockRect();
}

std::string BitmapTest::WriteImageFile(const std::string& name, gfx::ImageFileFormat kind, int width, int height,
                                       const PixelFn& pixel) {
  gfx::ImageData img;
  EXPECT_EQ(gfx::AllocateImage(gfx::FMT_A8R8G8B8, width, height, 1, 1, img), gfx::ImageResult::Ok);
  gfx::SurfacePixels v = img.View(0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) reinterpret_cast<uint32_t*>(v.bits + y * v.pitch)[x] = pixel(x, y);
  std::vector<uint8_t> bytes;
  // These are EXPECTs rather than ASSERTs, so a failed encode or write is recorded and the path is
  // still returned.
  EXPECT_EQ(gfx::EncodeImage(kind, img, bytes), gfx::ImageResult::Ok);
  const std::string path = (fs::path(folder_) / name).string();
  EXPECT_EQ(gfx::WriteFileBytes(path, bytes), gfx::ImageResult::Ok);
  return path;
}

}  // namespace zarvo::test
