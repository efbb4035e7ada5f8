/*
 * Provides a Windows-style window and message layer on top of SDL. Registered class names map to
 * window procedures, one list owns every window, and SDL events become Message records in a single
 * queue. PeekMessage polls SDL only when that queue is empty, and DispatchMessage hands each
 * message to its window's procedure; SendMessage calls the procedure directly instead. Every call
 * that takes a Window* first checks it against the owned list, so a handle to a destroyed window
 * is ignored. Video starts when first needed, and QuitVideo destroys every window and empties the
 * queue.
 */
#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/window/keymap.h"
#include "platform/window/video_start.h"
#include "platform/window/native_window.h"

namespace zarvo::window {

// Owned by State::windows; the pointer serves as the window's handle until DestroyWindow erases
// it. title mirrors the SDL title, so title lookups need no SDL call.
struct Window {
  SDL_Window* sdl = nullptr;
  std::string className;
  WindowProc proc = nullptr;
  std::string title;
  uint32_t style = 0;
  bool visible = false;
  bool topmost = false;
};

namespace {

// All state of this module, reached only through S(). Nothing in it is locked.
struct State {
  std::map<std::string, WindowProc> classes;
  std::vector<std::unique_ptr<Window>> windows;
  std::deque<Message> queue;
  // focus is set by SDL focus events and by SetFocus, and cleared when that window loses focus or
  // is destroyed.
  Window* focus = nullptr;
  Cursor* currentCursor = nullptr;
  // cursorCounter follows ShowCursor. The pointer is shown only while the counter is at least 0
  // and a cursor is set.
  int cursorCounter = 0;
  bool videoStarted = false;
  EventObserver observer = nullptr;
  std::string lastBoxText, lastBoxCaption;
  int boxCount = 0;
  std::string videoFailure;
  // A quit request from the system (SIGINT, SIGTERM) that arrived while no window existed.
  bool quitPending = false;
};

// A function-local static, built on first use, so its construction does not depend on the order in
// which other files initialize their statics.
State& S() {
  static State state;
  return state;
}

// Linear search by SDL window id; a window whose sdl pointer is null never matches.
Window* FromSdlId(uint32_t id) {
  for (auto& w : S().windows)
    if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w.get();
  return nullptr;
}

// Appends without checking the window, so a null window (WM_QUIT) can be queued. DestroyWindow
// removes the messages of the window it destroys.
void Queue(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  S().queue.push_back(Message{window, message, wParam, lParam});
}

// Builds the MK_ flags from SDL's button mask plus the Shift and Ctrl state at the moment of the
// call.
uintptr_t MouseKeyFlags(uint32_t sdlButtons) {
  uintptr_t flags = 0;
  if (sdlButtons & SDL_BUTTON_LMASK) flags |= 0x0001;  // MK_LBUTTON
  if (sdlButtons & SDL_BUTTON_RMASK) flags |= 0x0002;  // MK_RBUTTON
  if (sdlButtons & SDL_BUTTON_MMASK) flags |= 0x0010;  // MK_MBUTTON
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) flags |= 0x0004;  // MK_SHIFT
  if (mod & KMOD_CTRL) flags |= 0x0008;   // MK_CONTROL
  return flags;
}

// Appends the Windows-1252 characters of a UTF-8 text as WM_CHAR messages.
void QueueTypedText(Window* window, const char* utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    uint32_t cp = 0;
    int extra = 0;
    // The lead byte's top bits give the sequence length. Example: 0xC3 0xA9 has extra = 1 and cp =
    // (0x03 << 6) | 0x29 = 0xE9, queued as WM_CHAR 0xE9.
    if (*p < 0x80) {
      cp = *p;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F;
      extra = 2;
    } else {
      cp = *p & 0x07;
      extra = 3;
    }
    ++p;
    // Stops at the first byte that is not a continuation byte, and the outer loop resumes at that
    // byte; the terminating NUL also stops it.
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
    const int ch = UnicodeToWindows1252(cp);
    // Characters with no Windows-1252 byte are dropped. lParam 1 is a repeat count of one.
    if (ch > 0) Queue(window, WM_CHAR, static_cast<uintptr_t>(ch), 1);
  }
}

