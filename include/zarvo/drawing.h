// Zarvo: 2D drawing into the current bitmap or the screen. Colours are 0xAARRGGBB; the ink
// colours (SetInk) are what boxes, lines, dots, circles and ellipses draw with.
#pragma once

#include <cstdint>

namespace zarvo {

// Clears the whole surface and moves the text cursor to 0, 0.
void ClearSurface(uint32_t colour);
void SetInk(uint32_t foreground, uint32_t background);
void DrawBox(int left, int top, int right, int bottom);  // filled, in the ink foreground
void DrawLine(int x1, int y1, int x2, int y2);
// Each corner's colour is blended over what is behind the box by its alpha.
void DrawGradientBox(int left, int top, int right, int bottom, uint32_t bottomLeft, uint32_t topLeft,
                     uint32_t bottomRight, uint32_t topRight);
void DrawDot(int x, int y);
void DrawDotColor(int x, int y, uint32_t colour);
void DrawCircle(int x, int y, int radius);
void DrawEllipse(int x, int y, int xRadius, int yRadius);
// 0 outside the surface.
uint32_t ReadPoint(int x, int y);
// Copies width x height pixels from (sourceX, sourceY) to (destX, destY) of the same surface.
void CopyArea(int destX, int destY, int width, int height, int sourceX, int sourceY);

// Colour values: red, green and blue keep their low 8 bits; alpha is 255.
uint32_t MakeColor(int red, int green, int blue);
int ColorRed(uint32_t colour);
int ColorGreen(uint32_t colour);
int ColorBlue(uint32_t colour);
// The same four commands under their second names.
uint32_t MakeColour(int red, int green, int blue);
int ColourRed(uint32_t colour);
int ColourGreen(uint32_t colour);
int ColourBlue(uint32_t colour);

// Direct access to the pixels of the surface being drawn to. Lock once, draw many dots, unlock;
// rows are GetPixelsPitch bytes apart. LockPixels returns 0 or the device's failure code.
// Circles and ellipses end the lock.
int LockPixels();
void UnlockPixels();
uint8_t* GetPixelsPointer();
int GetPixelsPitch();
// Reads the bytes per pixel of the current surface again (after making a bitmap of another
// format current) and returns it.
int UpdatePixelFormat();

}  // namespace zarvo
