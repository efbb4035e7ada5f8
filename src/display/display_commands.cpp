// Display modes, windowed and full-screen switches, window control, queries, gamma, the
// back-buffer lock and the frame counter.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/returned_text.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "display/display_state.h"
#include "display/module.h"
#include "platform/timing/clock.h"
#include "platform/window/window.h"
#include "zarvo/display.h"

namespace zarvo::display {

using namespace gfx;

namespace {

// Embedded() is true when the core records a nonzero parent window id. In that case
// ApplyWindowSettings does nothing, most window moves are skipped, and ChangeDisplayMode does not
// clear the screen.
bool Embedded() { return State().core && State().core->parentWindowId != 0; }

// Null until core data with a main window has been passed in.
window::Window* MainWindow() { return State().core ? State().core->mainWindow : nullptr; }

// Sizes come from the program: their sums are held to the int range (the window holds them
// to what it can show).
int SaturatedSum(int a, int b) {
  // Widening to 64 bits before adding keeps the sum from overflowing. For example, INT32_MAX plus
  // an 8-pixel border comes back as INT32_MAX rather than wrapping negative.
  return int(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- module entry points -----------------------------------------------------------------

void PassCoreData(CoreData* core, int mode) {
  DisplayState& s = State();
  s.core = core;
  // The core pointer is stored first, so a null core is recorded and nothing else happens. Mode 0
  // only adopts the core's main window as the device window, if there is one. Any other mode
  // clears the screen to black and then acquires the screen surfaces.
  if (!core) return;
  if (mode == 0) {
    if (core->mainWindow) s.deviceWindow = core->mainWindow;
  } else {
    ClearScreenToColour(0, 0, 0);
    AcquireScreenSurfaces();
  }
}

namespace {
bool CreateDisplayForCore(int width, int height, int depth, int fullScreen) {
  // The core passes a full-screen flag, but CreateDisplay's fifth argument is a windowed flag, so
  // the value is inverted: fullScreen 1 becomes windowed 0.
  return CreateDisplay(0, width, height, depth, fullScreen ? 0 : 1, 1);
}
void OverrideWindowForCore(void* w) { OverrideHWND(static_cast<window::Window*>(w)); }
void ClearForCore(uint32_t colour) {
  // The colour packs red in bits 16-23, green in 8-15 and blue in 0-7. For example, 0x00FF8000
  // gives red 255, green 128 and blue 0.
  ClearScreenToColour(static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                      static_cast<int>(colour & 0xFF));
}
}  // namespace

// Registers the module's constructor, destructor and core-data receiver, and points the core's
// display hooks at this module's functions. Thin wrappers adapt the three hooks whose signatures
// differ.
void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Display);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  hooks.CreateDisplay = CreateDisplayForCore;
  hooks.OverrideWindow = OverrideWindowForCore;
  hooks.EndFrameScene = EndFrameScene;
  hooks.PresentFrame = PresentFrame;
  hooks.BeginFrameScene = BeginFrameScene;
  hooks.ClearScreenToColour = ClearForCore;
  hooks.LeaveFullScreen = LeaveFullScreen;
}

// ---- window fitting and settings ---------------------------------------------------------

void FitWindowToDisplay() {
  DisplayState& s = State();
  CoreData* core = s.core;
  window::Window* w = MainWindow();
  if (!core || !w) return;
  WindowSettings& ws = s.windowSettings;
  // Each window mode picks the client size stored in the settings. Mode 1 uses the core's window
  // size, mode 2 the desktop work area, mode 3 the display size, and any other mode the screen
  // size.
  switch (core->WindowMode) {
    case 1:
      // Borders are measured once, the first time mode 1 is fitted, as outer size minus client
      // size. For example, an 816x639 outer rect around an 800x600 client gives borders of 16 and
      // 39. SwitchToFullScreen zeroes them later without clearing this flag.
      if (!ws.bordersMeasured) {
        const window::Rect outer = window::GetWindowRect(w), client = window::GetClientRect(w);
        ws.borderWidth = (outer.right - outer.left) - client.right;
        ws.borderHeight = (outer.bottom - outer.top) - client.bottom;
        ws.bordersMeasured = true;
      }
      ws.width = core->windowWidth;
      ws.height = core->windowHeight;
      if (!Embedded()) {
        const window::Rect outer = window::GetWindowRect(w);
        // The window keeps its position and is resized so that its client area matches the
        // requested size.
        window::MoveWindow(w, outer.left, outer.top, ws.width + ws.borderWidth, ws.height + ws.borderHeight);
        window::ShowWindow(w, window::SW_SHOW);
      }
      break;
    case 2: {
      const window::Rect area = window::GetWorkArea();
      ws.width = area.right - area.left;
      ws.height = area.bottom - area.top;
      if (!Embedded()) {
        const window::Rect outer = window::GetWindowRect(w);
        // The work-area size is used as the outer size here, so no borders are added.
        window::MoveWindow(w, outer.left, outer.top, ws.width, ws.height);
      }
      break;
    }
    case 3: {
      ws.width = core->displayWidth;
      ws.height = core->displayHeight;
      const window::Rect outer = window::GetWindowRect(w);
      // Unlike modes 1, 2 and 4, this move is done even when embedded.
      window::MoveWindow(w, outer.left, outer.top, ws.width, ws.height);
      break;
    }
    default: {
      ws.width = window::GetScreenWidth();
      ws.height = window::GetScreenHeight();
      // Modes outside 1 to 4 only record the screen size and do not move the window.
      if (core->WindowMode == 4 && !Embedded()) {
        const window::Rect outer = window::GetWindowRect(w);
        window::MoveWindow(w, outer.left, outer.top, ws.width, ws.height);
      }
      break;
    }
  }
}

void ApplyWindowSettings() {
  DisplayState& s = State();
  window::Window* w = MainWindow();
  // The stored settings may already have been changed by the caller. When this returns early, they
  // are simply applied at a later call.
  if (!w || !s.core || Embedded()) return;
  WindowSettings& ws = s.windowSettings;
  // The title is reapplied only after SetWindowCaption has stored one, so until then the window
  // keeps its own title.
  if (ws.titleStored) window::SetWindowText(w, ws.title);
  window::SetWindowStyle(w, ws.style);
  // The stored size is the client size, so the measured borders are added back to get the outer
  // size, saturating at the int range.
  window::MoveWindow(w, s.core->windowX, s.core->windowY, SaturatedSum(ws.width, ws.borderWidth),
                     SaturatedSum(ws.height, ws.borderHeight));
  // SW_SHOW first makes the window visible before the stored show command, such as maximised or
  // minimised, is applied.
  window::ShowWindow(w, window::SW_SHOW);
  window::ShowWindow(w, ws.showCommand);
  window::InvalidateWindow(w);
}

// ---- mode changes and switches -----------------------------------------------------------

}  // namespace zarvo::display

namespace zarvo {
using namespace display;

void ChangeDisplayMode(int width, int height, int depth) {
  DisplayState& s = State();
  CoreData* core = s.core;
  if (!core) return;
  // A refused mode changes nothing: the display stays as it was, working.
  if (!CheckDisplayRequest(width, height, depth, s.windowed)) return;
  // The old sizes and depth are kept so that creation can be retried in them if the new mode
  // fails.
  const int oldWidth = core->displayWidth, oldHeight = core->displayHeight, oldDepth = s.depth;
  const int oldWindowWidth = core->windowWidth, oldWindowHeight = core->windowHeight;
  // Other modules are told a refresh is starting (0) before the device is remade. They are told it
  // has ended (1) only after a successful creation.
  BroadcastRefresh(0);
  core->windowWidth = core->displayWidth = width;
  core->windowHeight = core->displayHeight = height;
  // A requested depth of 0 means the desktop's depth. It is taken from the first adapter's current
  // mode format, or is 32 when no adapters are known.
  core->displayDepth = depth ? depth : (s.adapters.empty() ? 32 : FormatDepth(s.adapters[0].currentMode.Format));
  bool made = CreateDisplay(0, width, height, depth, s.windowed, 1);
  if (!made) {
    // The device could not be made in the new mode: go back to the old one.
    core->windowWidth = oldWindowWidth;
    core->windowHeight = oldWindowHeight;
    made = CreateDisplay(0, oldWidth, oldHeight, oldDepth, s.windowed, 1);
  }
  // If both creations fail, there is no end-of-refresh broadcast and no clear.
  if (made) {
    core->displayDepth = s.depth;  // drawing modules pick their formats from the depth in use
    BroadcastRefresh(1);
    if (!Embedded()) ClearScreenToColour(0, 0, 0);
  }
}

}  // namespace zarvo

namespace zarvo::display {

void ChangeDisplayModeForRecovery() {
  DisplayState& s = State();
  if (!s.core) return;
  // Recreates the device at the current size and depth, going through the same request check and
  // fallback as a program's mode change.
  ChangeDisplayMode(s.core->displayWidth, s.core->displayHeight, s.depth);
}

}  // namespace zarvo::display

namespace zarvo {
using namespace display;

void SwitchToWindowed() {
  DisplayState& s = State();
  if (!s.core) return;
  // The device is remade only when leaving full screen. Either way, the settings become an
  // overlapped mode-1 window sized to the display.
  if (!s.windowed) {
    s.windowed = 1;
    ChangeDisplayMode(s.core->displayWidth, s.core->displayHeight, s.depth);
  }
  s.core->WindowMode = 1;
  WindowSettings& ws = s.windowSettings;
  ws.style = window::WS_OVERLAPPEDWINDOW;
  // 10 is the default show command, the same as WindowSettings' initial value.
  ws.showCommand = 10;
  ws.width = s.core->displayWidth;
  ws.height = s.core->displayHeight;
  ApplyWindowSettings();
}

void SwitchToFullScreen() {
  DisplayState& s = State();
  if (!s.core) return;
  WindowSettings& ws = s.windowSettings;
  ws.style = window::WS_POPUP | window::WS_SYSMENU | window::WS_MINIMIZEBOX;
  ws.showCommand = 10;
  ws.width = window::GetScreenWidth();
  ws.height = window::GetScreenHeight();
  ws.borderWidth = ws.borderHeight = 0;
  // The settings are applied before the device is remade, the reverse of the order in
  // SwitchToWindowed. The result is a borderless popup covering the screen.
  ApplyWindowSettings();
  if (s.windowed) {
    s.core->WindowMode = 3;
    s.windowed = 0;
    ChangeDisplayMode(s.core->displayWidth, s.core->displayHeight, s.depth);
  }
}

void SetWindowLayout(int type, int iconFlag, int captionFlag) {
  DisplayState& s = State();
  WindowSettings& ws = s.windowSettings;
  using namespace window;
  constexpr uint32_t kDialogFrame = 0x00400000;  // WS_DLGFRAME
  // Type 1 gives an overlapped window. Any other type starts from a popup: types 2 to 4 add a
  // dialog frame with different sizing and box buttons, and other values leave a bare popup.
  if (type == 1) {
    ws.style = WS_OVERLAPPEDWINDOW;
  } else {
    ws.style = WS_POPUP;
    if (type == 2) ws.style |= kDialogFrame | WS_THICKFRAME | WS_MAXIMIZEBOX;
    else if (type == 3) ws.style |= kDialogFrame | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    else if (type == 4) ws.style |= kDialogFrame | WS_THICKFRAME | WS_MINIMIZEBOX;
  }
  // Only a caption flag of exactly 1 adds a title bar.
  if (captionFlag == 1) ws.style |= WS_CAPTION;
  (void)iconFlag;  // window icons are kept by the window itself here
  ApplyWindowSettings();
}

void SetWindowPosition(int x, int y) {
  DisplayState& s = State();
  if (!s.core) return;
  s.core->windowX = x;
  s.core->windowY = y;
  ApplyWindowSettings();
}

void SetWindowSize(int width, int height) {
  DisplayState& s = State();
  // This stores the client size; ApplyWindowSettings adds the measured borders to it.
  s.windowSettings.width = width;
  s.windowSettings.height = height;
  ApplyWindowSettings();
}

}  // namespace zarvo

namespace zarvo::display {

namespace {
void ShowMain(int command) {
  if (window::Window* w = MainWindow()) {
    // The command is stored before showing, so a later ApplyWindowSettings reapplies the same
    // state. Nothing is stored when there is no main window.
    State().windowSettings.showCommand = command;
    window::ShowWindow(w, command);
    window::InvalidateWindow(w);
  }
}
}  // namespace

}  // namespace zarvo::display

namespace zarvo {
using namespace display;

void HideWindow() { ShowMain(window::SW_HIDE); }
void ShowWindowNormal() { ShowMain(window::SW_SHOW); }
void MinimiseWindow() { ShowMain(window::SW_MINIMIZE); }
void MaximiseWindow() { ShowMain(window::SW_SHOWMAXIMIZED); }
void RestoreWindow() { ShowMain(window::SW_SHOWNORMAL); }

}  // namespace zarvo

namespace zarvo::display {

}  // namespace zarvo::display

namespace zarvo {
using namespace display;

void SetWindowCaption(const char* text) {
  // A null text becomes empty. The caption is stored even without a window and goes to the device
  // window if one is set, otherwise to the main window.
  const std::string caption = text ? text : "";
  DisplayState& s = State();
  s.windowSettings.title = caption;
  s.windowSettings.titleStored = true;
  window::SetWindowText(s.deviceWindow ? s.deviceWindow : MainWindow(), caption);
}

// A null title reports 0 without searching.
int WindowExists(const char* title) { return title && window::FindWindowByTitle(title) ? 1 : 0; }

// This acts on the device window, not the main window, by clearing its topmost flag.
void SendWindowToBack() { window::SetTopmost(State().deviceWindow, false); }
void BringWindowToFront() {
  if (window::Window* w = State().deviceWindow) {
    window::ShowWindow(w, window::SW_SHOW);
    window::SetFocus(w);
  }
}

void BringNamedWindowToFront(const char* title) {
  // A null title, or a title that matches no window, does nothing.
  if (!title) return;
  if (window::Window* w = window::FindWindowByTitle(title)) {
    window::ShowWindow(w, window::SW_SHOW);
    window::SetFocus(w);
  }
}
void SendNamedWindowToBack(const char* title) {
  if (!title) return;
  if (window::Window* w = window::FindWindowByTitle(title)) window::SetTopmost(w, false);
}

}  // namespace zarvo

namespace zarvo::display {

void OverrideHWND(window::Window* w) {
  // A null window raises a runtime error message and leaves the current device window in place.
  if (!w) {
    RuntimeErrorMessage("Invalid window handle passed to OverrideHWND");
    return;
  }
  // Later calls that use deviceWindow, such as SetWindowCaption and BringWindowToFront, act on
  // this window.
  State().deviceWindow = w;
}

// ---- queries -----------------------------------------------------------------------------

}  // namespace zarvo::display

namespace zarvo {
using namespace display;

int IsWindowed() { return State().windowed ? 1 : 0; }
int GetDisplayWidth() { return State().core ? State().core->displayWidth : 0; }
int GetDisplayHeight() { return State().core ? State().core->displayHeight : 0; }
// The depth recorded from device creation is preferred. The core's depth is used only when that
// depth is 0.
int GetDisplayDepth() { return State().depth ? State().depth : (State().core ? State().core->displayDepth : 0); }

int IsHardwareDevice() {
  DisplayState& s = State();
  if (!s.device) return 0;
  DeviceCaps caps;
  s.device->GetDeviceCaps(&caps);
  // Returns 1 only for a HAL device, and 0 for any other device type or when there is no device.
  return caps.DeviceType == D3DDEVTYPE_HAL ? 1 : 0;
}

int CheckDisplayMode(int width, int height, int depth) {
  DisplayState& s = State();
  if (s.adapters.empty()) return 0;
  // Only the first adapter's modes are searched, and only depths 16 and 32 can match, so 800, 600,
  // 24 always returns 0. The 5-bit-per-channel formats count as 16 and the 8-bit-per-channel
  // formats as 32.
  for (const DisplayModeEntry& m : s.adapters[0].modes) {
    if (static_cast<int>(m.width) != width || static_cast<int>(m.height) != height) continue;
    const bool is16 = m.format == FMT_R5G6B5 || m.format == FMT_X1R5G5B5 || m.format == FMT_A1R5G5B5;
    const bool is32 = m.format == FMT_R8G8B8 || m.format == FMT_A8R8G8B8 || m.format == FMT_X8R8G8B8;
    if ((depth == 16 && is16) || (depth == 32 && is32)) return 1;
  }
  return 0;
}

int GetAdapterCount() { return State().d3d ? static_cast<int>(State().d3d->GetAdapterCount()) : 0; }

const char* GetAdapterName() {
  static ReturnedText returned;
  DisplayState& s = State();
  // An out-of-range selected adapter yields an empty string through the same static holder as a
  // valid name.
  if (s.selectedAdapter < 0 || static_cast<size_t>(s.selectedAdapter) >= s.adapters.size()) return returned.Keep("");
  return returned.Keep(s.adapters[static_cast<size_t>(s.selectedAdapter)].name);
}

int GetDisplayModeCount() {
  DisplayState& s = State();
  if (!s.d3d) return 0;
  // This counts only the first adapter's modes in the last enumerated format, so it can differ
  // from the number of rows ListDisplayModes produces.
  return static_cast<int>(s.d3d->GetAdapterModeCount(0, static_cast<Format>(s.lastEnumeratedFormat)));
}

void ListDisplayModes() {
  DisplayState& s = State();
  if (!s.core) return;
  QueryList& list = s.core->queryList;
  list.Reset();
  if (s.adapters.empty()) return;
  const auto& modes = s.adapters[0].modes;
  for (size_t i = 0; i < modes.size(); ++i) {
    const int bits = FormatDepth(modes[i].format);
    if (bits < 16) continue;
    // Among modes with the same width, height and bit depth, only the last entry is kept. For
    // example, 1024x768 32-bit at both 60 and 75 Hz yields one row, "1024x768x32", with values
    // 1024, 768 and 32.
    bool laterTwin = false;
    for (size_t j = i + 1; j < modes.size() && !laterTwin; ++j)
      laterTwin = modes[j].width == modes[i].width && modes[j].height == modes[i].height &&
                  FormatDepth(modes[j].format) == bits;
    if (laterTwin) continue;
    char text[64];
    std::snprintf(text, sizeof text, "%dx%dx%d", modes[i].width, modes[i].height, bits);
    list.Append(text, static_cast<int>(modes[i].width), static_cast<int>(modes[i].height), bits);
  }
  // hasEntries is set only after all rows are appended, and is false when every mode was skipped.
  list.hasEntries = list.count > 0;
}

void ListAdapters() {
  DisplayState& s = State();
  if (!s.core) return;
  QueryList& list = s.core->queryList;
  list.Reset();
  // There is one name-only row per known adapter, in stored order.
  for (const AdapterRecord& a : s.adapters) list.Append(a.name);
  list.hasEntries = list.count > 0;
}

// Writes at most 64 bytes into the program's buffer; an index outside the list leaves it as it was.
void GetDisplayModeText(int index, char* buffer) {
  if (!buffer) return;
  DisplayState& s = State();
  if (s.adapters.empty() || index < 0 || static_cast<size_t>(index) >= s.adapters[0].modes.size()) return;
  const DisplayModeEntry& m = s.adapters[0].modes[static_cast<size_t>(index)];
  // The depth is shown as 32 only for the three 8-bit-per-channel formats and as 16 for every
  // other format. For example, 640x480 X8R8G8B8 writes "640 x 480 x 32".
  const bool is32 = m.format == FMT_R8G8B8 || m.format == FMT_A8R8G8B8 || m.format == FMT_X8R8G8B8;
  std::snprintf(buffer, 64, "%ld x %ld x %ld", static_cast<long>(m.width), static_cast<long>(m.height),
                static_cast<long>(is32 ? 32 : 16));
}

// ---- gamma -------------------------------------------------------------------------------

void SetGamma(int red, int green, int blue) {
  DisplayState& s = State();
  s.gamma[0] = red;
  s.gamma[1] = green;
  s.gamma[2] = blue;
  // The values are stored even without a device, so GetGamma still returns them.
  if (!s.device) return;
  GammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    // Each entry is its index times the channel value. With 255 the top entry is 255*255 = 65025;
    // with 128 it is 32640.
    ramp.red[i] = static_cast<uint16_t>(i * red);
    ramp.green[i] = static_cast<uint16_t>(i * green);
    ramp.blue[i] = static_cast<uint16_t>(i * blue);
  }
  s.device->SetGammaRamp(0, 0, &ramp);
}

void GetGamma(int* red, int* green, int* blue) {
  // All three pointers must be non-null; otherwise none of them is written.
  if (!red || !green || !blue) {
    RuntimeErrorMessage("Invalid pointers passed to GetGamma");
    return;
  }
  *red = State().gamma[0];
  *green = State().gamma[1];
  *blue = State().gamma[2];
}

}  // namespace zarvo

