// Pasting, the colour key, locking and pixels, filter settings, and the memory-block hooks.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <span>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/idlist.h"
#include "core/coredata.h"
#include "core/errors.h"
#include "core/media_file.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "images/image_state.h"
#include "images/module.h"
#include "memoryblocks/conversion_hooks.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texfile/image_file.h"
#include "platform/gfx/texfile/surface_loader.h"
#include "platform/gfx/texfile/texture_file.h"
#include "platform/window/window.h"
#include "zarvo/images.h"

namespace zarvo {
using namespace images;

// Draws at once through the sprite module's paste hook, passing the image's u and v scales. While
// no hook is linked, nothing is drawn and no error is raised.
void PasteImage(int id, int x, int y, int transparency) {
  ImageEntry* e = CheckedEntry(id);
  if (e && State().paste) State().paste(id, x, y, e->uScale, e->vScale, transparency);
}

void SetImageColorKey(int red, int green, int blue) {
  // Masks each channel to its low 8 bits and sets alpha to full, so 255, 0, 255 becomes
  // 0xFFFF00FF. Later loads and grabs read this key from the state.
  State().colorKey = 0xFF000000u | (uint32_t(red) & 0xFF) << 16 | (uint32_t(green) & 0xFF) << 8 | (uint32_t(blue) & 0xFF);
}

// Locks the whole top level and keeps its pointer and pitch in the entry for WriteImagePixel and
// ReadImagePixel. The lock lasts until UnlockImage, or until the entry is released.
void LockImage(int id) {
  ImageEntry* e = CheckedEntry(id);
  if (!e) return;
  if (e->locked) {
    RuntimeErrorMessage("Failed to lock image for image library as it's already locked");
    return;
  }
  gfx::LockedRect lr{};
  if (!e->texture || e->texture->LockRect(0, &lr, nullptr, 0) != gfx::D3D_OK) {
    RuntimeErrorMessage("Failed to lock image for image library");
    return;
  }
  e->lockedPitch = lr.Pitch;
  e->lockedBits = static_cast<uint8_t*>(lr.pBits);
  e->locked = 1;
}

// Calling it on an image that is not locked does nothing.
void UnlockImage(int id) {
  ImageEntry* e = CheckedEntry(id);
  if (!e || !e->locked) return;
  if (e->texture) e->texture->UnlockRect(0);
  e->locked = 0;
  e->lockedBits = nullptr;
  e->lockedPitch = 0;
}

}  // namespace zarvo

namespace zarvo::images {

namespace {
// The 32-bit word of a locked image's pixel, or null when outside the level or not 32-bit.
uint32_t* LockedPixel(ImageEntry& e, int row, int column) {
  const gfx::SurfaceDesc d = TopDesc(e.texture.get());
  // Only uncompressed 32-bit levels are addressed as words. Other formats give null, so writes and
  // reads on them are skipped without a message.
  if (!e.lockedBits || gfx::BitsPerPixel(d.Format) != 32 || gfx::IsCompressed(d.Format)) return nullptr;
  // The bounds are the texture level's, not the picture's, so texels in the power-of-two padding
  // can be reached.
  if (row < 0 || column < 0 || uint32_t(row) >= d.Height || uint32_t(column) >= d.Width) return nullptr;
  // Rows step by the locked pitch, which can be larger than width * 4.
  return reinterpret_cast<uint32_t*>(e.lockedBits + size_t(row) * size_t(e.lockedPitch) + size_t(column) * 4);
}
}  // namespace

}  // namespace zarvo::images

