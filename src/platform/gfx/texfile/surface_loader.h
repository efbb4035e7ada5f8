// Copying pixels between levels of any formats and sizes: colour key, filtering and
// conversion in the order D3DX applies them. Also mip-chain generation.
#pragma once

#include <cstdint>

#include "platform/gfx/texfile/image_data.h"
#include "platform/gfx/texfile/pixel_convert.h"

namespace zarvo::gfx {

// Published D3DX filter values.
constexpr uint32_t D3DX_FILTER_NONE = 1;
constexpr uint32_t D3DX_FILTER_POINT = 2;
constexpr uint32_t D3DX_FILTER_LINEAR = 3;
constexpr uint32_t D3DX_FILTER_TRIANGLE = 4;
constexpr uint32_t D3DX_FILTER_BOX = 5;
constexpr uint32_t D3DX_FILTER_MIRROR_U = 0x10000;
constexpr uint32_t D3DX_FILTER_MIRROR_V = 0x20000;
constexpr uint32_t D3DX_FILTER_MIRROR_W = 0x40000;
constexpr uint32_t D3DX_FILTER_MIRROR = 0x70000;
constexpr uint32_t D3DX_FILTER_DITHER = 0x80000;
constexpr uint32_t D3DX_DEFAULT = 0xFFFFFFFF;
constexpr uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFE;

// The filter D3DX_DEFAULT stands for when loading (triangle with dithering; we do not
// dither) and when building mip levels (box).
constexpr uint32_t kDefaultImageFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
constexpr uint32_t kDefaultMipFilter = D3DX_FILTER_BOX;

// False for filter values D3DX would refuse.
bool IsValidFilter(uint32_t filter);

// Pixels whose A8R8G8B8 value equals the key become transparent black; key 0 does nothing.
void ApplyColorKey(WideImage& img, uint32_t colorKey);

// Scales to a new size. NONE crops or pads with transparent black; POINT takes the nearest
// pixel; LINEAR is bilinear; BOX averages the covered area; TRIANGLE is a tent as wide as
// the scale. Samples beyond an edge wrap, or mirror with the MIRROR bits.
ImageResult ResampleWide(const WideImage& src, int width, int height, uint32_t filter, WideImage& out);

// D3DXLoadSurfaceFromMemory: rectangles default to the whole level when null.
ImageResult LoadSurfacePixels(const SurfacePixels& dst, const PixelRect* dstRect, const ConstSurfacePixels& src,
                              const PixelRect* srcRect, uint32_t filter, uint32_t colorKey);

// Fills levels from `firstLevel` on, each from the one before (D3DXFilterTexture).
ImageResult GenerateMipLevels(ImageData& img, int firstLevel, uint32_t mipFilter);

}  // namespace zarvo::gfx
