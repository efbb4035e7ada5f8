// Pixels through memory blocks with the whole engine: a bitmap into a block and back into a
// new bitmap, and an image into a block and back into a new image, through the real bitmap
// module and image store on a device under Xvfb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmaps/module.h"
#include "images/module.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texfile/image_data.h"
#include "platform/gfx/texfile/image_file.h"
#include "support/engine_fixture.h"
#include "zarvo/bitmaps.h"
#include "zarvo/images.h"
#include "zarvo/memoryblocks.h"

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

uint32_t Pattern(int x, int y) {
  return 0xFF000000u | uint32_t(x * 37) << 16 | uint32_t(y * 53) << 8 | uint32_t(x ^ y);
}

// 32-bit pixels of the top-left width x height of a locked surface.
std::vector<uint32_t> Read(gfx::Surface* surface, int width, int height) {
  std::vector<uint32_t> out;
  gfx::LockedRect lr{};
  if (!surface || surface->LockRect(&lr, nullptr, gfx::D3DLOCK_READONLY) != gfx::D3D_OK) return out;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch);
    out.insert(out.end(), row, row + width);
  }
  surface->UnlockRect();
  return out;
}

std::vector<uint32_t> Payload(int block, int count) {
  std::vector<uint32_t> out(static_cast<size_t>(count));
  const auto* p = static_cast<const uint8_t*>(GetMemoryBlockPointer(block));
  if (p) std::memcpy(out.data(), p + 12, out.size() * 4);
  return out;
}

std::vector<uint32_t> Header(int block) {
  return {ReadMemoryBlockDword(block, 0), ReadMemoryBlockDword(block, 4), ReadMemoryBlockDword(block, 8)};
}

class PixelRoundTripTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(StartEngine(0, 640, 480, nullptr), 0);
  }
};

TEST_F(PixelRoundTripTest, BitmapToBlockToNewBitmapKeepsEveryPixel) {
  CreateBitmap(1, 7, 5);
  gfx::Surface* surface = bitmaps::GetBitmapSurface(1);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(gfx::BitsPerPixel(surface->GetFormat()), 32);
  gfx::LockedRect lr{};
  ASSERT_EQ(surface->LockRect(&lr, nullptr, 0), gfx::D3D_OK);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = Pattern(x, y);
  surface->UnlockRect();
  const std::vector<uint32_t> original = Read(surface, 7, 5);

  MakeMemoryBlockFromBitmap(1, 1);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(GetMemoryBlockSize(1), 12 + 7 * 5 * 4);
  EXPECT_EQ(Header(1), (std::vector<uint32_t>{7, 5, 32}));
  EXPECT_EQ(Payload(1, 7 * 5), original);

  MakeBitmapFromMemoryBlock(2, 1);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(BitmapWidth(2), 7);
  EXPECT_EQ(BitmapHeight(2), 5);
  EXPECT_EQ(BitmapDepth(2), 32);
  EXPECT_EQ(Read(bitmaps::GetBitmapSurface(2), 7, 5), original);
  EXPECT_EQ(CurrentBitmap(), 1);  // a bitmap made from a block is not made current

  // A block of another size remakes the bitmap, and the screen becomes current.
  MakeMemoryBlockFromBitmap(3, 0);
  EXPECT_EQ(Header(3), (std::vector<uint32_t>{640, 480, 32}));
  EXPECT_EQ(GetMemoryBlockSize(3), 12 + 640 * 480 * 4);
  MakeBitmapFromMemoryBlock(1, 3);
  EXPECT_EQ(BitmapWidth(1), 640);
  EXPECT_EQ(CurrentBitmap(), 0);
  EXPECT_EQ(errorCode(), 0);

  MakeMemoryBlockFromBitmap(4, 9);
  EXPECT_EQ(errorCode(), 1002);
  EXPECT_EQ(MemoryBlockExists(4), 0);
}

TEST_F(PixelRoundTripTest, ImageToBlockToNewImageKeepsEveryPixel) {
  char pattern[] = "/tmp/zarvo_roundtrip_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  gfx::ImageData picture;
  ASSERT_EQ(gfx::AllocateImage(gfx::FMT_A8R8G8B8, 13, 7, 1, 1, picture), gfx::ImageResult::Ok);
  gfx::SurfacePixels view = picture.View(0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      reinterpret_cast<uint32_t*>(view.bits + y * view.pitch)[x] = (Pattern(x, y) & 0x00FFFFFFu) | uint32_t(x * 19)
                                                                                                       << 24;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(gfx::EncodeImage(gfx::IFF_PNG, picture, bytes), gfx::ImageResult::Ok);
  const std::string file = (folder / "alpha.png").string();
  ASSERT_EQ(gfx::WriteFileBytes(file, bytes), gfx::ImageResult::Ok);

  LoadImage(file.c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  gfx::Surface* top = nullptr;
  ASSERT_EQ(images::GetImageTexture(1)->GetSurfaceLevel(0, &top), gfx::D3D_OK);
  const std::vector<uint32_t> original = Read(top, 13, 7);
  ASSERT_EQ(original.size(), 13u * 7u);

  MakeMemoryBlockFromImage(1, 1);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(Header(1), (std::vector<uint32_t>{13, 7, 32}));
  EXPECT_EQ(GetMemoryBlockSize(1), 12 + 13 * 7 * 4);
  EXPECT_EQ(Payload(1, 13 * 7), original);

  MakeImageFromMemoryBlock(2, 1);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(images::GetImageWidth(2), 13);
  EXPECT_EQ(images::GetImageHeight(2), 7);
  gfx::Surface* copy = nullptr;
  ASSERT_NE(images::GetImageTexture(2), nullptr);
  ASSERT_EQ(images::GetImageTexture(2)->GetSurfaceLevel(0, &copy), gfx::D3D_OK);
  EXPECT_EQ(Read(copy, 13, 7), original);

  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace zarvo::test
