// The image store: entry points, lookups for other modules, loading and making images.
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

namespace zarvo::images {

namespace {

// What other modules registered; survives restarts so that the link can be made again.
SpriteLink& RegisteredSpriteLink() {
  // A function-local static survives Destructor and RefreshD3D, which clear only the copies held
  // in ImageState. LinkSpriteModule copies these back in.
  static SpriteLink link;
  return link;
}
// Kept the same way as the sprite link; PassCoreData copies it back into the state.
ClearObjectsOfTextureRefFn& RegisteredClearObjects() {
  static ClearObjectsOfTextureRefFn fn = nullptr;
  return fn;
}

// Case-insensitive comparison of whole names, used to find an image already loaded from the same
// file.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Files with these extensions keep the file's own format and skip the colour key, so their alpha
// survives loading.
bool IsAlphaFile(const std::string& name) {
  return EndsWithNoCase(name, ".dds") || EndsWithNoCase(name, ".png") || EndsWithNoCase(name, ".tga");
}

// The smallest power of two not below v, capped at kMaxTextureSide: 100 gives 128, 0 and 1 give 1,
// and 10000 gives 8192.
uint32_t NextPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < kMaxTextureSide) p <<= 1;
  return p;
}

// Unlocks a texture left locked by LockImage before the entry and its textures are freed.
void ReleaseEntry(std::unique_ptr<ImageEntry> entry) {
  if (!entry) return;
  if (entry->locked && entry->texture) entry->texture->UnlockRect(0);
  entry.reset();
}

// Discards from the head until the list is empty, without telling the 3D object module.
void ReleaseAllImages() {
  ImageState& s = State();
  while (!s.list.Empty()) DiscardImage(s.list.Head()->key);
}

// Starts from the back buffer's bit depth: 16 picks A1R5G5B5, 32 picks A8R8G8B8, and other depths
// keep the current choice. It then asks Direct3D whether textures in that format work with the
// back buffer's format. If not, the first accepted format in the fallback list wins, and G16R16 is
// used when none is accepted. Without a Direct3D object the first choice stands.
void ChooseTextureFormat() {
  ImageState& s = State();
  gfx::Format adapterFormat = gfx::FMT_X8R8G8B8;
  if (s.core && s.core->backBufferSurface) {
    gfx::SurfaceDesc desc{};
    if (s.core->backBufferSurface->GetDesc(&desc) == gfx::D3D_OK) {
      adapterFormat = desc.Format;
      const int bits = FormatBits(desc.Format);
      if (bits == 16) s.textureFormat = gfx::FMT_A1R5G5B5;
      if (bits == 32) s.textureFormat = gfx::FMT_A8R8G8B8;
    }
  } else {
    s.textureFormat = gfx::FMT_A8R8G8B8;
  }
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
  s.textureFormat = gfx::FMT_G16R16;
}