// The system asks the program to end (Ctrl+C, SIGTERM, the session ending): every window is
// asked to close, just as if the user had closed it, so that programs end by their usual path.
void QueueSystemQuit() {
  // With no window to receive it, the request is kept, and CreateWindow delivers it as WM_CLOSE to
  // the next window created.
  if (S().windows.empty()) {
    S().quitPending = true;
    return;
  }
  for (auto& w : S().windows) Queue(w.get(), WM_CLOSE, 0, 0);
}

void TranslateSdlEvent(const SDL_Event& e) {
  // Events for windows not in the list are dropped. Key and text events are the exception: they go
  // to the focused window instead.
  switch (e.type) {
    case SDL_QUIT:
      QueueSystemQuit();
      break;
    case SDL_WINDOWEVENT: {
      Window* w = FromSdlId(e.window.windowID);
      if (!w) return;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          Queue(w, WM_CLOSE, 0, 0);
          break;
        case SDL_WINDOWEVENT_MOVED:
          // data1 and data2 carry x and y, packed as the low and high words.
          Queue(w, WM_MOVE, 0, static_cast<intptr_t>(MakeLParam(e.window.data1, e.window.data2)));
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Queue(w, WM_SIZE, 0, static_cast<intptr_t>(MakeLParam(e.window.data1, e.window.data2)));
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          Queue(w, WM_SIZE, 1 /* SIZE_MINIMIZED */, 0);
          break;
        // A restore event carries no size, so the current size is asked of SDL.
        case SDL_WINDOWEVENT_RESTORED: {
          int cw = 0, ch = 0;
          SDL_GetWindowSize(w->sdl, &cw, &ch);
          Queue(w, WM_SIZE, 0, static_cast<intptr_t>(MakeLParam(cw, ch)));
          break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          S().focus = w;
          // WM_ACTIVATE is queued before the focus message, both on gaining and on losing focus.
          Queue(w, WM_ACTIVATE, WA_ACTIVE, 0);
          Queue(w, WM_SETFOCUS, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (S().focus == w) S().focus = nullptr;
          Queue(w, WM_ACTIVATE, WA_INACTIVE, 0);
          Queue(w, WM_KILLFOCUS, 0, 0);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          Queue(w, WM_PAINT, 0, 0);
          break;
        default:
          break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Window* w = FromSdlId(e.key.windowID);
      // The focused window may itself be null, and then the key message is queued with no window.
      if (!w) w = S().focus;
      const uint32_t vk = SdlKeyToVirtualKey(e.key.keysym.sym, e.key.keysym.scancode);
      if (!vk) return;
      const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      const bool down = e.type == SDL_KEYDOWN;
      // F10 (0x79) counts as a system key even without Alt.
      const bool sys = alt || vk == 0x79 /* F10 */;
      uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      // lParam holds the repeat count 1 in bits 0-15 and the scan code in bits 16-23; bit 24 is
      // the extended flag, 29 Alt, 30 the previous state and 31 the transition. Releasing Left
      // gives 1 | 0x4B<<16 | 1<<24 | 3<<30 = 0xC14B0001.
      uint32_t lp = 1 | (VirtualKeyScanCode(vk) << 16);
      if (IsExtendedKey(vk)) lp |= 1u << 24;
      if (alt) lp |= 1u << 29;
      // Auto-repeated presses set bit 30, marking the key as already down.
      if (down && e.key.repeat) lp |= 1u << 30;
      if (!down) lp |= (1u << 30) | (1u << 31);
      // The cast through int32_t sign-extends bit 31, so every key-up lParam is negative.
      Queue(w, msg, vk, static_cast<intptr_t>(static_cast<int32_t>(lp)));
      break;
    }
    case SDL_TEXTINPUT: {
      Window* w = FromSdlId(e.text.windowID);
      QueueTypedText(w ? w : S().focus, e.text.text);
      break;
    }
    case SDL_MOUSEMOTION: {
      Window* w = FromSdlId(e.motion.windowID);
      if (!w) return;
      Queue(w, WM_MOUSEMOVE, MouseKeyFlags(e.motion.state),
            static_cast<intptr_t>(MakeLParam(e.motion.x, e.motion.y)));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      Window* w = FromSdlId(e.button.windowID);
      if (!w) return;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      uint32_t msg = 0;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: return;
      }
      Queue(w, msg, MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr)),
            static_cast<intptr_t>(MakeLParam(e.button.x, e.button.y)));
      break;
    }
    case SDL_MOUSEWHEEL: {
      Window* w = FromSdlId(e.wheel.windowID);
      if (!w) return;
      // One SDL wheel notch becomes 120. A notch down, -1, gives -120, stored as 0xFF88 in the
      // high word of wParam.
      const int delta = e.wheel.y * 120;
      Queue(w, WM_MOUSEWHEEL, (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16), 0);
      break;
    }
    default:
      break;
  }
}

