// Images grabbed from the back buffer and saved to files.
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

// Locks a surface for reading: directly, or through a system-memory copy for render targets
// that cannot be locked.
struct ReadLock {
  // The surface that is locked: either the source itself, or copy when the source refused a direct
  // lock. The destructor unlocks whichever one it is.
  gfx::Surface* surface = nullptr;
  std::unique_ptr<gfx::Surface> copy;
  gfx::LockedRect rect{};
  bool locked = false;

  // Tries a direct read-only lock of the area first. If that fails, it makes a system-memory
  // surface of the same size and format, copies the render target into it and locks the same area
  // there. Returns false without locking on any failed step; copy stays owned by the object either
  // way.
  bool Lock(gfx::Device* device, gfx::Surface* source, const gfx::Rect& area) {
    if (source->LockRect(&rect, &area, gfx::D3DLOCK_READONLY) == gfx::D3D_OK) {
      surface = source;
      locked = true;
      return true;
    }
    gfx::SurfaceDesc desc{};
    if (!device || source->GetDesc(&desc) != gfx::D3D_OK) return false;
    if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, gfx::D3DPOOL_SYSTEMMEM, &copy) !=
            gfx::D3D_OK ||
        device->GetRenderTargetData(source, copy.get()) != gfx::D3D_OK ||
        copy->LockRect(&rect, &area, gfx::D3DLOCK_READONLY) != gfx::D3D_OK)
      return false;
    surface = copy.get();
    locked = true;
    return true;
  }
  // Unlocks only after a successful Lock. Members are destroyed after this body, so copy is freed
  // only once it is unlocked.
  ~ReadLock() {
    if (locked) surface->UnlockRect();
  }
};

}  // namespace
}  // namespace zarvo::images

namespace zarvo {
using namespace images;

// Copies a back-buffer rectangle into image id through a temporary texture. Right and bottom are
// exclusive, so the width is right - left. textureFlag then chooses the colour key and sizing: 0
// applies the key, filters and pads to powers of two; 1 applies the key only; 2 skips the key but
// pads; any other value does neither.
void GrabImage(int id, int left, int top, int right, int bottom, int textureFlag) {
  ImageState& s = State();
  if (!IdInRange(id)) {
    RaiseRuntimeError(kImageNumberIllegal);
    return;
  }
  // Negative corners and empty or inverted rectangles are rejected before the back buffer is
  // touched.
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
  // Right and bottom may equal the back buffer's size because they are exclusive.
  if (int64_t(bb.Width) < right || int64_t(bb.Height) < bottom) {
    RaiseRuntimeError(kImageGrabAreaIllegal);
    return;
  }
  const int width = right - left, height = bottom - top;
  // An existing image of another size is dropped here so it is remade at the grabbed size below.
  // One of the same size is kept and overwritten.
  if (ImageEntry* e = s.list.Find(id); e && (e->width != width || e->height != height)) DiscardImage(id);

  // The rectangle goes through a texture in the back buffer's own format first.
  std::unique_ptr<gfx::Texture> temp;
  // Levels 0 asks for a full chain, and the size is rounded up to powers of two. A 100 by 60 grab
  // gets a 128 by 64 top level, with the picture in its top-left corner.
  if (CreateTextureD3DX(width, height, 0, 0, bb.Format, gfx::D3DPOOL_MANAGED, &temp) != gfx::D3D_OK) {
    RaiseRuntimeError(kImageNotMade);
    return;
  }
  const gfx::SurfaceDesc tempDesc = TopDesc(temp.get());
  // Bytes per pixel of the back buffer. The temporary shares its format, so rows copy byte for
  // byte.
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
      if (int(tempDesc.Width) >= width && int(tempDesc.Height) >= height) {
        for (int y = 0; y < height; ++y)
          std::memcpy(to + size_t(y) * size_t(dst.Pitch), from + size_t(y) * size_t(src.rect.Pitch),
                      size_t(width) * size_t(bytes));
      } else if (bytes == 2 || bytes == 4) {
        // The level came out smaller than asked: take the nearest source pixel for each texel.
        const int tw = std::min(int(tempDesc.Width), width), th = std::min(int(tempDesc.Height), height);
        // Example: a 300-wide grab into a 256-wide level gives stepX 1.171875, so texel 100 reads
        // source column 117.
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
    // The temporary is unlocked before src leaves scope at the closing brace, which unlocks the
    // back buffer or its copy.
    temp->UnlockRect(0);
  }

  // Looked up again because the entry may have been discarded above. A new entry is made in the
  // store's texture format, which may differ from the back buffer's.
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
  // LoadSurfaceFromSurface converts between the formats. Filtering is requested only for flag 0
  // when the level sizes differ; otherwise the copy is texel for texel.
  uint32_t filter = gfx::D3DX_FILTER_NONE;
  uint32_t key = 0;
  if (textureFlag == 0) {
    key = s.colorKey;
    if (imageDesc.Width != tempDesc.Width || imageDesc.Height != tempDesc.Height) filter = gfx::D3DX_DEFAULT;
  } else if (textureFlag == 1) {
    key = s.colorKey;
  }
  gfx::LoadSurfaceFromSurface(TopLevel(e->texture.get()), nullptr, TopLevel(temp.get()), nullptr, filter, key);
  // The share of the image's top level that the grabbed picture covers, for example 100 / 128 =
  // 0.78125.
  e->uScale = Scale(width, imageDesc.Width);
  e->vScale = Scale(height, imageDesc.Height);
  // The temporary is freed before the resize, which makes textures of its own.
  temp.reset();
  // P2Up rounds each side up to a power of two. ResizeImageTexture then stretches the picture to
  // fill a texture of that size, unless both sides already are powers of two and the scales are
  // 1.0.
  if (textureFlag == 0 || textureFlag == 2) ResizeImageTexture(id, int(P2Up(width)), int(P2Up(height)));
}

// Picks the file kind from the extension, in any case, with BMP for anything else. Writes only the
// part of the top level holding the picture, sized from the u and v scales. For DDS the level is
// first converted into a one-level texture: compression 1 to 5 picks DXT1 to DXT5, anything else
// A8R8G8B8.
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
  // For example, a 100-wide picture on a 128-wide level has uScale 0.78125, and 0.78125 * 128
  // gives 100 again.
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
    if (!State().device ||
        State().device->CreateTexture(top.Width, top.Height, 1, 0, fmt, gfx::D3DPOOL_MANAGED, &converted) != gfx::D3D_OK ||
        gfx::LoadSurfaceFromSurface(TopLevel(converted.get()), nullptr, source, nullptr, gfx::D3DX_DEFAULT, 0) !=
            gfx::D3D_OK) {
      RaiseRuntimeError(kImageNotMade);
      return;
    }
    source = TopLevel(converted.get());
  }
  // A zero-sized area raises the same error as a failed save.
  if (area.right <= 0 || area.bottom <= 0 || gfx::SaveSurfaceToFile(file, kind, source, &area) != gfx::D3D_OK)
    RaiseRuntimeError(kImageNotMade);
}

}  // namespace zarvo
