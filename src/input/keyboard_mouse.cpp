// Keyboard, typed text, mouse and mouse pointer commands.
#include <cmath>
#include <limits>

#include "input/module.h"
#include "common/returned_text.h"
#include "input/input_state.h"
#include "platform/inputdev/devices.h"
#include "zarvo/input.h"

namespace zarvo::input {
namespace {

// A key is down when the high bit 0x80 of its byte is set.
bool Down(const InputState& s, int code) { return (s.keys[code] & 0x80) != 0; }

// Reads the keyboard and tests one or two scan codes.
int KeyDown(int code, int other = -1) {
  // other of -1 tests one key; ControlKey and ShiftKey pass the left and right codes, so either
  // key counts.
  InputState& s = State();
  if (!s.constructed) return 0;
  ReadKeyboard(s);
  return (Down(s, code) || (other >= 0 && Down(s, other))) ? 1 : 0;
}

// Null when the module is not constructed.
InputState* MouseRead() {
  InputState& s = State();
  if (!s.constructed) return nullptr;
  ReadMouse(s);
  return &s;
}

// Truncates towards zero, keeping the result inside the int range.
int TruncateToInt(double v) {
  // v == v is false only for NaN, which becomes 0; a value such as 1e10 clamps to the int maximum.
  if (!(v == v)) return 0;
  constexpr double kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  if (v >= kMax) return std::numeric_limits<int>::max();
  if (v <= kMin) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// Display position to client position; unscaled when either size is unknown.
int ToClient(int v, int displaySize, int clientSize) {
  // Worked: display width 800 over client width 400 gives ratio 2, so x 300 lands at 150; display
  // 640 over client 1280 gives 0.5, so 100 becomes 200.
  if (displaySize <= 0 || clientSize <= 0) return v;
  const float ratio = static_cast<float>(displaySize) / static_cast<float>(clientSize);
  return TruncateToInt(static_cast<double>(static_cast<float>(v) / ratio));
}

int ClampedSum(long long a, long long b, long long c = 0, long long d = 0) {
  // The sum is taken in 64 bits so four int inputs cannot overflow, then clamped to the int range.
  const long long v = a + b + c + d;
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

}  // namespace zarvo::input

namespace zarvo {
using namespace input;

int UpKey() { return KeyDown(inputdev::DIK_UP); }
int DownKey() { return KeyDown(inputdev::DIK_DOWN); }
int LeftKey() { return KeyDown(inputdev::DIK_LEFT); }
int RightKey() { return KeyDown(inputdev::DIK_RIGHT); }
int ControlKey() { return KeyDown(inputdev::DIK_LCONTROL, inputdev::DIK_RCONTROL); }
int ShiftKey() { return KeyDown(inputdev::DIK_LSHIFT, inputdev::DIK_RSHIFT); }
int EscapeKey() { return KeyDown(inputdev::DIK_ESCAPE); }
int ReturnKey() { return KeyDown(inputdev::DIK_RETURN); }

int SpaceKey() {
  InputState& s = State();
  if (!s.constructed) return 0;
  ReadKeyboard(s);
  // Any nonzero byte counts here, not only the high bit.
  return s.keys[inputdev::DIK_SPACE] != 0 ? 1 : 0;
}

int KeyState(int scanCode) {
  if (scanCode < 0 || scanCode > 255) return 0;
  return KeyDown(scanCode);
}

int ScanCode() {
  InputState& s = State();
  if (!s.constructed) return 0;
  ReadKeyboard(s);
  // Returns the lowest code whose byte is nonzero, so with several keys down the smallest code
  // wins; returns 0 when none is down.
  for (int code = 0; code < 256; ++code)
    if (s.keys[code] != 0) return code;
  return 0;
}

void ClearEntryBuffer() {
  const CoreData* core = State().core;
  // The window procedure starts appending afresh when it finds the first byte cleared.
  if (core && core->typedText) core->typedText[0] = 0;
}

const char* GetEntryBuffer(int editFlag) {
  static ReturnedText returned;
  const CoreData* core = State().core;
  if (!core || !core->typedText) return returned.Keep("");
  const char* typed = core->typedText;
  if (editFlag != 1) return returned.Keep(typed);
  std::string out;
  for (const char* c = typed; *c; ++c) {
    // With editFlag 1, each byte 8 removes the character before it: a, b, 8, c reads as "ac". A
    // leading 8 removes nothing. Other flags return the text with those bytes kept.
    if (*c == 8) {
      if (!out.empty()) out.pop_back();
    } else {
      out += *c;
    }
  }
  return returned.Keep(out);
}

void HideMouse() {
  CoreData* core = State().core;
  // The shown flag guards the call, so repeated HideMouse or ShowMouse calls reach the window
  // layer only once per change.
  if (!core || !core->mousePointerShown) return;
  window::ShowCursor(false);
  core->mousePointerShown = 0;
}

void ShowMouse() {
  CoreData* core = State().core;
  if (!core || core->mousePointerShown) return;
  window::ShowCursor(true);
  core->mousePointerShown = 1;
}

}  // namespace zarvo

namespace zarvo::input {

ScreenPoint MouseScreenPosition(int x, int y, int displayWidth, int displayHeight, const window::Rect& outer,
                                const window::Rect& client) {
  const int clientWidth = client.right - client.left;
  const int clientHeight = client.bottom - client.top;
  const int cx = ToClient(x, displayWidth, clientWidth);
  const int cy = ToClient(y, displayHeight, clientHeight);
  // A framed window's client area sits inside equal side and bottom borders; without a frame
  // the border is 0 and this is the window's own position.
  const int outerHeight = outer.bottom - outer.top;
  // Worked: outer 816 by 639, client 800 by 600, outer left 100 and bottom 689 give a border of 8;
  // display (0, 0) at equal sizes goes to (108, 81), the client's top-left.
  const int border = outerHeight != clientHeight ? (outer.right - outer.left - clientWidth) / 2 : 0;
  return ScreenPoint{ClampedSum(cx, outer.left, border), ClampedSum(cy, outer.bottom, -clientHeight, -border)};
}

}  // namespace zarvo::input

namespace zarvo {
using namespace input;

void PositionMouse(int x, int y) {
  CoreData* core = State().core;
  if (!core || !core->mainWindow) return;
  window::Window* w = core->mainWindow;
  const ScreenPoint p = MouseScreenPosition(x, y, core->displayWidth, core->displayHeight,
                                            window::GetWindowRect(w), window::GetClientRect(w));
  inputdev::PlaceSystemCursor(p.x, p.y);
  // Until the window sees the pointer arrive, report where it was sent.
  core->mouseX = x;
  core->mouseY = y;
}

int MouseX() {
  InputState* s = MouseRead();
  // The mouse is read for its totals, but the position comes from core data kept by the window,
  // not from the device.
  return s && s->core ? s->core->mouseX : 0;
}

int MouseY() {
  InputState* s = MouseRead();
  return s && s->core ? s->core->mouseY : 0;
}

int MouseZ() {
  InputState* s = MouseRead();
  // The wheel total since PassCoreData, added to on every mouse read.
  return s ? s->wheelTotal : 0;
}

int MouseClick() {
  InputState* s = MouseRead();
  if (!s) return 0;
  int bits = 0;
  for (int i = 0; i < 4; ++i)
    if (s->mouseState.rgbButtons[i] & 0x80) bits |= 1 << i;
  return bits;
}

int MouseMoveX() {
  InputState* s = MouseRead();
  if (!s) return 0;
  // The total includes this read's delta and every delta gathered by other mouse queries since the
  // last MouseMoveX.
  const int v = s->moveX;
  s->moveX = 0;
  return v;
}

int MouseMoveY() {
  InputState* s = MouseRead();
  if (!s) return 0;
  const int v = s->moveY;
  s->moveY = 0;
  return v;
}

int MouseMoveZ() {
  InputState* s = MouseRead();
  if (!s) return 0;
  const int v = s->moveZ;
  s->moveZ = 0;
  return v;
}

}  // namespace zarvo
