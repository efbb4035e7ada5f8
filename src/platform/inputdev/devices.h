// The DirectInput stand-in: keyboard, mouse, game controllers and force feedback over SDL2.
//
// Keyboard and mouse follow the events SDL queues (real ones and ones a test pushes) through
// an SDL event watch, so no message pump has to forward anything. Like DirectInput's
// non-exclusive foreground devices they deliver data only while their window has the input
// focus: keys read as up and mouse movement is dropped otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/inputdev/dinput_types.h"
#include "platform/window/native_window.h"

union SDL_Event;

namespace zarvo::inputdev {

// The DirectInput object: starts SDL's event, joystick and haptic subsystems (controllers and
// force feedback are simply absent where the last two cannot start). Counted, so the engine
// can be started again in the same process.
bool CreateInputSystem();
void ReleaseInputSystem();

// The DIK code for an SDL scan code, 0 for keys DirectInput has no code for.
uint8_t ScanCodeFromSdl(int sdlScancode);

// Keyboard. Acquire needs a window; Read fills 256 bytes (0x80 = down) and fails while the
// window lacks the focus or the keyboard is not acquired.
bool AcquireKeyboard(SDL_Window* window);
bool AcquireKeyboardForWindow(window::Window* window);  // the same for the stand-in's window
void ReleaseKeyboard();
bool ReadKeyboard(uint8_t (&state)[256]);

// Mouse. Read returns the movement and wheel since the previous read (wheel in WHEEL_DELTA
// units per notch) and the buttons now; it fails while the window lacks the focus.
bool AcquireMouse(SDL_Window* window);
bool AcquireMouseForWindow(window::Window* window);  // the same for the stand-in's window
void ReleaseMouse();
bool ReadMouse(MouseState& state);

// What the event watch does with each event. Pumps must not forward events here as well: the
// watch already sees every event SDL queues.
void ObserveSdlEvent(const SDL_Event& event);

// Places the system cursor at a position on the desktop.
void PlaceSystemCursor(int x, int y);

// ---- game controllers ------------------------------------------------------------------

struct ControllerInfo {
  int deviceIndex = 0;  // SDL's device index
  std::string name;     // product name
  bool forceFeedback = false;
};

// Attached game controllers in enumeration order; with forceFeedbackOnly, only those with
// force feedback.
std::vector<ControllerInfo> EnumerateControllers(bool forceFeedbackOnly);

enum class EffectKind { Constant, Periodic, Damper };

// One effect as DirectInput describes it: polar direction in hundredths of a degree,
// magnitudes in DI_FFNOMINALMAX units, durations and periods in microseconds.
struct ForceEffect {
  EffectKind kind = EffectKind::Constant;
  int32_t direction = 0;
  uint32_t duration = INFINITE_DURATION;
  uint32_t gain = DI_FFNOMINALMAX;
  int32_t magnitude = 0;            // constant force level, periodic magnitude
  uint32_t period = 0;              // periodic
  int32_t positiveCoefficient = 0;  // damper, for both axes
  int32_t negativeCoefficient = 0;
};

class ControlDevice {
 public:
  // Opens a controller by SDL device index; null when it cannot be opened.
  static std::unique_ptr<ControlDevice> Open(int deviceIndex);
  ~ControlDevice();
  ControlDevice(const ControlDevice&) = delete;
  ControlDevice& operator=(const ControlDevice&) = delete;

  const std::string& Name() const { return name_; }
  bool HasForceFeedback() const;

  // DIPROP_RANGE of one axis; min must be below max.
  bool SetAxisRange(Axis axis, int32_t min, int32_t max);
  // Fetches new values from the device; false once it is gone.
  bool Poll();
  void Read(JoyState2& state) const;

  // Effect slots are numbered by the caller; Create uploads, Update replaces the parameters,
  // both start the effect. False when the device refuses.
  bool StartEffect(int slot, const ForceEffect& effect);
  void StopEffect(int slot);
  bool SetAutoCenter(bool on);

 private:
  ControlDevice() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
};

// For tests (virtual joysticks have no haptics): every controller then counts as a
// force-feedback device and effects are recorded instead of played.
struct RecordedForce {
  enum Op { Start, Stop, AutoCenterOn, AutoCenterOff } op = Start;
  int slot = -1;
  ForceEffect effect;
};
void SetForceFeedbackEmulation(bool on);
std::vector<RecordedForce> TakeRecordedForces();

}  // namespace zarvo::inputdev
