/// @file
/// Sprites: numbered 2D pictures drawn over the scene every frame by priority, with collision,
/// immediate pastes, the sprite backdrop and animation from sheets of frames.
///
/// Sprite numbers run from 1 to 22,000,000; positions are window pixels of the 640 x 480 (or
/// chosen) display, angles degrees clockwise, scales percent. Commands on a sprite that does not
/// exist store runtime error 302, numbers outside the range 301. Placing the first sprite makes
/// each frame clear the screen to the backdrop colour before drawing (backdrop mode 2).
#pragma once

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

// ---- making, moving and deleting ------------------------------------------------------------

/// Puts sprite `sprite` at (`x`, `y`) showing image `image`, making it if it does not exist.
/// An animated sprite only moves (it keeps its sheet). Errors: 301 sprite number out of range;
/// 501 image number outside 1 to 22,000,000 or, for a new sprite, an image without a texture.
void PlaceSprite(int sprite, int x, int y, int image);
/// How sprites are drawn: `backdropMode` 0 draws over the scene as it is, 1 saves the screen
/// before drawing and restores it after each frame, 2 clears to the backdrop colour each frame
/// (the mode applies to all sprites); `transparency` 1 blends this sprite over what is under it
/// by its alpha, 0 draws it opaque. Makes an empty sprite if it does not exist. Errors: 301;
/// 303 backdrop mode outside 0 to 2; 304 transparency not 0 or 1.
void SetSpriteDrawMode(int sprite, int backdropMode, int transparency);
/// Draws the sprite `width` x `height` pixels whatever its image's size (0 returns to the
/// scaled image size). Errors: 301, 302; 312 a negative size.
void SizeSprite(int sprite, int width, int height);
/// Scales the sprite's image by `percent` in both directions (100 is the image's size).
/// Errors: 301, 302; 311 outside 0 to 250,000 percent.
void ScaleSprite(int sprite, float percent);
/// ScaleSprite with a whole percentage.
inline void ScaleSprite(int sprite, int percent) { ScaleSprite(sprite, static_cast<float>(percent)); }
/// ScaleSprite with a double percentage.
inline void ScaleSprite(int sprite, double percent) { ScaleSprite(sprite, static_cast<float>(percent)); }
/// Scales width and height separately, in percent. Errors: 301, 302; 311 either outside 0 to
/// 250,000.
void StretchSprite(int sprite, int xPercent, int yPercent);
/// Moves the sprite's handle `x`, `y` pixels into its picture: the sprite is placed, rotated and
/// scaled about that point (0, 0 is the top-left corner). Errors: 301, 302.
void OffsetSprite(int sprite, int x, int y);
/// Mirrors the picture left to right; a second call restores it. Errors: 301, 302.
void MirrorSprite(int sprite);
/// Turns the picture upside down; a second call restores it. Errors: 301, 302.
void FlipSprite(int sprite);
/// Turns the sprite to `angle` degrees clockwise about its handle (0 is upright).
/// Errors: 301, 302.
void RotateSprite(int sprite, float angle);
/// Moves the sprite `distance` pixels the way it faces (angle 0 is up the screen).
/// Errors: 301, 302.
void MoveSprite(int sprite, float distance);
/// Stops drawing the sprite; it keeps its settings and still collides. Errors: 301, 302.
void HideSprite(int sprite);
/// Draws a hidden sprite again. Errors: 301, 302.
void ShowSprite(int sprite);
/// Hides every sprite.
void HideAllSprites();
/// Shows every sprite.
void ShowAllSprites();
/// Deletes the sprite (its image stays). Errors: 301, 302.
void DeleteSprite(int sprite);
/// Shows another image on the sprite, keeping position, size and effects. Errors: 301, 302;
/// 501 image number outside 1 to 22,000,000.
void SetSpriteImage(int sprite, int image);
/// Sets the sprite's opacity: 0 invisible to 255 opaque (drawn blended only with transparency
/// 1). Errors: 301, 302; 314 alpha above 255 or negative.
void SetSpriteAlpha(int sprite, int alpha);
/// Tints the sprite: each of red, green and blue 0 to 255 multiplies that channel (255 keeps
/// it). Errors: 301, 302; 315 a value outside 0 to 255.
void SetSpriteDiffuse(int sprite, int red, int green, int blue);
/// Sets the texture coordinate of one corner (`corner` 0 top-left, 1 top-right, 2 bottom-left,
/// 3 bottom-right); `u`, `v` run from 0 to 1 across the image, so values above 1 repeat it.
/// Errors: 301, 302; 317 corner outside 0 to 3.
void SetSpriteTextureCoordinates(int sprite, int corner, float u, float v);
/// Draw order: sprites of higher priority are drawn later, over lower ones; equal priorities
/// draw in the order the sprites were made. A negative priority is not drawn. Errors: 301, 302.
void SetSpritePriority(int sprite, int priority);
/// Makes `newSprite` a copy of `sprite` with all its settings. Errors: 301 either number out of
/// range; 302 `sprite` missing; 321 `newSprite` already exists.
void CloneSprite(int sprite, int newSprite);
/// Draws the sprite once at (`x`, `y`) at once, with its current settings, without moving it.
/// Errors: 301, 302.
void PasteSprite(int sprite, int x, int y);
/// Draws image `image` once at (`x`, `y`) at once, at the image's size, showing the part of it
/// from 0 to `u` across and 0 to `v` down (1, 1: all of it; 0.5, 0.5: the top-left quarter,
/// stretched; above 1 repeats it). Nothing happens when the image does not exist.
void PasteImageRegion(int image, int x, int y, float u, float v);
/// Sprite texture filtering: 0 point sampling (sharp pixels), 1 linear (smooth when scaled).
void SetSpriteFilter(int flag);

