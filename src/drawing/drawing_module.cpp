// Entry points, the pixel lock, the pixel format and the colour functions.
#include <cstring>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "drawing/drawing_state.h"
#include "drawing/module.h"
#include "zarvo/drawing.h"

namespace zarvo::drawing {

DrawingState& State() {
  static DrawingState state;
  return state;
}

gfx::Device* Device() {
  const DrawingState& s = State();
  return s.deviceAccessor ? s.deviceAccessor() : nullptr;
}

int32_t SurfaceBytesPerPixel(const gfx::Surface* surface) {
  return surface ? gfx::BitsPerPixel(surface->GetFormat()) / 8 : 0;
}

void SetDeviceAccessor(gfx::Device* (*accessor)()) { State().deviceAccessor = accessor; }

// The locked surface is borrowed: the bitmap that owns it may have been deleted, or the
// device reset, since it was locked. Known screen surfaces are taken as they are; any other
// is looked up on the device, and it must still be locked (a new surface at the same address
// is not).
bool HeldLockValid() {
  DrawingState& s = State();
  PixelLock& lock = s.lock;
  if (!lock.locked) return false;
  const gfx::Device* device = Device();
  const CoreData* core = s.core;
  const bool known = core && (lock.surface == core->renderSurface || lock.surface == core->backBufferSurface);
  const bool alive = lock.surface && (known || (device && device->HasSurface(lock.surface)));
  if (alive && lock.surface->IsLocked()) return true;
  lock.locked = false;
  lock.surface = nullptr;
  return false;
}

namespace {

void ReleaseLock() {
  PixelLock& lock = State().lock;
  if (HeldLockValid()) lock.surface->UnlockRect();
  lock.locked = false;
  lock.surface = nullptr;
}

void CreateLineBuffer() {
  DrawingState& s = State();
  s.lineBuffer.reset();
  if (gfx::Device* device = Device())
    device->CreateVertexBuffer(80, gfx::D3DUSAGE_WRITEONLY, gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE,
                               gfx::D3DPOOL_DEFAULT, &s.lineBuffer);
}

void ReadPixelSize() {
  DrawingState& s = State();
  s.pixelSize = s.core ? SurfaceBytesPerPixel(s.core->renderSurface) : 0;
}

}  // namespace

bool Constructor() {
  DrawingState& s = State();
  if (!s.deviceAccessor) s.deviceAccessor = &display::GetDisplayDevice;
  CreateLineBuffer();
  s.lock = PixelLock{};
  return true;
}

void Destructor() {
  DrawingState& s = State();
  ReleaseLock();
  s.lineBuffer.reset();
  s.lock = PixelLock{};
  s.pixelSize = 0;
  s.core = nullptr;
}

void PassCoreData(CoreData* core, int) {
  State().core = core;
  ReadPixelSize();
}

// A lock still held is given up before the reset: its surface may not outlive it.
void RefreshD3D(int mode) {
  DrawingState& s = State();
  if (mode == 0) {
    ReleaseLock();
    s.lineBuffer.reset();
  } else if (mode == 1) {
    Constructor();
    ReadPixelSize();
  }
}

void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::TwoD);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
}

bool IsRunning() { return State().core != nullptr; }

const void* LineVertexBuffer() { return State().lineBuffer.get(); }

}  // namespace zarvo::drawing

namespace zarvo {
using namespace drawing;

void SetInk(uint32_t foreground, uint32_t background) {
  if (CoreData* core = State().core) {
    core->inkForeground = foreground;
    core->inkBackground = background;
  }
}

uint32_t MakeColor(int red, int green, int blue) {
  return 0xFF000000u + (uint32_t(red) & 255u) * 65536u + (uint32_t(green) & 255u) * 256u + (uint32_t(blue) & 255u);
}
int ColorRed(uint32_t colour) { return int((colour >> 16) & 0xFF); }
int ColorGreen(uint32_t colour) { return int((colour >> 8) & 0xFF); }
int ColorBlue(uint32_t colour) { return int(colour & 0xFF); }

int LockPixels() {
  DrawingState& s = State();
  if (HeldLockValid()) return 0;
  gfx::Surface* surface = s.core ? s.core->renderSurface : nullptr;
  if (!surface) return gfx::D3DERR_INVALIDCALL;
  gfx::LockedRect locked;
  const gfx::HRESULT hr = surface->LockRect(&locked, nullptr, 0);
  if (gfx::Failed(hr)) return hr;
  if (!locked.pBits) {
    surface->UnlockRect();
    return gfx::D3DERR_INVALIDCALL;
  }
  PixelLock& lock = s.lock;
  lock.locked = true;
  lock.surface = surface;
  lock.bits = static_cast<uint8_t*>(locked.pBits);
  lock.pitch = locked.Pitch;
  lock.width = int32_t(surface->Width());
  lock.height = int32_t(surface->Height());
  lock.bytesPerPixel = SurfaceBytesPerPixel(surface);
  return 0;
}

void UnlockPixels() { ReleaseLock(); }

uint8_t* GetPixelsPointer() { return State().lock.bits; }
int GetPixelsPitch() { return State().lock.pitch; }

int UpdatePixelFormat() {
  ReadPixelSize();
  return State().pixelSize;
}

}  // namespace zarvo
