/*
 * Keeps a table of numbered images, each holding a Direct3D texture or a cube texture, made by
 * loading files, creating empty or render-target textures, grabbing from the back buffer, or
 * filling from memory-block pixel data. All module state lives in the single ImageState reached
 * through S(). The module hooks call Constructor, PassCoreData and RefreshD3D to attach the
 * device, choose a texture format and relink the callbacks registered by the sprite and 3D object
 * modules. A load or make first discards whatever image had the same ID, and a successful one
 * calls the images-changed callback; a delete first lets the 3D object module drop its references
 * to the texture. Locking exposes the top level for reading and writing 32-bit pixels, and a
 * separate path decodes icon or picture files into 48-pixel window icons.
 */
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
#include "images/module.h"
#include "memoryblocks/conversion_hooks.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texfile/image_file.h"
#include "platform/gfx/texfile/surface_loader.h"
#include "platform/gfx/texfile/texture_file.h"
#include "platform/window/window.h"

namespace zarvo::images {

namespace {

// Both the stored name and the name LoadInternalImage searches for are cut to this length, so the
// two compare alike even for longer names.
constexpr size_t kMaxFileName = 255;   // characters kept of a file name
// Cap on what NextPow2 rounds up to; SetImageData also refuses pixel data with a wider or taller
// side.
constexpr uint32_t kMaxTextureSide = 8192;
// Same layout as the value SetImageColorKey builds: the 0xFF000000 top byte with red, green and
// blue all zero. Destructor restores this value.
constexpr uint32_t kDefaultColorKey = 0xFF000000u;
// FormatBits counts this format as 16 bits and the next one as 8.
constexpr gfx::Format kFormatA8P8 = gfx::Format(40);
constexpr gfx::Format kFormatP8 = gfx::Format(41);

// One numbered image. Every entry in the list holds either texture or cube, because a load that
// yields neither is never added. width and height are the picture's size, which can be smaller
// than the power-of-two top level; uScale and vScale give the fraction of the texture the picture
// covers.
struct ImageEntry {
  std::unique_ptr<gfx::Texture> texture;
  std::unique_ptr<gfx::CubeTexture> cube;  // cube-mapped loads hold this instead of texture
  void* auxTexture = nullptr;  // not owned
  // Only stored by SetImageAuxTexture and returned by GetImageAuxTexture; nothing here reads it.
  int32_t auxValue = 0;
  int32_t width = 0;
  int32_t height = 0;
  // Bits per pixel of the top level from FormatBits, so 0 for formats that function does not list.
  int32_t depth = 0;
  // Set by LockImage and cleared by UnlockImage; while set, lockedBits and lockedPitch point into
  // the locked top level and ReleaseEntry unlocks before freeing.
  uint8_t locked = 0;
  // Picture width over top-level width, never above 1. A 100-pixel picture in a 128-wide level
  // gives 0.78125.
  float uScale = 1.0f;
  float vScale = 1.0f;
  int32_t lockedPitch = 0;
  uint8_t* lockedBits = nullptr;
  std::string fileName;
};

// Module-wide state. device and d3d come from the display module in Constructor, core arrives in
// PassCoreData, and the three callbacks are filled from the registered copies kept outside this
// struct.
struct ImageState {
  IdList<ImageEntry> list;
  gfx::Device* device = nullptr;
  gfx::Direct3D* d3d = nullptr;
  CoreData* core = nullptr;
  gfx::Format textureFormat = gfx::FMT_A8R8G8B8;
  uint32_t colorKey = kDefaultColorKey;
  // Size of the most recent file load after dividing and trimming to the top level.
  // TextureFromFile and CubeFromFile write it and LoadImageInternal reads it straight after an
  // exact-size load.
  int lastLoadedWidth = 0;
  int lastLoadedHeight = 0;
  // Only stored and returned; range is checked in SetImageMemoryMode.
  int memoryMode = 0;
  PasteImageFn paste = nullptr;
  ImagesChangedFn imagesChanged = nullptr;
  ClearObjectsOfTextureRefFn clearObjects = nullptr;
};

// A function-local static, so the state exists on first use by any entry point.
ImageState& S() {
  static ImageState state;
  return state;
}

// What other modules registered; survives restarts so that the link can be made again.
SpriteLink& RegisteredSpriteLink() {
  static SpriteLink link;
  return link;
}
ClearObjectsOfTextureRefFn& RegisteredClearObjects() {
  static ClearObjectsOfTextureRefFn fn = nullptr;
  return fn;
}

// User IDs run from 1 to kMaxImageId; LoadInternalImage uses the negative range down to
// -kMaxImageId, which skips this check.
bool IdInRange(int id) { return id >= 1 && id <= kMaxImageId; }

// The ID check and existence check of the commands; null after raising the error.
ImageEntry* CheckedEntry(int id) {
  if (!IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return nullptr;
  }
  ImageEntry* e = S().list.Find(id);
  if (!e) RaiseRuntimeError(kImageNotFound);
  return e;
}

// The sprite module's callback, if linked; called after each successful load or make and after
// SetImageData writes pixels.
void NotifyImagesChanged() {
  if (S().imagesChanged) S().imagesChanged();
}

// Only the name's characters are lowered, so suffix must be written in lower case to ever match.
bool EndsWithNoCase(const std::string& name, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) return false;
  return true;
}

// Used by LoadInternalImage to find an already loaded file regardless of letter case.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Files with these extensions load in their own format and without the colour key, instead of in
// the module's texture format with the key.
bool IsAlphaFile(const std::string& name) {
  return EndsWithNoCase(name, ".dds") || EndsWithNoCase(name, ".png") || EndsWithNoCase(name, ".tga");
}

// Smallest power of two not below v, stopping at kMaxTextureSide: 100 gives 128, 0 gives 1, and
// 10000 gives 8192.
uint32_t NextPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < kMaxTextureSide) p <<= 1;
  return p;
}

// Sizes as D3DXCreateTexture makes them: powers of two, at most the device's largest side.
// levels 0 makes a full chain.
gfx::HRESULT CreateTextureD3DX(int width, int height, uint32_t levels, uint32_t usage, gfx::Format format, gfx::Pool pool,
                          std::unique_ptr<gfx::Texture>* out) {
  // Cleared first so that every failing return leaves out empty.
  out->reset();
  gfx::Device* device = S().device;
  if (!device || width <= 0 || height <= 0) return gfx::D3DERR_INVALIDCALL;
  // Each side rounds up separately; a 100 by 60 request makes a 128 by 64 texture.
  return device->CreateTexture(NextPow2(uint32_t(width)), NextPow2(uint32_t(height)), levels, usage, format, pool,
                               out);
}

gfx::Surface* TopLevel(gfx::Texture* texture) {
  gfx::Surface* surface = nullptr;
  // Null when there is no texture or the level cannot be fetched; callers pass the result straight
  // on to the loader functions.
  if (!texture || texture->GetSurfaceLevel(0, &surface) != gfx::D3D_OK) return nullptr;
  return surface;
}