void PumpSdlEvents() {
  // Nothing is polled before video starts. Each event goes to the observer first and is then
  // translated.
  if (!S().videoStarted) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (S().observer) S().observer(&e);
    TranslateSdlEvent(e);
  }
}

void ApplyCursorVisibility() {
  if (!S().videoStarted) return;
  // Both the counter and the current cursor decide: with no cursor set, the pointer stays hidden
  // even when the counter is at least 0.
  SDL_ShowCursor(S().cursorCounter >= 0 && S().currentCursor ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

// ---- video subsystem ---------------------------------------------------------------------

namespace {

bool EnvironmentSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Without a display, SDL would quietly pick its off-screen driver and the program would run
// where nobody sees it. That is only wanted when asked for with the headless setting; a
// video driver the user names explicitly is always taken as asked.
bool ChooseVideoDriver() {
  // A named display or driver means SDL chooses its driver as usual.
  if (EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY") || EnvironmentSet("SDL_VIDEODRIVER"))
    return true;
  if (!IsHeadless()) {
    S().videoFailure =
        "there is no display to open a window on (DISPLAY is not set); run it on a desktop or under Xvfb, "
        "or set ZARVO_HEADLESS=1 to run off-screen";
    return false;
  }
  // The hints must be set before SDL_InitSubSystem reads them, which InitVideo does right after
  // this returns.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  return true;
}

}  // namespace

bool InitVideo() {
  // Once video has started, later calls return at once.
  if (S().videoStarted) return true;
  // Cleared so that VideoFailureText reports only the most recent failure.
  S().videoFailure.clear();
  if (!ChooseVideoDriver()) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    S().videoFailure = std::string("the video system could not start: ") + SDL_GetError();
    return false;
  }
  S().videoStarted = true;
  return true;
}

std::string VideoFailureText() { return S().videoFailure; }

void QuitVideo() {
  if (!S().videoStarted) return;
  while (!S().windows.empty()) DestroyWindow(S().windows.back().get());
  // Drops whatever is still queued, such as a posted WM_QUIT with no window.
  S().queue.clear();
  S().focus = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  S().videoStarted = false;
}

void SetEventObserver(EventObserver observer) { S().observer = observer; }

// ---- classes and windows -----------------------------------------------------------------

bool RegisterWindowClass(const std::string& className, WindowProc proc) {
  // Null procedures and duplicate names are refused, so an existing class keeps its procedure.
  if (!proc || S().classes.count(className)) return false;
  S().classes[className] = proc;
  return true;
}

// Windows already created keep the procedure they copied from the class when they were made.
void UnregisterWindowClass(const std::string& className) { S().classes.erase(className); }

// The X protocol carries window positions in 16 bits, and no window can be drawn larger than
// the renderer's largest surface: positions and sizes are held to those limits, so that a
// rectangle's edges (position + size) always fit an int. Nor is a window made larger than
// twice the largest screen, as the window system keeps a window's size to what its screens
// can track: nothing could show more, and every frame would be presented at that size.
namespace {
constexpr int kMaxWindowPosition = 32767, kMaxWindowSize = 16384;
// Example: 40000 becomes 32767 and -40000 becomes -32768.
int ClampPosition(int v) { return std::clamp(v, -kMaxWindowPosition - 1, kMaxWindowPosition); }
int MaxWindowSize() {
  int largest = 0;
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(i, &bounds) == 0) largest = std::max({largest, bounds.w, bounds.h});
  }
  // The limit is twice the largest width or height among the displays, capped at 16384: displays
  // of 1920x1080 and 2560x1440 give 5120. With no display bounds known, 16384 applies.
  return largest > 0 ? std::min(2 * largest, kMaxWindowSize) : kMaxWindowSize;
}
// Sizes below 1 become 1. The display bounds are queried again on every call.
int ClampSize(int v) { return std::clamp(v, 1, MaxWindowSize()); }
}  // namespace

