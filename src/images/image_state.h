// The image store's shared record: the entries, the module's state and the helpers its files
// share (store and loading, grab and save, pixels and memory-block hooks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/idlist.h"
#include "core/coredata.h"
#include "images/module.h"
#include "platform/gfx/device.h"

namespace zarvo::images {

constexpr size_t kMaxFileName = 255;   // characters kept of a file name
constexpr uint32_t kMaxTextureSide = 8192;
constexpr uint32_t kDefaultColorKey = 0xFF000000u;
constexpr gfx::Format kFormatA8P8 = gfx::Format(40);
constexpr gfx::Format kFormatP8 = gfx::Format(41);

struct ImageEntry {
  std::unique_ptr<gfx::Texture> texture;
  std::unique_ptr<gfx::CubeTexture> cube;  // cube-mapped loads hold this instead of texture
  void* auxTexture = nullptr;  // not owned
  int32_t auxValue = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  uint8_t locked = 0;
  float uScale = 1.0f;
  float vScale = 1.0f;
  int32_t lockedPitch = 0;
  uint8_t* lockedBits = nullptr;
  std::string fileName;
};

struct ImageState {
  IdList<ImageEntry> list;
  gfx::Device* device = nullptr;
  gfx::Direct3D* d3d = nullptr;
  CoreData* core = nullptr;
  gfx::Format textureFormat = gfx::FMT_A8R8G8B8;
  uint32_t colorKey = kDefaultColorKey;
  int lastLoadedWidth = 0;
  int lastLoadedHeight = 0;
  int memoryMode = 0;
  PasteImageFn paste = nullptr;
  ImagesChangedFn imagesChanged = nullptr;
  ClearObjectsOfTextureRefFn clearObjects = nullptr;
};

ImageState& State();
bool IdInRange(int id);
// The ID check and existence check of the commands; null after raising the error.
ImageEntry* CheckedEntry(int id);
void NotifyImagesChanged();
bool EndsWithNoCase(const std::string& name, const char* suffix);
// Sizes as D3DXCreateTexture makes them: powers of two, at most the device's largest side.
// levels 0 makes a full chain.
gfx::HRESULT CreateTextureD3DX(int width, int height, uint32_t levels, uint32_t usage, gfx::Format format, gfx::Pool pool,
                          std::unique_ptr<gfx::Texture>* out);
gfx::Surface* TopLevel(gfx::Texture* texture);
gfx::SurfaceDesc TopDesc(gfx::Texture* texture);
float Scale(int picture, uint32_t texture);
// Removes and frees an image without telling the 3D object module (replacing loads).
void DiscardImage(int id);
// Deleting: the 3D object module drops its references first.
void DeleteImageInternal(int id);
gfx::Texture* MakeImageInternal(int id, int width, int height, int usage, gfx::Format format);
uint32_t P2Up(int v);

}  // namespace zarvo::images
