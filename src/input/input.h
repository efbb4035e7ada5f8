// The input module's commands. Every query reads its device afresh; only the mouse movement
// totals carry over between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/window/window.h"

namespace zarvo::input {

// Runtime error codes.

// ---- keyboard ----------------------------------------------------------------------------
int UpKey();
int DownKey();
int LeftKey();
int RightKey();
int ControlKey();
int ShiftKey();
int SpaceKey();
int EscapeKey();
int ReturnKey();
int KeyState(int scanCode);  // 0 outside 0 to 255
int ScanCode();
void ClearEntryBuffer();
std::string GetEntryBuffer(int editFlag = 0);

// ---- mouse -------------------------------------------------------------------------------
void HideMouse();
void ShowMouse();
void PositionMouse(int x, int y);
int MouseX();
int MouseY();
int MouseZ();
int MouseClick();
int MouseMoveX();
int MouseMoveY();
int MouseMoveZ();

// Where PositionMouse puts the cursor on the desktop for display position (x, y), given the
// display size and the window's outer and client rectangles.
struct ScreenPoint {
  int x = 0, y = 0;
};
ScreenPoint MouseScreenPosition(int x, int y, int displayWidth, int displayHeight, const window::Rect& outer,
                                const window::Rect& client);

// ---- clipboard and registry --------------------------------------------------------------
void WriteToClipboard(const char* text);
std::optional<std::string> GetClipboard();  // nothing when the clipboard holds no text
void WriteToRegistry(const char* folder, const char* key, int value);
void WriteStringToRegistry(const char* folder, const char* key, const char* text);
int ReadFromRegistry(const char* folder, const char* key);
std::string ReadStringFromRegistry(const char* folder, const char* key);

// ---- game controller ---------------------------------------------------------------------
int JoystickUp();
int JoystickDown();
int JoystickLeft();
int JoystickRight();
int JoystickX();
int JoystickY();
int JoystickZ();
int JoystickFireA();
int JoystickFireB();
int JoystickFireC();
int JoystickFireD();
int JoystickButton(int button);
int JoystickTwistX();
int JoystickTwistY();
int JoystickTwistZ();
int JoystickSliderA();
int JoystickSliderB();
int JoystickSliderC();
int JoystickSliderD();
int JoystickHatAngle(int hat);
void ListControlDevices();
void SetControlDevice(const char* name, int index = 0);
std::string ControlDeviceName();
int ControlDeviceX();
int ControlDeviceY();
int ControlDeviceZ();

// ---- force feedback ----------------------------------------------------------------------
void ForceUp(int magnitude);
void ForceDown(int magnitude);
void ForceLeft(int magnitude);
void ForceRight(int magnitude);
void ForceAngle(int magnitude, int angle, int delay);
void ForcePeriodicShort(int magnitude, int delay);
void ForcePulse(int magnitude, int delay);
void ForcePeriodicLong(int magnitude, int delay);
void ForceDamper(int magnitude, int delay);
void ForceStop();
void ForceAutoCenterOn();
void ForceAutoCenterOff();

// An effect's duration in microseconds for a delay in milliseconds: infinite for 0, else the
// delay plus 50 ms; wholeSeconds first drops the delay's fraction of a second (ForceAngle).
uint32_t ForceDuration(int delayMs, bool wholeSeconds);

}  // namespace zarvo::input
