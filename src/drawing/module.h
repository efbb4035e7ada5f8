// The 2D drawing module: clears, boxes, lines and gradient boxes through the device, dots,
// circles and ellipses written into the locked render surface, reading pixels back, copying a
// rectangle of the surface, direct pixel access, and packing colours. It raises no runtime
// errors: whatever cannot be done is left undone.
#pragma once

#include <cstdint>

#include "core/module.h"

namespace zarvo {
struct CoreData;
struct ErrorRecord;
namespace gfx {
class Device;
}
}  // namespace zarvo

namespace zarvo::drawing {

// Entry points.
bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);
// Whether the module has the shared data (between PassCoreData and Destructor).
bool IsRunning();

// The device is taken through this accessor (the constructor binds the display's when none
// was set); tests may bind their own.
void SetDeviceAccessor(gfx::Device* (*accessor)());

// Surface-wide and device-drawn shapes.
void ClearSurface(uint32_t colour);
void SetInk(uint32_t foreground, uint32_t background);
void DrawBox(int left, int top, int right, int bottom);
void DrawLine(int x1, int y1, int x2, int y2);
void DrawGradientBox(int left, int top, int right, int bottom, uint32_t bottomLeft, uint32_t topLeft,
                     uint32_t bottomRight, uint32_t topRight);
void CopyArea(int dx, int dy, int width, int height, int sx, int sy);

// Pixels written into the locked surface.
void DrawDot(int x, int y);
void DrawDotColor(int x, int y, uint32_t colour);
void DrawCircle(int x, int y, int radius);
void DrawEllipse(int x, int y, int xRadius, int yRadius);
uint32_t ReadPoint(int x, int y);

// Colours.
uint32_t MakeColor(int red, int green, int blue);
int ColorRed(uint32_t colour);
int ColorGreen(uint32_t colour);
int ColorBlue(uint32_t colour);

// Direct pixel access. LockPixels answers 0 or the device's failure code.
int LockPixels();
void UnlockPixels();
uint8_t* GetPixelsPointer();
int GetPixelsPitch();
int UpdatePixelFormat();

// The line's vertex buffer (null while there is none), for tests of the device state.
const void* LineVertexBuffer();

}  // namespace zarvo::drawing
