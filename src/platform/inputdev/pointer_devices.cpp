// Keyboard and mouse: state kept from the events SDL queues, seen through an event watch.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/inputdev/devices.h"
#include "platform/window/native_window.h"

namespace zarvo::inputdev {
namespace {

// Written by the event watch and read by the acquire, release and read calls; every access holds
// lock.
struct PointerState {
  std::mutex lock;  // event watches may run on whichever thread pushes an event
  uint32_t keyboardWindow = 0;  // SDL window ids; 0 while not acquired
  uint32_t mouseWindow = 0;
  // Last window SDL reported as focused, or an acquired window found focused at acquire time;
  // reads succeed only while it equals the acquired window.
  uint32_t focusedWindow = 0;
  // Indexed by DIK code, 0x80 while held.
  uint8_t keys[256] = {};
  // Movement summed since the last read in 64 bits, so many events cannot wrap before Clamp32
  // narrows them.
  int64_t moveX = 0, moveY = 0, moveZ = 0;
  // Left, right, middle and X1 in that order, 0x80 while held.
  uint8_t buttons[4] = {};
  // Where cursor placements will land, in the mouse window's coordinates: the motion they
  // cause is not movement of the mouse (DirectInput reports the device, not the cursor). The
  // desktop reports them a little later, so a few may be on their way at once.
  std::vector<std::pair<int, int>> warps;
};

// At this size PlaceSystemCursor drops the oldest expected position to make room for a new one.
constexpr size_t kMaxPendingWarps = 8;

PointerState& P() {
  static PointerState state;
  return state;
}

// SDL hands every queued event to this watch, and each goes on to ObserveSdlEvent.
int WatchEvents(void*, SDL_Event* event) {
  if (event) ObserveSdlEvent(*event);
  return 1;
}

// Caller holds the lock.
void UpdateWatch(PointerState& p) {
  // Each acquire re-registers, restoring a watch SDL dropped, and once neither device is acquired
  // none remains.
  const bool wanted = p.keyboardWindow != 0 || p.mouseWindow != 0;
  // SDL forgets its watches when its event loop stops; removing first never adds a second one.
  SDL_DelEventWatch(WatchEvents, nullptr);
  if (wanted) SDL_AddEventWatch(WatchEvents, nullptr);
}

// Window id 0 matches too, so events not tied to any window, such as ones a test pushes without an
// id, still count.
bool ForOurWindow(const PointerState& p, uint32_t windowId) {
  return windowId == 0 || windowId == p.keyboardWindow || windowId == p.mouseWindow;
}

// Leaves warps alone, so expected placements still suppress their motion after focus returns.
void ClearInput(PointerState& p) {
  std::memset(p.keys, 0, sizeof p.keys);
  std::memset(p.buttons, 0, sizeof p.buttons);
  p.moveX = p.moveY = p.moveZ = 0;
}

// Any other button, X2 included, maps to -1 and is ignored.
int ButtonSlot(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
  }
}

int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Zero unless the window has input focus right now, so acquiring never clears a focus already
// recorded.
uint32_t FocusedWindowOf(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) ? SDL_GetWindowID(window) : 0;
}

}  // namespace

