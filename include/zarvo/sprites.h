// Sprites: numbered 2D pictures drawn over the scene every frame by priority, with collision,
// immediate pastes, the sprite backdrop and animation from sheets of frames. Sprite IDs run
// from 1 to 22,000,000; positions are screen pixels; angles are degrees, scales percent.
#pragma once

namespace zarvo {

// ---- making, moving and deleting ------------------------------------------------------------
void PlaceSprite(int sprite, int x, int y, int image);
// Backdrop mode 0 none, 1 keep and restore the screen, 2 clear to the backdrop colour;
// transparency 1 blends the sprite with what is under it.
void SetSpriteDrawMode(int sprite, int backdropMode, int transparency);
void SizeSprite(int sprite, int width, int height);
void ScaleSprite(int sprite, float percent);
inline void ScaleSprite(int sprite, int percent) { ScaleSprite(sprite, static_cast<float>(percent)); }
inline void ScaleSprite(int sprite, double percent) { ScaleSprite(sprite, static_cast<float>(percent)); }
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
// corner: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
void SetSpriteTextureCoordinates(int sprite, int corner, float u, float v);
void SetSpritePriority(int sprite, int priority);
void CloneSprite(int sprite, int newSprite);
void PasteSprite(int sprite, int x, int y);
void PasteImageRegion(int image, int x, int y, float u, float v);
void SetSpriteFilter(int flag);

// ---- animation ------------------------------------------------------------------------------
void CreateAnimatedSprite(int sprite, const char* file, int across, int down, int image);
void SetSpriteFrame(int sprite, int frame);
// Call once per loop: advances one frame when `delay` milliseconds have passed.
void PlaySprite(int sprite, int firstFrame, int lastFrame, int delay);

// ---- queries (-1 after an error unless stated) ------------------------------------------------
int SpriteExists(int sprite);  // 0 after an error
int SpriteX(int sprite);
int SpriteY(int sprite);
int SpriteImage(int sprite);
int SpriteWidth(int sprite);
int SpriteHeight(int sprite);
int SpriteScaleX(int sprite);
int SpriteScaleY(int sprite);
int SpriteMirrored(int sprite);  // 0 after an error
int SpriteFlipped(int sprite);   // 0 after an error
int SpriteVisible(int sprite);
int SpriteOffsetX(int sprite);
int SpriteOffsetY(int sprite);
float SpriteAngle(int sprite);
int SpriteAlpha(int sprite);
int SpriteRed(int sprite);
int SpriteGreen(int sprite);
int SpriteBlue(int sprite);
int SpriteFrame(int sprite);
// other 0: the first sprite overlapping, else 1 or 0 for that sprite (0 after an error).
int SpriteCollision(int sprite, int other);
// As SpriteCollision, but reports a contact only on the first query that finds it.
int SpriteNewCollision(int sprite, int other);

}  // namespace zarvo
