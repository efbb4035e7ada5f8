// The graphics interface, adapters and modes, device creation and re-creation, the screen
// surfaces and the frame bracketing.
#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/error_reports.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "display/display_state.h"
#include "display/module.h"
#include "platform/gfx/device_failure.h"
#include "platform/window/window.h"

namespace zarvo::display {

using namespace gfx;

// A function-local static: the one display state, created on first use.
DisplayState& State() {
  static DisplayState state;
  return state;
}

namespace {

// Shows the message, stores the code and reports the failure.
bool Fail(const char* message, ErrorCode code) {
  // Returns false so callers can return Fail(...) in one step.
  RuntimeErrorMessage(message);
  RaiseRuntimeError(code);
  return false;
}

constexpr Format kEnumeratedFormats[] = {FMT_X8R8G8B8, FMT_A8R8G8B8, FMT_X1R5G5B5,
                                         FMT_A1R5G5B5, FMT_R5G6B5,   FMT_A2R10G10B10};

// Direct3D's numbers for formats the depth-stencil search tries that the engine otherwise
// never uses.
constexpr uint32_t kFmtA8P8 = 40, kFmtP8 = 41, kFmtV8U8 = 60, kFmtL6V5U5 = 61, kFmtX8L8V8U8 = 62,
                   kFmtQ8W8V8U8 = 63, kFmtV16U16 = 64;

// For each adapter, fills its current mode, caps, identifier and name, and rebuilds its mode list.
// A failed query is reported and the walk continues.
void FindHardWareInfo() {
  DisplayState& s = State();
  if (!s.d3d) {
    RuntimeErrorMessage("The graphics adapters cannot be listed: the graphics system did not start");
    return;
  }
  for (uint32_t a = 0; a < s.adapters.size(); ++a) {
    AdapterRecord& adapter = s.adapters[a];
    if (s.d3d->GetAdapterDisplayMode(a, &adapter.currentMode) != D3D_OK)
      RuntimeErrorMessage("Failed to get adapter display mode");
    if (s.d3d->GetDeviceCaps(a, D3DDEVTYPE_HAL, &adapter.caps) != D3D_OK) RuntimeErrorMessage("Failed to get device caps");
    if (s.d3d->GetAdapterIdentifier(a, 0, &adapter.identifier) != D3D_OK)
      RuntimeErrorMessage("Failed to get adapter identifier");
    adapter.name.assign(adapter.identifier.Description, strnlen(adapter.identifier.Description, 255));

    adapter.modes.clear();
    for (Format format : kEnumeratedFormats) {
      const uint32_t count = s.d3d->GetAdapterModeCount(a, format);
      s.lastEnumeratedFormat = format;
      for (uint32_t m = 0; m < count; ++m) {
        DisplayMode mode;
        if (s.d3d->EnumAdapterModes(a, format, m, &mode) != D3D_OK) {
          RuntimeErrorMessage("Failed to enumerate adapter display modes");
          continue;
        }
        const DisplayModeEntry entry{mode.Width, mode.Height, mode.RefreshRate, mode.Format};
        // A run of equal sizes (rising refresh rates) keeps its last mode.
        if (m > 0 && !adapter.modes.empty()) {
          DisplayModeEntry& previous = adapter.modes.back();
          if (previous.width == entry.width && previous.height == entry.height &&
              FormatDepth(previous.format) == FormatDepth(entry.format) && previous.format == entry.format) {
            previous = entry;
            continue;
          }
        }
        adapter.modes.push_back(entry);
      }
    }
  }
}

// Tries the candidates in order against adapter 0 and the current back-buffer format, taking the
// first that works as a depth-stencil surface and matches that format. Returns false, leaving
// depthStencilFormat unchanged, if none does.
bool SelectDepthStencilFormat() {
  DisplayState& s = State();
  const uint32_t candidates[] = {FMT_D24S8,    FMT_R8G8B8,   FMT_A8R8G8B8, FMT_X8R8G8B8,   FMT_R5G6B5,
                                 FMT_X1R5G5B5, FMT_A1R5G5B5, FMT_A4R4G4B4, FMT_R3G3B2,     FMT_A8,
                                 FMT_A8R3G3B2, FMT_X4R4G4B4, kFmtA8P8,     kFmtP8,         FMT_L8,
                                 FMT_A8L8,     FMT_A4L4,     kFmtV8U8,     kFmtL6V5U5,     kFmtX8L8V8U8,
                                 kFmtQ8W8V8U8, kFmtV16U16,   FMT_D16_LOCKABLE, FMT_D32,    FMT_D15S1,
                                 FMT_D16,      FMT_D24X8,    FMT_D24X4S4};
  for (uint32_t candidate : candidates) {
    const Format f = static_cast<Format>(candidate);
    if (s.d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, s.backBufferFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f) !=
        D3D_OK)
      continue;
    if (s.d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, s.backBufferFormat, s.backBufferFormat, f) != D3D_OK)
      continue;
    s.depthStencilFormat = f;
    return true;
  }
  return false;
}

