// The display module's commands for programs.
#pragma once

#include <cstdint>
#include <string>

namespace zarvo {
namespace window {
// Forward declaration only, so this header needs no window header; the window is taken by pointer.
struct Window;
}
}  // namespace zarvo

namespace zarvo::display {

void ChangeDisplayMode(int width, int height, int depth);
void SwitchToWindowed();
void SwitchToFullScreen();
void SetWindowLayout(int type, int iconFlag, int captionFlag);
void SetWindowPosition(int x, int y);
void SetWindowSize(int width, int height);
void HideWindow();
void ShowWindowNormal();
void MinimiseWindow();
void MaximiseWindow();
void RestoreWindow();
void SetWindowCaption(const std::string& text);
int WindowExists(const std::string& title);
void SendWindowToBack();
void BringWindowToFront();
void BringNamedWindowToFront(const std::string& title);
void SendNamedWindowToBack(const std::string& title);
void OverrideHWND(window::Window* window);

// The List commands fill the core's query list, which is then read back by row index.
int IsWindowed();
int GetDisplayWidth();
int GetDisplayHeight();
int GetDisplayDepth();
int IsHardwareDevice();
int CheckDisplayMode(int width, int height, int depth);
int GetAdapterCount();
std::string GetAdapterName();
int GetDisplayModeCount();
void ListDisplayModes();
void ListAdapters();
std::string GetDisplayModeText(int index);

void SetGamma(int red, int green, int blue);
void GetGamma(int* red, int* green, int* blue);

// Between a lock and its unlock, the pointer and pitch describe the locked surface; pitch is the
// byte stride of a row.
void LockBackBuffer();
void UnlockBackBuffer();
uint8_t* GetBackBufferPointer();
int GetBackBufferWidth();
int GetBackBufferHeight();
int GetBackBufferDepth();
int GetBackBufferPitch();

int GetScreenFps();
int WasActivated();
void SetDisplayDebug();

// State and value are raw device render-state numbers and are not checked.
void SetRenderState(uint32_t state, uint32_t value);
void SetDithering(int on);
void SetShadingMode(int mode);
void SetLighting(int on);
void SetCullMode(int mode);
void SetSpecular(int on);
// Vertical sync on means a present interval of 1, off means 0.
void SetVerticalSync(int on);

// Commands this platform does not offer: each stores runtime error 116.
void SetDisplayPalette();
void SetDisplayRefreshRate();
void SetTripleBuffering();
void SetMultiMonitorMode();

}  // namespace zarvo::display