namespace zarvo {
using namespace images;

// Packs alpha, red, green and blue in A8R8G8B8 order, each masked to 8 bits. Out-of-range rows or
// columns and images that are not 32-bit are ignored without an error.
void WriteImagePixel(int id, int row, int column, int alpha, int red, int green, int blue) {
  ImageEntry* e = CheckedEntry(id);
  if (!e) return;
  if (!e->locked) {
    RuntimeErrorMessage("Unable to modify texture data for image library as it isn't locked");
    return;
  }
  if (uint32_t* p = LockedPixel(*e, row, column))
    *p = (uint32_t(alpha) & 0xFF) << 24 | (uint32_t(red) & 0xFF) << 16 | (uint32_t(green) & 0xFF) << 8 |
         (uint32_t(blue) & 0xFF);
}

void ReadImagePixel(int id, int row, int column, int* red, int* green, int* blue) {
  ImageEntry* e = CheckedEntry(id);
  if (!e) return;
  if (!e->locked) {
    RuntimeErrorMessage("Unable to get texture data for image library as it isn't locked");
    return;
  }
  // A null output pointer skips the read. The outputs are also left unchanged when the pixel is
  // out of range.
  if (!red || !green || !blue) return;
  if (const uint32_t* p = LockedPixel(*e, row, column)) {
    *red = int((*p >> 16) & 0xFF);
    *green = int((*p >> 8) & 0xFF);
    *blue = int(*p & 0xFF);
  }
}

// Rewrites the alpha byte of every non-zero pixel within the picture, not the padding, while
// keeping its colour; pixels that are entirely zero stay as they are. Fails with a message while
// the image is locked through LockImage. Formats other than uncompressed 32-bit are locked and
// unlocked unchanged.
void SetImageTranslucency(int id, int alpha) {
  ImageEntry* e = CheckedEntry(id);
  if (!e) return;
  gfx::LockedRect lr{};
  if (!e->texture || e->locked || e->texture->LockRect(0, &lr, nullptr, 0) != gfx::D3D_OK) {
    RuntimeErrorMessage("Failed to lock texture in translucency for image library");
    return;
  }
  const gfx::SurfaceDesc d = TopDesc(e->texture.get());
  if (gfx::BitsPerPixel(d.Format) == 32 && !gfx::IsCompressed(d.Format)) {
    const uint32_t a = (uint32_t(alpha) & 0xFF) << 24;
    const int w = std::min(e->width, int(d.Width)), h = std::min(e->height, int(d.Height));
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch));
      for (int x = 0; x < w; ++x)
        if (row[x] != 0) row[x] = (row[x] & 0x00FFFFFFu) | a;
    }
  }
  e->texture->UnlockRect(0);
}

void SetImageMemoryMode(int mode) {
  // An invalid mode is reported but still stored.
  if (mode < 0 || mode > 2) RuntimeErrorMessage("Invalid memory mode specified");
  State().memoryMode = mode;
}

// Sets magnification, minification and mip filtering of sampler 0 together: linear for any
// non-zero flag, none for 0.
void SetImageFiltering(int flag) {
  gfx::Device* d = State().device;
  if (!d) return;
  const uint32_t f = flag ? gfx::D3DTEXF_LINEAR : gfx::D3DTEXF_NONE;
  d->SetSamplerState(0, gfx::D3DSAMP_MAGFILTER, f);
  d->SetSamplerState(0, gfx::D3DSAMP_MINFILTER, f);
  d->SetSamplerState(0, gfx::D3DSAMP_MIPFILTER, f);
}

// Mode 0, 1 or 2 picks none, point or linear for all three filters of sampler 0. Other modes are
// ignored without a message.
void SetImageFilterMode(int mode) {
  gfx::Device* d = State().device;
  if (!d || mode < 0 || mode > 2) return;
  static constexpr uint32_t kFilters[] = {gfx::D3DTEXF_NONE, gfx::D3DTEXF_POINT, gfx::D3DTEXF_LINEAR};
  d->SetSamplerState(0, gfx::D3DSAMP_MAGFILTER, kFilters[mode]);
  d->SetSamplerState(0, gfx::D3DSAMP_MINFILTER, kFilters[mode]);
  d->SetSamplerState(0, gfx::D3DSAMP_MIPFILTER, kFilters[mode]);
}

void SetImageMipmapBias(float bias) {
  gfx::Device* d = State().device;
  if (!d) return;
  uint32_t bits = 0;
  // The sampler state takes a 32-bit value, so the float's bit pattern is copied in unchanged
  // rather than converted.
  std::memcpy(&bits, &bias, sizeof bits);
  d->SetSamplerState(0, gfx::D3DSAMP_MIPMAPLODBIAS, bits);
}

// Returns the stored name, cut to kMaxFileName characters; the pointer is valid only while the
// entry lives. An absent image gives null without an error.
const char* GetImageFileName(int id) {
  if (!IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return nullptr;
  }
  ImageEntry* e = State().list.Find(id);
  return e ? e->fileName.c_str() : nullptr;
}

}  // namespace zarvo