// Sets linear filtering on sampler 0, turns depth testing and lighting on, and disables culling.
// Applied after each device creation.
void SetDefaultDeviceState(Device* device) {
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  device->SetRenderState(D3DRS_DITHERENABLE, 1);
  device->SetRenderState(D3DRS_ZENABLE, 1);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRS_SPECULARENABLE, 0);
  device->SetRenderState(D3DRS_LIGHTING, 1);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_AMBIENT, 0xFF323232);
}

// Replaces the device: the open scene is ended, the screen surfaces released and the old device
// dropped before the new one is created for target. Returns 1 on success, 0 on failure.
int CreateDeviceForWindow(PresentParameters& params, window::Window* target) {
  DisplayState& s = State();
  DisplayMode mode;
  s.d3d->GetAdapterDisplayMode(0, &mode);
  EndFrameScene();
  ReleaseScreenSurfaces();
  s.device.reset();

  s.deviceWindow = target;
  s.softwareFallback = false;
  params.hDeviceWindow = nullptr;  // the device takes the target's
  // The first attempt uses the stored behaviour flags. On failure, a retry with software vertex
  // processing works on a copy of params, copied back only if it succeeds; softwareFallback
  // records the retry.
  HRESULT hr = s.d3d->CreateDevice(0, D3DDEVTYPE_HAL, target, s.behaviourFlags, &params, &s.device);
  if (hr != D3D_OK) {
    PresentParameters retry = params;
    hr = s.d3d->CreateDevice(0, D3DDEVTYPE_HAL, target, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &retry, &s.device);
    if (hr == D3D_OK) {
      params = retry;
      s.softwareFallback = true;
    }
  }
  if (hr != D3D_OK || !s.device) {
    s.device.reset();
    // A non-empty reason from the platform layer is noted as the start-up failure text.
    if (const std::string why = LastDeviceFailure(); !why.empty()) NoteStartupFailure(why);
    RuntimeErrorMessage("Unable to create device");
    // Three results map to specific codes; any other failure raises none here, and Setup covers
    // that case.
    if (hr == D3DERR_INVALIDCALL) RaiseRuntimeError(kDisplayDeviceInvalidCall);
    else if (hr == D3DERR_NOTAVAILABLE) RaiseRuntimeError(kDisplayDeviceNotAvailable);
    else if (hr == D3DERR_OUTOFVIDEOMEMORY) RaiseRuntimeError(kDisplayDeviceOutOfVideoMemory);
    return 0;
  }
  SetDefaultDeviceState(s.device.get());
  // A new device is cleared to black unless the window is embedded in a parent.
  if (!s.core || s.core->parentWindowId == 0) ClearScreenToColour(0, 0, 0);
  return 1;
}

