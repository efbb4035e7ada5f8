// What the bitmap module's source files share: the entries, the module state, the ID checks
// and a scoped surface lock.
#pragma once

#include <cstdint>
#include <memory>

#include "common/idlist.h"
#include "platform/gfx/device.h"

namespace zarvo {
struct CoreData;
}

namespace zarvo::bitmaps {

struct BitmapEntry {
  std::unique_ptr<gfx::Surface> colourSurface;  // none for bitmap 0 (the back buffer)
  std::unique_ptr<gfx::Surface> depthSurface;   // none for bitmap 0 (CoreData's depth surface)
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;  // bits per pixel
  int32_t mirrored = 0;
  int32_t flipped = 0;
};

struct BitmapState {
  IdList<BitmapEntry> list;
  CoreData* core = nullptr;
  gfx::Device* device = nullptr;
  gfx::Direct3D* d3d = nullptr;
  gfx::Format bitmapFormat = gfx::FMT_X8R8G8B8;
  int32_t bitmapDepth = 0;
  int32_t pixelSize = 0;
  // The screen's depth surface as it was handed over, so that the screen can be made current
  // again while the display has already withdrawn its surfaces (before a reset).
  gfx::Surface* screenDepth = nullptr;
};

BitmapState& State();


// The ID check (0 to the largest ID) and the existence check of the commands; null after
// raising 1001 or 1002.
BitmapEntry* CheckedEntry(int bitmap);
// The colour surface commands work on: the entry's own, or the back buffer for bitmap 0.
gfx::Surface* ColourSurface(int bitmap, const BitmapEntry& entry);
// Bytes per pixel of a surface's format (0 when it is not a whole number of bytes).
int PixelBytes(const gfx::Surface& surface);

// Locks a rectangle (null: all) for the life of the object.
class SurfaceLock {
 public:
  SurfaceLock(gfx::Surface* surface, const gfx::Rect* rect, uint32_t flags) {
    if (surface && surface->LockRect(&locked_, rect, flags) == gfx::D3D_OK && locked_.pBits) surface_ = surface;
  }
  ~SurfaceLock() {
    if (surface_) surface_->UnlockRect();
  }
  SurfaceLock(const SurfaceLock&) = delete;
  SurfaceLock& operator=(const SurfaceLock&) = delete;
  bool Ok() const { return surface_ != nullptr; }
  uint8_t* Row(int y) const { return static_cast<uint8_t*>(locked_.pBits) + size_t(y) * size_t(locked_.Pitch); }

 private:
  gfx::Surface* surface_ = nullptr;
  gfx::LockedRect locked_{};
};

// The rectangle (0, 0, width, height) of a bitmap, cut to what its surface holds; empty
// (right or bottom 0) when nothing is left.
gfx::Rect WholeRect(const BitmapEntry& entry, const gfx::Surface& surface);

// Makes a bitmap the device's target and CoreData's render surface, without checks.
void MakeCurrent(int bitmap);
// Creates the surfaces of a new entry (no ID, not current, not cleared). Shows "Failed to
// create new bitmap" and returns null when the colour surface cannot be made.
std::unique_ptr<BitmapEntry> NewEntry(int width, int height);
// Releases a bitmap's surfaces and removes its entry; the screen becomes current first when
// the bitmap was.
void ReleaseBitmap(int bitmap);

}  // namespace zarvo::bitmaps
