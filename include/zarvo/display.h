/// @file
/// Display modes, the window, display queries, gamma, the back buffer, render states and the
/// shared query list.
///
/// The display is the size frames are drawn at (640 x 480 x 32 at start); the window shows it
/// scaled to its client area. Sizes are pixels, depths bits per pixel (16 or 32).
#pragma once

#include <cstdint>

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Re-creates the display at `width` x `height` and `depth` bits (0: the desktop's), in the
/// current windowed or full-screen state; every module rebuilds its device resources and
/// bitmaps are lost. Errors: 1501 a size below 1; 1502 a depth other than 0, 16 or 32; 1514 a
/// depth of 24; 1505, 1507 no such full-screen mode; 1511 to 1513 the device could not be made.
void ChangeDisplayMode(int width, int height, int depth);
/// Leaves full screen for a window of the display's size. Errors: as ChangeDisplayMode.
void SwitchToWindowed();
/// Takes the whole screen at the display's size. Errors: as ChangeDisplayMode.
void SwitchToFullScreen();
/// The window's frame: `type` 1 an ordinary window, 2 to 4 popup windows with a dialog frame
/// (2 resizable with a maximise box, 3 minimise and maximise boxes, 4 resizable with a minimise
/// box); `captionFlag` 1 adds a title bar. `iconFlag` is kept for compatibility.
void SetWindowLayout(int type, int iconFlag, int captionFlag);
/// Moves the window's top-left corner to (`x`, `y`) on the desktop.
void SetWindowPosition(int x, int y);
/// Sizes the window's client area to `width` x `height`; the display is scaled to fit it.
void SetWindowSize(int width, int height);
/// Hides the window.
void HideWindow();
/// Shows the window.
void ShowWindowNormal();
/// Minimises the window.
void MinimiseWindow();
/// Maximises the window.
void MaximiseWindow();
/// Restores a minimised or maximised window.
void RestoreWindow();
/// Sets the window's title.
void SetWindowCaption(const char* text);
/// 1 when a window titled `title` exists on the desktop, else 0.
int WindowExists(const char* title);
/// Lets other windows cover the window.
void SendWindowToBack();
/// Raises the window above the others.
void BringWindowToFront();
/// Raises the window titled `title`.
void BringNamedWindowToFront(const char* title);
/// Lets other windows cover the window titled `title`.
void SendNamedWindowToBack(const char* title);

/// 1 in a window, 0 in full screen.
int IsWindowed();
/// The display's width in pixels.
int GetDisplayWidth();
/// The display's height in pixels.
int GetDisplayHeight();
/// The display's depth in bits per pixel.
int GetDisplayDepth();
/// 1 when drawing is done by the graphics hardware's driver, else 0.
int IsHardwareDevice();
/// 1 when the adapter offers a full-screen mode of `width` x `height` at `depth` (16 or 32) bits.
int CheckDisplayMode(int width, int height, int depth);
/// The number of graphics adapters.
int GetAdapterCount();
/// The name of the adapter in use.
const char* GetAdapterName();
/// The number of full-screen modes the adapter offers.
int GetDisplayModeCount();
/// Fills the shared query list with the adapter's modes as `"<w>x<h>x<bits>"`, values width,
/// height and bits.
void ListDisplayModes();
/// Fills the shared query list with the adapters' names.
void ListAdapters();
/// Writes `"<w> x <h> x <bits>"` of mode `index` (from 0) into `buffer` (at least 64 bytes; "" for
/// an index out of range); a null buffer is ignored.
void GetDisplayModeText(int index, char* buffer);

/// The gamma ramp of each channel as a multiplier of 256ths: 256 leaves the picture as drawn,
/// lower values darken that channel, higher ones brighten it.
void SetGamma(int red, int green, int blue);
/// The values last given to SetGamma (255 each at start). A null pointer shows a runtime error
/// message.
void GetGamma(int* red, int* green, int* blue);

/// Opens the back buffer (the frame being drawn) for direct access; GetBackBufferPointer and
/// friends describe it until UnlockBackBuffer.
void LockBackBuffer();
/// Ends the access opened by LockBackBuffer.
void UnlockBackBuffer();
/// The back buffer's first byte while locked (B, G, R, A bytes per 32-bit pixel); else null.
uint8_t* GetBackBufferPointer();
/// The locked back buffer's width in pixels; -1 when not locked.
int GetBackBufferWidth();
/// The locked back buffer's height in pixels; -1 when not locked.
int GetBackBufferHeight();
/// The locked back buffer's bits per pixel; -1 when not locked.
int GetBackBufferDepth();
/// The bytes from one row of the locked back buffer to the next; -1 when not locked.
int GetBackBufferPitch();

/// Saves what the window shows, at the window's size, as PNG, JPG, TGA, DDS or BMP by the file's
/// extension (BMP otherwise). Errors: 1515 nothing was presented yet or the file cannot be
/// written. Setting the environment variable ZARVO_SCREENSHOT to a file name saves the last
/// frame there at exit.
void SaveScreenshot(const char* file);

/// Frames presented per second, measured over the last second or so; call it once per frame.
int GetScreenFps();
/// 1 once after the window has been activated (given the focus) since the last call, else 0.
int WasActivated();
/// Not available: shows a runtime error message.
void SetDisplayDebug();

/// Sets a Direct3D 9 render state by its published number and value.
void SetRenderState(int state, int value);
/// Dithering on (1) or off (0).
void SetDithering(int on);
/// Shading: 1 flat, 2 Gouraud.
void SetShadingMode(int mode);
/// Fixed-function lighting on (1) or off (0).
void SetLighting(int on);
/// Back-face culling: 1 none, 2 clockwise faces, 3 counter-clockwise faces.
void SetCullMode(int mode);
/// Specular highlights on (1) or off (0).
void SetSpecular(int on);
/// 1 waits for the screen's refresh before presenting (no tearing); 0 presents at once. Takes
/// effect when the display is next made.
void SetVerticalSync(int on);

/// Not available on this platform: stores runtime error 116.
void SetDisplayPalette();
/// Not available on this platform: stores runtime error 116.
void SetDisplayRefreshRate();
/// Not available on this platform: stores runtime error 116.
void SetTripleBuffering();
/// Not available on this platform: stores runtime error 116.
void SetMultiMonitorMode();

/// The number of rows in the shared query list that the List* commands of every module fill.
int GetQueryCount();
/// The text of row `index` (from 0) of the query list; "" outside it.
const char* GetQueryText(int index);
/// Value `column` (0 to 3) of row `index` of the query list; 0 outside it.
int GetQueryValue(int index, int column);

}  // namespace zarvo
#pragma GCC visibility pop