bool Setup() {
  DisplayState& s = State();
  if (!s.d3d) {
    return Fail("The display cannot be set up: the graphics system did not start", kDisplayNoDirect3D);
  }
  PresentParameters p;
  p.BackBufferWidth = static_cast<uint32_t>(s.width);
  p.BackBufferHeight = static_cast<uint32_t>(s.height);
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.EnableAutoDepthStencil = 1;
  p.Flags = s.lockable ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
  p.FullScreen_RefreshRateInHz = 0;
  p.MultiSampleType = D3DMULTISAMPLE_NONE;
  if (s.windowed) {
    p.Windowed = 1;
    // A windowed back buffer takes the desktop's format, read in Constructor.
    s.backBufferFormat = s.desktopFormat;
    if (!SelectDepthStencilFormat()) RuntimeErrorMessage("Failed to find valid stencil buffer");
  } else {
    Format format = FMT_R8G8B8;
    // Full screen takes the format of the last adapter-0 mode matching size and depth, falling
    // back to R8G8B8 when none matches.
    for (const DisplayModeEntry& m : s.adapters.empty() ? std::vector<DisplayModeEntry>{} : s.adapters[0].modes)
      if (static_cast<int>(m.width) == s.width && static_cast<int>(m.height) == s.height &&
          FormatDepth(m.format) == s.depth)
        format = static_cast<Format>(m.format);
    s.backBufferFormat = format;
    SelectDepthStencilFormat();
    p.Windowed = 0;
  }
  p.BackBufferFormat = s.backBufferFormat;
  p.AutoDepthStencilFormat = s.depthStencilFormat;
  // A non-zero presentInterval waits for one vertical retrace per present; zero presents at once.
  p.PresentationInterval = s.presentInterval ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  s.params = p;
  s.paramsBuilt = true;
  if (!CreateDeviceForWindow(s.params, s.deviceWindow) || !s.device) {
    // Ensures a failed setup always leaves an error code: if nothing set one, InvalidCall is
    // raised.
    if (!s.core || !s.core->errorRecord || s.core->errorRecord->code == 0) RaiseRuntimeError(kDisplayDeviceInvalidCall);
    return false;
  }
  return true;
}

}  // namespace

// Bits per pixel of a format, or 0 for any format not listed, such as the depth formats, so those
// never match a requested 16 or 32.
int FormatDepth(uint32_t format) {
  switch (format) {
    case FMT_R8G8B8:
      return 24;
    case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_A2B10G10R10: case FMT_G16R16:
      return 32;
    case FMT_R5G6B5: case FMT_X1R5G5B5: case FMT_A1R5G5B5: case FMT_A4R4G4B4: case FMT_X4R4G4B4:
    case FMT_A8R3G3B2: case FMT_A8L8:
      return 16;
    case FMT_R3G3B2: case FMT_A8: case kFmtA8P8: case kFmtP8: case FMT_L8: case FMT_A4L4:
      return 8;
    default:
      return 0;
  }
}

gfx::Device* GetDisplayDevice() { return State().device.get(); }
gfx::Direct3D* GetDirect3D() { return State().d3d.get(); }

// Resets all display state except the core pointer, starts Direct3D, sizes the adapter list, lists
// the hardware and reads the desktop format. Returns false only when Direct3D cannot be created.
bool Constructor() {
  DisplayState& s = State();
  CoreData* keepCore = s.core;
  s = DisplayState{};
  s.core = keepCore;
  s.windowed = 1;
  s.d3d = Direct3D::Create();
  if (!s.d3d) {
    RuntimeErrorMessage("Unable to start the graphics system");
    return false;
  }
  s.adapters.resize(s.d3d->GetAdapterCount());
  s.deviceWindow = window::GetFocus();
  FindHardWareInfo();
  s.selectedAdapter = 0;
  s.windowSettings.style = window::WS_OVERLAPPEDWINDOW;
  ArmScreenshotAtExit();
  DisplayMode desktop;
  if (s.d3d->GetAdapterDisplayMode(0, &desktop) == D3D_OK) s.desktopFormat = desktop.Format;
  return true;
}

void Destructor() {
  DisplayState& s = State();
  // The exit screenshot is saved first, while the device still exists; the device is dropped
  // before the Direct3D object.
  SaveScreenshotAtExit();
  ReleaseScreenSurfaces();
  s.paramsBuilt = false;
  s.device.reset();
  s.d3d.reset();
  s.adapters.clear();
  s.inScene = false;
}