gfx::SurfaceDesc TopDesc(gfx::Texture* texture) {
  // Zeroed on purpose: a missing texture reports width, height and format as zero, which Scale
  // treats as no scaling.
  gfx::SurfaceDesc desc{};
  if (texture) texture->GetLevelDesc(0, &desc);
  return desc;
}

float Scale(int picture, uint32_t texture) {
  if (texture == 0) return 1.0f;
  // A zero texture side yields 1 rather than dividing by zero; e.g. 100 over 128 gives 0.78125,
  // and 200 over 128 is capped at 1.
  return std::min(1.0f, float(picture) / float(texture));
}

void ReleaseEntry(std::unique_ptr<ImageEntry> entry) {
  if (!entry) return;
  // A texture still locked by LockImage is unlocked before it is freed.
  if (entry->locked && entry->texture) entry->texture->UnlockRect(0);
  entry.reset();
}

// Removes and frees an image without telling the 3D object module (replacing loads).
void DiscardImage(int id) { ReleaseEntry(S().list.Remove(id)); }

// Deleting: the 3D object module drops its references first.
void DeleteImageInternal(int id) {
  ImageState& s = S();
  ImageEntry* e = s.list.Find(id);
  if (!e) return;
  // Only a plain texture is passed to the 3D object module; cube entries go straight to
  // DiscardImage.
  if (s.clearObjects && e->texture) s.clearObjects(e->texture.get());
  DiscardImage(id);
}

void ReleaseAllImages() {
  ImageState& s = S();
  while (!s.list.Empty()) DiscardImage(s.list.Head()->key);
}

// Picks a 16- or 32-bit texture format to match the back buffer's depth, keeping the previous
// choice for any other depth. When Direct3D is known, it checks the choice against the adapter
// format and otherwise walks kFallbacks for the first accepted format.
void ChooseTextureFormat() {
  ImageState& s = S();
  gfx::Format adapterFormat = gfx::FMT_X8R8G8B8;
  if (s.core && s.core->backBufferSurface) {
    gfx::SurfaceDesc desc{};
    if (s.core->backBufferSurface->GetDesc(&desc) == gfx::D3D_OK) {
      adapterFormat = desc.Format;
      // The back buffer's format also becomes the adapter format the device check below uses, in
      // place of the X8R8G8B8 default.
      const int bits = FormatBits(desc.Format);
      if (bits == 16) s.textureFormat = gfx::FMT_A1R5G5B5;
      if (bits == 32) s.textureFormat = gfx::FMT_A8R8G8B8;
    }
  } else {
    s.textureFormat = gfx::FMT_A8R8G8B8;
  }
  // Without a Direct3D object the format stays as chosen, unchecked.
  if (!s.d3d) return;
  auto accepted = [&](gfx::Format f) {
    return s.d3d->CheckDeviceFormat(0, gfx::D3DDEVTYPE_HAL, adapterFormat, 0, gfx::D3DRTYPE_TEXTURE, f) == gfx::D3D_OK;
  };
  if (accepted(s.textureFormat)) return;
  static constexpr gfx::Format kFallbacks[] = {
      gfx::FMT_A8R8G8B8, gfx::FMT_X8R8G8B8, gfx::FMT_A1R5G5B5, gfx::FMT_A2B10G10R10,
      gfx::FMT_A4R4G4B4, gfx::FMT_X4R4G4B4, gfx::FMT_R8G8B8,   gfx::FMT_R5G6B5,
      gfx::FMT_X1R5G5B5, gfx::FMT_R3G3B2,   gfx::FMT_A8R3G3B2, gfx::FMT_G16R16};
  for (gfx::Format f : kFallbacks) {
    if (accepted(f)) {
      s.textureFormat = f;
      return;
    }
  }
  // Reached only when no format in the list was accepted; G16R16 is set anyway.
  s.textureFormat = gfx::FMT_G16R16;
}

// Makes the texture for a file. W and H come back as the loaded size.
std::unique_ptr<gfx::Texture> TextureFromFile(const char* path, const std::string& name, int divide, bool exactSize,
                                              bool cube, int* outWidth, int* outHeight) {
  ImageState& s = S();
  if (!s.device) return nullptr;
  gfx::ImageInfo info;
  if (gfx::GetImageInfoFromFile(path, &info) != gfx::D3D_OK) return nullptr;
  uint32_t w = info.width, h = info.height;
  // A positive divide shrinks both sides by integer division; 640 by 480 with divide 4 gives 160
  // by 120. Divide 16384 makes a 1 by 1 texture and the file's pixels are never read.
  if (divide > 0 && divide != 16384) {
    w /= uint32_t(divide);
    h /= uint32_t(divide);
  } else if (divide == 16384) {
    w = h = 1;
  }
  // A divide larger than the picture leaves nothing to load; keep one pixel.
  w = std::max(w, 1u);
  h = std::max(h, 1u);
  const bool alpha = IsAlphaFile(name);
  std::unique_ptr<gfx::Texture> tex;
  // The device can make a smaller texture than asked, so the load size is trimmed to the top level
  // actually made.
  auto lowerToTop = [&] {
    const gfx::SurfaceDesc d = TopDesc(tex.get());
    w = std::min(w, d.Width);
    h = std::min(h, d.Height);
  };

  // Only the 1 by 1 case accepts cube here, and it then makes a plain texture.
  if (cube && divide != 16384) return nullptr;  // see CubeFromFile
  if (divide == 16384) {
    if (CreateTextureD3DX(1, 1, 1, 0, s.textureFormat, gfx::D3DPOOL_MANAGED, &tex) != gfx::D3D_OK) {
      RuntimeErrorMessage("Failed to load texture for image library");
      return nullptr;
    }
  } else if (exactSize) {
    // One level, with the picture loaded into its top-left w by h rectangle using a point filter;
    // the rest of the power-of-two level is not written.
    const gfx::Format fmt = alpha ? info.format : s.textureFormat;
    gfx::HRESULT hr = CreateTextureD3DX(int(w), int(h), 1, 0, fmt, gfx::D3DPOOL_MANAGED, &tex);
    if (hr != gfx::D3D_OK && alpha)  // the file's own format may not be one the device makes
      hr = CreateTextureD3DX(int(w), int(h), 1, 0, gfx::FMT_A8R8G8B8, gfx::D3DPOOL_MANAGED, &tex);
    if (hr != gfx::D3D_OK) return nullptr;
    lowerToTop();
    const gfx::Rect dest{0, 0, int32_t(w), int32_t(h)};
    if (gfx::LoadSurfaceFromFile(TopLevel(tex.get()), &dest, path, nullptr, gfx::D3DX_FILTER_POINT,
                                 alpha ? 0 : s.colorKey, nullptr) != gfx::D3D_OK)
      return nullptr;
  } else if (!alpha) {
    // Levels 0 asks for a full chain; each level is then loaded from the file on its own,
    // point-filtered at the top and with the default filter below.
    if (CreateTextureD3DX(int(w), int(h), 0, 0, s.textureFormat, gfx::D3DPOOL_MANAGED, &tex) != gfx::D3D_OK)
      return nullptr;
    lowerToTop();
    for (uint32_t level = 0; level < tex->GetLevelCount(); ++level) {
      gfx::Surface* surface = nullptr;
      if (tex->GetSurfaceLevel(level, &surface) != gfx::D3D_OK) return nullptr;
      if (gfx::LoadSurfaceFromFile(surface, nullptr, path, nullptr,
                                   level == 0 ? gfx::D3DX_FILTER_POINT : gfx::D3DX_DEFAULT, s.colorKey,
                                   nullptr) != gfx::D3D_OK)
        return nullptr;
    }
  } else {
    // The whole file is loaded in its own format, into a texture of the divided size rounded up to
    // powers of two.
    if (gfx::CreateTextureFromFileEx(s.device, path, NextPow2(w), NextPow2(h), gfx::D3DX_DEFAULT, 0,
                                     gfx::FMT_UNKNOWN, gfx::D3DPOOL_MANAGED, gfx::D3DX_DEFAULT, gfx::D3DX_DEFAULT, 0,
                                     nullptr, &tex) != gfx::D3D_OK)
      return nullptr;
    lowerToTop();
  }
  s.lastLoadedWidth = int(w);
  s.lastLoadedHeight = int(h);
  // The file's undivided size, not w and h.
  if (outWidth) *outWidth = int(info.width);
  if (outHeight) *outHeight = int(info.height);
  return tex;
}

