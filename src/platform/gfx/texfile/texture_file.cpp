/*
 * Implements the D3DX-style texture and surface file calls over decoded ImageData. Creating a
 * texture decodes the bytes and picks the size, format and level count. It then builds the whole
 * chain in memory with LoadSurfacePixels, creates the device texture and copies each level in
 * through locks; when the device refuses the file's own format, it retries in 32 bits. Surface
 * loads run LoadSurfacePixels inside WriteSurface on the destination's memory, and saves read
 * levels back through ReadSurface or LockBox before encoding. ImageResult codes become HRESULTs
 * through ToHResult.
 */
#include "platform/gfx/texfile/texture_file.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gfx/texfile/image_file.h"
#include "platform/gfx/texfile/pixel_convert.h"

namespace zarvo::gfx {

namespace {

PixelRect ToPixelRect(const Rect& r) { return PixelRect{r.left, r.top, r.right, r.bottom}; }

// Smallest power of two not below v, stopping at 2^30 so the shift cannot overflow: 300 gives 512,
// and 0 or 1 give 1.
uint32_t NextPow2(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < (1u << 30)) p <<= 1;
  return p;
}

// 0 and D3DX_DEFAULT round the file's size up to a power of two, and D3DX_DEFAULT_NONPOW2 keeps
// it. Any other value is used as given, so a 300-pixel file gets 512 under the default.
uint32_t PickSize(uint32_t requested, int fromFile) {
  if (requested == 0 || requested == D3DX_DEFAULT) return NextPow2(uint32_t(fromFile));
  if (requested == D3DX_DEFAULT_NONPOW2) return uint32_t(fromFile);
  return requested;
}

// Copies src's rows, in block rows for compressed formats, using each side's own pitch. dst must
// have the same format and be at least as large; callers arrange this by allocating or checking
// it.
void CopyLevelBytes(const ConstSurfacePixels& src, const SurfacePixels& dst) {
  const size_t rowBytes = size_t(RowPitch(src.format, src.width));
  for (int r = 0; r < RowCount(src.format, src.height); ++r)
    std::memcpy(dst.bits + size_t(r) * size_t(dst.pitch), src.bits + size_t(r) * size_t(src.pitch), rowBytes);
}

// A surface's pixels, through a system-memory copy when the surface cannot be locked
// (render targets).
HRESULT ReadSurface(Surface* surface, ImageData& out) {
  SurfaceDesc desc;
  if (!surface || surface->GetDesc(&desc) != D3D_OK) return D3DERR_INVALIDCALL;
  if (!IsConvertibleFormat(desc.Format)) return D3DERR_INVALIDCALL;
  // out is one level of one face in the surface's own format, so the byte copy below needs no
  // conversion.
  HRESULT hr = ToHResult(AllocateImage(desc.Format, int(desc.Width), int(desc.Height), 1, 1, out));
  if (hr != D3D_OK) return hr;
  Surface* readable = surface;
  std::unique_ptr<Surface> copy;
  LockedRect lr;
  // If the read-only lock fails, the pixels come through a system-memory copy filled by
  // GetRenderTargetData. Any failure along that path is reported as an invalid call.
  if (surface->LockRect(&lr, nullptr, D3DLOCK_READONLY) != D3D_OK) {
    Device* device = surface->GetDevice();
    if (!device ||
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy) != D3D_OK ||
        device->GetRenderTargetData(surface, copy.get()) != D3D_OK ||
        copy->LockRect(&lr, nullptr, D3DLOCK_READONLY) != D3D_OK)
      return D3DERR_INVALIDCALL;
    readable = copy.get();
  }
  CopyLevelBytes(ConstSurfacePixels(desc.Format, static_cast<const uint8_t*>(lr.pBits), lr.Pitch, int(desc.Width),
                                    int(desc.Height)),
                 out.View(0));
  // Unlocks whichever surface was locked. The unique_ptr releases the temporary copy, if any, on
  // return.
  readable->UnlockRect();
  return D3D_OK;
}

