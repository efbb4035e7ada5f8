// The 2D drawing module: clears, boxes, lines and gradient boxes through the device, dots,
// circles and ellipses written into the locked render surface, reading pixels back, copying a
// rectangle of the surface, direct pixel access, and packing colours. It raises no runtime
// errors: whatever cannot be done is left undone.
#pragma once

#include <cstdint>

#include "core/module.h"
#include "zarvo/drawing.h"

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

// The line's vertex buffer (null while there is none), for tests of the device state.
const void* LineVertexBuffer();

}  // namespace zarvo::drawing
