// The main window stand-in: an SDL2 window whose events arrive as window messages with the
// published message numbers, virtual-key codes and parameter packing, through a pump with
// peek / translate / dispatch semantics. Tests may post or send messages directly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/messages.h"

union SDL_Event;

namespace zarvo::window {

struct Window;  // opaque
struct Cursor;  // opaque
struct Icon;    // opaque

using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct Message {
  Window* window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Window styles (published values).
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Classes and windows.
bool RegisterWindowClass(const std::string& className, WindowProc proc);
void UnregisterWindowClass(const std::string& className);
// Creates a window of a registered class; x, y, width and height are the outer frame as
// Windows takes them (the client area is the same size here: frames are drawn by the desktop).
// The window is created hidden unless the style has WS_VISIBLE.
Window* CreateWindow(const std::string& className, const std::string& title, uint32_t style, int x, int y,
                     int width, int height);
void DestroyWindow(Window* window);  // sends WM_DESTROY first
bool IsWindow(Window* window);
WindowProc GetWindowProc(Window* window);
std::string GetClassName(Window* window);
void SetWindowProc(Window* window, WindowProc proc);

// A window icon from 32-bit A8R8G8B8 rows (B, G, R, A in memory), `pitch` bytes apart; null on
// failure. The icon is an SDL surface of that format (tests read it back as one).
Icon* CreateIcon(const uint8_t* pixels, int width, int height, int pitch);
void DestroyIcon(Icon* icon);  // null is ignored
uint32_t WindowId(Window* window);  // a stable number for the window (its handle as an integer)
Window* FindWindowById(uint32_t id);
Window* FindWindowByTitle(const std::string& title);

void ShowWindow(Window* window, int command);
bool IsWindowVisible(Window* window);
bool IsIconic(Window* window);
void SetWindowText(Window* window, const std::string& text);
std::string GetWindowText(Window* window);
uint32_t GetWindowStyle(Window* window);
void SetWindowStyle(Window* window, uint32_t style);
void MoveWindow(Window* window, int x, int y, int width, int height);
Rect GetWindowRect(Window* window);
Rect GetClientRect(Window* window);  // left = top = 0
void SetFocus(Window* window);
Window* GetFocus();
void SetTopmost(Window* window, bool topmost);
void InvalidateWindow(Window* window);

// Messages.
// Takes the next message for any window (SDL events are turned into messages first).
bool PeekMessage(Message& message, bool remove);
// Turns key-down messages of the control characters (Backspace, Tab, Enter, Escape) into
// WM_CHAR messages, as typed characters arrive from text input.
void TranslateMessage(const Message& message);
intptr_t DispatchMessage(const Message& message);
intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int exitCode);
// Drops every queued message (used at shutdown).
void ClearMessageQueue();

// Screen.
int GetScreenWidth();
int GetScreenHeight();
Rect GetWorkArea();

// Cursors. LoadCursorFromFile reads a Windows .cur file; null when it cannot.
Cursor* LoadCursorFromFile(const std::string& path);
Cursor* SystemArrowCursor();
Cursor* SystemWaitCursor();
void DestroyCursor(Cursor* cursor);
void SetCursor(Cursor* cursor);  // null: no cursor shown
Cursor* GetCursor();
int ShowCursor(bool show);  // returns the display counter as Windows keeps it

// Message boxes. With ZARVO_HEADLESS set, the text goes to the standard error stream and is
// recorded instead of waiting for the user.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_TOPMOST = 0x40000;
void MessageBox(const std::string& text, const std::string& caption, uint32_t flags);
bool IsHeadless();
std::string LastMessageBoxText();
std::string LastMessageBoxCaption();
int MessageBoxCount();

// Starts / stops SDL's video subsystem; windows exist only in between.
bool InitVideo();
void QuitVideo();

// Called with every SDL event the pump reads, before it becomes a message (the input
// devices watch mouse motion and the wheel this way). Null removes the observer.
using EventObserver = void (*)(const SDL_Event* event);
void SetEventObserver(EventObserver observer);

}  // namespace zarvo::window