// Makes the texture for a file. W and H come back as the loaded size.
std::unique_ptr<gfx::Texture> TextureFromFile(const char* path, const std::string& name, int divide, bool exactSize,
                                              bool cube, int* outWidth, int* outHeight) {
  ImageState& s = State();
  if (!s.device) return nullptr;
  gfx::ImageInfo info;
  if (gfx::GetImageInfoFromFile(path, &info) != gfx::D3D_OK) return nullptr;
  uint32_t w = info.width, h = info.height;
  // A divide of 16384 makes a 1 by 1 texture. Other positive values shrink both sides; for
  // example, divide 4 turns 1000 by 600 into 250 by 150.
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
  // Clamps the loaded size to the texture's top level, in case the device made it smaller than
  // asked.
  auto lowerToTop = [&] {
    const gfx::SurfaceDesc d = TopDesc(tex.get());
    w = std::min(w, d.Width);
    h = std::min(h, d.Height);
  };

  // A cube request that reaches here loads nothing unless divide is 16384. LoadImageInternal sends
  // that case here instead of to CubeFromFile.
  if (cube && divide != 16384) return nullptr;  // see CubeFromFile
  if (divide == 16384) {
    // The 1 by 1 texture is not filled; the file is read only for its size.
    if (CreateTextureD3DX(1, 1, 1, 0, s.textureFormat, gfx::D3DPOOL_MANAGED, &tex) != gfx::D3D_OK) {
      RuntimeErrorMessage("Failed to load texture for image library");
      return nullptr;
    }
  } else if (exactSize) {
    // Exact size: one level, with the file point-filtered into the top-left w by h rectangle of a
    // power-of-two texture.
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
    if (CreateTextureD3DX(int(w), int(h), 0, 0, s.textureFormat, gfx::D3DPOOL_MANAGED, &tex) != gfx::D3D_OK)
      return nullptr;
    lowerToTop();
    // A full mip chain in which each level is loaded from the file on its own. The top level uses
    // point filtering, the smaller levels default filtering, and all of them use the colour key.
    for (uint32_t level = 0; level < tex->GetLevelCount(); ++level) {
      gfx::Surface* surface = nullptr;
      if (tex->GetSurfaceLevel(level, &surface) != gfx::D3D_OK) return nullptr;
      if (gfx::LoadSurfaceFromFile(surface, nullptr, path, nullptr,
                                   level == 0 ? gfx::D3DX_FILTER_POINT : gfx::D3DX_DEFAULT, s.colorKey,
                                   nullptr) != gfx::D3D_OK)
        return nullptr;
    }
  } else {
    // Alpha files: the loader keeps the file's format and builds the mip chain itself, at the
    // power-of-two size of the divided picture, with no colour key.
    if (gfx::CreateTextureFromFileEx(s.device, path, NextPow2(w), NextPow2(h), gfx::D3DX_DEFAULT, 0,
                                     gfx::FMT_UNKNOWN, gfx::D3DPOOL_MANAGED, gfx::D3DX_DEFAULT, gfx::D3DX_DEFAULT, 0,
                                     nullptr, &tex) != gfx::D3D_OK)
      return nullptr;
    lowerToTop();
  }
  // Stored in the state because the exact-size path of LoadImageInternal reads the loaded size
  // from here.
  s.lastLoadedWidth = int(w);
  s.lastLoadedHeight = int(h);
  // The outputs give the file's own size, not the divided one.
  if (outWidth) *outWidth = int(info.width);
  if (outHeight) *outHeight = int(info.height);
  return tex;
}

// The cube-mapped load: every face from the file (a cube DDS fills each face from its own).
std::unique_ptr<gfx::CubeTexture> CubeFromFile(const char* path, int divide, int* outWidth, int* outHeight) {
  ImageState& s = State();
  gfx::ImageInfo info;
  if (!s.device || gfx::GetImageInfoFromFile(path, &info) != gfx::D3D_OK) return nullptr;
  uint32_t w = info.width, h = info.height;
  if (divide > 0) {
    w /= uint32_t(divide);
    h /= uint32_t(divide);
  }
  w = std::max(w, 1u);
  h = std::max(h, 1u);
  std::unique_ptr<gfx::CubeTexture> cube;
  // The cube's edge comes from the width alone; height only feeds lastLoadedHeight.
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

// Drops whatever is under id before loading, so a failed load leaves no image there. Flag 1
// records the loaded size and the share of the texture it covers. Flag 2 loads a cube, except with
// divide 16384. Other flags record the file's own size with scales of 1.0. The internal flag skips
// the range check, which lets negative IDs through.
bool LoadImageInternal(const char* file, int id, int textureFlag, int divide, bool internal) {
  ImageState& s = State();
  if (!internal && !IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return false;
  }
  if (!file) return false;
  // The old image is dropped without telling the 3D object module.
  DiscardImage(id);
  auto entry = std::make_unique<ImageEntry>();
  entry->fileName.assign(file, std::min(std::strlen(file), kMaxFileName));

  int fileWidth = 0, fileHeight = 0;
  {
    // The core's hooks resolve the name in a buffer of fixed size; longer names cannot be loaded.
    const MediaFile media(s.core, file);
    // A name the core cannot resolve fails the load, and the old image is already gone.
    if (!media.Ok()) return false;
    const char* path = media.Path();
    if (textureFlag == 1) {
      entry->texture = TextureFromFile(path, entry->fileName, 0, true, false, &fileWidth, &fileHeight);
      if (entry->texture) {
        const gfx::SurfaceDesc d = TopDesc(entry->texture.get());
        entry->width = s.lastLoadedWidth;
        entry->height = s.lastLoadedHeight;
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
      entry->uScale = entry->vScale = 1.0f;
    }
  }  // the media file is released here

  // depth is the bit count of the loaded format, or 0 for any format FormatBits does not list.
  if (entry->cube) {
    gfx::SurfaceDesc d{};
    entry->cube->GetLevelDesc(0, &d);
    entry->depth = FormatBits(d.Format);
  } else if (entry->texture) {
    entry->depth = FormatBits(TopDesc(entry->texture.get()).Format);
  } else {
    // No texture was made, so the new entry is freed here and nothing is stored.
    return false;
  }
  entry->locked = 0;
  s.list.AddOrReplace(id, std::move(entry));
  NotifyImagesChanged();
  return true;
}

// True for 1, 2, 4 and so on up to 4096. Zero, negatives, 6 and 8192 give false.
bool IsPow2Upto4096(int v) { return v >= 1 && v <= 4096 && (v & (v - 1)) == 0; }

}  // namespace

ImageState& State() {
  static ImageState state;
  return state;
}

// Command IDs run from 1 to kMaxImageId. Negative IDs are the internal images made by
// LoadInternalImage.
bool IdInRange(int id) { return id >= 1 && id <= kMaxImageId; }

// The ID check and existence check of the commands; null after raising the error.
ImageEntry* CheckedEntry(int id) {
  if (!IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return nullptr;
  }
  ImageEntry* e = State().list.Find(id);
  if (!e) RaiseRuntimeError(kImageNotFound);
  return e;
}

void NotifyImagesChanged() {
  if (State().imagesChanged) State().imagesChanged();
}

// The suffix is compared exactly as given, so it must be written in lower case; only the name's
// characters are lowered.
bool EndsWithNoCase(const std::string& name, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != suffix[i]) return false;
  return true;
}

