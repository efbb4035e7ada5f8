// The public command layer of the display module.
#include <cstdio>
#include <cstring>

#include "common/returned_text.h"
#include "core/engine.h"
#include "display/display_commands.h"
#include "zarvo/display.h"

namespace zarvo {

namespace d = display;

// Each function here forwards to its namesake in display with the same arguments. The only work at
// this layer is guarding null text pointers and keeping returned text alive.
void ChangeDisplayMode(int width, int height, int depth) { d::ChangeDisplayMode(width, height, depth); }
void SwitchToWindowed() { d::SwitchToWindowed(); }
void SwitchToFullScreen() { d::SwitchToFullScreen(); }
void SetWindowLayout(int type, int iconFlag, int captionFlag) { d::SetWindowLayout(type, iconFlag, captionFlag); }
void SetWindowPosition(int x, int y) { d::SetWindowPosition(x, y); }
void SetWindowSize(int width, int height) { d::SetWindowSize(width, height); }
void HideWindow() { d::HideWindow(); }
void ShowWindowNormal() { d::ShowWindowNormal(); }
void MinimiseWindow() { d::MinimiseWindow(); }
void MaximiseWindow() { d::MaximiseWindow(); }
void RestoreWindow() { d::RestoreWindow(); }
// A null caption is passed on as an empty string, so display always receives a valid text.
void SetWindowCaption(const char* text) { d::SetWindowCaption(text ? text : ""); }
// A null title answers 0 without asking display.
int WindowExists(const char* title) { return title ? d::WindowExists(title) : 0; }
void SendWindowToBack() { d::SendWindowToBack(); }
void BringWindowToFront() { d::BringWindowToFront(); }
// A null title does nothing; SendNamedWindowToBack below keeps the same guard.
void BringNamedWindowToFront(const char* title) {
  if (title) d::BringNamedWindowToFront(title);
}
void SendNamedWindowToBack(const char* title) {
  if (title) d::SendNamedWindowToBack(title);
}

int IsWindowed() { return d::IsWindowed(); }
int GetDisplayWidth() { return d::GetDisplayWidth(); }
int GetDisplayHeight() { return d::GetDisplayHeight(); }
int GetDisplayDepth() { return d::GetDisplayDepth(); }
int IsHardwareDevice() { return d::IsHardwareDevice(); }
int CheckDisplayMode(int width, int height, int depth) { return d::CheckDisplayMode(width, height, depth); }
int GetAdapterCount() { return d::GetAdapterCount(); }
// The name goes into a function-local static holder shared by every call, so the returned pointer
// points into storage that outlives this call rather than into GetAdapterName's return value.
const char* GetAdapterName() {
  static ReturnedText text;
  return text.Keep(d::GetAdapterName());
}
int GetDisplayModeCount() { return d::GetDisplayModeCount(); }
void ListDisplayModes() { d::ListDisplayModes(); }
void ListAdapters() { d::ListAdapters(); }
// The caller's buffer must hold at least 64 bytes: snprintf writes at most 63 characters and a
// terminator, so a 70-character mode text arrives cut to its first 63. An empty text leaves the
// buffer untouched, not even terminated.
void GetDisplayModeText(int index, char* buffer) {
  if (!buffer) return;
  const std::string text = d::GetDisplayModeText(index);
  if (!text.empty()) std::snprintf(buffer, 64, "%s", text.c_str());
}

void SetGamma(int red, int green, int blue) { d::SetGamma(red, green, blue); }
void GetGamma(int* red, int* green, int* blue) { d::GetGamma(red, green, blue); }

void LockBackBuffer() { d::LockBackBuffer(); }
void UnlockBackBuffer() { d::UnlockBackBuffer(); }
uint8_t* GetBackBufferPointer() { return d::GetBackBufferPointer(); }
int GetBackBufferWidth() { return d::GetBackBufferWidth(); }
int GetBackBufferHeight() { return d::GetBackBufferHeight(); }
int GetBackBufferDepth() { return d::GetBackBufferDepth(); }
int GetBackBufferPitch() { return d::GetBackBufferPitch(); }

int GetScreenFps() { return d::GetScreenFps(); }
int WasActivated() { return d::WasActivated(); }
void SetDisplayDebug() { d::SetDisplayDebug(); }

// The ints are converted to unsigned, so -1 reaches the device as 0xFFFFFFFF.
void SetRenderState(int state, int value) { d::SetRenderState(static_cast<uint32_t>(state), static_cast<uint32_t>(value)); }
void SetDithering(int on) { d::SetDithering(on); }
void SetShadingMode(int mode) { d::SetShadingMode(mode); }
void SetLighting(int on) { d::SetLighting(on); }
void SetCullMode(int mode) { d::SetCullMode(mode); }
void SetSpecular(int on) { d::SetSpecular(on); }
void SetVerticalSync(int on) { d::SetVerticalSync(on); }

void SetDisplayPalette() { d::SetDisplayPalette(); }
void SetDisplayRefreshRate() { d::SetDisplayRefreshRate(); }
void SetTripleBuffering() { d::SetTripleBuffering(); }
void SetMultiMonitorMode() { d::SetMultiMonitorMode(); }

// The count is read straight from the core data's shared query list, which the two functions below
// index.
int GetQueryCount() { return GetCoreData()->queryList.count; }
const char* GetQueryText(int index) {
  static ReturnedText text;
  const QueryList& list = GetCoreData()->queryList;
  // The index is checked against both the count and the rows actually held, since either may be
  // smaller; anything outside gives an empty string, never null. With count 3 and two rows, index
  // 2 returns empty.
  if (index < 0 || index >= list.count || static_cast<size_t>(index) >= list.rows.size()) return text.Keep("");
  return text.Keep(list.rows[static_cast<size_t>(index)].text);
}
// Each row holds four values, columns 0 to 3. A bad index or column returns 0, which cannot be
// told apart from a stored 0.
int GetQueryValue(int index, int column) {
  const QueryList& list = GetCoreData()->queryList;
  if (index < 0 || index >= list.count || static_cast<size_t>(index) >= list.rows.size() || column < 0 || column > 3)
    return 0;
  return list.rows[static_cast<size_t>(index)].values[column];
}

}  // namespace zarvo
