// What other modules use of the image store. Lookups take any ID (no range check) and answer a
// default for an absent image; nothing here raises an error unless stated.
#pragma once

#include <cstdint>

#include "platform/gfx/formats.h"
#include "zarvo/images.h"

namespace zarvo::gfx {
class BaseTexture;
class Texture;
}

namespace zarvo::images {

// The image's texture, or null.
gfx::Texture* GetImageTexture(int id);
// The image's texture or, for a cube-mapped load (flag 2), its cube texture; or null.
gfx::BaseTexture* GetImageBaseTexture(int id);
// Picture width / height in pixels, or -1.
int GetImageWidth(int id);
int GetImageHeight(int id);
// Share of the texture the picture covers (width / top-level width), or 1.0.
float GetImageUScale(int id);
float GetImageVScale(int id);
// 1 when the image exists, else 0.
bool ImageIsPresent(int id);

// Loads a file under the ID (flag 0 default, 1 exact size, 2 cube: GetImageBaseTexture holds it,
// GetImageTexture is null); returns true when loaded.
// With reportError the command's error 506 is raised on failure.
bool LoadImageFile(const char* file, int id, int textureFlag = 0, int divide = 0, bool reportError = true);
// The ID of an image already holding this file name (any case), or a new negative ID it was
// loaded under (flag 0, the given divide); 0 when loading failed.
int LoadInternalImage(const char* file, int divide = 0);
// Creates an empty image (usage 0: managed, 1: render target) and returns its texture, or null.
gfx::Texture* MakeImage(int id, int width, int height, int usage = 0);
// Creates a render-target image in the given format and returns its texture, or null.
gfx::Texture* MakeRenderTargetImage(int id, int width, int height, gfx::Format format);
// Stretches the picture into a new texture of the given size; u and v become 1.0.
void ResizeImageTexture(int id, int width, int height);
// Attaches / reads an extra texture (not owned by the store) and an integer to the image.
void SetImageAuxTexture(int id, void* texture, int value);
void GetImageAuxTexture(int id, void** texture, int* value);
// As the DeleteImage command (ID check 501, existence check 502, then delete), except that the
// store's own negative IDs (internal images) pass the ID check here.
void DeleteAnyImage(int id);

// The sprite module's functions that the store calls. Both may be null.
using PasteImageFn = void (*)(int image, int x, int y, float u, float v, int transparency);
using ImagesChangedFn = void (*)();
struct SpriteLink {
  PasteImageFn pasteImage = nullptr;         // draws an image at once (PasteImage)
  ImagesChangedFn imagesChanged = nullptr;   // after any image is made or loaded
};
// The sprite module registers its functions here (any time); LinkSpriteModule installs them.
void SetSpriteLink(const SpriteLink& link);
// Installs the registered sprite functions as the store's hooks.
void LinkSpriteModule();

// The 3D object module's hook, called with a texture before the store deletes it.
using ClearObjectsOfTextureRefFn = void (*)(gfx::Texture* texture);
void SetClearObjectsOfTextureRef(ClearObjectsOfTextureRefFn fn);

}  // namespace zarvo::images