// The cube-mapped load: every face from the file (a cube DDS fills each face from its own).
std::unique_ptr<gfx::CubeTexture> CubeFromFile(const char* path, int divide, int* outWidth, int* outHeight) {
  ImageState& s = S();
  gfx::ImageInfo info;
  if (!s.device || gfx::GetImageInfoFromFile(path, &info) != gfx::D3D_OK) return nullptr;
  uint32_t w = info.width, h = info.height;
  // The 16384 case never arrives here, because LoadImageInternal sends it down the plain-texture
  // path.
  if (divide > 0) {
    w /= uint32_t(divide);
    h /= uint32_t(divide);
  }
  w = std::max(w, 1u);
  h = std::max(h, 1u);
  std::unique_ptr<gfx::CubeTexture> cube;
  // Only the rounded width is given as the edge length, since every cube face is square.
  if (gfx::CreateCubeTextureFromFileEx(s.device, path, NextPow2(w), gfx::D3DX_DEFAULT, 0, gfx::FMT_UNKNOWN,
                                       gfx::D3DPOOL_MANAGED, gfx::D3DX_DEFAULT, gfx::D3DX_DEFAULT, 0, nullptr,
                                       &cube) != gfx::D3D_OK)
    return nullptr;
  s.lastLoadedWidth = int(w);
  s.lastLoadedHeight = int(h);
  *outWidth = int(info.width);
  *outHeight = int(info.height);
  return cube;
}

// Loads a file into an ID: textureFlag 1 is an exact-size load, 2 is cube-mapped, and anything
// else makes a mip-mapped texture. internal skips the range check so the negative IDs of
// LoadInternalImage pass.
bool LoadImageInternal(const char* file, int id, int textureFlag, int divide, bool internal) {
  ImageState& s = S();
  if (!internal && !IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return false;
  }
  if (!file) return false;
  // The old image goes before loading starts, so a failed load leaves the ID empty; the 3D object
  // module is not told.
  DiscardImage(id);
  auto entry = std::make_unique<ImageEntry>();
  entry->fileName.assign(file, std::min(std::strlen(file), kMaxFileName));

  int fileWidth = 0, fileHeight = 0;
  {
    // The core's hooks resolve the name in a buffer of fixed size; longer names cannot be loaded.
    const MediaFile media(s.core, file);
    if (!media.Ok()) return false;
    const char* path = media.Path();
    if (textureFlag == 1) {
      entry->texture = TextureFromFile(path, entry->fileName, 0, true, false, &fileWidth, &fileHeight);
      if (entry->texture) {
        const gfx::SurfaceDesc d = TopDesc(entry->texture.get());
        entry->width = s.lastLoadedWidth;
        entry->height = s.lastLoadedHeight;
        // For an exact-size load the picture covers only part of the power-of-two texture; a
        // 100-pixel file in a 128-wide level gives uScale 0.78125.
        entry->uScale = Scale(entry->width, d.Width);
        entry->vScale = Scale(entry->height, d.Height);
      }
    } else if (textureFlag == 2 && divide != 16384) {
      entry->cube = CubeFromFile(path, divide, &fileWidth, &fileHeight);
      entry->width = fileWidth;
      entry->height = fileHeight;
    } else {
      entry->texture =
          TextureFromFile(path, entry->fileName, divide, false, textureFlag == 2, &fileWidth, &fileHeight);
      entry->width = fileWidth;
      entry->height = fileHeight;
      // A mip-mapped load stretches the whole file across the texture, so the scales stay 1 while
      // width and height keep the file's size.
      entry->uScale = entry->vScale = 1.0f;
    }
  }  // the media file is released here

  if (entry->cube) {
    gfx::SurfaceDesc d{};
    entry->cube->GetLevelDesc(0, &d);
    entry->depth = FormatBits(d.Format);
  } else if (entry->texture) {
    entry->depth = FormatBits(TopDesc(entry->texture.get()).Format);
  } else {
    // Neither texture nor cube was made: nothing is added and the ID stays empty.
    return false;
  }
  entry->locked = 0;
  s.list.AddOrReplace(id, std::move(entry));
  NotifyImagesChanged();
  return true;
}

// usage 1 makes a render target in the default pool; anything else makes a managed texture. The
// texture is created before the old image is discarded, so a failure leaves the old image in
// place. The returned pointer is owned by the entry.
gfx::Texture* MakeImageInternal(int id, int width, int height, int usage, gfx::Format format) {
  ImageState& s = S();
  std::unique_ptr<gfx::Texture> tex;
  const bool target = usage == 1;
  if (CreateTextureD3DX(width, height, 1, target ? gfx::D3DUSAGE_RENDERTARGET : 0, format,
                        target ? gfx::D3DPOOL_DEFAULT : gfx::D3DPOOL_MANAGED, &tex) != gfx::D3D_OK) {
    RuntimeErrorMessage("Failed to create new image");
    return nullptr;
  }
  // The image replaced (if any) is released like any other replaced image.
  DiscardImage(id);
  auto entry = std::make_unique<ImageEntry>();
  const gfx::SurfaceDesc d = TopDesc(tex.get());
  entry->width = width;
  entry->height = height;
  entry->depth = FormatBits(d.Format);
  // Width and height keep the asked size while the texture may be larger; 300 wide in a 512 level
  // gives uScale 0.5859375.
  entry->uScale = Scale(width, d.Width);
  entry->vScale = Scale(height, d.Height);
  entry->texture = std::move(tex);
  gfx::Texture* result = s.list.AddOrReplace(id, std::move(entry))->texture.get();
  NotifyImagesChanged();
  return result;
}