// Runs `fill` on the whole surface's memory; surfaces that cannot be locked are filled
// through a system-memory copy of their current pixels, then updated from it.
HRESULT WriteSurface(Surface* surface, const std::function<ImageResult(const SurfacePixels&)>& fill) {
  SurfaceDesc desc;
  if (!surface || surface->GetDesc(&desc) != D3D_OK) return D3DERR_INVALIDCALL;
  if (!IsConvertibleFormat(desc.Format)) return D3DERR_INVALIDCALL;
  LockedRect lr;
  // On the direct path, fill writes straight into the locked surface, and its own result is
  // returned after unlocking.
  if (surface->LockRect(&lr, nullptr, 0) == D3D_OK) {
    const ImageResult r =
        fill(SurfacePixels{desc.Format, static_cast<uint8_t*>(lr.pBits), lr.Pitch, int(desc.Width), int(desc.Height)});
    surface->UnlockRect();
    return ToHResult(r);
  }
  Device* device = surface->GetDevice();
  std::unique_ptr<Surface> copy;
  if (!device ||
      device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy) != D3D_OK)
    return D3DERR_INVALIDCALL;
  device->GetRenderTargetData(surface, copy.get());  // keeps pixels outside the rectangle; may fail harmlessly
  if (copy->LockRect(&lr, nullptr, 0) != D3D_OK) return D3DERR_INVALIDCALL;
  const ImageResult r =
      fill(SurfacePixels{desc.Format, static_cast<uint8_t*>(lr.pBits), lr.Pitch, int(desc.Width), int(desc.Height)});
  copy->UnlockRect();
  // On the copy path, a failed fill is never sent to the surface. Otherwise the UpdateSurface
  // result decides the call.
  if (r != ImageResult::Ok) return ToHResult(r);
  return device->UpdateSurface(copy.get(), nullptr, surface, nullptr);
}

// Loads img.View(0) into dest. srcRect defaults to the whole image, and a null destRect still
// means the whole surface because the lambda passes nullptr through.
HRESULT LoadIntoSurface(Surface* dest, const Rect* destRect, const ImageData& img, const Rect* srcRect,
                        uint32_t filter, uint32_t colorKey) {
  const PixelRect s = srcRect ? ToPixelRect(*srcRect) : PixelRect{0, 0, img.width, img.height};
  return WriteSurface(dest, [&](const SurfacePixels& view) {
    if (!destRect) return LoadSurfacePixels(view, nullptr, img.View(0), &s, filter, colorKey);
    const PixelRect d = ToPixelRect(*destRect);
    return LoadSurfacePixels(view, &d, img.View(0), &s, filter, colorKey);
  });
}

// The whole chain of every face in memory, before it is copied into the texture. Levels the
// file holds at the right size come from it; the others are filtered from the level above.
ImageResult BuildChain(const ImageData& img, Format fmt, uint32_t w, uint32_t h, uint32_t levels, int faces,
                       uint32_t filter, uint32_t mipFilter, uint32_t colorKey, ImageData& chain) {
  ImageResult r = AllocateImage(fmt, int(w), int(h), int(levels), faces, chain);
  if (r != ImageResult::Ok) return r;
  for (int f = 0; f < faces; ++f) {
    // When the file's face count differs from the chain's, every face reads the file's face 0, so
    // a flat picture loaded as a cube yields six copies of it.
    const int srcFace = img.faces == faces ? f : 0;
    for (int l = 0; l < chain.mipLevels; ++l) {
      // Level 0 always comes from the file, scaled with filter and keyed. A deeper level comes
      // from the file only at exactly the chain's size. Otherwise it is filtered from the chain's
      // level above with mipFilter and no key, because that level is already keyed and was filled
      // earlier in this loop.
      const bool fromFile = l == 0 || (l < img.mipLevels && img.Level(l, srcFace).width == chain.Level(l, f).width &&
                                       img.Level(l, srcFace).height == chain.Level(l, f).height);
      r = fromFile ? LoadSurfacePixels(chain.View(l, f), nullptr, img.View(l, srcFace), nullptr, filter, colorKey)
                   : LoadSurfacePixels(chain.View(l, f), nullptr, chain.View(l - 1, f), nullptr, mipFilter, 0);
      if (r != ImageResult::Ok) return r;
    }
  }
  return ImageResult::Ok;
}

// A plain byte copy. The surface must match the chain level's size and format, or the write fails
// with an invalid call. Capturing src by reference works because WriteSurface runs the lambda
// before returning.
HRESULT CopyChainLevel(const ImageData& chain, int level, int face, Surface* surface) {
  const ConstSurfacePixels src = chain.View(level, face);
  return WriteSurface(surface, [&src](const SurfacePixels& dst) {
    if (dst.width != src.width || dst.height != src.height || dst.format != src.format) return ImageResult::InvalidCall;
    CopyLevelBytes(src, dst);
    return ImageResult::Ok;
  });
}

