// The control device: selection, state queries and force feedback.
#include <cmath>

#include "core/errors.h"
#include "common/returned_text.h"
#include "input/module.h"
#include "input/input_state.h"
#include "zarvo/input.h"

namespace zarvo::input {
namespace {

using inputdev::Axis;
using inputdev::ControllerInfo;
using inputdev::EffectKind;
using inputdev::ForceEffect;
using inputdev::JoyState2;

// Stores the device in s only after Open and all three axis ranges succeed, so a failing candidate
// leaves s as it was. Axes span -1000 to 1000, and both joystick states start zeroed.
bool TakeDevice(InputState& s, const ControllerInfo& info, int index) {
  auto device = inputdev::ControlDevice::Open(info.deviceIndex);
  if (!device) return false;
  for (Axis axis : {Axis::X, Axis::Y, Axis::Z})
    if (!device->SetAxisRange(axis, -1000, 1000)) return false;
  // Devices without force feedback have no auto-centring to switch off.
  device->SetAutoCenter(false);
  s.controller = std::move(device);
  s.deviceName = info.name;
  s.deviceIndex = index;
  s.joyState = JoyState2{};
  s.snapshot = JoyState2{};
  return true;
}

// Takes the device at the wanted place of one enumeration, when its name fits.
bool TakeFrom(InputState& s, const std::vector<ControllerInfo>& devices) {
  // Only the entry at wantedIndex is tried; an index past the end of the list, or a different name
  // while wantedName is set, gives false.
  for (size_t i = 0; i < devices.size(); ++i) {
    if (static_cast<int>(i) != s.wantedIndex) continue;
    if (!s.wantedName.empty() && devices[i].name != s.wantedName) continue;
    if (TakeDevice(s, devices[i], static_cast<int>(i))) return true;
  }
  return false;
}

// Reads the controller and keeps a snapshot of what was read.
const JoyState2* Snapshot() {
  InputState& s = State();
  if (!s.constructed) return nullptr;
  ReadController(s);
  // Copying into snapshot lets the returned pointer keep this reading while LiveValue rereads
  // joyState.
  s.snapshot = s.joyState;
  return &s.snapshot;
}

int SnapshotValue(int32_t JoyState2::*field) {
  const JoyState2* j = Snapshot();
  // field is a member pointer, so one helper serves each axis; 0 is the centre and also what
  // callers get before construction.
  return j ? j->*field : 0;
}

int SnapshotButton(int button) {
  const JoyState2* j = Snapshot();
  // A button is pressed when the high bit 0x80 of its byte is set; button is not range-checked
  // here.
  return j && (j->rgbButtons[button] & 0x80) ? 1 : 0;
}

int LiveValue(int32_t JoyState2::*field) {
  InputState& s = State();
  if (!s.constructed) return 0;
  ReadController(s);
  return s.joyState.*field;
}

// Every force command needs a force-feedback device and arguments in range.
InputState* ForceTarget(int magnitude, int delay = 0, int angle = 0) {
  // Checks run in the order device, magnitude, delay, angle, and only the first failure raises its
  // error; SetAutoCenter and ForceStop pass zeros, so only the device check can fail for them.
  InputState& s = State();
  if (!s.controller || !s.forceFeedback) {
    RaiseRuntimeError(kNoForceFeedbackDevice);
    return nullptr;
  }
  if (magnitude < 0 || magnitude > 100) {
    RaiseRuntimeError(kForceMagnitudeIllegal);
    return nullptr;
  }
  if (delay < 0) {
    RaiseRuntimeError(kForceDelayIllegal);
    return nullptr;
  }
  if (angle < 0 || angle > 360) {
    RaiseRuntimeError(kForceAngleIllegal);
    return nullptr;
  }
  return &s;
}

void Play(InputState& s, int slot, const ForceEffect& effect) {
  // Only slots whose start succeeded are marked, and ForceStop stops exactly those until
  // ReleaseControlDevice clears the marks.
  if (s.controller->StartEffect(slot, effect)) s.effectCreated[slot] = true;
}

// No checks here: every caller runs ForceTarget first. Magnitude 0 to 100 scales to 0 to 10000, so
// 35 becomes 3500.
void ConstantForce(int slot, int magnitude, int direction, uint32_t duration) {
  ForceEffect e;
  e.kind = EffectKind::Constant;
  e.direction = direction;
  e.duration = duration;
  e.magnitude = magnitude * 100;
  Play(State(), slot, e);
}

void DirectionForce(int slot, int magnitude, int direction) {
  if (!ForceTarget(magnitude)) return;
  // A fixed tenth of a second, DI_SECONDS being one second in microseconds.
  ConstantForce(slot, magnitude, direction, inputdev::DI_SECONDS / 10);
}

void PeriodicForce(int slot, int magnitude, int delay, uint32_t periodUs) {
  InputState* s = ForceTarget(magnitude, delay);
  if (!s) return;
  ForceEffect e;
  e.kind = EffectKind::Periodic;
  e.direction = 0;
  e.duration = ForceDuration(delay, false);
  e.magnitude = magnitude * 100;
  // periodUs is one cycle in microseconds: 50000 for the short variant and 100000 for the long
  // one.
  e.period = periodUs;
  Play(*s, slot, e);
}

void SetAutoCenter(bool on) {
  InputState* s = ForceTarget(0);
  if (s) s->controller->SetAutoCenter(on);
}

}  // namespace

void ReadController(InputState& s) {
  if (!s.controller) {
    // With no device taken, every query reads the centre or released.
    s.joyState = JoyState2{};
    return;
  }
  // A device that went away keeps its last state.
  if (!s.controller->Poll()) return;
  s.controller->Read(s.joyState);
}

void ReleaseControlDevice(InputState& s) {
  // wantedName and wantedIndex survive, so the next selection looks for the same device.
  s.controller.reset();
  s.effectCreated.fill(false);
  s.deviceName.clear();
  s.deviceIndex = 0;
  s.forceFeedback = false;
  s.joyState = JoyState2{};
}

bool SelectControlDevice(InputState& s) {
  ReleaseControlDevice(s);
  if (!s.system) return false;
  // Force-feedback devices are searched first, then all devices. wantedIndex counts within the
  // list being searched, so index 1 is the second force-feedback device before it is the second
  // device overall.
  if (TakeFrom(s, inputdev::EnumerateControllers(true))) {
    s.forceFeedback = s.controller->HasForceFeedback();
    return true;
  }
  if (TakeFrom(s, inputdev::EnumerateControllers(false))) {
    s.forceFeedback = false;
    return true;
  }
  return false;
}

}  // namespace zarvo::input

