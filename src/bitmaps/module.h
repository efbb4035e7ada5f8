// Bitmaps: numbered off-screen render targets with a depth-stencil surface each, bitmap 0
// standing for the screen. The current bitmap is render target 0 of the device and the render
// surface of CoreData, so every kind of drawing lands in it. Loading files into bitmaps,
// copies (whole, by rectangles, scaled), four pixel passes (mirror, flip, fade, blur), queries,
// and the memory-block conversion hooks. Errors 1001-1003 and 116.
#pragma once

#include <cstdint>

#include "core/module.h"
#include "memoryblocks/conversion_hooks.h"
#include "zarvo/bitmaps.h"

namespace zarvo::gfx {
class Surface;
}

namespace zarvo::bitmaps {

constexpr int kMaxBitmapId = 22000000;

// Entry points.
bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);

// Memory-block conversion hooks: pixel rows of a bitmap, and a bitmap made from them.
void GetBitmapData(int bitmap, memoryblocks::PixelData* pixels, int take);
void SetBitmapData(int bitmap, uint32_t width, uint32_t height, uint32_t depth, const uint8_t* data, uint32_t size);

// For tests and diagnostics: a bitmap's colour surface (the back buffer for 0) and depth
// surface, or null; the format new bitmaps get; the number of entries (bitmap 0 included).
gfx::Surface* GetBitmapSurface(int bitmap);
gfx::Surface* GetBitmapDepthSurface(int bitmap);
uint32_t GetBitmapFormat();
int BitmapCount();

}  // namespace zarvo::bitmaps
