// The memory-block conversion hooks: a bitmap's pixel rows handed out, and a bitmap (or the
// screen) filled from rows.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "bitmaps/bitmap_state.h"
#include "bitmaps/module.h"
#include "core/coredata.h"
#include "platform/gfx/texfile/texture_file.h"

namespace zarvo::bitmaps {

namespace {

// How rows of a given depth are read when they must be converted into another format.
gfx::Format RowFormat(uint32_t depth) {
  switch (depth) {
    case 16: return gfx::FMT_R5G6B5;  // the engine's 16-bit pixels
    case 24: return gfx::FMT_R8G8B8;
    case 32: return gfx::FMT_A8R8G8B8;
    default: return gfx::FMT_UNKNOWN;
  }
}

}  // namespace

void GetBitmapData(int bitmap, memoryblocks::PixelData* pixels, int take) {
  if (!pixels) return;
  if (take == 0) {
    std::unique_ptr<uint8_t[]> owned(pixels->data);  // frees what take 1 handed out
    pixels->data = nullptr;
    return;
  }
  *pixels = memoryblocks::PixelData{};
  const BitmapEntry* e = State().list.Find(bitmap);
  if (!e) return;
  pixels->width = uint32_t(std::max(e->width, 0));
  pixels->height = uint32_t(std::max(e->height, 0));
  pixels->depth = uint32_t(std::max(e->depth, 0));
  gfx::Surface* surface = ColourSurface(bitmap, *e);
  if (!surface) return;
  // The header describes the rows handed out: never more than the surface holds, at the
  // size its pixels really have.
  const gfx::Rect area = WholeRect(*e, *surface);
  const int bytes = PixelBytes(*surface);
  if (area.right <= 0 || area.bottom <= 0 || bytes <= 0) return;
  SurfaceLock lock(surface, nullptr, gfx::D3DLOCK_READONLY);
  if (!lock.Ok()) return;
  const size_t row = size_t(area.right) * size_t(bytes);
  auto data = std::make_unique<uint8_t[]>(row * size_t(area.bottom));
  for (int y = 0; y < area.bottom; ++y) std::memcpy(data.get() + size_t(y) * row, lock.Row(y), row);
  pixels->width = uint32_t(area.right);
  pixels->height = uint32_t(area.bottom);
  pixels->depth = uint32_t(bytes * 8);
  pixels->size = uint32_t(row * size_t(area.bottom));
  pixels->data = data.release();
}

void SetBitmapData(int bitmap, uint32_t width, uint32_t height, uint32_t depth, const uint8_t* data, uint32_t size) {
  BitmapState& s = State();
  if (bitmap < 0 || bitmap > kMaxBitmapId || !s.core || !data || width == 0 || height == 0) return;
  if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return;
  const gfx::Format rowFormat = RowFormat(depth);
  if (rowFormat == gfx::FMT_UNKNOWN) return;
  const uint64_t rowBytes = uint64_t(width) * (depth / 8);
  if (uint64_t(size) < rowBytes * height) return;  // never read past the data handed over

  if (bitmap > 0) {
    const BitmapEntry* e = s.list.Find(bitmap);
    if (!e || uint32_t(e->width) != width || uint32_t(e->height) != height || uint32_t(e->depth) != depth) {
      if (e) {
        ReleaseBitmap(bitmap);
        MakeCurrent(0);
      }
      std::unique_ptr<BitmapEntry> entry = NewEntry(int(width), int(height));
      if (!entry) return;
      s.list.AddOrReplace(bitmap, std::move(entry));
    }
  }
  const BitmapEntry* e = s.list.Find(bitmap);
  gfx::Surface* surface = e ? ColourSurface(bitmap, *e) : nullptr;
  if (!surface) return;
  // Rows wider or taller than the surface (the screen) are cut to it.
  const int32_t columns = int32_t(std::min<uint64_t>(width, surface->Width()));
  const int32_t rows = int32_t(std::min<uint64_t>(height, surface->Height()));
  const int bytes = PixelBytes(*surface);
  if (uint32_t(bytes) * 8 == depth) {
    SurfaceLock lock(surface, nullptr, 0);
    if (!lock.Ok()) return;
    for (int32_t y = 0; y < rows; ++y)
      std::memcpy(lock.Row(y), data + size_t(y) * rowBytes, size_t(columns) * size_t(bytes));
    return;
  }
  // Rows of another depth than the surface's are converted on the way in.
  const gfx::Rect area{0, 0, columns, rows};
  gfx::LoadSurfaceFromMemory(surface, &area, data, rowFormat, uint32_t(rowBytes), &area, gfx::D3DX_FILTER_NONE, 0);
}

}  // namespace zarvo::bitmaps