// Sizes as D3DXCreateTexture makes them: powers of two, at most the device's largest side.
// levels 0 makes a full chain.
gfx::HRESULT CreateTextureD3DX(int width, int height, uint32_t levels, uint32_t usage, gfx::Format format, gfx::Pool pool,
                          std::unique_ptr<gfx::Texture>* out) {
  // out is cleared first, so no earlier texture stays in it.
  out->reset();
  gfx::Device* device = State().device;
  if (!device || width <= 0 || height <= 0) return gfx::D3DERR_INVALIDCALL;
  // Both sides are rounded up to powers of two, capped at kMaxTextureSide; for example, 640 by 480
  // asks for 1024 by 512.
  return device->CreateTexture(NextPow2(uint32_t(width)), NextPow2(uint32_t(height)), levels, usage, format, pool,
                               out);
}

gfx::Surface* TopLevel(gfx::Texture* texture) {
  gfx::Surface* surface = nullptr;
  if (!texture || texture->GetSurfaceLevel(0, &surface) != gfx::D3D_OK) return nullptr;
  return surface;
}

gfx::SurfaceDesc TopDesc(gfx::Texture* texture) {
  gfx::SurfaceDesc desc{};
  if (texture) texture->GetLevelDesc(0, &desc);
  return desc;
}

// The share of the texture covered by the picture, capped at 1.0. For example, 100 on 128 gives
// 0.78125, and a zero texture side gives 1.0.
float Scale(int picture, uint32_t texture) {
  if (texture == 0) return 1.0f;
  return std::min(1.0f, float(picture) / float(texture));
}

// Removes and frees an image without telling the 3D object module (replacing loads).
void DiscardImage(int id) { ReleaseEntry(State().list.Remove(id)); }

// Deleting: the 3D object module drops its references first.
void DeleteImageInternal(int id) {
  ImageState& s = State();
  ImageEntry* e = s.list.Find(id);
  if (!e) return;
  // The 3D object module is told before the texture is freed, so it can drop its references while
  // the texture still exists.
  if (s.clearObjects && e->texture) s.clearObjects(e->texture.get());
  DiscardImage(id);
}

// Creates the texture before touching the store, so a failed create leaves the old image in place.
// Usage 1 makes a one-level render target in the default pool; any other usage makes a managed
// texture. Width and height keep the size asked for, and the scales give its share of the
// power-of-two level.
gfx::Texture* MakeImageInternal(int id, int width, int height, int usage, gfx::Format format) {
  ImageState& s = State();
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
  entry->uScale = Scale(width, d.Width);
  entry->vScale = Scale(height, d.Height);
  entry->texture = std::move(tex);
  // The caller gets the texture pointer while the store keeps ownership of it.
  gfx::Texture* result = s.list.AddOrReplace(id, std::move(entry))->texture.get();
  NotifyImagesChanged();
  return result;
}

// Rounds up to a power of two for sizes up to 4096, so 300 gives 512 and 0 gives 1. Larger sizes
// are returned unchanged.
uint32_t P2Up(int v) {
  if (v > 4096) return uint32_t(v);
  uint32_t p = 1;
  while (p < uint32_t(std::max(v, 1))) p <<= 1;
  return p;
}

// Takes the display's device and Direct3D object and installs the memory-block hooks. The hooks to
// other modules are cleared here and come back through PassCoreData, LinkSpriteModule or the Set
// functions.
bool Constructor() {
  ImageState& s = State();
  s.device = display::GetDisplayDevice();
  s.d3d = s.device ? s.device->GetDirect3D() : display::GetDirect3D();
  s.paste = nullptr;
  s.imagesChanged = nullptr;
  s.clearObjects = nullptr;
  memoryblocks::SetImageConversionHooks(&GetImageData, &SetImageData);
  return true;
}

