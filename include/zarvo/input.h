/// @file
/// Input: keyboard, typed text, mouse, game controller and force feedback, clipboard, registry
/// and the mouse pointer.
///
/// Queries read their device when called. Keys are DirectInput scan codes, named in
/// zarvo/keys.h (kKeyEscape 1, kKeyReturn 28, kKeySpace 57, kKeyUp 200, ...); while the window
/// lacks the focus every key reads up. Controller axes run from -1000 to 1000, 0 centred; without
/// a controller they read 0. Texts returned stay valid until the same command is called again.
#pragma once

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

// ---- keyboard ----------------------------------------------------------------------------

/// 1 while the up arrow is held, else 0.
int UpKey();
/// 1 while the down arrow is held, else 0.
int DownKey();
/// 1 while the left arrow is held, else 0.
int LeftKey();
/// 1 while the right arrow is held, else 0.
int RightKey();
/// 1 while either Control key is held, else 0.
int ControlKey();
/// 1 while either Shift key is held, else 0.
int ShiftKey();
/// 1 while the space bar is held, else 0.
int SpaceKey();
/// 1 while Escape is held, else 0.
int EscapeKey();
/// 1 while Return is held, else 0.
int ReturnKey();
/// 1 while the key with scan code `scanCode` (0 to 255, see zarvo/keys.h) is held, else 0; 0
/// for codes outside 0 to 255.
int KeyState(int scanCode);
/// The lowest scan code of the keys held; 0 when none is.
int ScanCode();
/// Empties the buffer of typed characters.
void ClearEntryBuffer();
/// The characters typed into the window since the buffer was last cleared. With `editFlag` 1,
/// each Backspace removes the character before it; otherwise Backspaces are kept as code 8.
const char* GetEntryBuffer(int editFlag = 0);

// ---- mouse -------------------------------------------------------------------------------

/// Hides the mouse pointer while it is over the window.
void HideMouse();
/// Shows the mouse pointer again.
void ShowMouse();
/// Moves the mouse pointer to (`x`, `y`) in display pixels of the window.
void PositionMouse(int x, int y);
/// The pointer's x in display pixels (scaled when the window's size differs from the display's).
int MouseX();
/// The pointer's y in display pixels.
int MouseY();
/// The wheel's total movement since start-up (120 a notch on most mice).
int MouseZ();
/// The buttons held: bit 0 left, bit 1 right, bit 2 middle, bit 3 the fourth button.
int MouseClick();
/// The pointer's movement across since the last call, in mouse counts.
int MouseMoveX();
/// The pointer's movement down since the last call, in mouse counts.
int MouseMoveY();
/// The wheel's movement since the last call.
int MouseMoveZ();

// ---- clipboard and registry --------------------------------------------------------------

/// Puts `text` on the clipboard (null as "").
void WriteToClipboard(const char* text);
/// The text on the clipboard; "" when it holds no text.
const char* GetClipboard();
/// Stores the number `value` under `key` in `folder` of the registry (a file under the user's
/// configuration folder). Names of 255 characters or more are refused.
void WriteToRegistry(const char* folder, const char* key, int value);
/// Stores the text `text` under `key` in `folder` of the registry.
void WriteStringToRegistry(const char* folder, const char* key, const char* text);
/// The number stored under `key` in `folder`; 0 when there is none.
int ReadFromRegistry(const char* folder, const char* key);
/// The text stored under `key` in `folder`; "" when there is none.
const char* ReadStringFromRegistry(const char* folder, const char* key);

// ---- game controller ---------------------------------------------------------------------

/// 1 while the controller's stick is pushed up, else 0.
int JoystickUp();
/// 1 while the stick is pushed down, else 0.
int JoystickDown();
/// 1 while the stick is pushed left, else 0.
int JoystickLeft();
/// 1 while the stick is pushed right, else 0.
int JoystickRight();
/// The stick's x axis, -1000 (left) to 1000 (right).
int JoystickX();
/// The stick's y axis, -1000 (up) to 1000 (down).
int JoystickY();
/// The z axis (a throttle or second stick), -1000 to 1000.
int JoystickZ();
/// 1 while button 0 is held, else 0.
int JoystickFireA();
/// 1 while button 1 is held, else 0.
int JoystickFireB();
/// 1 while button 2 is held, else 0.
int JoystickFireC();
/// 1 while button 3 is held, else 0.
int JoystickFireD();
/// 1 while button `button` (0 to 31) is held, else 0 (also outside 0 to 31).
int JoystickButton(int button);
/// The rotation about x, -1000 to 1000.
int JoystickTwistX();
/// The rotation about y, -1000 to 1000.
int JoystickTwistY();
/// The rotation about z, -1000 to 1000.
int JoystickTwistZ();
/// The first slider, -1000 to 1000.
int JoystickSliderA();
/// The second slider, -1000 to 1000.
int JoystickSliderB();
/// The first velocity slider, -1000 to 1000.
int JoystickSliderC();
/// The second velocity slider, -1000 to 1000.
int JoystickSliderD();
/// The direction of hat `hat` (0 to 3) in hundredths of a degree clockwise from up (9000 is
/// right); -1 when centred, missing or `hat` is outside 0 to 3.
int JoystickHatAngle(int hat);
/// Fills the shared query list with the names of the controllers; value 1 marks force-feedback
/// devices.
void ListControlDevices();
/// Uses the controller named `name` (the `index`-th of that name, from 0) for the joystick and
/// force commands. Errors: 4001 there is no such controller.
void SetControlDevice(const char* name, int index = 0);
/// The name of the controller in use; "" when none is.
const char* ControlDeviceName();
/// The x axis of the controller in use, read now rather than at the last poll.
int ControlDeviceX();
/// The y axis of the controller in use, read now.
int ControlDeviceY();
/// The z axis of the controller in use, read now.
int ControlDeviceZ();

// ---- force feedback ----------------------------------------------------------------------

/// Pushes the stick up with a constant force of `magnitude` percent (0 to 100) until stopped.
/// Errors: 4101 no force-feedback controller; 4102 magnitude out of range.
void ForceUp(int magnitude);
/// Pushes the stick down, as ForceUp.
void ForceDown(int magnitude);
/// Pushes the stick left, as ForceUp.
void ForceLeft(int magnitude);
/// Pushes the stick right, as ForceUp.
void ForceRight(int magnitude);
/// Pushes towards `angle` degrees (0 to 360, clockwise from up) for `delay` milliseconds
/// (whole seconds; 0 until stopped). Errors: 4101, 4102; 4103 negative delay; 4104 angle out of
/// range.
void ForceAngle(int magnitude, int angle, int delay);
/// A fast shaking (period 50 ms) for `delay` milliseconds (0 until stopped). Errors: 4101,
/// 4102, 4103.
void ForcePeriodicShort(int magnitude, int delay);
/// One push for `delay` milliseconds. Errors: 4101, 4102, 4103.
void ForcePulse(int magnitude, int delay);
/// A slow shaking (period 100 ms) for `delay` milliseconds (0 until stopped). Errors: 4101,
/// 4102, 4103.
void ForcePeriodicLong(int magnitude, int delay);
/// Resists movement (as through water) for `delay` milliseconds (0 until stopped).
/// Errors: 4101, 4102, 4103.
void ForceDamper(int magnitude, int delay);
/// Stops every force. Errors: 4101.
void ForceStop();
/// Lets the controller centre its stick by itself. Errors: 4101.
void ForceAutoCenterOn();
/// Stops the controller centring its stick. Errors: 4101.
void ForceAutoCenterOff();

}  // namespace zarvo
#pragma GCC visibility pop
