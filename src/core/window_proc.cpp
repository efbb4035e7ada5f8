// The engine's window procedure, the message pump and the waiting commands.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core_state.h"
#include "core/engine.h"
#include "platform/timing/clock.h"
#include "platform/window/window.h"
#include "zarvo/core.h"

namespace zarvo::core {
using namespace zarvo::window;

namespace {

// Case-insensitive prefix test; a text shorter than the prefix fails when its terminator is
// reached.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (!*text || std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

// Runs only in WindowMode 1 with all three display hooks present. It ends the open scene, presents
// it and begins a new one, so the window is redrawn while it is painted, moved or sized.
void RepresentWhileMovingOrSizing() {
  ModuleHooks& hooks = Hooks();
  if (Core().WindowMode == 1 && hooks.EndFrameScene && hooks.PresentFrame && hooks.BeginFrameScene) {
    hooks.EndFrameScene();
    hooks.PresentFrame();
    hooks.BeginFrameScene();
  }
}

}  // namespace

// The flag serves ShouldContinue; the posted WM_QUIT makes ProcessMessages report 1 from then on.
void RequestQuit() {
  State().quitRequested = true;
  PostQuitMessage(0);
}

void AppendTypedCharacter(uint8_t character) {
  CoreState& s = State();
  CoreData& core = Core();
  if (!core.typedText) {
    s.typedCapacity = 32;
    core.typedText = static_cast<char*>(std::calloc(s.typedCapacity, 1));
    s.typedLength = 0;
    if (!core.typedText) return;
  }
  // A buffer emptied by writing a terminator at index 0, as ClearTypedText does, restarts at
  // length 0.
  if (core.typedText[0] == 0) s.typedLength = 0;
  // Grows by doubling before it can overflow: with capacity 32, it doubles to 64 when the length
  // reaches 29. On allocation failure the character is dropped and the old text kept.
  if (s.typedLength + 4 > s.typedCapacity) {
    const size_t capacity = s.typedCapacity * 2;
    char* grown = static_cast<char*>(std::calloc(capacity, 1));
    if (!grown) return;
    std::memcpy(grown, core.typedText, s.typedLength);
    std::free(core.typedText);
    core.typedText = grown;
    s.typedCapacity = capacity;
  }
  core.typedText[s.typedLength++] = static_cast<char>(character);
  core.typedText[s.typedLength] = 0;
}

}  // namespace zarvo::core

namespace zarvo {
using namespace core;

void ClearTypedText() {
  CoreData& core = Core();
  if (!core.typedText) return;
  core.typedText[0] = 0;
  State().typedLength = 0;
  State().typedCharacter = 0;
}

}  // namespace zarvo

