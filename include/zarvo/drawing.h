/// @file
/// 2D drawing into the current bitmap or the screen: clears, boxes, lines, dots, circles and
/// ellipses in the ink colours, pixel reads, and direct pixel access.
///
/// Colours are 32-bit 0xAARRGGBB values. Positions are pixels from the top-left corner of the
/// current surface; what falls outside it is clipped. None of these commands stores an error.
#pragma once

#include <cstdint>

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Fills the whole current surface with `colour` and moves the text cursor to 0, 0.
void ClearSurface(uint32_t colour);
/// Sets the ink: `foreground` is what boxes, lines, dots, circles, ellipses and text draw with;
/// `background` fills behind opaque text and where the console scrolls.
void SetInk(uint32_t foreground, uint32_t background);
/// Fills the box from (`left`, `top`) to (`right`, `bottom`), right and bottom exclusive, with
/// the ink foreground.
void DrawBox(int left, int top, int right, int bottom);
/// Draws a one-pixel line from (`x1`, `y1`) to (`x2`, `y2`) in the ink foreground.
void DrawLine(int x1, int y1, int x2, int y2);
/// Fills the box with colours blended between its four corners; each corner's alpha blends it
/// over what is behind the box.
void DrawGradientBox(int left, int top, int right, int bottom, uint32_t bottomLeft, uint32_t topLeft,
                     uint32_t bottomRight, uint32_t topRight);
/// Sets the pixel at (`x`, `y`) to the ink foreground.
void DrawDot(int x, int y);
/// Sets the pixel at (`x`, `y`) to `colour`.
void DrawDotColor(int x, int y, uint32_t colour);
/// Draws the outline of a circle of `radius` pixels centred on (`x`, `y`) in the ink foreground.
void DrawCircle(int x, int y, int radius);
/// Draws the outline of an ellipse with radii `xRadius` and `yRadius` centred on (`x`, `y`).
void DrawEllipse(int x, int y, int xRadius, int yRadius);
/// The colour of the pixel at (`x`, `y`) of the current surface; 0 outside it.
uint32_t ReadPoint(int x, int y);
/// Copies `width` x `height` pixels from (`sourceX`, `sourceY`) to (`destX`, `destY`) of the
/// current surface; the two areas may overlap.
void CopyArea(int destX, int destY, int width, int height, int sourceX, int sourceY);

/// A colour from red, green and blue (each value's low 8 bits), with alpha 255.
uint32_t MakeColor(int red, int green, int blue);
/// The red value (0 to 255) of `colour`.
int ColorRed(uint32_t colour);
/// The green value (0 to 255) of `colour`.
int ColorGreen(uint32_t colour);
/// The blue value (0 to 255) of `colour`.
int ColorBlue(uint32_t colour);
/// The same as MakeColor.
inline uint32_t MakeColour(int red, int green, int blue) { return MakeColor(red, green, blue); }
/// The same as ColorRed.
inline int ColourRed(uint32_t colour) { return ColorRed(colour); }
/// The same as ColorGreen.
inline int ColourGreen(uint32_t colour) { return ColorGreen(colour); }
/// The same as ColorBlue.
inline int ColourBlue(uint32_t colour) { return ColorBlue(colour); }

/// Opens the current surface's pixels for direct access: lock once, draw many dots, unlock.
/// Returns 0, or the device's failure code. Circles and ellipses end the lock.
int LockPixels();
/// Ends the access opened by LockPixels.
void UnlockPixels();
/// The first byte of the locked surface (null when not locked); rows are GetPixelsPitch bytes
/// apart, pixels in the surface's format (B, G, R, A bytes for 32-bit).
uint8_t* GetPixelsPointer();
/// The bytes from one row of the locked surface to the next; 0 when not locked.
int GetPixelsPitch();
/// Reads the bytes per pixel of the current surface again (after making a bitmap of another
/// format current) and returns it.
int UpdatePixelFormat();

}  // namespace zarvo
#pragma GCC visibility pop
