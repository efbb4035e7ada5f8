// The public command layer of the input module.
#include "common/returned_text.h"
#include "input/input.h"
#include "zarvo/input.h"

namespace zarvo {

// Each command forwards unchanged to zarvo::input, where the checks and device reads happen.
int UpKey() { return input::UpKey(); }
int DownKey() { return input::DownKey(); }
int LeftKey() { return input::LeftKey(); }
int RightKey() { return input::RightKey(); }
int ControlKey() { return input::ControlKey(); }
int ShiftKey() { return input::ShiftKey(); }
int SpaceKey() { return input::SpaceKey(); }
int EscapeKey() { return input::EscapeKey(); }
int ReturnKey() { return input::ReturnKey(); }
// Scan codes outside 0 to 255 give 0 there without a read.
int KeyState(int scanCode) { return input::KeyState(scanCode); }
int ScanCode() { return input::ScanCode(); }
void ClearEntryBuffer() { input::ClearEntryBuffer(); }
// Each command that returns text keeps it in its own static ReturnedText and hands out the pointer
// Keep gives, since the std::string from the input layer ends with the statement.
const char* GetEntryBuffer(int editFlag) {
  static ReturnedText text;
  return text.Keep(input::GetEntryBuffer(editFlag));
}
void HideMouse() { input::HideMouse(); }
void ShowMouse() { input::ShowMouse(); }
void PositionMouse(int x, int y) { input::PositionMouse(x, y); }
int MouseX() { return input::MouseX(); }
int MouseY() { return input::MouseY(); }
int MouseZ() { return input::MouseZ(); }
int MouseClick() { return input::MouseClick(); }
// Each MouseMove query returns the movement gathered since its own last call and zeroes only its
// own axis.
int MouseMoveX() { return input::MouseMoveX(); }
int MouseMoveY() { return input::MouseMoveY(); }
int MouseMoveZ() { return input::MouseMoveZ(); }
void WriteToClipboard(const char* text) { input::WriteToClipboard(text); }
const char* GetClipboard() {
  static ReturnedText text;
  // An empty optional, meaning the clipboard holds no text, is returned as the empty string, the
  // same as empty text.
  return text.Keep(input::GetClipboard().value_or(""));
}
void WriteToRegistry(const char* folder, const char* key, int value) { input::WriteToRegistry(folder, key, value); }
void WriteStringToRegistry(const char* folder, const char* key, const char* text) { input::WriteStringToRegistry(folder, key, text); }
int ReadFromRegistry(const char* folder, const char* key) { return input::ReadFromRegistry(folder, key); }
const char* ReadStringFromRegistry(const char* folder, const char* key) {
  static ReturnedText text;
  return text.Keep(input::ReadStringFromRegistry(folder, key));
}
int JoystickUp() { return input::JoystickUp(); }
int JoystickDown() { return input::JoystickDown(); }
int JoystickLeft() { return input::JoystickLeft(); }
int JoystickRight() { return input::JoystickRight(); }
int JoystickX() { return input::JoystickX(); }
int JoystickY() { return input::JoystickY(); }
int JoystickZ() { return input::JoystickZ(); }
int JoystickFireA() { return input::JoystickFireA(); }
int JoystickFireB() { return input::JoystickFireB(); }
int JoystickFireC() { return input::JoystickFireC(); }
int JoystickFireD() { return input::JoystickFireD(); }
// Buttons outside 0 to 31 give 0.
int JoystickButton(int button) { return input::JoystickButton(button); }
int JoystickTwistX() { return input::JoystickTwistX(); }
int JoystickTwistY() { return input::JoystickTwistY(); }
int JoystickTwistZ() { return input::JoystickTwistZ(); }
int JoystickSliderA() { return input::JoystickSliderA(); }
int JoystickSliderB() { return input::JoystickSliderB(); }
int JoystickSliderC() { return input::JoystickSliderC(); }
int JoystickSliderD() { return input::JoystickSliderD(); }
// Hats outside 0 to 3 give -1.
int JoystickHatAngle(int hat) { return input::JoystickHatAngle(hat); }
void ListControlDevices() { input::ListControlDevices(); }
// A null name accepts any device name; the index counts within the enumeration being searched.
void SetControlDevice(const char* name, int index) { input::SetControlDevice(name, index); }
const char* ControlDeviceName() {
  static ReturnedText text;
  return text.Keep(input::ControlDeviceName());
}
// These read the controller without updating the snapshot that the Joystick queries share.
int ControlDeviceX() { return input::ControlDeviceX(); }
int ControlDeviceY() { return input::ControlDeviceY(); }
int ControlDeviceZ() { return input::ControlDeviceZ(); }
void ForceUp(int magnitude) { input::ForceUp(magnitude); }
void ForceDown(int magnitude) { input::ForceDown(magnitude); }
void ForceLeft(int magnitude) { input::ForceLeft(magnitude); }
void ForceRight(int magnitude) { input::ForceRight(magnitude); }
// Angle runs 0 to 360 and magnitude 0 to 100; out-of-range values raise a runtime error instead of
// playing.
void ForceAngle(int magnitude, int angle, int delay) { input::ForceAngle(magnitude, angle, delay); }
void ForcePeriodicShort(int magnitude, int delay) { input::ForcePeriodicShort(magnitude, delay); }
void ForcePulse(int magnitude, int delay) { input::ForcePulse(magnitude, delay); }
void ForcePeriodicLong(int magnitude, int delay) { input::ForcePeriodicLong(magnitude, delay); }
void ForceDamper(int magnitude, int delay) { input::ForceDamper(magnitude, delay); }
// Stops every effect slot that was started on the current device.
void ForceStop() { input::ForceStop(); }
void ForceAutoCenterOn() { input::ForceAutoCenterOn(); }
void ForceAutoCenterOff() { input::ForceAutoCenterOff(); }

}  // namespace zarvo