Window* CreateWindow(const std::string& className, const std::string& title, uint32_t style, int x, int y,
                     int width, int height) {
  auto cls = S().classes.find(className);
  // An unknown class fails before video is started. If video cannot start, the result is also null
  // and VideoFailureText tells why.
  if (cls == S().classes.end() || !InitVideo()) return nullptr;
  width = ClampSize(width);
  height = ClampSize(height);
  // SDL's undefined and centred position markers lie outside the clamp range, so they are passed
  // through as they are; clamping would turn them into 32767.
  if (!SDL_WINDOWPOS_ISUNDEFINED(x) && !SDL_WINDOWPOS_ISCENTERED(x)) x = ClampPosition(x);
  if (!SDL_WINDOWPOS_ISUNDEFINED(y) && !SDL_WINDOWPOS_ISCENTERED(y)) y = ClampPosition(y);
  // The window is created hidden, so WM_CREATE runs before anything is shown; WS_VISIBLE shows it
  // afterwards.
  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* sdl = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
  if (!sdl) {
    std::fprintf(stderr, "zarvo: cannot create a window: %s\n", SDL_GetError());
    return nullptr;
  }
  auto window = std::make_unique<Window>();
  window->sdl = sdl;
  window->className = className;
  window->proc = cls->second;
  window->title = title;
  window->style = style;
  Window* w = window.get();
  S().windows.push_back(std::move(window));
  // The window is already in the list when WM_CREATE is sent, so every call that checks IsWindow
  // already works inside the procedure.
  SendMessage(w, WM_CREATE, 0, 0);
  // A system quit that arrived while no window existed is delivered once, to this new window.
  if (S().quitPending) {
    S().quitPending = false;
    Queue(w, WM_CLOSE, 0, 0);
  }
  if (style & WS_VISIBLE) ShowWindow(w, SW_SHOW);
  return w;
}

void DestroyWindow(Window* window) {
  if (!IsWindow(window)) return;
  // WM_DESTROY is sent while the window is still listed and its SDL window still exists, so the
  // procedure can query it. The search below finds the window again afterwards.
  SendMessage(window, WM_DESTROY, 0, 0);
  auto& list = S().windows;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& w) { return w.get() == window; });
  if (it == list.end()) return;
  SDL_DestroyWindow((*it)->sdl);
  if (S().focus == window) S().focus = nullptr;
  // Queued messages for this window are dropped so that none of them is dispatched later.
  std::erase_if(S().queue, [&](const Message& m) { return m.window == window; });
  list.erase(it);
}

// Checks a handle by comparing it with every owned window, so the cost grows with the number of
// windows.
bool IsWindow(Window* window) {
  if (!window) return false;
  for (auto& w : S().windows)
    if (w.get() == window) return true;
  return false;
}

