// The sprite module: numbered screen-space textured quads drawn by priority every frame,
// collision between them, immediate pastes, the sprite backdrop, and animation by frame grids.
// Its commands are those of zarvo/sprites.h, defined in this folder; this header adds what the
// core, other modules and tests need.
#pragma once

#include <cstdint>

#include "core/module.h"
#include "zarvo/sprites.h"

namespace zarvo {
struct CoreData;
struct ErrorRecord;
namespace gfx {
class Device;
class Texture;
}  // namespace gfx
}  // namespace zarvo

namespace zarvo::sprites {

// Entry points.
bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);

// Frame hooks.
void SaveSpriteBackdrop();
void DrawSprites();
void RestoreSpriteBackdrop();

// Handed to the image store (PasteImage and the images-changed hook) and to other modules.
void PasteImageAsSprite(int image, int x, int y, float u, float v, int transparency);
void RefreshSpriteImages();
void PasteTexture(gfx::Texture* texture, float u, float v, int left, int top, int right, int bottom);

// Diagnostics for tests and benchmarks.
int BackdropMode();
int QueueCapacity();    // entries the draw queue holds without growing
int LastQueueLength();  // sprites queued by the last DrawSprites

}  // namespace zarvo::sprites