// 0 and D3DX_DEFAULT ask for the full chain, D3DX_FROM_FILE for the file's count, and other values
// for themselves. The clamp keeps at least one level and never more than a full chain for w by h,
// so a file count of 0 still yields one level.
uint32_t PickLevels(uint32_t mipLevels, uint32_t w, uint32_t h, int fileLevels) {
  const uint32_t full = uint32_t(FullMipCount(int(w), int(h)));
  const uint32_t levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full
                          : mipLevels == D3DX_FROM_FILE              ? uint32_t(fileLevels)
                                                                      : mipLevels;
  return std::clamp(levels, 1u, full);
}

// A volume chain: depth slices of the file's levels (a flat picture is a volume one slice
// deep), scaled in depth by taking the nearest slice; levels the file lacks average the two
// slices of the level above that they cover, each filtered down with mipFilter.
ImageResult BuildVolumeChain(const ImageData& img, Format fmt, uint32_t w, uint32_t h, uint32_t d, uint32_t levels,
                             uint32_t filter, uint32_t mipFilter, uint32_t colorKey, ImageData& chain) {
  ImageResult r = AllocateVolume(fmt, int(w), int(h), int(d), int(levels), chain);
  if (r != ImageResult::Ok) return r;
  // A non-volume file is read through View, one picture per level, so its source depth counts as
  // 1.
  const bool volume = img.resourceType == IRT_VOLUMETEXTURE;
  auto sourceSlice = [&](int level, int z) { return volume ? img.Slice(level, z) : img.View(level); };
  for (int l = 0; l < chain.mipLevels; ++l) {
    const ImageLevel& level = chain.Level(l);
    // Level 0 always comes from the file. A deeper level does only when its width, height and
    // depth all match the file's level.
    const bool fromFile =
        l == 0 || (l < img.mipLevels && img.Level(l).width == level.width && img.Level(l).height == level.height &&
                   (volume ? img.Level(l).depth : 1) == level.depth);
    if (fromFile) {
      const int sourceDepth = volume ? img.Level(l).depth : 1;
      for (int z = 0; z < level.depth; ++z) {
        // Picks the source slice nearest each destination slice's centre. Depth 4 to 2 takes
        // slices 1 and 3, and depth 4 to 8 takes 0, 0, 1, 1, 2, 2, 3, 3.
        const int from = int((int64_t(z) * 2 + 1) * sourceDepth / (int64_t(level.depth) * 2));
        r = LoadSurfacePixels(chain.Slice(l, z), nullptr, sourceSlice(l, from), nullptr, filter, colorKey);
        if (r != ImageResult::Ok) return r;
      }
      continue;
    }
    const int above = chain.Level(l - 1).depth;
    for (int z = 0; z < level.depth; ++z) {
      // When the depth does not change between levels, each slice is filtered straight down from
      // the same slice above.
      if (above == level.depth) {
        r = LoadSurfacePixels(chain.Slice(l, z), nullptr, chain.Slice(l - 1, z), nullptr, mipFilter, 0);
        if (r != ImageResult::Ok) return r;
        continue;
      }
      WideImage sum;
      int count = 0;
      // Otherwise slices 2z and 2z+1 of the level above are each scaled to this level's width and
      // height through a one-slice temporary, then read wide. When 2z+1 is past the last slice,
      // only 2z is used.
      for (int from = 2 * z; from < std::min(above, 2 * z + 2); ++from, ++count) {
        ImageData one;
        WideImage wide;
        if ((r = AllocateImage(fmt, level.width, level.height, 1, 1, one)) != ImageResult::Ok ||
            (r = LoadSurfacePixels(one.View(0), nullptr, chain.Slice(l - 1, from), nullptr, mipFilter, 0)) !=
                ImageResult::Ok ||
            (r = ReadWide(one.View(0), PixelRect{0, 0, level.width, level.height}, wide)) != ImageResult::Ok)
          return r;
        // The first slice is moved into sum and the second is averaged into it. count only tells
        // the two apart and never divides.
        if (count == 0) {
          sum = std::move(wide);
          continue;
        }
        for (size_t i = 0; i < sum.pixels.size(); ++i) {
          WidePixel& a = sum.pixels[i];
          const WidePixel& b = wide.pixels[i];
          // The sum is formed in int, so two 65535 values cannot overflow before halving. Halves
          // round up, so 3 and 4 give 4.
          a.r = uint16_t((a.r + b.r + 1) / 2);
          a.g = uint16_t((a.g + b.g + 1) / 2);
          a.b = uint16_t((a.b + b.b + 1) / 2);
          a.a = uint16_t((a.a + b.a + 1) / 2);
        }
      }
      if ((r = WriteWide(sum, chain.Slice(l, z), 0, 0)) != ImageResult::Ok) return r;
    }
  }
  return ImageResult::Ok;
}

}  // namespace