// Rounds up to a power of two for sides up to 4096, returns larger values unchanged, and gives 1
// for zero or negative input: 300 gives 512.
uint32_t P2Up(int v) {
  if (v > 4096) return uint32_t(v);
  uint32_t p = 1;
  while (p < uint32_t(std::max(v, 1))) p <<= 1;
  return p;
}

// True for 1, 2, 4 up to 4096; false for 0, negatives, 4097 and above, and non-powers such as 300.
bool IsPow2Upto4096(int v) { return v >= 1 && v <= 4096 && (v & (v - 1)) == 0; }

// Locks a surface for reading: directly, or through a system-memory copy for render targets
// that cannot be locked.
struct ReadLock {
  gfx::Surface* surface = nullptr;
  std::unique_ptr<gfx::Surface> copy;
  gfx::LockedRect rect{};
  bool locked = false;

  bool Lock(gfx::Device* device, gfx::Surface* source, const gfx::Rect& area) {
    if (source->LockRect(&rect, &area, gfx::D3DLOCK_READONLY) == gfx::D3D_OK) {
      surface = source;
      locked = true;
      return true;
    }
    gfx::SurfaceDesc desc{};
    if (!device || source->GetDesc(&desc) != gfx::D3D_OK) return false;
    // A system-memory copy of the same size and format receives the whole render target, and then
    // only area of the copy is locked.
    if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, gfx::D3DPOOL_SYSTEMMEM, &copy) !=
            gfx::D3D_OK ||
        device->GetRenderTargetData(source, copy.get()) != gfx::D3D_OK ||
        copy->LockRect(&rect, &area, gfx::D3DLOCK_READONLY) != gfx::D3D_OK)
      return false;
    surface = copy.get();
    locked = true;
    return true;
  }
  // Unlocks whichever surface Lock succeeded on; this runs before the copy member is destroyed.
  ~ReadLock() {
    if (locked) surface->UnlockRect();
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry points

bool Constructor() {
  // Takes the device and Direct3D object from the display module and clears all three callbacks;
  // PassCoreData and LinkSpriteModule restore them from the registered copies. The conversion
  // hooks let memory blocks read and write image pixels.
  ImageState& s = S();
  s.device = display::GetDisplayDevice();
  s.d3d = s.device ? s.device->GetDirect3D() : display::GetDirect3D();
  s.paste = nullptr;
  s.imagesChanged = nullptr;
  s.clearObjects = nullptr;
  memblocks::SetImageConversionHooks(&GetImageData, &SetImageData);
  return true;
}

void Destructor() {
  ImageState& s = S();
  // Images are freed while the device is still known, before the pointers are cleared.
  ReleaseAllImages();
  s.device = nullptr;
  s.d3d = nullptr;
  s.paste = nullptr;
  s.imagesChanged = nullptr;
  s.clearObjects = nullptr;
  s.colorKey = kDefaultColorKey;
  s.memoryMode = 0;
  s.lastLoadedWidth = s.lastLoadedHeight = 0;
  memblocks::SetImageConversionHooks(nullptr, nullptr);
}

// Runs after Constructor; ChooseTextureFormat needs the core's back buffer, and the 3D object
// callback is restored from its registered copy.
void PassCoreData(CoreData* core, int) {
  ImageState& s = S();
  s.core = core;
  s.clearObjects = RegisteredClearObjects();
  ChooseTextureFormat();
}

// Mode 0 frees every image before a device reset, mode 1 rebuilds the module after it, and other
// modes do nothing. Constructor clears the callbacks, so mode 1 follows it with PassCoreData and
// LinkSpriteModule to restore them.
void RefreshD3D(int mode) {
  ImageState& s = S();
  if (mode == 0) {
    // Every image goes before a reset; the key and memory mode stay.
    ReleaseAllImages();
    s.device = nullptr;
    s.d3d = nullptr;
    return;
  }
  if (mode == 1) {
    Constructor();
    PassCoreData(s.core, 0);
    LinkSpriteModule();
  }
}

// Adds this module's lifecycle functions and publishes the two hooks other modules use to relink
// sprites and set the colour key.
void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Images);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
  hooks.LinkSpriteModule = &LinkSpriteModule;
  hooks.SetImageColorKey = &SetImageColorKey;
}

// Kept in RegisteredSpriteLink so that LinkSpriteModule can restore the callbacks after
// Constructor clears them.
void SetSpriteLink(const SpriteLink& link) {
  RegisteredSpriteLink() = link;
  // Takes effect at once as well, whichever module starts first.
  S().paste = link.pasteImage;
  S().imagesChanged = link.imagesChanged;
}

void LinkSpriteModule() {
  S().paste = RegisteredSpriteLink().pasteImage;
  S().imagesChanged = RegisteredSpriteLink().imagesChanged;
}

// Stored both for the running state and for PassCoreData to restore after a restart.
void SetClearObjectsOfTextureRef(ClearObjectsOfTextureRefFn fn) {
  RegisteredClearObjects() = fn;
  S().clearObjects = fn;
}

// ---------------------------------------------------------------------------------------------
// Lookups

gfx::Texture* GetImageTexture(int id) {
  // Null for cube entries, which have no plain texture; GetImageBaseTexture returns either kind.
  ImageEntry* e = S().list.Find(id);
  return e ? e->texture.get() : nullptr;
}
gfx::BaseTexture* GetImageBaseTexture(int id) {
  ImageEntry* e = S().list.Find(id);
  if (!e) return nullptr;
  if (e->cube) return e->cube.get();
  return e->texture.get();
}
int GetImageWidth(int id) {
  ImageEntry* e = S().list.Find(id);
  // -1 marks a missing image, distinct from any stored width.
  return e ? e->width : -1;
}
int GetImageHeight(int id) {
  ImageEntry* e = S().list.Find(id);
  return e ? e->height : -1;
}
float GetImageUScale(int id) {
  ImageEntry* e = S().list.Find(id);
  return e ? e->uScale : 1.0f;
}
float GetImageVScale(int id) {
  ImageEntry* e = S().list.Find(id);
  return e ? e->vScale : 1.0f;
}
bool ImageIsPresent(int id) { return S().list.Contains(id); }

// Unlike ImageIsPresent, an ID outside 1 to kMaxImageId raises an error and returns 0.
int ImageExists(int id) {
  if (!IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return 0;
  }
  return S().list.Contains(id) ? 1 : 0;
}

int GetImageDepth(int id) {
  ImageEntry* e = S().list.Find(id);
  return e ? e->depth : 0;
}
int ImageCount() { return int(S().list.Count()); }
gfx::Format GetImageTextureFormat() { return S().textureFormat; }
uint32_t GetColorKey() { return S().colorKey; }
int GetImageMemoryMode() { return S().memoryMode; }

