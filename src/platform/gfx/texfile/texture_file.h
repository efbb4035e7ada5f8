// D3DX-like texture and surface loading and saving on the device stand-in. Results are
// Direct3D's: D3D_OK, D3DERR_INVALIDCALL for bad arguments, D3DERR_NOTFOUND for a missing file,
// D3DXERR_INVALIDDATA for a file that is not a usable image, E_OUTOFMEMORY beyond the limits.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/gfx/device.h"
#include "platform/gfx/texfile/image_data.h"
#include "platform/gfx/texfile/surface_loader.h"

namespace zarvo::gfx {

constexpr HRESULT D3DXERR_INVALIDDATA = MakeResult(0x88760B59u);
constexpr uint32_t D3DX_FROM_FILE = 0xFFFFFFFD;

HRESULT ToHResult(ImageResult r);

HRESULT GetImageInfoFromFile(const char* file, ImageInfo* info);

// width, height: 0 or D3DX_DEFAULT take the file's size rounded up to powers of two;
// D3DX_DEFAULT_NONPOW2 keeps it. mipLevels: 0 or D3DX_DEFAULT for a full chain,
// D3DX_FROM_FILE for the file's own. format FMT_UNKNOWN: the file's format. Levels the file
// holds at the right size are loaded from it, the others filtered down with mipFilter.
HRESULT CreateTextureFromFileEx(Device* device, const char* file, uint32_t width, uint32_t height,
                                uint32_t mipLevels, uint32_t usage, Format format, Pool pool, uint32_t filter,
                                uint32_t mipFilter, uint32_t colorKey, ImageInfo* srcInfo,
                                std::unique_ptr<Texture>* texture);
HRESULT CreateTextureFromFileInMemoryEx(Device* device, std::span<const uint8_t> data, uint32_t width,
                                        uint32_t height, uint32_t mipLevels, uint32_t usage, Format format,
                                        Pool pool, uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                        ImageInfo* srcInfo, std::unique_ptr<Texture>* texture);

// A cube map DDS fills the six faces from its own; any other picture goes on every face.
// size: as width above.
HRESULT CreateCubeTextureFromFileEx(Device* device, const char* file, uint32_t size, uint32_t mipLevels,
                                    uint32_t usage, Format format, Pool pool, uint32_t filter, uint32_t mipFilter,
                                    uint32_t colorKey, ImageInfo* srcInfo, std::unique_ptr<CubeTexture>* texture);
HRESULT CreateCubeTextureFromFileInMemoryEx(Device* device, std::span<const uint8_t> data, uint32_t size,
                                            uint32_t mipLevels, uint32_t usage, Format format, Pool pool,
                                            uint32_t filter, uint32_t mipFilter, uint32_t colorKey,
                                            ImageInfo* srcInfo, std::unique_ptr<CubeTexture>* texture);

// A volume DDS fills the volume from its slices; any other picture makes a volume one slice
// deep. depth: as width above, from the file's depth.
HRESULT CreateVolumeTextureFromFileEx(Device* device, const char* file, uint32_t width, uint32_t height, uint32_t depth,
                                      uint32_t mipLevels, uint32_t usage, Format format, Pool pool, uint32_t filter,
                                      uint32_t mipFilter, uint32_t colorKey, ImageInfo* srcInfo,
                                      std::unique_ptr<VolumeTexture>* texture);
HRESULT CreateVolumeTextureFromFileInMemoryEx(Device* device, std::span<const uint8_t> data, uint32_t width,
                                              uint32_t height, uint32_t depth, uint32_t mipLevels, uint32_t usage,
                                              Format format, Pool pool, uint32_t filter, uint32_t mipFilter,
                                              uint32_t colorKey, ImageInfo* srcInfo,
                                              std::unique_ptr<VolumeTexture>* texture);

// Rectangles default to the whole surface / the file's whole top level when null.
HRESULT LoadSurfaceFromFile(Surface* dest, const Rect* destRect, const char* file, const Rect* srcRect,
                            uint32_t filter, uint32_t colorKey, ImageInfo* srcInfo);
HRESULT LoadSurfaceFromFileInMemory(Surface* dest, const Rect* destRect, std::span<const uint8_t> data,
                                    const Rect* srcRect, uint32_t filter, uint32_t colorKey, ImageInfo* srcInfo);
HRESULT LoadSurfaceFromMemory(Surface* dest, const Rect* destRect, const void* srcMemory, Format srcFormat,
                              uint32_t srcPitch, const Rect* srcRect, uint32_t filter, uint32_t colorKey);
HRESULT LoadSurfaceFromSurface(Surface* dest, const Rect* destRect, Surface* src, const Rect* srcRect,
                               uint32_t filter, uint32_t colorKey);

HRESULT SaveSurfaceToFile(const char* file, ImageFileFormat format, Surface* src, const Rect* srcRect);
// DDS files keep every level (and cube face, or volume slice); the other kinds hold the top
// level (a volume's first slice).
HRESULT SaveTextureToFile(const char* file, ImageFileFormat format, BaseTexture* src);

}  // namespace zarvo::gfx