namespace zarvo::core {

// Capacity is zeroed too, so the next typed character allocates a fresh 32-byte buffer.
void FreeTypedText() {
  std::free(Core().typedText);
  Core().typedText = nullptr;
  State().typedLength = State().typedCapacity = 0;
}

intptr_t EngineWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CoreState& s = State();
  CoreData& core = Core();
  switch (message) {
    case WM_DESTROY:
      RequestQuit();
      return DefWindowProc(window, message, wParam, lParam);
    case WM_CLOSE:
      RequestQuit();
      // WM_CLOSE is not passed on, so the window is not destroyed here; only a quit is requested.
      return 1;
    case WM_KEYDOWN:
      s.keyCode = static_cast<uint16_t>(wParam);
      if (wParam == VK_ESCAPE && core.EscapeEndsProgram) RequestQuit();
      return 1;
    case WM_KEYUP:
      s.lastCharacter = 0;
      s.keyCode = 0;
      return 1;
    case WM_SYSKEYDOWN:
      s.keyCode = static_cast<uint16_t>(wParam);
      return DefWindowProc(window, message, wParam, lParam);
    case WM_SYSKEYUP:
      s.keyCode = 0;
      return 1;
    case WM_CHAR:
      AppendTypedCharacter(static_cast<uint8_t>(wParam));
      s.typedCharacter = s.lastCharacter = static_cast<uint8_t>(wParam);
      return 1;
    case WM_MOUSEMOVE: {
      core.mouseX = LowWord(static_cast<uintptr_t>(lParam));
      core.mouseY = HighWord(static_cast<uintptr_t>(lParam));
      const Rect client = GetClientRect(window);
      // Client coordinates are scaled to window coordinates: with windowWidth 640 and a client
      // 1280 wide, x 400 becomes 200. A zero-sized client leaves them unscaled.
      if (client.right > 0 && client.bottom > 0) {
        const float sx = static_cast<float>(core.windowWidth) / static_cast<float>(client.right);
        const float sy = static_cast<float>(core.windowHeight) / static_cast<float>(client.bottom);
        core.mouseX = static_cast<int>(static_cast<float>(core.mouseX) * sx);
        core.mouseY = static_cast<int>(static_cast<float>(core.mouseY) * sy);
      }
      SetCursor(s.currentCursor);
      return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Bit 1 is the left button and bit 2 the right; button-up messages toggle the same bit with
      // XOR.
      core.mouseButtons |= message == WM_LBUTTONDOWN ? 1 : 2;
      if (GetFocus() != window) SetFocus(window);
      return DefWindowProc(window, message, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      core.mouseButtons ^= message == WM_LBUTTONUP ? 1 : 2;
      return DefWindowProc(window, message, wParam, lParam);
    case WM_ACTIVATE:
      if (lParam == 0 || reinterpret_cast<Window*>(lParam) == window) {
        const int state = LowWord(wParam);
        if (state == static_cast<int>(WA_ACTIVE) || state == static_cast<int>(WA_CLICKACTIVE)) core.activated = 1;
      }
      return DefWindowProc(window, message, wParam, lParam);
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // A title of the form "PARENT|<number>" sets the parent window id once, while it is still 0,
      // and is swallowed. The length check requires at least one character after the prefix.
      if (core.parentWindowId == 0 && text && std::strlen(text) > 7 && StartsWithNoCase(text, "PARENT|")) {
        core.parentWindowId = std::atoi(text + 7);
        return 0;
      }
      return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_PAINT:
    case WM_MOVE:
    case WM_SIZE:
    case WM_SIZING:
    case WM_MOVING:
      RepresentWhileMovingOrSizing();
      return 1;
    case WM_ERASEBKGND:
      // Returning 1 reports the background as erased, so no default erase happens.
      return 1;
    case WM_USER + 1:
      // wParam 0 hides the cursor and 1 shows it; any other value is ignored.
      if (wParam == 0) ShowCursor(false);
      else if (wParam == 1) ShowCursor(true);
      return 1;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace zarvo::core

namespace zarvo {
using namespace core;

int ProcessMessages() {
  CoreState& s = State();
  // Once WM_QUIT has been seen, every later call returns 1 without pumping.
  if (s.quitSeen) return 1;
  Message msg;
  while (PeekMessage(msg, true)) {
    if (msg.message == WM_QUIT) {
      s.quitSeen = true;
      return 1;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  // The 1 ms sleep is skipped in manual-render mode, where pumpSleep is false.
  if (s.frame.pumpSleep) timing::Sleep(1);
  return 0;
}

}  // namespace zarvo

namespace zarvo::core {

void RunPerFrameUpdates() {
  ModuleHooks& hooks = Hooks();
  if (hooks.MusicUpdate) hooks.MusicUpdate();
  if (hooks.UpdateSounds) hooks.UpdateSounds();
}

}  // namespace zarvo::core

namespace zarvo {
using namespace core;

int ProcessMessagesAndUpdate() {
  const int result = ProcessMessages();
  RunPerFrameUpdates();
  // Draws only when the display module was constructed and automatic rendering is on.
  if (State().displayConstructed && State().frame.autoRender) DrawFrame();
  return result;
}

bool ShouldContinue() {
  if (State().quitRequested) {
    // Posts another quit, so a loop pumping messages afterwards also sees WM_QUIT.
    PostQuitMessage(0);
    return false;
  }
  return true;
}

void ChangeMouseCursor(int index) {
  CoreState& s = State();
  // An out-of-range index keeps the current cursor, which is still set again.
  if (index >= 0 && index < static_cast<int>(s.cursors.size())) s.currentCursor = s.cursors[index];
  SetCursor(s.currentCursor);
}

}  // namespace zarvo
