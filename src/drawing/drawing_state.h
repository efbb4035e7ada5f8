// State shared by the 2D drawing module's source files.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/device.h"

namespace zarvo {
struct CoreData;
}

namespace zarvo::drawing {

struct PixelLock {
  bool locked = false;
  gfx::Surface* surface = nullptr;  // borrowed; checked with the device before every use
  uint8_t* bits = nullptr;          // kept after unlocking, as is the pitch
  int32_t pitch = 0;
  int32_t width = 0, height = 0;
  int32_t bytesPerPixel = 0;  // of the locked surface's own format
};

struct DrawingState {
  CoreData* core = nullptr;
  gfx::Device* (*deviceAccessor)() = nullptr;
  std::unique_ptr<gfx::VertexBuffer> lineBuffer;
  int32_t pixelSize = 0;  // bytes per pixel as last read from the render surface
  PixelLock lock;
};

DrawingState& State();
gfx::Device* Device();

// Bytes per pixel of a surface's format (0 without a surface).
int32_t SurfaceBytesPerPixel(const gfx::Surface* surface);

// Makes sure the held lock still refers to a live, locked surface; forgets it otherwise.
// Returns whether a lock is held.
bool HeldLockValid();

// Writes one pixel into the held lock, within the plotting rules; x and y are wide so that
// offsets from huge centres and radii cannot wrap.
void Plot(int64_t x, int64_t y, uint32_t colour);

}  // namespace zarvo::drawing
