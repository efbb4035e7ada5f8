// The sprite module: numbered screen-space textured quads drawn by priority every frame,
// collision between them, immediate pastes, the sprite backdrop, and animation by frame grids.
#pragma once

#include <cstdint>

#include "core/module.h"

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

// Commands.
void PlaceSprite(int sprite, int x, int y, int image);
void SetSpriteDrawMode(int sprite, int backdropMode, int transparency);
void SizeSprite(int sprite, int width, int height);
void ScaleSprite(int sprite, float percent);
void StretchSprite(int sprite, int xPercent, int yPercent);
void OffsetSprite(int sprite, int x, int y);
void MirrorSprite(int sprite);
void FlipSprite(int sprite);
void RotateSprite(int sprite, float angle);
void MoveSprite(int sprite, float distance);
void HideSprite(int sprite);
void ShowSprite(int sprite);
void HideAllSprites();
void ShowAllSprites();
void DeleteSprite(int sprite);
void SetSpriteImage(int sprite, int image);
void SetSpriteAlpha(int sprite, int alpha);
void SetSpriteDiffuse(int sprite, int red, int green, int blue);
void SetSpriteTextureCoordinates(int sprite, int corner, float u, float v);
void SetSpritePriority(int sprite, int priority);
void CloneSprite(int sprite, int newSprite);
void PasteSprite(int sprite, int x, int y);
void PasteImageRegion(int image, int x, int y, float u, float v);
void SetSpriteFilter(int flag);

// Queries.
int SpriteExists(int sprite);
int SpriteX(int sprite);
int SpriteY(int sprite);
int SpriteImage(int sprite);
int SpriteWidth(int sprite);
int SpriteHeight(int sprite);
int SpriteScaleX(int sprite);
int SpriteScaleY(int sprite);
int SpriteMirrored(int sprite);
int SpriteFlipped(int sprite);
int SpriteVisible(int sprite);
int SpriteOffsetX(int sprite);
int SpriteOffsetY(int sprite);
float SpriteAngle(int sprite);
int SpriteAlpha(int sprite);
int SpriteRed(int sprite);
int SpriteGreen(int sprite);
int SpriteBlue(int sprite);
int SpriteFrame(int sprite);
int SpriteCollision(int sprite, int other);
int SpriteNewCollision(int sprite, int other);

// Animation.
void CreateAnimatedSprite(int sprite, const char* file, int across, int down, int image);
void SetSpriteFrame(int sprite, int frame);
void PlaySprite(int sprite, int firstFrame, int lastFrame, int delay);

// Diagnostics for tests and benchmarks.
int BackdropMode();
int QueueCapacity();    // entries the draw queue holds without growing
int LastQueueLength();  // sprites queued by the last DrawSprites

}  // namespace zarvo::sprites
