// Zarvo: display modes, the window, display queries, gamma and the back buffer.
#pragma once

#include <cstdint>

namespace zarvo {

void ChangeDisplayMode(int width, int height, int depth);
void SwitchToWindowed();
void SwitchToFullScreen();
// type 1: overlapped window; 2 to 4: popup window styles. iconFlag / captionFlag 0 or 1.
void SetWindowLayout(int type, int iconFlag, int captionFlag);
void SetWindowPosition(int x, int y);
void SetWindowSize(int width, int height);
void HideWindow();
void ShowWindowNormal();
void MinimiseWindow();
void MaximiseWindow();
void RestoreWindow();
void SetWindowCaption(const char* text);
int WindowExists(const char* title);
void SendWindowToBack();
void BringWindowToFront();
void BringNamedWindowToFront(const char* title);
void SendNamedWindowToBack(const char* title);

int IsWindowed();
int GetDisplayWidth();
int GetDisplayHeight();
int GetDisplayDepth();
int IsHardwareDevice();
int CheckDisplayMode(int width, int height, int depth);
int GetAdapterCount();
const char* GetAdapterName();
int GetDisplayModeCount();
// Fill the query list (see GetQueryCount / GetQueryText in the core's checklist commands).
void ListDisplayModes();
void ListAdapters();
// Writes "<w> x <h> x <bits>" of mode `index` into buffer (at least 64 bytes); null: nothing.
void GetDisplayModeText(int index, char* buffer);

void SetGamma(int red, int green, int blue);
void GetGamma(int* red, int* green, int* blue);

void LockBackBuffer();
void UnlockBackBuffer();
uint8_t* GetBackBufferPointer();
int GetBackBufferWidth();
int GetBackBufferHeight();
int GetBackBufferDepth();
int GetBackBufferPitch();

// Saves what the window shows, at the window's size, as PNG, JPG, TGA, DDS or BMP by the file's
// extension (BMP otherwise). Runtime error 1515 when nothing was presented yet or the file cannot
// be written.
void SaveScreenshot(const char* file);

int GetScreenFps();
int WasActivated();
void SetDisplayDebug();

void SetRenderState(int state, int value);
void SetDithering(int on);
void SetShadingMode(int mode);
void SetLighting(int on);
void SetCullMode(int mode);
void SetSpecular(int on);
void SetVerticalSync(int on);

// Not available on this platform: each stores runtime error 116.
void SetDisplayPalette();
void SetDisplayRefreshRate();
void SetTripleBuffering();
void SetMultiMonitorMode();

// The shared query list filled by the List* commands of every module.
int GetQueryCount();
const char* GetQueryText(int index);
int GetQueryValue(int index, int column);

}  // namespace zarvo