namespace zarvo::images {

// Memory-block hook. With take 0 it frees the buffer an earlier call handed out. Otherwise it
// resets pixels, fills in width, height and depth, and copies the picture's rows tightly packed
// (row = width * depth / 8). A size of 1 with null data marks an image that could not be read:
// locked, compressed, or with a level format whose bit count differs from depth.
void GetImageData(int id, memoryblocks::PixelData* pixels, int take) {
  if (!pixels) return;
  if (take == 0) {
    std::unique_ptr<uint8_t[]> owned(pixels->data);  // frees what take 1 handed out
    pixels->data = nullptr;
    return;
  }
  *pixels = memoryblocks::PixelData{};
  ImageEntry* e = State().list.Find(id);
  if (!e || !e->texture) return;
  const gfx::SurfaceDesc d = TopDesc(e->texture.get());
  const int bytes = e->depth / 8;
  // Clamped to the top level so the copy never reads past it.
  const uint32_t w = std::min(uint32_t(std::max(e->width, 0)), d.Width);
  const uint32_t h = std::min(uint32_t(std::max(e->height, 0)), d.Height);
  pixels->width = w;
  pixels->height = h;
  pixels->depth = uint32_t(e->depth);
  if (e->locked || bytes <= 0 || gfx::BitsPerPixel(d.Format) != e->depth || gfx::IsCompressed(d.Format)) {
    pixels->size = 1;
    return;
  }
  gfx::LockedRect lr{};
  if (e->texture->LockRect(0, &lr, nullptr, gfx::D3DLOCK_READONLY) != gfx::D3D_OK) {
    pixels->size = 1;
    return;
  }
  const size_t row = size_t(w) * size_t(bytes);
  // At least one byte is allocated, even for an empty picture.
  auto data = std::make_unique<uint8_t[]>(std::max<size_t>(row * h, 1));
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(data.get() + y * row, static_cast<const uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch), row);
  e->texture->UnlockRect(0);
  pixels->size = uint32_t(row * h);
  pixels->data = data.release();
}

// Memory-block hook that writes tightly packed 16- or 32-bit rows into image id. It remakes the
// image as A1R5G5B5 or A8R8G8B8 when it is absent or differs in width, height or depth. size must
// cover width * height * depth / 8 bytes; for example, 4 by 2 at 32 bits needs 32. Any rejected
// input returns without a message.
void SetImageData(int id, uint32_t width, uint32_t height, uint32_t depth, const uint8_t* data, uint32_t size) {
  ImageState& s = State();
  if (!data || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return;
  // Only 16- and 32-bit pixel data have a texture format to go into.
  if (depth != 16 && depth != 32) return;
  const size_t bytes = depth / 8;
  if (size_t(size) < size_t(width) * height * bytes) return;
  ImageEntry* e = s.list.Find(id);
  // An existing cube-mapped image has no 2D texture and is left alone.
  if (e && !e->texture) return;
  if (!e || uint32_t(e->width) != width || uint32_t(e->height) != height || uint32_t(e->depth) != depth) {
    // DeleteImageInternal lets the 3D object module drop its references before the old texture is
    // freed.
    DeleteImageInternal(id);
    if (!MakeImageInternal(id, int(width), int(height), 0, depth == 16 ? gfx::FMT_A1R5G5B5 : gfx::FMT_A8R8G8B8))
      return;
    e = s.list.Find(id);
  }
  const gfx::SurfaceDesc d = TopDesc(e->texture.get());
  // A level whose format does not match the data's depth, or an image locked through LockImage, is
  // left unwritten.
  if (size_t(gfx::BitsPerPixel(d.Format)) != depth || gfx::IsCompressed(d.Format) || e->locked) return;
  gfx::LockedRect lr{};
  if (e->texture->LockRect(0, &lr, nullptr, 0) != gfx::D3D_OK) return;
  const uint32_t rows = std::min(height, d.Height);
  const size_t copy = size_t(std::min(width, d.Width)) * bytes;
  // Source rows are width * bytes apart, while destination rows follow the locked pitch.
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch), data + size_t(y) * width * bytes,
                copy);
  e->texture->UnlockRect(0);
  // Only a completed write notifies the sprite module.
  NotifyImagesChanged();
}

}  // namespace zarvo::images
