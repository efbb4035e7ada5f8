/*
 * Public drawing entry points: each function passes its arguments unchanged to the function of the
 * same name in drawing and returns its result, so every check, lock and device call happens there.
 * The Colour spellings are aliases that call the same Color functions as the Color spellings.
 */
#include "zarvo/drawing.h"

#include "drawing/module.h"

namespace zarvo {

void ClearSurface(uint32_t colour) { drawing::ClearSurface(colour); }
void SetInk(uint32_t foreground, uint32_t background) { drawing::SetInk(foreground, background); }
void DrawBox(int left, int top, int right, int bottom) { drawing::DrawBox(left, top, right, bottom); }
void DrawLine(int x1, int y1, int x2, int y2) { drawing::DrawLine(x1, y1, x2, y2); }
// The corner colours come in the order bottom-left, top-left, bottom-right, top-right, and are
// passed on in that order.
void DrawGradientBox(int left, int top, int right, int bottom, uint32_t bottomLeft, uint32_t topLeft,
                     uint32_t bottomRight, uint32_t topRight) {
  drawing::DrawGradientBox(left, top, right, bottom, bottomLeft, topLeft, bottomRight, topRight);
}
void DrawDot(int x, int y) { drawing::DrawDot(x, y); }
void DrawDotColor(int x, int y, uint32_t colour) { drawing::DrawDotColor(x, y, colour); }
void DrawCircle(int x, int y, int radius) { drawing::DrawCircle(x, y, radius); }
void DrawEllipse(int x, int y, int xRadius, int yRadius) { drawing::DrawEllipse(x, y, xRadius, yRadius); }
uint32_t ReadPoint(int x, int y) { return drawing::ReadPoint(x, y); }
// Destination position first, then the size, then the source position, as drawing::CopyArea takes
// them.
void CopyArea(int destX, int destY, int width, int height, int sourceX, int sourceY) {
  drawing::CopyArea(destX, destY, width, height, sourceX, sourceY);
}

uint32_t MakeColor(int red, int green, int blue) { return drawing::MakeColor(red, green, blue); }
int ColorRed(uint32_t colour) { return drawing::ColorRed(colour); }
int ColorGreen(uint32_t colour) { return drawing::ColorGreen(colour); }
int ColorBlue(uint32_t colour) { return drawing::ColorBlue(colour); }
uint32_t MakeColour(int red, int green, int blue) { return drawing::MakeColor(red, green, blue); }
int ColourRed(uint32_t colour) { return drawing::ColorRed(colour); }
int ColourGreen(uint32_t colour) { return drawing::ColorGreen(colour); }
int ColourBlue(uint32_t colour) { return drawing::ColorBlue(colour); }

// The result code is returned as drawing gives it.
int LockPixels() { return drawing::LockPixels(); }
void UnlockPixels() { drawing::UnlockPixels(); }
// The pointer and pitch describe the surface locked by LockPixels and only address its pixels
// while that lock is held.
uint8_t* GetPixelsPointer() { return drawing::GetPixelsPointer(); }
int GetPixelsPitch() { return drawing::GetPixelsPitch(); }
int UpdatePixelFormat() { return drawing::UpdatePixelFormat(); }

}  // namespace zarvo