WindowProc GetWindowProc(Window* window) { return IsWindow(window) ? window->proc : nullptr; }
std::string GetClassName(Window* window) { return IsWindow(window) ? window->className : std::string(); }
void SetWindowProc(Window* window, WindowProc proc) {
  // A null procedure is ignored, so the window keeps the one it has.
  if (IsWindow(window) && proc) window->proc = proc;
}
SDL_Window* NativeWindow(Window* window) { return IsWindow(window) ? window->sdl : nullptr; }

Icon* CreateIcon(const uint8_t* pixels, int width, int height, int pitch) {
  // pixels holds rows of 32-bit ARGB, pitch bytes apart. Rows are copied one by one because the
  // surface's own pitch may differ.
  if (!pixels || width <= 0 || height <= 0 || pitch < width * 4) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                pixels + size_t(y) * size_t(pitch), size_t(width) * 4);
  // The Icon handle is the SDL surface itself, which DestroyIcon frees.
  return reinterpret_cast<Icon*>(surface);
}

void DestroyIcon(Icon* icon) {
  if (icon) SDL_FreeSurface(reinterpret_cast<SDL_Surface*>(icon));
}
uint32_t WindowId(Window* window) { return IsWindow(window) ? SDL_GetWindowID(window->sdl) : 0; }
// 0 is what WindowId returns for no window, so it finds nothing without a search.
Window* FindWindowById(uint32_t id) { return id ? FromSdlId(id) : nullptr; }

// Returns the first window whose title matches exactly, with case counted.
Window* FindWindowByTitle(const std::string& title) {
  for (auto& w : S().windows)
    if (w->title == title) return w.get();
  return nullptr;
}

void ShowWindow(Window* window, int command) {
  if (!IsWindow(window)) return;
  SDL_Window* sdl = window->sdl;
  // SW_HIDE returns early and clears visible; every other command, minimizing included, marks the
  // window visible.
  switch (command) {
    case SW_HIDE:
      SDL_HideWindow(sdl);
      window->visible = false;
      return;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      SDL_MinimizeWindow(sdl);
      break;
    case SW_SHOWMAXIMIZED:
      SDL_ShowWindow(sdl);
      SDL_MaximizeWindow(sdl);
      break;
    case SW_RESTORE:
      SDL_RestoreWindow(sdl);
      SDL_ShowWindow(sdl);
      break;
    default:
      SDL_ShowWindow(sdl);
      break;
  }
  window->visible = true;
}

// Reports the flag kept by ShowWindow, not SDL's own window state.
bool IsWindowVisible(Window* window) { return IsWindow(window) && window->visible; }