// Validates a request against adapter 0. When choice is given, fills in the depth and back-buffer
// size to use; each rejection shows a message and raises its own code.
bool CheckDisplayRequest(int width, int height, int depth, int windowed, DisplayModeChoice* choice) {
  DisplayState& s = State();
  if (width < 1 || height < 1) {
    return Fail("Invalid display resolution", kDisplaySizeIllegal);
  }
  // Depth 0 means the adapter's current desktop depth, or 32 when there are no adapters. A 24-bit
  // request is rejected with its own code.
  if (depth == 0) depth = s.adapters.empty() ? 32 : FormatDepth(s.adapters[0].currentMode.Format);
  if (depth == 24) {
    return Fail("Invalid bit depth specified", kDisplay24BitUnsupported);
  }
  if (depth != 16 && depth != 32) {
    return Fail("Invalid bit depth specified", kDisplayDepthIllegal);
  }
  if (windowed > 1 || windowed < 0) {
    return Fail("Invalid display mode specified", kDisplayWindowedFlagIllegal);
  }

  // An exact mode, else the first mode larger in both directions; the frame is then presented
  // from the top-left width x height of the larger back buffer.
  const DisplayModeEntry* exact = nullptr;
  const DisplayModeEntry* larger = nullptr;
  if (!s.adapters.empty()) {
    for (const DisplayModeEntry& m : s.adapters[0].modes) {
      if (FormatDepth(m.format) != depth) continue;
      if (static_cast<int>(m.width) == width && static_cast<int>(m.height) == height) {
        exact = &m;
        break;
      }
      // Asking for 1000x700 with modes 800x600 then 1024x768 gives no exact match, so the back
      // buffer is 1024x768. An exact match later in the list still wins, since only it ends the
      // scan.
      if (!larger && static_cast<int>(m.width) > width && static_cast<int>(m.height) > height) larger = &m;
    }
  }
  if (!exact && !larger) {
    RuntimeErrorMessage("Display mode not supported");
    RaiseRuntimeError(depth == 16 ? kDisplayNo16BitMode : kDisplayNo32BitMode);
    return false;
  }
  if (choice) {
    choice->depth = depth;
    choice->backWidth = exact ? width : static_cast<int>(larger->width);
    choice->backHeight = exact ? height : static_cast<int>(larger->height);
  }
  return true;
}

// Validates the request, stores the back-buffer size (which may exceed it), sets up the device,
// fits the window and opens the first scene.
bool CreateDisplay(int vertexMode, int width, int height, int depth, int windowed, int lockable) {
  DisplayState& s = State();
  DisplayModeChoice choice;
  if (!CheckDisplayRequest(width, height, depth, windowed, &choice)) return false;
  // A requested depth of 0 is written back to the core as the depth actually chosen.
  if (depth == 0 && s.core) s.core->displayDepth = choice.depth;
  depth = choice.depth;
  const int backWidth = choice.backWidth, backHeight = choice.backHeight;
  // The excess, 24x68 in the 1000x700 example, makes PresentFrame show only the requested top-left
  // area.
  s.excessWidth = backWidth - width;
  s.excessHeight = backHeight - height;

  uint32_t vertexFlag = 0;
  // 0 selects hardware vertex processing, and 1 and 2 software. 32 and 64 are used as creation
  // flags as they stand; other values fail.
  switch (vertexMode) {
    case 0: vertexFlag = D3DCREATE_HARDWARE_VERTEXPROCESSING; break;
    case 1: case 2: vertexFlag = D3DCREATE_SOFTWARE_VERTEXPROCESSING; break;
    case 64: case 32: vertexFlag = static_cast<uint32_t>(vertexMode); break;
    default:
      return Fail("Unknown vertex processing mode", kDisplayVertexModeUnknown);
  }
  if (lockable > 1 || lockable < 0) {
    return Fail("Invalid lockable flag", kDisplayLockableFlagIllegal);
  }

  s.width = backWidth;
  s.height = backHeight;
  s.depth = depth;
  s.windowed = windowed;
  s.behaviourFlags = vertexFlag + D3DCREATE_MULTITHREADED;
  s.lockable = lockable == 1;
  if (s.core) {
    // The core sees the requested size, while the display state keeps the back-buffer size.
    s.core->displayWidth = width;
    s.core->displayHeight = height;
  }
  if (!Setup()) {
    RuntimeErrorMessage("Unable to setup 3D device");
    return false;
  }
  FitWindowToDisplay();
  BeginFrameScene();
  // After a re-creation, an embedded window tells its parent by setting the parent's title text.
  if (s.firstCreationDone && s.core && s.core->parentWindowId) {
    if (window::Window* parent = window::FindWindowById(static_cast<uint32_t>(s.core->parentWindowId)))
      window::SendMessage(parent, window::WM_SETTEXT, 0, reinterpret_cast<intptr_t>("EMBEDME"));
  }
  s.firstCreationDone = true;
  return true;
}