namespace zarvo::display {

// ---- back-buffer lock --------------------------------------------------------------------

}  // namespace zarvo::display

namespace zarvo {
using namespace display;

void LockBackBuffer() {
  DisplayState& s = State();
  // A second lock while one is held does nothing. The whole back buffer is locked (null rect), and
  // the record is filled only after LockRect succeeds, so on any failure the getters keep
  // returning -1.
  if (s.lock.surface || !s.device) return;
  Surface* back = nullptr;
  if (s.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK || !back) return;
  SurfaceDesc desc;
  back->GetDesc(&desc);
  LockedRect locked;
  if (back->LockRect(&locked, nullptr, 0) != D3D_OK) return;
  s.lock.surface = back;
  s.lock.pointer = static_cast<uint8_t*>(locked.pBits);
  s.lock.width = static_cast<int>(desc.Width);
  s.lock.height = static_cast<int>(desc.Height);
  s.lock.depth = FormatDepth(desc.Format);
  s.lock.pitch = locked.Pitch;
}

void UnlockBackBuffer() {
  DisplayState& s = State();
  if (!s.lock.surface) return;
  s.lock.surface->UnlockRect();
  // Resetting the record to defaults makes the pointer null and the size getters -1 again.
  s.lock = BackBufferLock{};
}

uint8_t* GetBackBufferPointer() { return State().lock.pointer; }
// -1 means no lock is held.
int GetBackBufferWidth() { return State().lock.surface ? State().lock.width : -1; }
int GetBackBufferHeight() { return State().lock.surface ? State().lock.height : -1; }
int GetBackBufferDepth() { return State().lock.surface ? State().lock.depth : -1; }
int GetBackBufferPitch() { return State().lock.surface ? State().lock.pitch : -1; }

}  // namespace zarvo

