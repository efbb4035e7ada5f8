// Bitmaps: numbered off-screen render targets with a depth-stencil surface each, bitmap 0
// standing for the screen. The current bitmap is render target 0 of the device and the render
// surface of CoreData, so every kind of drawing lands in it. Loading files into bitmaps,
// copies (whole, by rectangles, scaled), four pixel passes (mirror, flip, fade, blur), queries,
// and the memory-block conversion hooks. Errors 1001-1003 and 116.
#pragma once

#include <cstdint>

#include "core/module.h"
#include "memoryblocks/conversion_hooks.h"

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

// Commands.
void CreateBitmap(int bitmap, int width, int height);
void LoadBitmap(const char* file, int bitmap);
void DeleteBitmap(int bitmap);
void CopyBitmap(int fromBitmap, int toBitmap);
void CopyBitmapRect(int fromBitmap, int left, int top, int right, int bottom, int toBitmap, int toLeft, int toTop,
                    int toRight, int toBottom);
void MirrorBitmap(int bitmap);
void FlipBitmap(int bitmap);
void FadeBitmap(int bitmap, int percent);
void BlurBitmap(int bitmap, int radius);
void SetCurrentBitmap(int bitmap);
int CurrentBitmap();
int BitmapExists(int bitmap);
int BitmapWidth(int bitmap);
int BitmapHeight(int bitmap);
int BitmapDepth(int bitmap);
int BitmapMirrored(int bitmap);
int BitmapFlipped(int bitmap);
int CurrentBitmapExists();
int CurrentBitmapWidth();
int CurrentBitmapHeight();
int CurrentBitmapDepth();
int CurrentBitmapMirrored();
int CurrentBitmapFlipped();
// -1: the back buffer's format; anything else is taken as a surface format code.
void SetBitmapFormat(int format);
void ResetScreenBitmap();
// Commands that exist only to raise error 116.
void UnsupportedBitmapCommand();

// Memory-block conversion hooks: pixel rows of a bitmap, and a bitmap made from them.
void GetBitmapData(int bitmap, memblocks::PixelData* pixels, int take);
void SetBitmapData(int bitmap, uint32_t width, uint32_t height, uint32_t depth, const uint8_t* data, uint32_t size);

// For tests and diagnostics: a bitmap's colour surface (the back buffer for 0) and depth
// surface, or null; the format new bitmaps get; the number of entries (bitmap 0 included).
gfx::Surface* GetBitmapSurface(int bitmap);
gfx::Surface* GetBitmapDepthSurface(int bitmap);
uint32_t GetBitmapFormat();
int BitmapCount();

}  // namespace zarvo::bitmaps
