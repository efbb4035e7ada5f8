// The display module: the graphics interface and the engine's one device, display modes,
// device loss and re-creation, the frame bracketing, and the display and window commands.
#pragma once

#include <cstdint>
#include <string>

#include "core/module.h"
#include "zarvo/display.h"

namespace zarvo {
struct CoreData;
struct ErrorRecord;
namespace gfx {
class Device;
class Direct3D;
}  // namespace gfx
namespace window {
struct Window;
}
}  // namespace zarvo

namespace zarvo::display {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void Register(ModuleHooks& hooks);

// Accessors other modules draw with; null until a device exists.
gfx::Device* GetDisplayDevice();
gfx::Direct3D* GetDirect3D();

// Device setup.
struct DisplayModeChoice {
  int depth = 0;                     // 16 or 32
  int backWidth = 0, backHeight = 0;  // the mode used: the size asked for or the next larger
};
// The checks of CreateDisplay, made before anything changes: raises the error and returns false
// for a size, depth or windowed flag it would refuse.
bool CheckDisplayRequest(int width, int height, int depth, int windowed, DisplayModeChoice* choice = nullptr);
bool CreateDisplay(int vertexMode, int width, int height, int depth, int windowed, int lockable);
void BroadcastRefresh(int mode);
void AcquireScreenSurfaces();
void ReleaseScreenSurfaces();
void BeginFrameScene();
void EndFrameScene();
void PresentFrame();
void CheckDeviceLost();
void ClearScreenToColour(int red, int green, int blue);
void LeaveFullScreen();

// Called after every frame presented, with the device and the size of the back buffer's
// top-left rectangle that was shown (screenshots, frame recording). Null removes it.
using PresentObserver = void (*)(gfx::Device* device, int width, int height);
void SetPresentObserver(PresentObserver observer);

// Where ZARVO_SCREENSHOT names a file, the last presented frame is saved there when the
// engine shuts down or the process exits, whichever comes first.
void ArmScreenshotAtExit();
void SaveScreenshotAtExit();

// Bits of a format as the display counts them (24, 32, 16, 8 or 0).
int FormatDepth(uint32_t format);


// Makes `window` the device's window (the next device is created for it).
void OverrideHWND(window::Window* window);

// Sets a render state on the engine's device, when there is one.
void SetDeviceRenderState(uint32_t state, uint32_t value);

}  // namespace zarvo::display