// Releases any previous surfaces, then takes the device's render target and depth surface. It
// rebinds them, publishes them to the core as the back-buffer, depth and render surfaces, and
// resets currentBitmap to 0.
void AcquireScreenSurfaces() {
  DisplayState& s = State();
  ReleaseScreenSurfaces();
  if (!s.device || !s.core) return;
  Surface* back = nullptr;
  Surface* depth = nullptr;
  s.device->GetRenderTarget(0, &back);
  s.device->GetDepthStencilSurface(&depth);
  if (back) s.device->SetRenderTarget(0, back);
  s.device->SetDepthStencilSurface(depth);
  s.core->backBufferSurface = back;
  s.core->depthSurface = depth;
  s.core->renderSurface = back;
  s.core->currentBitmap = 0;
}

void ReleaseScreenSurfaces() {
  DisplayState& s = State();
  if (s.core) {
    s.core->backBufferSurface = nullptr;
    s.core->depthSurface = nullptr;
    s.core->renderSurface = nullptr;
  }
  // An outstanding back-buffer lock is unlocked and forgotten, so the surface is not left locked
  // across a reset.
  if (s.lock.surface) {
    s.lock.surface->UnlockRect();
    s.lock = BackBufferLock{};
  }
}

// Mode 0 releases the screen surfaces before the modules hear of it; mode 1 acquires them first,
// so modules see the new ones. Only modules present and started are told, in the listed order, and
// the display module is not among them.
void BroadcastRefresh(int mode) {
  if (mode == 0) ReleaseScreenSurfaces();
  else AcquireScreenSurfaces();
  ModuleHooks& hooks = GetModuleHooks();
  for (ModuleId id : {ModuleId::Text, ModuleId::TwoD, ModuleId::Sprites, ModuleId::Images, ModuleId::Input,
                      ModuleId::MemoryBlocks, ModuleId::Bitmaps, ModuleId::Objects, ModuleId::Cameras,
                      ModuleId::Terrain, ModuleId::Lights, ModuleId::Maths, ModuleId::Sounds, ModuleId::Music}) {
    const int i = static_cast<int>(id);
    if (hooks.present[i] && IsModuleStarted(id) && hooks.modules[i].RefreshD3D) hooks.modules[i].RefreshD3D(mode);
  }
}

void BeginFrameScene() {
  DisplayState& s = State();
  // frameBegun is set even when BeginScene fails, but inScene only on success, so EndFrameScene
  // ends only a scene that really began.
  s.frameBegun = true;
  if (s.device && s.device->BeginScene() == D3D_OK) s.inScene = true;
}

void EndFrameScene() {
  DisplayState& s = State();
  if (!s.inScene) return;
  if (s.device) s.device->EndScene();
  s.inScene = false;
}