// Unsupported and InvalidData both map to D3DXERR_INVALIDDATA, and TooLarge to E_OUTOFMEMORY. A
// value outside the switch falls through to invalid call.
HRESULT ToHResult(ImageResult r) {
  switch (r) {
    case ImageResult::Ok: return D3D_OK;
    case ImageResult::NotFound: return D3DERR_NOTFOUND;
    case ImageResult::InvalidData:
    case ImageResult::Unsupported: return D3DXERR_INVALIDDATA;
    case ImageResult::TooLarge: return E_OUTOFMEMORY;
    case ImageResult::InvalidCall: return D3DERR_INVALIDCALL;
  }
  return D3DERR_INVALIDCALL;
}

HRESULT GetImageInfoFromFile(const char* file, ImageInfo* info) {
  if (!file || !info) return D3DERR_INVALIDCALL;
  return ToHResult(ReadImageInfo(file, *info));
}

// Reads the whole file, then defers to the in-memory version, so the file and memory paths share
// every later rule.
HRESULT CreateTextureFromFileEx(Device* device, const char* file, uint32_t width, uint32_t height,
                                uint32_t mipLevels, uint32_t usage, Format format, Pool pool, uint32_t filter,
                                uint32_t mipFilter, uint32_t colorKey, ImageInfo* srcInfo,
                                std::unique_ptr<Texture>* texture) {
  if (!device || !file || !texture) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  const ImageResult r = ReadFileBytes(file, bytes);
  if (r != ImageResult::Ok) return ToHResult(r);
  return CreateTextureFromFileInMemoryEx(device, bytes, width, height, mipLevels, usage, format, pool, filter,
                                         mipFilter, colorKey, srcInfo, texture);
}

HRESULT CreateTextureFromFileInMemoryEx(Device* device, std::span<const uint8_t> data, uint32_t width,
                                        uint32_t height, uint32_t mipLevels, uint32_t usage, Format format,
                                        Pool pool, uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                        ImageInfo* srcInfo, std::unique_ptr<Texture>* texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  if (!IsValidFilter(filter) || !IsValidFilter(mipFilter)) return D3DERR_INVALIDCALL;
  // Only the mip filter's default is replaced here. A D3DX_DEFAULT filter goes through to
  // ResampleWide, which substitutes its own default.
  if (mipFilter == D3DX_DEFAULT) mipFilter = kDefaultMipFilter;
  ImageInfo info;
  ImageData img;
  ImageResult r = DecodeImage(data, img, &info);
  if (r != ImageResult::Ok) return ToHResult(r);

  // Sizes are chosen before the limit check, so a default size rounded up to a power of two must
  // still fit kMaxImageDimension.
  const uint32_t w = PickSize(width, img.width), h = PickSize(height, img.height);
  if (w == 0 || h == 0 || w > uint32_t(kMaxImageDimension) || h > uint32_t(kMaxImageDimension))
    return D3DERR_INVALIDCALL;
  const Format fmt = format == FMT_UNKNOWN ? img.format : format;
  if (!IsConvertibleFormat(fmt)) return D3DERR_INVALIDCALL;
  const uint32_t levels = PickLevels(mipLevels, w, h, img.mipLevels);

  // The chain is finished before the texture exists, so decoding and filtering errors never leave
  // a partly filled texture behind.
  ImageData chain;
  if ((r = BuildChain(img, fmt, w, h, levels, 1, filter, mipFilter, colorKey, chain)) != ImageResult::Ok)
    return ToHResult(r);
  std::unique_ptr<Texture> tex;
  HRESULT hr = device->CreateTexture(w, h, levels, usage, fmt, pool, &tex);
  // The retry happens only when the caller left the format to the file and that format is not
  // already 32-bit. The whole chain is converted, keeping alpha when the file's format has it. A
  // device refusal of a format the caller named is returned unchanged.
  if (hr != D3D_OK && format == FMT_UNKNOWN && fmt != FMT_A8R8G8B8 && fmt != FMT_X8R8G8B8) {
    // The file's own format is not one the device makes: fall back to 32 bits.
    ImageData wide;
    if ((r = ConvertImage(chain, FormatHasAlpha(fmt) ? FMT_A8R8G8B8 : FMT_X8R8G8B8, wide)) != ImageResult::Ok)
      return ToHResult(r);
    chain = std::move(wide);
    hr = device->CreateTexture(w, h, levels, usage, chain.format, pool, &tex);
  }
  if (hr != D3D_OK) return hr;
  // Every level goes through CopyChainLevel, so a level surface whose size or format differs from
  // the chain's stops the copy with an error.
  for (int l = 0; l < chain.mipLevels; ++l) {
    Surface* level = nullptr;
    if ((hr = tex->GetSurfaceLevel(uint32_t(l), &level)) != D3D_OK) return hr;
    if ((hr = CopyChainLevel(chain, l, 0, level)) != D3D_OK) return hr;
  }
  // srcInfo and *texture are written only on success, and *texture keeps its previous value on any
  // failure.
  if (srcInfo) *srcInfo = info;
  *texture = std::move(tex);
  return D3D_OK;
}

