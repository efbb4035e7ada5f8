// Zarvo: keyboard, mouse, game controller and force feedback, clipboard, registry and the
// mouse pointer.
//
// Queries read their device when called. Keys are DirectInput scan codes (Escape 1, Return
// 28, Space 57, Up 200...). Texts returned stay valid until the same command is called again.
// Runtime errors: 4001 no such control device; 4101 no force-feedback device; 4102 magnitude
// outside 0 to 100; 4103 negative delay; 4104 angle outside 0 to 360.
#pragma once

namespace zarvo {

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
const char* GetEntryBuffer(int editFlag = 0);  // with 1, backspaces remove the character before them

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

// ---- clipboard and registry --------------------------------------------------------------
void WriteToClipboard(const char* text);
const char* GetClipboard();  // "" when the clipboard holds no text
void WriteToRegistry(const char* folder, const char* key, int value);
void WriteStringToRegistry(const char* folder, const char* key, const char* text);
int ReadFromRegistry(const char* folder, const char* key);
const char* ReadStringFromRegistry(const char* folder, const char* key);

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
void ListControlDevices();  // fills the checklist; value 1 marks force-feedback devices
void SetControlDevice(const char* name, int index = 0);
const char* ControlDeviceName();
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

}  // namespace zarvo