namespace zarvo::display {

// ---- frame counter and activation --------------------------------------------------------

}  // namespace zarvo::display

namespace zarvo {
using namespace display;

int GetScreenFps() {
  DisplayState& s = State();
  // frameBegun is cleared here, so repeated calls within one frame count it only once.
  if (s.frameBegun) {
    s.frameBegun = false;
    const uint64_t frequency = timing::QueryPerformanceFrequency();
    // The performance counter is used when its frequency is nonzero; otherwise millisecond time is
    // used.
    const double now = frequency ? static_cast<double>(timing::QueryPerformanceCounter()) / static_cast<double>(frequency)
                                 : timing::TimeGetTime() / 1000.0;
    ++s.framesSinceMeasurement;
    // The first counted frame seeds the start of the measurement.
    if (s.lastMeasurementSeconds == 0) s.lastMeasurementSeconds = now;
    const double elapsed = now - s.lastMeasurementSeconds;
    // The rate is recomputed once more than a second has passed. For example, 61 frames over 1.02
    // s gives 59.8, which is returned as 59.
    if (elapsed > 1.0) {
      s.fps = s.framesSinceMeasurement / elapsed;
      s.framesSinceMeasurement = 0;
      s.lastMeasurementSeconds = now;
    }
  }
  return static_cast<int>(s.fps);
}

int WasActivated() {
  DisplayState& s = State();
  if (!s.core) return 0;
  // The flag is read and then cleared, so each activation is reported once.
  const int activated = s.core->activated ? 1 : 0;
  s.core->activated = 0;
  return activated;
}

void SetDisplayDebug() { RuntimeErrorMessage("SetDisplayDebug mode disabled"); }

}  // namespace zarvo