// Bits per pixel for the listed formats; any other format, including compressed ones, gives 0.
int FormatBits(gfx::Format f) {
  if (f == kFormatA8P8) return 16;
  if (f == kFormatP8) return 8;
  switch (f) {
    case gfx::FMT_A8R8G8B8: case gfx::FMT_X8R8G8B8: case gfx::FMT_A2B10G10R10: case gfx::FMT_G16R16:
      return 32;
    case gfx::FMT_R8G8B8:
      return 24;
    case gfx::FMT_R5G6B5: case gfx::FMT_X1R5G5B5: case gfx::FMT_A1R5G5B5: case gfx::FMT_A4R4G4B4:
    case gfx::FMT_X4R4G4B4: case gfx::FMT_A8R3G3B2: case gfx::FMT_A8L8:
      return 16;
    case gfx::FMT_R3G3B2: case gfx::FMT_A8: case gfx::FMT_L8: case gfx::FMT_A4L4:
      return 8;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Loading and making

bool LoadImage(const char* file, int id, int textureFlag, int divide, bool reportError) {
  const bool ok = LoadImageInternal(file, id, textureFlag, divide, false);
  // Illegal IDs have already raised their own error inside the load, so only a failure on a legal
  // ID raises the not-loaded error.
  if (!ok && reportError && IdInRange(id)) RaiseRuntimeError(kImageNotLoaded);
  return ok;
}

// Returns the ID of an image already loaded from the same name, matched case-insensitively on the
// cut name; divide is not compared. Otherwise loads into the first free negative ID and returns
// it, or 0 when all are taken or the load fails.
int LoadInternalImage(const char* file, int divide) {
  if (!file) return 0;
  ImageState& s = S();
  const std::string name(file, std::min(std::strlen(file), kMaxFileName));
  int found = 0;
  s.list.ForEach([&](int key, const ImageEntry& e) {
    if (!found && (e.texture || e.cube) && EqualNoCase(e.fileName, name)) found = key;
  });
  if (found) return found;
  int id = -1;
  while (s.list.Contains(id) && id > -kMaxImageId) --id;
  if (s.list.Contains(id)) return 0;
  return LoadImageInternal(file, id, 0, divide, true) ? id : 0;
}

gfx::Texture* MakeImage(int id, int width, int height, int usage) {
  // Any usage other than 1 makes an ordinary managed texture in the module's chosen format.
  return MakeImageInternal(id, width, height, usage == 1 ? 1 : 0, S().textureFormat);
}

gfx::Texture* MakeRenderTargetImage(int id, int width, int height, gfx::Format format) {
  return MakeImageInternal(id, width, height, 1, format);
}

void DeleteImageCommand(int id) {
  if (CheckedEntry(id)) DeleteImageInternal(id);
}

void DeleteImage(int id) {
  // Negative IDs of internal images bypass the range check; a missing one raises not-found, and
  // DeleteImageInternal then finds nothing to do.
  if (id < 0 && id >= -kMaxImageId) {
    if (!S().list.Contains(id)) RaiseRuntimeError(kImageNotFound);
    DeleteImageInternal(id);
    return;
  }
  DeleteImageCommand(id);
}

void SetImageAuxTexture(int id, void* texture, int value) {
  if (ImageEntry* e = S().list.Find(id)) {
    e->auxTexture = texture;
    e->auxValue = value;
  }
}

void GetImageAuxTexture(int id, void** texture, int* value) {
  ImageEntry* e = S().list.Find(id);
  if (texture) *texture = e ? e->auxTexture : nullptr;
  if (value) *value = e ? e->auxValue : 0;
}

// Copies the picture area into a temporary texture, remakes the image at the new size and
// stretches the temporary onto it, so the picture fills the whole texture. A 300 by 200 picture in
// a 512 by 256 texture resized to 512 by 256 ends with both scales 1 and width and height still
// 300 and 200.
void ResizeImageTexture(int id, int width, int height) {
  ImageState& s = S();
  ImageEntry* e = s.list.Find(id);
  if (!e || !e->texture || width <= 0 || height <= 0) return;
  // Nothing to do when both sides are already powers of two up to 4096 and the picture covers the
  // whole texture.
  if (IsPow2Upto4096(width) && IsPow2Upto4096(height) && e->uScale == 1.0f && e->vScale == 1.0f) return;
  const gfx::SurfaceDesc top = TopDesc(e->texture.get());
  const int oldWidth = e->width, oldHeight = e->height;
  const gfx::Rect picture{0, 0, std::clamp(oldWidth, 1, int(top.Width)), std::clamp(oldHeight, 1, int(top.Height))};
  std::unique_ptr<gfx::Texture> temp;
  if (CreateTextureD3DX(picture.right, picture.bottom, 1, 0, s.textureFormat, gfx::D3DPOOL_MANAGED, &temp) !=
          gfx::D3D_OK ||
      gfx::LoadSurfaceFromSurface(TopLevel(temp.get()), nullptr, TopLevel(e->texture.get()), &picture,
                                  gfx::D3DX_DEFAULT, 0) != gfx::D3D_OK)
    return;
  // The texture pointer changes, so the 3D object module drops its references; e no longer points
  // at a live entry and is looked up again after the remake.
  DeleteImageInternal(id);
  if (!MakeImageInternal(id, width, height, 0, s.textureFormat)) return;
  e = s.list.Find(id);
  gfx::LoadSurfaceFromSurface(TopLevel(e->texture.get()), nullptr, TopLevel(temp.get()), nullptr, gfx::D3DX_DEFAULT,
                              0);
  e->uScale = e->vScale = 1.0f;
  e->width = oldWidth;
  e->height = oldHeight;
}

// ---------------------------------------------------------------------------------------------
// Grabbing and saving

void GrabImage(int id, int left, int top, int right, int bottom, int textureFlag) {
  ImageState& s = S();
  if (!IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return;
  }
  if (left >= right || top >= bottom || left < 0 || top < 0) {
    RaiseRuntimeError(kImageGrabAreaIllegal);
    return;
  }
  gfx::Surface* backBuffer = s.core ? s.core->backBufferSurface : nullptr;
  if (!backBuffer || !s.device) {
    RaiseRuntimeError(kImageNotMade);
    return;
  }
  gfx::SurfaceDesc bb{};
  backBuffer->GetDesc(&bb);
  if (int64_t(bb.Width) < right || int64_t(bb.Height) < bottom) {
    RaiseRuntimeError(kImageGrabAreaIllegal);
    return;
  }
  const int width = right - left, height = bottom - top;
  // An existing image of another size is replaced, while one of the same size is reused and
  // overwritten.
  if (ImageEntry* e = s.list.Find(id); e && (e->width != width || e->height != height)) DiscardImage(id);

  // The rectangle goes through a texture in the back buffer's own format first.
  std::unique_ptr<gfx::Texture> temp;
  // Levels 0 gives a full chain, but only the top level is filled below.
  if (CreateTextureD3DX(width, height, 0, 0, bb.Format, gfx::D3DPOOL_MANAGED, &temp) != gfx::D3D_OK) {
    RaiseRuntimeError(kImageNotMade);
    return;
  }
  const gfx::SurfaceDesc tempDesc = TopDesc(temp.get());
  const int bytes = gfx::BitsPerPixel(bb.Format) / 8;
  {
    gfx::LockedRect dst{};
    ReadLock src;
    const gfx::Rect area{left, top, right, bottom};
    if (bytes <= 0 || temp->LockRect(0, &dst, nullptr, 0) != gfx::D3D_OK) {
      RaiseRuntimeError(kImageNotMade);
      return;
    }
    if (!src.Lock(s.device, backBuffer, area)) {
      temp->UnlockRect(0);
      RaiseRuntimeError(kImageNotMade);  // the screen could not be read
      return;
    }
    {
      const auto* from = static_cast<const uint8_t*>(src.rect.pBits);
      auto* to = static_cast<uint8_t*>(dst.pBits);
      // When the top level holds the whole area, rows are copied directly with each side's own
      // pitch.
      if (int(tempDesc.Width) >= width && int(tempDesc.Height) >= height) {
        for (int y = 0; y < height; ++y)
          std::memcpy(to + size_t(y) * size_t(dst.Pitch), from + size_t(y) * size_t(src.rect.Pitch),
                      size_t(width) * size_t(bytes));
      } else if (bytes == 2 || bytes == 4) {
        // The level came out smaller than asked: take the nearest source pixel for each texel.
        const int tw = std::min(int(tempDesc.Width), width), th = std::min(int(tempDesc.Height), height);
        // A 300-wide grab into a 256-wide level steps by 1.171875, so texel 100 takes source pixel
        // 117.
        const float stepX = float(width) / float(tw), stepY = float(height) / float(th);
        for (int y = 0; y < th; ++y) {
          const int sy = std::min(height - 1, int(float(y) * stepY));
          for (int x = 0; x < tw; ++x) {
            const int sx = std::min(width - 1, int(float(x) * stepX));
            std::memcpy(to + size_t(y) * size_t(dst.Pitch) + size_t(x) * size_t(bytes),
                        from + size_t(sy) * size_t(src.rect.Pitch) + size_t(sx) * size_t(bytes), size_t(bytes));
          }
        }
      }
    }
    temp->UnlockRect(0);
  }

  ImageEntry* e = s.list.Find(id);
  if (!e) {
    if (!MakeImageInternal(id, width, height, 0, s.textureFormat)) {
      RaiseRuntimeError(kImageNotMade);
      return;
    }
    e = s.list.Find(id);
  }
  if (!e->texture) {
    RaiseRuntimeError(kImageNotMade);
    return;
  }
  const gfx::SurfaceDesc imageDesc = TopDesc(e->texture.get());
  uint32_t filter = gfx::D3DX_FILTER_NONE;
  uint32_t key = 0;
  if (textureFlag == 0) {
    // The image's level can differ in size from the temporary one when the image already existed,
    // so the copy is filtered then.
    key = s.colorKey;
    if (imageDesc.Width != tempDesc.Width || imageDesc.Height != tempDesc.Height) filter = gfx::D3DX_DEFAULT;
  } else if (textureFlag == 1) {
    key = s.colorKey;
  }
  gfx::LoadSurfaceFromSurface(TopLevel(e->texture.get()), nullptr, TopLevel(temp.get()), nullptr, filter, key);
  // The scales compare the grabbed size with the image's top level, e.g. 300 in 512 gives
  // 0.5859375.
  e->uScale = Scale(width, imageDesc.Width);
  e->vScale = Scale(height, imageDesc.Height);
  temp.reset();
  if (textureFlag == 0 || textureFlag == 2) ResizeImageTexture(id, int(P2Up(width)), int(P2Up(height)));
}

// The file type comes from the extension, BMP by default. Only the picture area is saved. For DDS
// the top level is first converted to DXT1 through DXT5 for compression 1 to 5, or A8R8G8B8 for
// any other value.
void SaveImage(const char* file, int id, int compression) {
  ImageEntry* e = CheckedEntry(id);
  if (!e) return;
  if (!file || !e->texture) {
    RaiseRuntimeError(kImageNotMade);
    return;
  }
  const std::string name(file);
  gfx::ImageFileFormat kind = gfx::IFF_BMP;
  if (EndsWithNoCase(name, ".dds")) kind = gfx::IFF_DDS;
  else if (EndsWithNoCase(name, ".dib")) kind = gfx::IFF_DIB;
  else if (EndsWithNoCase(name, ".jpg")) kind = gfx::IFF_JPG;
  else if (EndsWithNoCase(name, ".png")) kind = gfx::IFF_PNG;

  const gfx::SurfaceDesc top = TopDesc(e->texture.get());
  // Scale times level size gives back the picture size: 0.78125 of 128 is 100.
  const gfx::Rect area{0, 0, int32_t(e->uScale * float(top.Width)), int32_t(e->vScale * float(top.Height))};
  gfx::Surface* source = TopLevel(e->texture.get());
  std::unique_ptr<gfx::Texture> converted;
  if (kind == gfx::IFF_DDS) {
    gfx::Format fmt = gfx::FMT_A8R8G8B8;
    switch (compression) {
      case 1: fmt = gfx::FMT_DXT1; break;
      case 2: fmt = gfx::FMT_DXT2; break;
      case 3: fmt = gfx::FMT_DXT3; break;
      case 4: fmt = gfx::FMT_DXT4; break;
      case 5: fmt = gfx::FMT_DXT5; break;
      default: break;
    }
    if (!S().device ||
        S().device->CreateTexture(top.Width, top.Height, 1, 0, fmt, gfx::D3DPOOL_MANAGED, &converted) != gfx::D3D_OK ||
        gfx::LoadSurfaceFromSurface(TopLevel(converted.get()), nullptr, source, nullptr, gfx::D3DX_DEFAULT, 0) !=
            gfx::D3D_OK) {
      RaiseRuntimeError(kImageNotMade);
      return;
    }
    source = TopLevel(converted.get());
  }
  // A picture area with no width or height fails with the not-made error instead of saving.
  if (area.right <= 0 || area.bottom <= 0 || gfx::SaveSurfaceToFile(file, kind, source, &area) != gfx::D3D_OK)
    RaiseRuntimeError(kImageNotMade);
}

// ---------------------------------------------------------------------------------------------
// Drawing, key, locking and pixels

void PasteImage(int id, int x, int y, int transparency) {
  ImageEntry* e = CheckedEntry(id);
  // The sprite module draws the image; the scales let it take just the picture area of the
  // texture.
  if (e && S().paste) S().paste(id, x, y, e->uScale, e->vScale, transparency);
}

void SetImageColorKey(int red, int green, int blue) {
  // Each value keeps its low 8 bits; red 255, green 0, blue 128 gives 0xFFFF0080.
  S().colorKey = 0xFF000000u | (uint32_t(red) & 0xFF) << 16 | (uint32_t(green) & 0xFF) << 8 | (uint32_t(blue) & 0xFF);
}

// Locks the whole top level and keeps the pointer and pitch until UnlockImage. A second lock is
// refused with a message.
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

void UnlockImage(int id) {
  ImageEntry* e = CheckedEntry(id);
  if (!e || !e->locked) return;
  if (e->texture) e->texture->UnlockRect(0);
  e->locked = 0;
  e->lockedBits = nullptr;
  e->lockedPitch = 0;
}

namespace {
// The 32-bit word of a locked image's pixel, or null when outside the level or not 32-bit.
uint32_t* LockedPixel(ImageEntry& e, int row, int column) {
  const gfx::SurfaceDesc d = TopDesc(e.texture.get());
  if (!e.lockedBits || gfx::BitsPerPixel(d.Format) != 32 || gfx::IsCompressed(d.Format)) return nullptr;
  if (row < 0 || column < 0 || uint32_t(row) >= d.Height || uint32_t(column) >= d.Width) return nullptr;
  // Rows step by the locked pitch, columns by 4 bytes.
  return reinterpret_cast<uint32_t*>(e.lockedBits + size_t(row) * size_t(e.lockedPitch) + size_t(column) * 4);
}
}  // namespace

void WriteImagePixel(int id, int row, int column, int alpha, int red, int green, int blue) {
  ImageEntry* e = CheckedEntry(id);
  if (!e) return;
  if (!e->locked) {
    RuntimeErrorMessage("Unable to modify texture data for image library as it isn't locked");
    return;
  }
  // Packs alpha, red, green and blue into one ARGB word; out-of-range or non-32-bit pixels are
  // silently skipped.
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
  // Null outputs, an out-of-range pixel or a non-32-bit level leave the outputs unchanged.
  if (!red || !green || !blue) return;
  if (const uint32_t* p = LockedPixel(*e, row, column)) {
    *red = int((*p >> 16) & 0xFF);
    *green = int((*p >> 8) & 0xFF);
    *blue = int(*p & 0xFF);
  }
}

// Sets alpha on every non-zero pixel of the picture area and leaves pixels that are exactly zero
// as they are. It takes its own lock, so an image locked by LockImage is refused. Levels other
// than uncompressed 32-bit are unlocked unchanged.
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
  // The message is given, but the value is stored either way.
  if (mode < 0 || mode > 2) RuntimeErrorMessage("Invalid memory mode specified");
  S().memoryMode = mode;
}

void SetImageFiltering(int flag) {
  gfx::Device* d = S().device;
  if (!d) return;
  // A non-zero flag gives linear filtering on stage 0's three filters; zero gives none.
  const uint32_t f = flag ? gfx::D3DTEXF_LINEAR : gfx::D3DTEXF_NONE;
  d->SetSamplerState(0, gfx::D3DSAMP_MAGFILTER, f);
  d->SetSamplerState(0, gfx::D3DSAMP_MINFILTER, f);
  d->SetSamplerState(0, gfx::D3DSAMP_MIPFILTER, f);
}

void SetImageFilterMode(int mode) {
  gfx::Device* d = S().device;
  if (!d || mode < 0 || mode > 2) return;
  // Index 0 is none, 1 point and 2 linear; other modes were already rejected.
  static constexpr uint32_t kFilters[] = {gfx::D3DTEXF_NONE, gfx::D3DTEXF_POINT, gfx::D3DTEXF_LINEAR};
  d->SetSamplerState(0, gfx::D3DSAMP_MAGFILTER, kFilters[mode]);
  d->SetSamplerState(0, gfx::D3DSAMP_MINFILTER, kFilters[mode]);
  d->SetSamplerState(0, gfx::D3DSAMP_MIPFILTER, kFilters[mode]);
}

void SetImageMipmapBias(float bias) {
  gfx::Device* d = S().device;
  if (!d) return;
  uint32_t bits = 0;
  // The sampler state takes a 32-bit word, so the float's bit pattern is passed unchanged.
  std::memcpy(&bits, &bias, sizeof bits);
  d->SetSamplerState(0, gfx::D3DSAMP_MIPMAPLODBIAS, bits);
}

const char* GetImageFileName(int id) {
  if (!IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return nullptr;
  }
  ImageEntry* e = S().list.Find(id);
  // Points into the entry's string, valid until that image is replaced or deleted.
  return e ? e->fileName.c_str() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Memory blocks

void GetImageData(int id, memblocks::PixelData* pixels, int take) {
  if (!pixels) return;
  if (take == 0) {
    std::unique_ptr<uint8_t[]> owned(pixels->data);  // frees what take 1 handed out
    pixels->data = nullptr;
    return;
  }
  *pixels = memblocks::PixelData{};
  ImageEntry* e = S().list.Find(id);
  if (!e || !e->texture) return;
  const gfx::SurfaceDesc d = TopDesc(e->texture.get());
  const int bytes = e->depth / 8;
  const uint32_t w = std::min(uint32_t(std::max(e->width, 0)), d.Width);
  const uint32_t h = std::min(uint32_t(std::max(e->height, 0)), d.Height);
  pixels->width = w;
  pixels->height = h;
  pixels->depth = uint32_t(e->depth);
  // A locked image, an unknown depth, a depth not matching the level's bits or a compressed level
  // cannot be copied row by row.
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
  // At least one byte is allocated, so an empty picture still hands out a pointer that take 0
  // frees.
  auto data = std::make_unique<uint8_t[]>(std::max<size_t>(row * h, 1));
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(data.get() + y * row, static_cast<const uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch), row);
  e->texture->UnlockRect(0);
  pixels->size = uint32_t(row * h);
  pixels->data = data.release();
}

// Writes tightly packed rows into an image, remaking it when size or depth differ: 16-bit data
// gets A1R5G5B5 and 32-bit data A8R8G8B8. Rows and columns beyond the level made are left out.
void SetImageData(int id, uint32_t width, uint32_t height, uint32_t depth, const uint8_t* data, uint32_t size) {
  ImageState& s = S();
  if (!data || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return;
  // Only 16- and 32-bit pixel data have a texture format to go into.
  if (depth != 16 && depth != 32) return;
  const size_t bytes = depth / 8;
  // size must cover every row; 64 by 32 at 32 bits needs 8192 bytes.
  if (size_t(size) < size_t(width) * height * bytes) return;
  ImageEntry* e = s.list.Find(id);
  // Cube entries have no plain texture and are left unchanged.
  if (e && !e->texture) return;
  if (!e || uint32_t(e->width) != width || uint32_t(e->height) != height || uint32_t(e->depth) != depth) {
    DeleteImageInternal(id);
    if (!MakeImageInternal(id, int(width), int(height), 0, depth == 16 ? gfx::FMT_A1R5G5B5 : gfx::FMT_A8R8G8B8))
      return;
    e = s.list.Find(id);
  }
  const gfx::SurfaceDesc d = TopDesc(e->texture.get());
  if (size_t(gfx::BitsPerPixel(d.Format)) != depth || gfx::IsCompressed(d.Format) || e->locked) return;
  gfx::LockedRect lr{};
  if (e->texture->LockRect(0, &lr, nullptr, 0) != gfx::D3D_OK) return;
  const uint32_t rows = std::min(height, d.Height);
  const size_t copy = size_t(std::min(width, d.Width)) * bytes;
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * size_t(lr.Pitch), data + size_t(y) * width * bytes,
                copy);
  e->texture->UnlockRect(0);
  NotifyImagesChanged();
}

// ---------------------------------------------------------------------------------------------
// Icons

namespace {

// Little-endian reads; callers check bounds before calling.
uint32_t Get16(std::span<const uint8_t> d, size_t at) { return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8; }
uint32_t Get32(std::span<const uint8_t> d, size_t at) { return Get16(d, at) | Get16(d, at + 2) << 16; }
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An icon file (ICONDIR): the entry nearest to 48 pixels, stored as PNG or as a DIB with the
// height of colour and mask together and a 1-bit transparency mask after the colours.
bool DecodeIconFile(std::span<const uint8_t> data, gfx::ImageData& out) {
  constexpr uint8_t kPngMagic[4] = {0x89, 'P', 'N', 'G'};
  // The icon header: reserved word 0, type 1, then the entry count.
  if (data.size() < 6 || Get16(data, 0) != 0 || Get16(data, 2) != 1) return false;
  const size_t count = Get16(data, 4);
  if (count == 0 || data.size() < 6 + 16 * count) return false;
  size_t best = 0;
  int bestScore = 1 << 30;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = 6 + 16 * i;
    const int side = data[e] == 0 ? 256 : data[e];
    // Side byte 0 means 256. Distance from 48 dominates and the bit count breaks ties: a 48-pixel
    // 32-bit entry scores -32, a 32-pixel one 992.
    const int score = std::abs(side - 48) * 64 - int(Get16(data, e + 6));  // nearer, then deeper
    if (score < bestScore) {
      bestScore = score;
      best = e;
    }
  }
  const size_t length = Get32(data, best + 8), offset = Get32(data, best + 12);
  // Compared by subtraction so that offset plus length cannot overflow.
  if (length == 0 || offset > data.size() || length > data.size() - offset) return false;
  const std::span<const uint8_t> img = data.subspan(offset, length);
  if (img.size() >= 4 && std::equal(kPngMagic, kPngMagic + 4, img.begin()))
    return gfx::DecodeImage(img, out, nullptr, gfx::FMT_A8R8G8B8) == gfx::ImageResult::Ok;

  if (img.size() < 40) return false;
  const uint32_t headerSize = Get32(img, 0);
  const int32_t width = int32_t(Get32(img, 4)), doubleHeight = int32_t(Get32(img, 8));
  const uint32_t bpp = Get16(img, 14), compression = Get32(img, 16), used = Get32(img, 32);
  if (headerSize < 40 || headerSize > img.size() || width <= 0 || width > 256 || doubleHeight < 2 ||
      doubleHeight > 512 || used > 256)
    return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const int32_t height = doubleHeight / 2;
  // Up to 8 bits per pixel carries a palette of used entries, or 2 to the bpp when used is 0, 4
  // bytes each: 4 bpp with used 0 gives 64 bytes.
  const size_t paletteBytes = bpp <= 8 ? size_t(used ? used : 1u << bpp) * 4 : 0;
  // Compression 3 with the 40-byte header has three 4-byte colour masks after the header.
  const size_t maskBytes = compression == 3 && headerSize == 40 ? 12 : 0;
  const size_t colourStart = headerSize + paletteBytes + maskBytes;
  // Rows pad to 4 bytes: 48 pixels at 24 bits give 144 bytes, and the 1-bit mask row of 48 pixels
  // gives 8.
  const size_t colourStride = (size_t(width) * bpp + 31) / 32 * 4;
  const size_t maskStart = colourStart + colourStride * size_t(height);
  const size_t maskStride = (size_t(width) + 31) / 32 * 4;
  if (maskStart > img.size()) return false;

  // The colours alone make a bitmap file once given a file header and the single height.
  std::vector<uint8_t> bmp;
  bmp.reserve(14 + img.size());
  bmp.push_back('B');
  bmp.push_back('M');
  // File header: size, reserved zero, then the pixel offset counted from the start of this new
  // file.
  Put32(bmp, uint32_t(14 + img.size()));
  Put32(bmp, 0);
  Put32(bmp, uint32_t(14 + colourStart));
  bmp.insert(bmp.end(), img.begin(), img.end());
  const uint32_t h = uint32_t(height);
  // Overwrites the info header's height field with the single height, so the decoder reads only
  // the colour rows.
  for (int i = 0; i < 4; ++i) bmp[14 + 8 + i] = uint8_t(h >> (8 * i));
  if (gfx::DecodeImage(bmp, out, nullptr, gfx::FMT_A8R8G8B8) != gfx::ImageResult::Ok || out.width != width ||
      out.height != height)
    return false;

  gfx::SurfacePixels view = out.View(0);
  auto pixel = [&](int x, int y) -> uint8_t* { return view.bits + size_t(y) * size_t(view.pitch) + size_t(x) * 4; };
  bool hasAlpha = false;
  // Rows are stored bottom-up, so file row height-1-y is picture row y. File alpha is used only if
  // at least one alpha byte is non-zero.
  if (bpp == 32 && compression == 0) {
    for (int y = 0; y < height && !hasAlpha; ++y)
      for (int x = 0; x < width && !hasAlpha; ++x)
        hasAlpha = img[colourStart + size_t(height - 1 - y) * colourStride + size_t(x) * 4 + 3] != 0;
    if (hasAlpha)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          pixel(x, y)[3] = img[colourStart + size_t(height - 1 - y) * colourStride + size_t(x) * 4 + 3];
  }
  // Otherwise each set mask bit clears its pixel to all zero, when the file holds the whole mask.
  if (!hasAlpha && maskStart + maskStride * size_t(height) <= img.size()) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t bits = img[maskStart + size_t(height - 1 - y) * maskStride + size_t(x) / 8];
        if (bits & (0x80 >> (x % 8))) std::memset(pixel(x, y), 0, 4);
      }
  }
  return true;
}

}  // namespace