HRESULT CreateCubeTextureFromFileEx(Device* device, const char* file, uint32_t size, uint32_t mipLevels,
                                    uint32_t usage, Format format, Pool pool, uint32_t filter, uint32_t mipFilter,
                                    uint32_t colorKey, ImageInfo* srcInfo, std::unique_ptr<CubeTexture>* texture) {
  if (!device || !file || !texture) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  const ImageResult r = ReadFileBytes(file, bytes);
  if (r != ImageResult::Ok) return ToHResult(r);
  return CreateCubeTextureFromFileInMemoryEx(device, bytes, size, mipLevels, usage, format, pool, filter, mipFilter,
                                             colorKey, srcInfo, texture);
}

HRESULT CreateCubeTextureFromFileInMemoryEx(Device* device, std::span<const uint8_t> data, uint32_t size,
                                            uint32_t mipLevels, uint32_t usage, Format format, Pool pool,
                                            uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                            ImageInfo* srcInfo, std::unique_ptr<CubeTexture>* texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  if (!IsValidFilter(filter) || !IsValidFilter(mipFilter)) return D3DERR_INVALIDCALL;
  if (mipFilter == D3DX_DEFAULT) mipFilter = kDefaultMipFilter;
  ImageInfo info;
  ImageData img;
  ImageResult r = DecodeImage(data, img, &info);
  if (r != ImageResult::Ok) return ToHResult(r);
  // A cube's edge comes from the file's width alone.
  const uint32_t edge = PickSize(size, img.width);
  if (edge == 0 || edge > uint32_t(kMaxImageDimension)) return D3DERR_INVALIDCALL;
  const Format fmt = format == FMT_UNKNOWN ? img.format : format;
  if (!IsConvertibleFormat(fmt)) return D3DERR_INVALIDCALL;
  const uint32_t levels = PickLevels(mipLevels, edge, edge, img.mipLevels);
  // Six faces are built. A file without exactly six faces supplies its face 0 to each of them.
  ImageData chain;
  if ((r = BuildChain(img, fmt, edge, edge, levels, 6, filter, mipFilter, colorKey, chain)) != ImageResult::Ok)
    return ToHResult(r);
  std::unique_ptr<CubeTexture> tex;
  HRESULT hr = device->CreateCubeTexture(edge, levels, usage, fmt, pool, &tex);
  if (hr != D3D_OK && format == FMT_UNKNOWN && fmt != FMT_A8R8G8B8 && fmt != FMT_X8R8G8B8) {
    ImageData wide;
    if ((r = ConvertImage(chain, FormatHasAlpha(fmt) ? FMT_A8R8G8B8 : FMT_X8R8G8B8, wide)) != ImageResult::Ok)
      return ToHResult(r);
    chain = std::move(wide);
    hr = device->CreateCubeTexture(edge, levels, usage, chain.format, pool, &tex);
  }
  if (hr != D3D_OK) return hr;
  // The face index f goes straight to CubeMapFace, so chain face f fills cube face f.
  for (int f = 0; f < 6; ++f)
    for (int l = 0; l < chain.mipLevels; ++l) {
      Surface* level = nullptr;
      if ((hr = tex->GetCubeMapSurface(CubeMapFace(f), uint32_t(l), &level)) != D3D_OK) return hr;
      if ((hr = CopyChainLevel(chain, l, f, level)) != D3D_OK) return hr;
    }
  if (srcInfo) *srcInfo = info;
  *texture = std::move(tex);
  return D3D_OK;
}

