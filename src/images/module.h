// The image store: numbered textures with their picture sizes, loaded from files, grabbed
// from the back buffer, made empty or from pixel data; the load colour key, stage-0 filter
// commands, and icons. Lookups for other modules are in image_lookups.h.
#pragma once

#include <cstdint>

#include "core/module.h"
#include "images/image_lookups.h"
#include "memoryblocks/conversion_hooks.h"
#include "zarvo/images.h"

namespace zarvo {
struct CoreData;
struct ErrorRecord;
}  // namespace zarvo

namespace zarvo::images {

constexpr int kMaxImageId = 22000000;

// Entry points.
bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);

// Memory-block conversion hooks: pixel rows of an image, and an image made from them.
void GetImageData(int id, memoryblocks::PixelData* pixels, int take);
void SetImageData(int id, uint32_t width, uint32_t height, uint32_t depth, const uint8_t* data, uint32_t size);

// State for tests and diagnostics.
gfx::Format GetImageTextureFormat();
uint32_t GetColorKey();
int GetImageMemoryMode();
int GetImageDepth(int id);
int ImageCount();
// Bits per pixel of a format as the store counts them (32, 24, 16, 8 or 0).
int FormatBits(gfx::Format format);

}  // namespace zarvo::images