namespace zarvo::display {

// ---- render states -----------------------------------------------------------------------

void SetDeviceRenderState(uint32_t state, uint32_t value) {
  // Without a device this does nothing, and the setting is not kept for later.
  if (Device* d = State().device.get()) d->SetRenderState(static_cast<RenderStateType>(state), value);
}
}  // namespace zarvo::display

namespace zarvo {
using namespace display;

void SetRenderState(int state, int value) {
  // The program's ints are passed through unchanged as raw render-state and value numbers.
  SetDeviceRenderState(static_cast<uint32_t>(state), static_cast<uint32_t>(value));
}

void SetDithering(int on) { SetDeviceRenderState(D3DRS_DITHERENABLE, on ? 1 : 0); }
void SetShadingMode(int mode) { SetDeviceRenderState(D3DRS_SHADEMODE, static_cast<uint32_t>(mode)); }
void SetLighting(int on) { SetDeviceRenderState(D3DRS_LIGHTING, on ? 1 : 0); }
void SetCullMode(int mode) { SetDeviceRenderState(D3DRS_CULLMODE, static_cast<uint32_t>(mode)); }
void SetSpecular(int on) { SetDeviceRenderState(D3DRS_SPECULARENABLE, on ? 1 : 0); }

// Only records the interval; no device call is made here.
void SetVerticalSync(int on) { State().presentInterval = on ? 1 : 0; }

// Each of these only raises the not-supported runtime error.
void SetDisplayPalette() { RaiseRuntimeError(kCommandNotSupported); }
void SetDisplayRefreshRate() { RaiseRuntimeError(kCommandNotSupported); }
void SetTripleBuffering() { RaiseRuntimeError(kCommandNotSupported); }
void SetMultiMonitorMode() { RaiseRuntimeError(kCommandNotSupported); }

// The rows the List commands fill.
int GetQueryCount() { return GetCoreData()->queryList.count; }
const char* GetQueryText(int index) {
  static ReturnedText text;
  const QueryList& list = GetCoreData()->queryList;
  // The index is checked against both the count and the rows actually present; out of range
  // returns empty text.
  if (index < 0 || index >= list.count || static_cast<size_t>(index) >= list.rows.size()) return text.Keep("");
  return text.Keep(list.rows[static_cast<size_t>(index)].text);
}
int GetQueryValue(int index, int column) {
  const QueryList& list = GetCoreData()->queryList;
  // Columns 0 to 3 are valid, and an out-of-range row or column gives 0. For a mode row, columns 0
  // to 2 hold width, height and bits.
  if (index < 0 || index >= list.count || static_cast<size_t>(index) >= list.rows.size() || column < 0 || column > 3)
    return 0;
  return list.rows[static_cast<size_t>(index)].values[column];
}

}  // namespace zarvo