// Reads a file, decodes it as an icon when its first four bytes mark one and as an ordinary
// picture otherwise, scales it to 48 by 48 ARGB and makes a window icon. Null on any failure.
void* LoadIconFile(const char* file) {
  if (!file) return nullptr;
  constexpr int kIconSize = 48;
  std::vector<uint8_t> bytes;
  gfx::ImageData picture;
  if (gfx::ReadFileBytes(file, bytes) != gfx::ImageResult::Ok) return nullptr;
  const bool isIcon = bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0;
  if (isIcon ? !DecodeIconFile(bytes, picture)
           : gfx::DecodeImage(bytes, picture, nullptr, gfx::FMT_A8R8G8B8) != gfx::ImageResult::Ok)
    return nullptr;
  gfx::ImageData icon;
  if (gfx::AllocateImage(gfx::FMT_A8R8G8B8, kIconSize, kIconSize, 1, 1, icon) != gfx::ImageResult::Ok ||
      gfx::LoadSurfacePixels(icon.View(0), nullptr, picture.View(0), nullptr, gfx::kDefaultImageFilter, 0) !=
          gfx::ImageResult::Ok)
    return nullptr;
  const gfx::ConstSurfacePixels src = std::as_const(icon).View(0);
  return window::CreateIcon(src.bits, kIconSize, kIconSize, src.pitch);
}

// Destroys an icon made by LoadIconFile.
void FreeIconHandle(void* handle) { window::DestroyIcon(static_cast<window::Icon*>(handle)); }

}  // namespace zarvo::images