HRESULT CreateVolumeTextureFromFileEx(Device* device, const char* file, uint32_t width, uint32_t height, uint32_t depth,
                                      uint32_t mipLevels, uint32_t usage, Format format, Pool pool, uint32_t filter,
                                      uint32_t mipFilter, uint32_t colorKey, ImageInfo* srcInfo,
                                      std::unique_ptr<VolumeTexture>* texture) {
  if (!device || !file || !texture) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  const ImageResult r = ReadFileBytes(file, bytes);
  if (r != ImageResult::Ok) return ToHResult(r);
  return CreateVolumeTextureFromFileInMemoryEx(device, bytes, width, height, depth, mipLevels, usage, format, pool,
                                               filter, mipFilter, colorKey, srcInfo, texture);
}

HRESULT CreateVolumeTextureFromFileInMemoryEx(Device* device, std::span<const uint8_t> data, uint32_t width,
                                              uint32_t height, uint32_t depth, uint32_t mipLevels, uint32_t usage,
                                              Format format, Pool pool, uint32_t filter, uint32_t mipFilter,
                                              uint32_t colorKey, ImageInfo* srcInfo,
                                              std::unique_ptr<VolumeTexture>* texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  // Unlike the 2D and cube loaders, this one empties *texture first, so any failure leaves it
  // null.
  texture->reset();
  if (!IsValidFilter(filter) || !IsValidFilter(mipFilter)) return D3DERR_INVALIDCALL;
  if (mipFilter == D3DX_DEFAULT) mipFilter = kDefaultMipFilter;
  ImageInfo info;
  ImageData img;
  ImageResult r = DecodeImage(data, img, &info);
  if (r != ImageResult::Ok) return ToHResult(r);
  // A flat picture counts as one slice, so the default depth, rounded up to a power of two, stays
  // 1.
  const int fileDepth = img.resourceType == IRT_VOLUMETEXTURE ? img.depth : 1;
  const uint32_t w = PickSize(width, img.width), h = PickSize(height, img.height), d = PickSize(depth, fileDepth);
  if (w == 0 || h == 0 || d == 0 || w > kMaxVolumeExtent || h > kMaxVolumeExtent || d > kMaxVolumeExtent)
    return D3DERR_INVALIDCALL;
  const Format fmt = format == FMT_UNKNOWN ? img.format : format;
  if (!IsConvertibleFormat(fmt)) return D3DERR_INVALIDCALL;
  // The level count follows the same rules as PickLevels, but the full chain also takes depth into
  // account.
  const uint32_t full = uint32_t(FullMipCount(int(w), int(h), int(d)));
  const uint32_t levels = std::clamp(mipLevels == 0 || mipLevels == D3DX_DEFAULT ? full
                                     : mipLevels == D3DX_FROM_FILE               ? uint32_t(img.mipLevels)
                                                                                 : mipLevels,
                                     1u, full);
  ImageData chain;
  if ((r = BuildVolumeChain(img, fmt, w, h, d, levels, filter, mipFilter, colorKey, chain)) != ImageResult::Ok)
    return ToHResult(r);
  std::unique_ptr<VolumeTexture> tex;
  HRESULT hr = device->CreateVolumeTexture(w, h, d, levels, usage, fmt, pool, &tex);
  if (hr != D3D_OK && format == FMT_UNKNOWN && fmt != FMT_A8R8G8B8 && fmt != FMT_X8R8G8B8) {
    // The file's own format (DXT above all) is not one the device keeps in volumes: 32 bits.
    ImageData wide;
    if ((r = ConvertImage(chain, FormatHasAlpha(fmt) ? FMT_A8R8G8B8 : FMT_X8R8G8B8, wide)) != ImageResult::Ok)
      return ToHResult(r);
    chain = std::move(wide);
    hr = device->CreateVolumeTexture(w, h, d, levels, usage, chain.format, pool, &tex);
  }
  if (hr != D3D_OK) return hr;
  // Each level is copied slice by slice and row by row into the locked box, using the box's slice
  // and row pitches rather than the chain's.
  for (int l = 0; l < chain.mipLevels; ++l) {
    LockedBox box;
    if ((hr = tex->LockBox(uint32_t(l), &box, nullptr, 0)) != D3D_OK) return hr;
    const ImageLevel& level = chain.Level(l);
    const size_t rowBytes = size_t(RowPitch(chain.format, level.width));
    for (int z = 0; z < level.depth; ++z) {
      const ConstSurfacePixels slice = chain.Slice(l, z);
      for (int y = 0; y < RowCount(chain.format, level.height); ++y)
        std::memcpy(
            static_cast<uint8_t*>(box.pBits) + size_t(z) * size_t(box.SlicePitch) + size_t(y) * size_t(box.RowPitch),
            slice.bits + size_t(y) * size_t(slice.pitch), rowBytes);
    }
    if ((hr = tex->UnlockBox(uint32_t(l))) != D3D_OK) return hr;
  }
  if (srcInfo) *srcInfo = info;
  *texture = std::move(tex);
  return D3D_OK;
}