namespace zarvo {
using namespace input;

// Any reading off the exact centre counts; a negative lY reports up.
int JoystickUp() { return SnapshotValue(&JoyState2::lY) < 0 ? 1 : 0; }
int JoystickDown() { return SnapshotValue(&JoyState2::lY) > 0 ? 1 : 0; }
int JoystickLeft() { return SnapshotValue(&JoyState2::lX) < 0 ? 1 : 0; }
int JoystickRight() { return SnapshotValue(&JoyState2::lX) > 0 ? 1 : 0; }
int JoystickX() { return SnapshotValue(&JoyState2::lX); }
int JoystickY() { return SnapshotValue(&JoyState2::lY); }
int JoystickZ() { return SnapshotValue(&JoyState2::lZ); }
int JoystickFireA() { return SnapshotButton(0); }
int JoystickFireB() { return SnapshotButton(1); }
int JoystickFireC() { return SnapshotButton(2); }
int JoystickFireD() { return SnapshotButton(3); }
int JoystickTwistX() { return SnapshotValue(&JoyState2::lRx); }
int JoystickTwistY() { return SnapshotValue(&JoyState2::lRy); }
int JoystickTwistZ() { return SnapshotValue(&JoyState2::lRz); }

int JoystickSliderA() {
  const JoyState2* j = Snapshot();
  return j ? j->rglSlider[0] : 0;
}
int JoystickSliderB() {
  const JoyState2* j = Snapshot();
  return j ? j->rglSlider[1] : 0;
}
int JoystickSliderC() {
  const JoyState2* j = Snapshot();
  return j ? j->rglVSlider[0] : 0;
}
int JoystickSliderD() {
  const JoyState2* j = Snapshot();
  return j ? j->rglVSlider[1] : 0;
}

int JoystickButton(int button) {
  if (button < 0 || button > 31) return 0;
  return SnapshotButton(button);
}

// Returns -1 for a hat outside 0 to 3 or before construction; with no device taken, the zeroed
// state gives 0.
int JoystickHatAngle(int hat) {
  if (hat < 0 || hat > 3) return -1;
  const JoyState2* j = Snapshot();
  return j ? static_cast<int>(j->rgdwPOV[hat]) : -1;
}

void ListControlDevices() {
  InputState& s = State();
  if (!s.core) return;
  QueryList& list = s.core->queryList;
  list.Reset();
  if (!s.system) return;
  const auto all = inputdev::EnumerateControllers(false);
  const auto force = inputdev::EnumerateControllers(true);
  // values[0] becomes 1 when a force-feedback device has the same name, so matching is by name
  // alone.
  for (const ControllerInfo& device : all) {
    QueryRow& row = list.Append(device.name);
    for (const ControllerInfo& f : force)
      if (f.name == device.name) row.values[0] = 1;
  }
}

void SetControlDevice(const char* name, int index) {
  InputState& s = State();
  if (!s.constructed) return RaiseRuntimeError(kControlDeviceNotFound);
  // A null name becomes empty, which accepts any name at the wanted index.
  s.wantedName = name ? name : "";
  s.wantedIndex = index;
  if (!SelectControlDevice(s)) RaiseRuntimeError(kControlDeviceNotFound);
}

const char* ControlDeviceName() {
  static ReturnedText returned;
  return returned.Keep(State().deviceName);  // empty while no device is taken
}

int ControlDeviceX() { return LiveValue(&JoyState2::lX); }
int ControlDeviceY() { return LiveValue(&JoyState2::lY); }
int ControlDeviceZ() { return LiveValue(&JoyState2::lZ); }

}  // namespace zarvo