void PresentFrame() {
  DisplayState& s = State();
  if (!s.device || !s.core) return;
  HRESULT hr = D3D_OK;
  const int* video = s.core->videoTargetRect;
  // A non-zero video right edge turns on band presenting, with video holding left, top, right and
  // bottom. For a 640x480 display and video {100,50,540,430}, the bands are rows 0..50, columns
  // 0..100 and 540..640 over rows 50..430, and rows 430..480. A 1280x960 client scales each by 2,
  // so the top band becomes 0,0,1280,100.
  if (video[2] != 0) {
    // Present the four bands around the video rectangle, scaled to the client area.
    const window::Rect client = window::GetClientRect(s.deviceWindow);
    const int dw = std::max(s.core->displayWidth, 1), dh = std::max(s.core->displayHeight, 1);
    const float sx = static_cast<float>(client.right) / static_cast<float>(dw);
    const float sy = static_cast<float>(client.bottom) / static_cast<float>(dh);
    const Rect bands[4] = {{0, 0, dw, video[1]},
                           {0, video[1], video[0], video[3]},
                           {video[2], video[1], dw, video[3]},
                           {0, video[3], dw, dh}};
    for (const Rect& band : bands) {
      if (band.right <= band.left || band.bottom <= band.top) continue;
      const Rect dest{static_cast<int>(band.left * sx), static_cast<int>(band.top * sy),
                      static_cast<int>(band.right * sx), static_cast<int>(band.bottom * sy)};
      hr = s.device->Present(&band, &dest);
      if (hr != D3D_OK) break;
    }
  } else if (s.excessWidth || s.excessHeight) {
    // With a larger back buffer, only its top-left displayWidth x displayHeight is presented.
    const Rect source{0, 0, s.core->displayWidth, s.core->displayHeight};
    hr = s.device->Present(&source, nullptr);
  } else {
    hr = s.device->Present(nullptr, nullptr);
  }
  // A lost device starts the recovery check; the observer sees only successful presents.
  if (hr == D3DERR_DEVICELOST) CheckDeviceLost();
  else if (hr == D3D_OK && s.presentObserver)
    s.presentObserver(s.device.get(), s.core->displayWidth, s.core->displayHeight);
}

void SetPresentObserver(PresentObserver observer) { State().presentObserver = observer; }

void ChangeDisplayModeForRecovery();

// DEVICELOST means the device cannot be reset yet, so only the flag is set, and a later failing
// present checks again. DEVICENOTRESET clears the flag and recovers through a mode change.
void CheckDeviceLost() {
  DisplayState& s = State();
  if (!s.device) return;
  const HRESULT hr = s.device->TestCooperativeLevel();
  if (hr == D3DERR_DEVICELOST) {
    s.deviceLost = true;
  } else if (hr == D3DERR_DEVICENOTRESET) {
    s.deviceLost = false;
    ChangeDisplayModeForRecovery();
  }
}

void ClearScreenToColour(int red, int green, int blue) {
  DisplayState& s = State();
  if (!s.device) return;
  // Opaque ARGB from the low 8 bits of each part: red 255, green 128, blue 0 gives 0xFFFF8000, and
  // a part of 256 counts as 0.
  const Color colour = 0xFF000000u + (uint32_t(red & 0xFF) << 16) + (uint32_t(green & 0xFF) << 8) + uint32_t(blue & 0xFF);
  uint32_t flags = D3DCLEAR_TARGET;
  // Depth is cleared to 1.0 only when the device has an automatic depth-stencil buffer.
  if (s.params.EnableAutoDepthStencil) flags |= D3DCLEAR_ZBUFFER;
  s.device->Clear(0, nullptr, flags, colour, 1.0f, 0);
}

void LeaveFullScreen() {
  DisplayState& s = State();
  // Does nothing unless parameters were built, a device exists and it is full screen. The device
  // is reset as windowed between releasing and re-acquiring the screen surfaces.
  if (!s.paramsBuilt || !s.device || s.params.Windowed) return;
  s.params.Windowed = 1;
  ReleaseScreenSurfaces();
  s.device->Reset(&s.params);
  AcquireScreenSurfaces();
}

}  // namespace zarvo::display