HRESULT LoadSurfaceFromFile(Surface* dest, const Rect* destRect, const char* file, const Rect* srcRect,
                            uint32_t filter, uint32_t colorKey, ImageInfo* srcInfo) {
  if (!dest || !file) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  const ImageResult r = ReadFileBytes(file, bytes);
  if (r != ImageResult::Ok) return ToHResult(r);
  return LoadSurfaceFromFileInMemory(dest, destRect, bytes, srcRect, filter, colorKey, srcInfo);
}

HRESULT LoadSurfaceFromFileInMemory(Surface* dest, const Rect* destRect, std::span<const uint8_t> data,
                                    const Rect* srcRect, uint32_t filter, uint32_t colorKey, ImageInfo* srcInfo) {
  if (!dest) return D3DERR_INVALIDCALL;
  ImageInfo info;
  ImageData img;
  const ImageResult r = DecodeImage(data, img, &info);
  if (r != ImageResult::Ok) return ToHResult(r);
  const HRESULT hr = LoadIntoSurface(dest, destRect, img, srcRect, filter, colorKey);
  if (hr == D3D_OK && srcInfo) *srcInfo = info;
  return hr;
}

HRESULT LoadSurfaceFromMemory(Surface* dest, const Rect* destRect, const void* srcMemory, Format srcFormat,
                              uint32_t srcPitch, const Rect* srcRect, uint32_t filter, uint32_t colorKey) {
  // The caller's memory is described by the rectangle alone, as D3DX requires one.
  if (!dest || !srcMemory || !srcRect || srcRect->left < 0 || srcRect->top < 0 || srcRect->right <= srcRect->left ||
      srcRect->bottom <= srcRect->top || srcPitch == 0 || srcPitch > 0x7FFFFFFFu)
    return D3DERR_INVALIDCALL;
  // The memory is viewed as a level exactly right by bottom pixels, so the rectangle's left and
  // top become offsets into it. With {2, 3, 10, 8}, the view is 10 by 8 and an 8 by 5 block
  // starting at column 2, row 3 is loaded. The pitch limit keeps int(srcPitch) positive, and
  // srcFormat is checked later by LoadSurfacePixels.
  const ConstSurfacePixels src(srcFormat, static_cast<const uint8_t*>(srcMemory), int(srcPitch), srcRect->right,
                               srcRect->bottom);
  const PixelRect s = ToPixelRect(*srcRect);
  return WriteSurface(dest, [&](const SurfacePixels& view) {
    if (!destRect) return LoadSurfacePixels(view, nullptr, src, &s, filter, colorKey);
    const PixelRect d = ToPixelRect(*destRect);
    return LoadSurfacePixels(view, &d, src, &s, filter, colorKey);
  });
}

HRESULT LoadSurfaceFromSurface(Surface* dest, const Rect* destRect, Surface* src, const Rect* srcRect,
                               uint32_t filter, uint32_t colorKey) {
  if (!dest || !src) return D3DERR_INVALIDCALL;
  ImageData img;  // a copy, so that source and destination may be the same surface
  const HRESULT hr = ReadSurface(src, img);
  if (hr != D3D_OK) return hr;
  return LoadIntoSurface(dest, destRect, img, srcRect, filter, colorKey);
}

HRESULT SaveSurfaceToFile(const char* file, ImageFileFormat format, Surface* src, const Rect* srcRect) {
  if (!file || !src) return D3DERR_INVALIDCALL;
  ImageData img;
  HRESULT hr = ReadSurface(src, img);
  if (hr != D3D_OK) return hr;
  std::vector<uint8_t> bytes;
  // The surface is read whole, and the rectangle, defaulting to all of it, is handed to the
  // encoder. The file is written only if encoding succeeds.
  const PixelRect rect = srcRect ? ToPixelRect(*srcRect) : PixelRect{0, 0, img.width, img.height};
  ImageResult r = EncodeSurface(format, img.View(0), &rect, bytes);
  if (r == ImageResult::Ok) r = WriteFileBytes(file, bytes);
  return ToHResult(r);
}