namespace zarvo::input {

uint32_t ForceDuration(int delayMs, bool wholeSeconds) {
  // A delay of 0 or less runs until stopped.
  if (delayMs <= 0) return inputdev::INFINITE_DURATION;
  double seconds = delayMs / 1000.0;
  if (wholeSeconds) seconds = std::floor(seconds);
  // Worked: 1500 ms gives 1.55 s, or 1550000 us. wholeSeconds first floors it to 1 s, giving
  // 1050000 us, and 400 ms floors to 0, leaving 50000 us.
  const double us = std::round((seconds + 0.05) * inputdev::DI_SECONDS);
  // The longest finite duration a 32-bit count of microseconds holds.
  if (us >= double(inputdev::INFINITE_DURATION)) return inputdev::INFINITE_DURATION - 1;
  return static_cast<uint32_t>(us);
}

}  // namespace zarvo::input

namespace zarvo {
using namespace input;

// Directions are hundredths of a degree, as ForceAngle's angle * 100 shows: 18000 is 180 degrees.
void ForceUp(int magnitude) { DirectionForce(kSlotUp, magnitude, 18000); }
void ForceDown(int magnitude) { DirectionForce(kSlotDown, magnitude, 0); }
void ForceLeft(int magnitude) { DirectionForce(kSlotLeft, magnitude, 9000); }
void ForceRight(int magnitude) { DirectionForce(kSlotRight, magnitude, 27000); }

void ForceAngle(int magnitude, int angle, int delay) {
  if (!ForceTarget(magnitude, delay, angle)) return;
  ConstantForce(kSlotAngle, magnitude, angle * 100, ForceDuration(delay, true));
}

void ForcePeriodicShort(int magnitude, int delay) {
  PeriodicForce(kSlotPeriodicShort, magnitude, delay, 50 * 1000);
}

void ForcePulse(int magnitude, int delay) {
  if (!ForceTarget(magnitude, delay)) return;
  ConstantForce(kSlotPulse, magnitude, 0, ForceDuration(delay, false));
}

void ForcePeriodicLong(int magnitude, int delay) {
  PeriodicForce(kSlotPeriodicLong, magnitude, delay, 100 * 1000);
}

void ForceDamper(int magnitude, int delay) {
  InputState* s = ForceTarget(magnitude, delay);
  if (!s) return;
  ForceEffect e;
  e.kind = EffectKind::Damper;
  e.duration = ForceDuration(delay, false);
  // The coefficients scale magnitude 0 to 100 to 0 to 5000.
  e.positiveCoefficient = e.negativeCoefficient = magnitude * 50;
  e.direction = 0;
  // Two damper effects at directions 0 and 18000, each in its own slot so ForceStop reaches both.
  Play(*s, kSlotDamperPositive, e);
  e.direction = 18000;
  Play(*s, kSlotDamperNegative, e);
}

void ForceStop() {
  InputState* s = ForceTarget(0);
  if (!s) return;
  for (int slot = 0; slot < kEffectSlotCount; ++slot)
    if (s->effectCreated[slot]) s->controller->StopEffect(slot);
}

void ForceAutoCenterOn() { SetAutoCenter(true); }
void ForceAutoCenterOff() { SetAutoCenter(false); }

}  // namespace zarvo