bool IsIconic(Window* window) {
  return IsWindow(window) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

void SetWindowText(Window* window, const std::string& text) {
  if (!IsWindow(window)) return;
  window->title = text;
  SDL_SetWindowTitle(window->sdl, text.c_str());
}

std::string GetWindowText(Window* window) { return IsWindow(window) ? window->title : std::string(); }
uint32_t GetWindowStyle(Window* window) { return IsWindow(window) ? window->style : 0; }

void SetWindowStyle(Window* window, uint32_t style) {
  if (!IsWindow(window)) return;
  window->style = style;
  // WS_CAPTION controls the border and WS_THICKFRAME controls resizing, just as at creation, and
  // changes take effect at once.
  SDL_SetWindowBordered(window->sdl, (style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(window->sdl, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

void MoveWindow(Window* window, int x, int y, int width, int height) {
  if (!IsWindow(window)) return;
  // The same limits as at creation apply, so moving a window cannot produce a rectangle whose
  // edges overflow.
  SDL_SetWindowPosition(window->sdl, ClampPosition(x), ClampPosition(y));
  SDL_SetWindowSize(window->sdl, ClampSize(width), ClampSize(height));
}

Rect GetWindowRect(Window* window) {
  Rect r;
  if (!IsWindow(window)) return r;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window->sdl, &x, &y);
  SDL_GetWindowSize(window->sdl, &w, &h);
  x = ClampPosition(x);
  y = ClampPosition(y);
  // The edges are the clamped position plus the clamped size: x = 32767 with width 16384 gives
  // right = 49151, well within an int.
  return Rect{x, y, x + ClampSize(w), y + ClampSize(h)};
}

Rect GetClientRect(Window* window) {
  Rect r;
  if (!IsWindow(window)) return r;
  // The origin is always 0,0, and the size is the one SDL reports for the window.
  SDL_GetWindowSize(window->sdl, &r.right, &r.bottom);
  return r;
}

void SetFocus(Window* window) {
  // Nothing happens when the window already has focus. WM_SETFOCUS is sent at once here, while the
  // focus messages from SDL events are queued.
  if (!IsWindow(window) || S().focus == window) return;
  S().focus = window;
  SDL_RaiseWindow(window->sdl);
  SendMessage(window, WM_SETFOCUS, 0, 0);
}

Window* GetFocus() { return S().focus; }

void SetTopmost(Window* window, bool topmost) {
  if (!IsWindow(window)) return;
  window->topmost = topmost;
  SDL_SetWindowAlwaysOnTop(window->sdl, topmost ? SDL_TRUE : SDL_FALSE);
}

void InvalidateWindow(Window* window) {
  // Posted rather than sent, so the paint happens when the program next reads its queue.
  if (IsWindow(window)) PostMessage(window, WM_PAINT, 0, 0);
}

// ---- messages ----------------------------------------------------------------------------

bool PeekMessage(Message& message, bool remove) {
  // SDL is polled only when the queue is empty, so messages already queued are always handed out
  // before new input.
  if (S().queue.empty()) PumpSdlEvents();
  if (S().queue.empty()) return false;
  message = S().queue.front();
  // With remove false the message stays at the front, so the next PeekMessage returns it again.
  if (remove) S().queue.pop_front();
  return true;
}

void TranslateMessage(const Message& message) {
  // Only these four keys produce WM_CHAR here. Printable characters arrive through SDL text input,
  // so they are not produced twice.
  if (message.message != WM_KEYDOWN) return;
  switch (message.wParam) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
      Queue(message.window, WM_CHAR, message.wParam, message.lParam);
      break;
    default:
      break;
  }
}

intptr_t DispatchMessage(const Message& message) {
  // A message for a destroyed window, or the null-window WM_QUIT, returns 0 without calling any
  // procedure.
  if (!IsWindow(message.window) || !message.window->proc) return 0;
  return message.window->proc(message.window, message.message, message.wParam, message.lParam);
}

intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_CLOSE:
      // A procedure that passes WM_CLOSE to this function has its window destroyed.
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
      // lParam is read as a NUL-terminated C string.
      if (IsWindow(window) && lParam) SetWindowText(window, reinterpret_cast<const char*>(lParam));
      return 1;
    default:
      return 0;
  }
}

void PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // There is no validity check, so a message posted to a destroyed window is queued and then
  // ignored by DispatchMessage.
  Queue(window, message, wParam, lParam);
}

intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!IsWindow(window) || !window->proc) return 0;
  return window->proc(window, message, wParam, lParam);
}

// A negative exit code wraps to a large unsigned value in wParam.
void PostQuitMessage(int exitCode) { Queue(nullptr, WM_QUIT, static_cast<uintptr_t>(exitCode), 0); }

void ClearMessageQueue() { S().queue.clear(); }

// ---- screen ------------------------------------------------------------------------------

int GetScreenWidth() {
  SDL_DisplayMode mode;
  // Starts video if needed and reads display 0 only; falls back to 1024 by 768 when video or SDL
  // fails.
  if (InitVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) return mode.w;
  return 1024;
}

int GetScreenHeight() {
  SDL_DisplayMode mode;
  if (InitVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0) return mode.h;
  return 768;
}