// ---- animation ------------------------------------------------------------------------------

/// Loads the picture file `file` as image `image` (replacing that image), cuts it into `across`
/// x `down` frames of equal size, and makes sprite `sprite` show frame 1, off screen until
/// placed. Frames count from 1, left to right and row by row. Errors: 301; 321 the sprite
/// exists; 318, 319 `across` or `down` below 1; 320 image number out of range; 300 the file
/// could not be loaded.
void CreateAnimatedSprite(int sprite, const char* file, int across, int down, int image);
/// Shows frame `frame` (from 1) of an animated sprite; on a plain sprite, image `frame`.
/// Errors: 301, 302; 501 frame out of range.
void SetSpriteFrame(int sprite, int frame);
/// Plays frames `firstFrame` to `lastFrame` (from 1) in a loop. Call it once per frame of the
/// program: it moves on one frame when `delay` milliseconds have passed since the last change.
/// Errors: 301, 302; 501 a frame number outside the sheet; 316 negative delay.
void PlaySprite(int sprite, int firstFrame, int lastFrame, int delay);

// ---- queries (-1 after an error unless stated) ------------------------------------------------

/// 1 when the sprite exists, else 0. Errors: 301 (then 0).
int SpriteExists(int sprite);
/// The sprite's x position in pixels (-1 after an error). Errors: 301, 302.
int SpriteX(int sprite);
/// The sprite's y position in pixels (-1 after an error). Errors: 301, 302.
int SpriteY(int sprite);
/// The image number the sprite shows (-1 after an error). Errors: 301, 302.
int SpriteImage(int sprite);
/// The width drawn, in pixels: the size set, else the image's width times the scale.
/// Errors: 301, 302.
int SpriteWidth(int sprite);
/// The height drawn, in pixels. Errors: 301, 302.
int SpriteHeight(int sprite);
/// The horizontal scale in percent. Errors: 301, 302.
int SpriteScaleX(int sprite);
/// The vertical scale in percent. Errors: 301, 302.
int SpriteScaleY(int sprite);
/// 1 when mirrored, else 0 (also after an error). Errors: 301, 302.
int SpriteMirrored(int sprite);
/// 1 when flipped, else 0 (also after an error). Errors: 301, 302.
int SpriteFlipped(int sprite);
/// 1 when shown, 0 when hidden. Errors: 301, 302.
int SpriteVisible(int sprite);
/// The handle's x offset in pixels. Errors: 301, 302.
int SpriteOffsetX(int sprite);
/// The handle's y offset in pixels. Errors: 301, 302.
int SpriteOffsetY(int sprite);
/// The angle in degrees (-1 after an error). Errors: 301, 302.
float SpriteAngle(int sprite);
/// The alpha, 0 to 255. Errors: 301, 302.
int SpriteAlpha(int sprite);
/// The red tint, 0 to 255. Errors: 301, 302.
int SpriteRed(int sprite);
/// The green tint, 0 to 255. Errors: 301, 302.
int SpriteGreen(int sprite);
/// The blue tint, 0 to 255. Errors: 301, 302.
int SpriteBlue(int sprite);
/// The frame shown (from 1) of an animated sprite; the image number of a plain one.
/// Errors: 301, 302.
int SpriteFrame(int sprite);
/// Whether the sprite's rectangle overlaps another's: with `other` 0 the number of the first
/// sprite it overlaps (0 for none), else 1 or 0 for that sprite. Hidden sprites count; sprites
/// without an image never collide. Errors: 301, 302 (then 0).
int SpriteCollision(int sprite, int other);
/// As SpriteCollision, but reports a contact only on the first query that finds it, until the
/// sprites part again.
int SpriteNewCollision(int sprite, int other);

}  // namespace zarvo
#pragma GCC visibility pop