namespace {

// Every level of a volume texture (the top one for the kinds other than DDS), read through
// locks: a default-pool volume's lock reads its texels back from GL.
HRESULT SaveVolumeTextureToFile(const char* file, ImageFileFormat format, VolumeTexture* src) {
  const uint32_t levels = format == IFF_DDS ? src->GetLevelCount() : 1;
  VolumeDesc top;
  HRESULT hr = src->GetLevelDesc(0, &top);
  if (hr != D3D_OK) return hr;
  ImageData all;
  ImageResult r = AllocateVolume(top.Format, int(top.Width), int(top.Height), int(top.Depth), int(levels), all);
  if (r != ImageResult::Ok) return ToHResult(r);
  // An allocated chain whose level count differs from the count requested is refused, because the
  // loop below indexes exactly that many levels.
  if (all.mipLevels != int(levels)) return D3DERR_INVALIDCALL;
  for (uint32_t l = 0; l < levels; ++l) {
    ImageLevel& level = all.Level(int(l));
    LockedBox box;
    // Each level is locked read-only and copied using the box's pitches. src is not checked for
    // null here; SaveTextureToFile checks it.
    if ((hr = src->LockBox(l, &box, nullptr, D3DLOCK_READONLY)) != D3D_OK) return hr;
    const size_t rowBytes = size_t(RowPitch(all.format, level.width));
    const int rows = RowCount(all.format, level.height);
    for (int z = 0; z < level.depth; ++z) {
      const SurfacePixels slice = all.Slice(int(l), z);
      for (int y = 0; y < rows; ++y)
        std::memcpy(slice.bits + size_t(y) * size_t(slice.pitch),
                    static_cast<const uint8_t*>(box.pBits) + size_t(z) * size_t(box.SlicePitch) +
                        size_t(y) * size_t(box.RowPitch),
                    rowBytes);
    }
    if ((hr = src->UnlockBox(l)) != D3D_OK) return hr;
  }
  std::vector<uint8_t> bytes;
  r = EncodeImage(format, all, bytes);
  if (r == ImageResult::Ok) r = WriteFileBytes(file, bytes);
  return ToHResult(r);
}

}  // namespace

HRESULT SaveTextureToFile(const char* file, ImageFileFormat format, BaseTexture* src) {
  if (!file || !src) return D3DERR_INVALIDCALL;
  // Volumes take their own path, and anything other than a texture or cube texture is refused.
  if (src->GetType() == D3DRTYPE_VOLUMETEXTURE)
    return SaveVolumeTextureToFile(file, format, static_cast<VolumeTexture*>(src));
  const bool cube = src->GetType() == D3DRTYPE_CUBETEXTURE;
  if (!cube && src->GetType() != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
  const bool dds = format == IFF_DDS;
  const uint32_t levels = dds ? src->GetLevelCount() : 1;
  // Only DDS keeps every level and, for cubes, all six faces. Other formats save the top level of
  // face 0.
  const int faces = cube && dds ? 6 : 1;
  ImageData all;
  for (int f = 0; f < faces; ++f)
    for (uint32_t l = 0; l < levels; ++l) {
      Surface* level = nullptr;
      HRESULT hr = cube ? static_cast<CubeTexture*>(src)->GetCubeMapSurface(CubeMapFace(f), l, &level)
                        : static_cast<Texture*>(src)->GetSurfaceLevel(l, &level);
      if (hr != D3D_OK) return hr;
      ImageData one;
      if ((hr = ReadSurface(level, one)) != D3D_OK) return hr;
      // The image is allocated from the first surface read, so its format and size come from the
      // texture itself.
      if (f == 0 && l == 0) {
        const ImageResult r = AllocateImage(one.format, one.width, one.height, int(levels), faces, all);
        if (r != ImageResult::Ok) return ToHResult(r);
        if (all.mipLevels != int(levels)) return D3DERR_INVALIDCALL;
      }
      // Each surface must hold exactly as many bytes as its allocated level. Its bytes are then
      // moved in rather than copied.
      if (one.Level(0).bytes.size() != all.Level(int(l), f).bytes.size()) return D3DERR_INVALIDCALL;
      all.Level(int(l), f).bytes = std::move(one.Level(0).bytes);
    }
  std::vector<uint8_t> bytes;
  ImageResult r = EncodeImage(format, all, bytes);
  if (r == ImageResult::Ok) r = WriteFileBytes(file, bytes);
  return ToHResult(r);
}

}  // namespace zarvo::gfx