// Frees every image and resets the state to its defaults. The registered links in the
// function-local statics are kept.
void Destructor() {
  ImageState& s = State();
  ReleaseAllImages();
  s.device = nullptr;
  s.d3d = nullptr;
  s.paste = nullptr;
  s.imagesChanged = nullptr;
  s.clearObjects = nullptr;
  s.colorKey = kDefaultColorKey;
  s.memoryMode = 0;
  s.lastLoadedWidth = s.lastLoadedHeight = 0;
  memoryblocks::SetImageConversionHooks(nullptr, nullptr);
}

// Restores the 3D object hook from its registration, then picks the texture format now that the
// back buffer is known.
void PassCoreData(CoreData* core, int) {
  ImageState& s = State();
  s.core = core;
  s.clearObjects = RegisteredClearObjects();
  ChooseTextureFormat();
}

// Mode 0 frees every image and forgets the device; mode 1 takes the device again and relinks.
// Other modes do nothing, and images freed by mode 0 are not reloaded.
void RefreshD3D(int mode) {
  ImageState& s = State();
  if (mode == 0) {
    // Every image goes before a reset; the key and memory mode stay.
    ReleaseAllImages();
    s.device = nullptr;
    s.d3d = nullptr;
    return;
  }
  if (mode == 1) {
    Constructor();
    // s.core is kept across mode 0, so the texture format is chosen again against the current back
    // buffer.
    PassCoreData(s.core, 0);
    LinkSpriteModule();
  }
}

void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Images);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
  hooks.LinkSpriteModule = &LinkSpriteModule;
  hooks.SetImageColorKey = &SetImageColorKey;
}

// Stored for later relinking and also applied now.
void SetSpriteLink(const SpriteLink& link) {
  RegisteredSpriteLink() = link;
  // Takes effect at once as well, whichever module starts first.
  State().paste = link.pasteImage;
  State().imagesChanged = link.imagesChanged;
}

// Copies the registered functions into the state, for example after Constructor cleared them.
void LinkSpriteModule() {
  State().paste = RegisteredSpriteLink().pasteImage;
  State().imagesChanged = RegisteredSpriteLink().imagesChanged;
}

// Applied at once and kept so that PassCoreData can restore it after a restart.
void SetClearObjectsOfTextureRef(ClearObjectsOfTextureRefFn fn) {
  RegisteredClearObjects() = fn;
  State().clearObjects = fn;
}

gfx::Texture* GetImageTexture(int id) {
  ImageEntry* e = State().list.Find(id);
  return e ? e->texture.get() : nullptr;
}
// A cube-mapped image returns its cube texture; any other returns its 2D texture.
gfx::BaseTexture* GetImageBaseTexture(int id) {
  ImageEntry* e = State().list.Find(id);
  if (!e) return nullptr;
  if (e->cube) return e->cube.get();
  return e->texture.get();
}
int GetImageWidth(int id) {
  ImageEntry* e = State().list.Find(id);
  return e ? e->width : -1;
}
int GetImageHeight(int id) {
  ImageEntry* e = State().list.Find(id);
  return e ? e->height : -1;
}
float GetImageUScale(int id) {
  ImageEntry* e = State().list.Find(id);
  return e ? e->uScale : 1.0f;
}
float GetImageVScale(int id) {
  ImageEntry* e = State().list.Find(id);
  return e ? e->vScale : 1.0f;
}
bool ImageIsPresent(int id) { return State().list.Contains(id); }

}  // namespace zarvo::images

namespace zarvo {
using namespace images;

// Unlike ImageIsPresent, this raises the illegal-number error for an ID outside 1 to kMaxImageId
// and answers 0 then.
int ImageExists(int id) {
  if (!IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return 0;
  }
  return State().list.Contains(id) ? 1 : 0;
}

}  // namespace zarvo