Rect GetWorkArea() {
  SDL_Rect r;
  if (InitVideo() && SDL_GetDisplayUsableBounds(0, &r) == 0) return Rect{r.x, r.y, r.x + r.w, r.y + r.h};
  // If the usable bounds cannot be read, the full screen size from the origin is returned.
  return Rect{0, 0, GetScreenWidth(), GetScreenHeight()};
}

// ---- cursors -----------------------------------------------------------------------------

struct Cursor {
  SDL_Cursor* sdl = nullptr;
  bool system = false;
};

namespace {
// Two shared cursors, made on first use and then reused; they are marked as system cursors, so
// DestroyCursor never frees them.
Cursor* MakeSystemCursor(SDL_SystemCursor id) {
  static Cursor arrow, wait;
  Cursor& c = id == SDL_SYSTEM_CURSOR_WAIT ? wait : arrow;
  // While video cannot start, sdl stays null and creation is tried again on later calls.
  if (!c.sdl && InitVideo()) c.sdl = SDL_CreateSystemCursor(id);
  c.system = true;
  return &c;
}
}  // namespace

Cursor* SystemArrowCursor() { return MakeSystemCursor(SDL_SYSTEM_CURSOR_ARROW); }
Cursor* SystemWaitCursor() { return MakeSystemCursor(SDL_SYSTEM_CURSOR_WAIT); }

Cursor* LoadCursorFromFile(const std::string& path) {
  CursorImage image;
  if (!ReadCursorFile(path, image) || !InitVideo()) return nullptr;
  // The surface only wraps image.pixels. It is freed right after the cursor is made, while image
  // is still alive.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                            image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  SDL_Cursor* sdl = SDL_CreateColorCursor(surface, image.hotspotX, image.hotspotY);
  SDL_FreeSurface(surface);
  if (!sdl) return nullptr;
  // The caller owns the result and frees it with DestroyCursor.
  return new Cursor{sdl, false};  // freed by DestroyCursor
}

void DestroyCursor(Cursor* cursor) {
  if (!cursor || cursor->system) return;
  // The current cursor is cleared if it is this one, so it never points at the freed cursor.
  if (S().currentCursor == cursor) S().currentCursor = nullptr;
  if (cursor->sdl) SDL_FreeCursor(cursor->sdl);
  delete cursor;
}

void SetCursor(Cursor* cursor) {
  S().currentCursor = cursor;
  // The cursor is remembered even before video starts; a null cursor hides the pointer through
  // ApplyCursorVisibility.
  if (cursor && cursor->sdl && S().videoStarted) SDL_SetCursor(cursor->sdl);
  ApplyCursorVisibility();
}

Cursor* GetCursor() { return S().currentCursor; }

int ShowCursor(bool show) {
  // The counter starts at 0 and each call moves it by one: two hides and then one show leave -1,
  // and the pointer stays hidden.
  S().cursorCounter += show ? 1 : -1;
  ApplyCursorVisibility();
  return S().cursorCounter;
}

// ---- message boxes -----------------------------------------------------------------------

bool IsHeadless() {
  const char* v = std::getenv("ZARVO_HEADLESS");
  // Any nonempty value other than exactly "0" turns headless mode on.
  return v && *v && std::string(v) != "0";
}

void MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
  // The text, caption and count are recorded whether or not a box is ever shown.
  S().lastBoxText = text;
  S().lastBoxCaption = caption;
  ++S().boxCount;
  if (IsHeadless()) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return;
  }
  const uint32_t kind = (flags & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  // Showing the box blocks until the user dismisses it. If SDL cannot show it, the text goes to
  // stderr instead.
  if (SDL_ShowSimpleMessageBox(kind, caption.c_str(), text.c_str(), nullptr) != 0)
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

std::string LastMessageBoxText() { return S().lastBoxText; }
std::string LastMessageBoxCaption() { return S().lastBoxCaption; }
int MessageBoxCount() { return S().boxCount; }

}  // namespace zarvo::window