// Runs on whatever thread queued the event. Keys, buttons and motion for our windows are stored
// whether or not they have focus; reads refuse while focus is elsewhere, and losing focus clears
// what was held.
void ObserveSdlEvent(const SDL_Event& e) {
  PointerState& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  switch (e.type) {
    case SDL_WINDOWEVENT:
      // Focus on any window is recorded, acquired or not, which makes reads fail until an acquired
      // window gains focus again.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        p.focusedWindow = e.window.windowID;
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && e.window.windowID == p.focusedWindow) {
        // Releases that happen elsewhere never reach us.
        p.focusedWindow = 0;
        ClearInput(p);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (ForOurWindow(p, e.key.windowID)) {
        const uint8_t code = ScanCodeFromSdl(e.key.keysym.scancode);
        if (code != 0) p.keys[code] = e.type == SDL_KEYDOWN ? 0x80 : 0;
      }
      break;
    case SDL_MOUSEMOTION:
      if (ForOurWindow(p, e.motion.windowID)) {
        // A motion landing exactly on an expected placement is the desktop reporting that
        // placement: it and every older expectation are discarded and its motion is not counted.
        // With warps (300,250) then (10,10), a motion to (10,10) empties the list.
        const auto warp = std::find(p.warps.begin(), p.warps.end(), std::make_pair(e.motion.x, e.motion.y));
        if (warp != p.warps.end()) {
          p.warps.erase(p.warps.begin(), warp + 1);
          break;
        }
        p.moveX += e.motion.xrel;
        p.moveY += e.motion.yrel;
      }
      break;
    case SDL_MOUSEWHEEL:
      if (ForOurWindow(p, e.wheel.windowID)) {
        // A flipped wheel's steps are negated to report the physical direction: y of 2 adds 2 ×
        // kWheelDelta, while flipped y of 1 subtracts kWheelDelta.
        const int64_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -int64_t(e.wheel.y) : e.wheel.y;
        p.moveZ += notches * kWheelDelta;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (ForOurWindow(p, e.button.windowID)) {
        const int slot = ButtonSlot(e.button.button);
        if (slot >= 0) p.buttons[slot] = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
      }
      break;
    default:
      break;
  }
}

// Null windows and windows SDL gives no id fail. Acquiring the same window again keeps held keys;
// a different window starts with all keys up. The watch is registered again on every successful
// acquire.
bool AcquireKeyboard(SDL_Window* window) {
  if (!window) return false;
  PointerState& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  const uint32_t id = SDL_GetWindowID(window);
  if (id == 0) return false;
  if (p.keyboardWindow != id) {
    std::memset(p.keys, 0, sizeof p.keys);
    p.keyboardWindow = id;
    if (const uint32_t f = FocusedWindowOf(window)) p.focusedWindow = f;
  }
  UpdateWatch(p);
  return true;
}

void ReleaseKeyboard() {
  PointerState& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  p.keyboardWindow = 0;
  std::memset(p.keys, 0, sizeof p.keys);
  UpdateWatch(p);
}

bool ReadKeyboard(uint8_t (&state)[256]) {
  PointerState& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  // Fails when not acquired or when focus is elsewhere; reading does not clear the keys.
  if (p.keyboardWindow == 0 || p.focusedWindow != p.keyboardWindow) return false;
  std::memcpy(state, p.keys, sizeof p.keys);
  return true;
}

bool AcquireKeyboardForWindow(window::Window* window) { return AcquireKeyboard(window::NativeWindow(window)); }

// Works as for the keyboard, but a new window resets movement and buttons instead of keys.
bool AcquireMouse(SDL_Window* window) {
  if (!window) return false;
  PointerState& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  const uint32_t id = SDL_GetWindowID(window);
  if (id == 0) return false;
  if (p.mouseWindow != id) {
    p.moveX = p.moveY = p.moveZ = 0;
    std::memset(p.buttons, 0, sizeof p.buttons);
    p.mouseWindow = id;
    if (const uint32_t f = FocusedWindowOf(window)) p.focusedWindow = f;
  }
  UpdateWatch(p);
  return true;
}

bool AcquireMouseForWindow(window::Window* window) { return AcquireMouse(window::NativeWindow(window)); }

// Pending placements go with the mouse window, since their coordinates belong to it.
void ReleaseMouse() {
  PointerState& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  p.mouseWindow = 0;
  p.warps.clear();
  p.moveX = p.moveY = p.moveZ = 0;
  std::memset(p.buttons, 0, sizeof p.buttons);
  UpdateWatch(p);
}

bool ReadMouse(MouseState& state) {
  PointerState& p = P();
  std::lock_guard<std::mutex> guard(p.lock);
  // Movement gathered while the window lacked focus is thrown away here, so it cannot arrive in
  // the first read after focus returns.
  if (p.mouseWindow == 0 || p.focusedWindow != p.mouseWindow) {
    p.moveX = p.moveY = p.moveZ = 0;
    return false;
  }
  state.lX = Clamp32(p.moveX);
  state.lY = Clamp32(p.moveY);
  state.lZ = Clamp32(p.moveZ);
  std::memcpy(state.rgbButtons, p.buttons, sizeof p.buttons);
  // Movement is relative to the previous successful read; buttons give their current state and are
  // not reset.
  p.moveX = p.moveY = p.moveZ = 0;
  return true;
}

void PlaceSystemCursor(int x, int y) {
  // Without the video subsystem there is no cursor to place.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  {
    PointerState& p = P();
    std::lock_guard<std::mutex> guard(p.lock);
    if (SDL_Window* window = p.mouseWindow ? SDL_GetWindowFromID(p.mouseWindow) : nullptr) {
      int wx = 0, wy = 0, gx = 0, gy = 0;
      SDL_GetWindowPosition(window, &wx, &wy);
      SDL_GetGlobalMouseState(&gx, &gy);
      // Staying put moves nothing, and nothing is reported.
      if (gx != x || gy != y) {
        if (p.warps.size() >= kMaxPendingWarps) p.warps.erase(p.warps.begin());
        // Kept in the mouse window's coordinates because motion events report those: with the
        // window at (100, 50), placing at (400, 300) expects a motion to (300, 250).
        p.warps.emplace_back(x - wx, y - wy);
      }
    }
  }
  // Called after the lock is released: the event watch takes the same lock, so any motion event
  // the warp queues at once must be able to get it.
  SDL_WarpMouseGlobal(x, y);
}

}  // namespace zarvo::inputdev