namespace zarvo::images {

int GetImageDepth(int id) {
  ImageEntry* e = State().list.Find(id);
  return e ? e->depth : 0;
}
int ImageCount() { return int(State().list.Count()); }
gfx::Format GetImageTextureFormat() { return State().textureFormat; }
uint32_t GetColorKey() { return State().colorKey; }
int GetImageMemoryMode() { return State().memoryMode; }

// Bits per pixel of the formats the store meets: kFormatA8P8 counts 16 and kFormatP8 counts 8.
// Unlisted formats, compressed ones included, give 0.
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

bool LoadImageFile(const char* file, int id, int textureFlag, int divide, bool reportError) {
  const bool ok = LoadImageInternal(file, id, textureFlag, divide, false);
  // The not-loaded error is raised only for an ID in range, because an illegal ID has already
  // raised its own error.
  if (!ok && reportError && IdInRange(id)) RaiseRuntimeError(kImageNotLoaded);
  return ok;
}

// Reuses any loaded image whose stored name matches in any case. Otherwise it loads into the first
// free ID counting down from -1. It returns 0 when every ID down to -kMaxImageId is taken or the
// load fails.
int LoadInternalImage(const char* file, int divide) {
  if (!file) return 0;
  ImageState& s = State();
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
  // Any usage other than 1 makes a managed image.
  return MakeImageInternal(id, width, height, usage == 1 ? 1 : 0, State().textureFormat);
}

gfx::Texture* MakeRenderTargetImage(int id, int width, int height, gfx::Format format) {
  return MakeImageInternal(id, width, height, 1, format);
}

// Negative IDs in the internal range skip the range check. An absent one raises the not-found
// error, and the delete that follows does nothing.
void DeleteAnyImage(int id) {
  if (id < 0 && id >= -kMaxImageId) {
    if (!State().list.Contains(id)) RaiseRuntimeError(kImageNotFound);
    DeleteImageInternal(id);
    return;
  }
  if (CheckedEntry(id)) DeleteImageInternal(id);
}

}  // namespace zarvo::images

namespace zarvo {
using namespace images;

void LoadImage(const char* file, int image, int textureFlag, int divide) {
  LoadImageFile(file, image, textureFlag, divide, true);
}

void DeleteImage(int image) {
  if (CheckedEntry(image)) DeleteImageInternal(image);
}

}  // namespace zarvo

namespace zarvo::images {

// Only the pointer is kept, and the store does not free it. An absent image ignores the call.
void SetImageAuxTexture(int id, void* texture, int value) {
  if (ImageEntry* e = State().list.Find(id)) {
    e->auxTexture = texture;
    e->auxValue = value;
  }
}

void GetImageAuxTexture(int id, void** texture, int* value) {
  ImageEntry* e = State().list.Find(id);
  if (texture) *texture = e ? e->auxTexture : nullptr;
  if (value) *value = e ? e->auxValue : 0;
}

// Rebuilds the image as a width by height texture with the picture stretched to fill it, keeping
// the recorded picture size. It is skipped when both sides are powers of two up to 4096 and the
// picture already fills its texture. The picture is copied into a temporary first because the old
// texture is deleted before the new one is made.
void ResizeImageTexture(int id, int width, int height) {
  ImageState& s = State();
  ImageEntry* e = s.list.Find(id);
  if (!e || !e->texture || width <= 0 || height <= 0) return;
  if (IsPow2Upto4096(width) && IsPow2Upto4096(height) && e->uScale == 1.0f && e->vScale == 1.0f) return;
  const gfx::SurfaceDesc top = TopDesc(e->texture.get());
  const int oldWidth = e->width, oldHeight = e->height;
  // The picture's rectangle in the old level, clamped to at least 1 and at most the level's sides.
  const gfx::Rect picture{0, 0, std::clamp(oldWidth, 1, int(top.Width)), std::clamp(oldHeight, 1, int(top.Height))};
  std::unique_ptr<gfx::Texture> temp;
  if (CreateTextureD3DX(picture.right, picture.bottom, 1, 0, s.textureFormat, gfx::D3DPOOL_MANAGED, &temp) !=
          gfx::D3D_OK ||
      gfx::LoadSurfaceFromSurface(TopLevel(temp.get()), nullptr, TopLevel(e->texture.get()), &picture,
                                  gfx::D3DX_DEFAULT, 0) != gfx::D3D_OK)
    return;
  // Goes through DeleteImageInternal so the 3D object module drops its references to the old
  // texture.
  DeleteImageInternal(id);
  if (!MakeImageInternal(id, width, height, 0, s.textureFormat)) return;
  e = s.list.Find(id);
  gfx::LoadSurfaceFromSurface(TopLevel(e->texture.get()), nullptr, TopLevel(temp.get()), nullptr, gfx::D3DX_DEFAULT,
                              0);
  // The new texture is filled entirely, so both scales become 1.0. Width and height go back to the
  // picture's size, which MakeImageInternal had set to the new texture size.
  e->uScale = e->vScale = 1.0f;
  e->width = oldWidth;
  e->height = oldHeight;
}

}  // namespace zarvo::images
