/*
 * Public sprite commands that pass their arguments unchanged to the sprite module function of the
 * same name and return its result as is. This layer holds no state and checks nothing. Any rule
 * about missing sprites, bad image numbers or out-of-range values is whatever the sprite module
 * applies. The only conversions are in two ScaleSprite overloads, which bring int and double
 * percentages to the float form the module takes.
 */
#include "zarvo/sprites.h"

#include "sprites/module.h"

namespace zarvo {

void PlaceSprite(int s, int x, int y, int image) { sprites::PlaceSprite(s, x, y, image); }
void SetSpriteDrawMode(int s, int mode, int transparency) { sprites::SetSpriteDrawMode(s, mode, transparency); }
void SizeSprite(int s, int w, int h) { sprites::SizeSprite(s, w, h); }
void ScaleSprite(int s, float percent) { sprites::ScaleSprite(s, percent); }
// An int converts to float exactly up to 2^24 in magnitude, so any practical percentage arrives
// unchanged (150 becomes 150.0f).
void ScaleSprite(int s, int percent) { sprites::ScaleSprite(s, static_cast<float>(percent)); }
// Narrowing to float drops digits beyond single precision before the module sees the value.
void ScaleSprite(int s, double percent) { sprites::ScaleSprite(s, static_cast<float>(percent)); }
void StretchSprite(int s, int x, int y) { sprites::StretchSprite(s, x, y); }
void OffsetSprite(int s, int x, int y) { sprites::OffsetSprite(s, x, y); }
void MirrorSprite(int s) { sprites::MirrorSprite(s); }
void FlipSprite(int s) { sprites::FlipSprite(s); }
void RotateSprite(int s, float angle) { sprites::RotateSprite(s, angle); }
void MoveSprite(int s, float distance) { sprites::MoveSprite(s, distance); }
void HideSprite(int s) { sprites::HideSprite(s); }
void ShowSprite(int s) { sprites::ShowSprite(s); }
void HideAllSprites() { sprites::HideAllSprites(); }
void ShowAllSprites() { sprites::ShowAllSprites(); }
void DeleteSprite(int s) { sprites::DeleteSprite(s); }
void SetSpriteImage(int s, int image) { sprites::SetSpriteImage(s, image); }
void SetSpriteAlpha(int s, int alpha) { sprites::SetSpriteAlpha(s, alpha); }
void SetSpriteDiffuse(int s, int r, int g, int b) { sprites::SetSpriteDiffuse(s, r, g, b); }
void SetSpriteTextureCoordinates(int s, int corner, float u, float v) {
  sprites::SetSpriteTextureCoordinates(s, corner, u, v);
}
void SetSpritePriority(int s, int priority) { sprites::SetSpritePriority(s, priority); }
void CloneSprite(int s, int n) { sprites::CloneSprite(s, n); }
void PasteSprite(int s, int x, int y) { sprites::PasteSprite(s, x, y); }
// The first argument here is an image number, not a sprite number; u and v pass through as given.
void PasteImageRegion(int image, int x, int y, float u, float v) { sprites::PasteImageRegion(image, x, y, u, v); }
// Takes no sprite number; the flag goes to the module as given.
void SetSpriteFilter(int flag) { sprites::SetSpriteFilter(flag); }

// across and down pass straight through; the demo uses 4 and 1 for a strip of four frames side by
// side.
void CreateAnimatedSprite(int s, const char* file, int across, int down, int image) {
  sprites::CreateAnimatedSprite(s, file, across, down, image);
}
void SetSpriteFrame(int s, int frame) { sprites::SetSpriteFrame(s, frame); }
// Callers may repeat this every loop with the same range, as the demo does with 1, 4 and 200.
void PlaySprite(int s, int first, int last, int delay) { sprites::PlaySprite(s, first, last, delay); }

int SpriteExists(int s) { return sprites::SpriteExists(s); }
int SpriteX(int s) { return sprites::SpriteX(s); }
int SpriteY(int s) { return sprites::SpriteY(s); }
int SpriteImage(int s) { return sprites::SpriteImage(s); }
int SpriteWidth(int s) { return sprites::SpriteWidth(s); }
int SpriteHeight(int s) { return sprites::SpriteHeight(s); }
// Scale is reported as an int even though ScaleSprite accepts a float percentage.
int SpriteScaleX(int s) { return sprites::SpriteScaleX(s); }
int SpriteScaleY(int s) { return sprites::SpriteScaleY(s); }
int SpriteMirrored(int s) { return sprites::SpriteMirrored(s); }
int SpriteFlipped(int s) { return sprites::SpriteFlipped(s); }
int SpriteVisible(int s) { return sprites::SpriteVisible(s); }
int SpriteOffsetX(int s) { return sprites::SpriteOffsetX(s); }
int SpriteOffsetY(int s) { return sprites::SpriteOffsetY(s); }
// The only query that returns a float, matching RotateSprite's float angle.
float SpriteAngle(int s) { return sprites::SpriteAngle(s); }
int SpriteAlpha(int s) { return sprites::SpriteAlpha(s); }
int SpriteRed(int s) { return sprites::SpriteRed(s); }
int SpriteGreen(int s) { return sprites::SpriteGreen(s); }
int SpriteBlue(int s) { return sprites::SpriteBlue(s); }
int SpriteFrame(int s) { return sprites::SpriteFrame(s); }
// Both collision queries take two sprite numbers and return the module's int answer untouched.
int SpriteCollision(int s, int other) { return sprites::SpriteCollision(s, other); }
int SpriteNewCollision(int s, int other) { return sprites::SpriteNewCollision(s, other); }

}  // namespace zarvo
