// Game controllers and force feedback over SDL's joystick and haptic subsystems.
#include <SDL2/SDL.h>

#include <algorithm>
#include <map>

#include "platform/inputdev/devices.h"

namespace zarvo::inputdev {
namespace {

// Process-wide state shared by the init and release pair, enumeration and every ControlDevice;
// Sys() creates it on first use.
struct SystemState {
  // Count of CreateInputSystem calls not yet matched by ReleaseInputSystem; the SDL subsystems run
  // only while it is above zero.
  int users = 0;
  bool joysticks = false;  // a host without joystick support still has a keyboard and mouse
  bool haptics = false;  // the haptic subsystem started (it needs device access some hosts lack)
  // Set by SetForceFeedbackEmulation and read when enumerating and when a device opens, so devices
  // opened earlier keep the mode they opened with.
  bool emulateForce = false;
  // Emulated effect operations from all devices in call order, emptied by TakeRecordedForces or by
  // any change of the emulation setting.
  std::vector<RecordedForce> recorded;
};

SystemState& Sys() {
  static SystemState state;
  return state;
}

// Clamps to the ±DI_FFNOMINALMAX range and scales to SDL's ±32767 in 64 bits so the product cannot
// overflow, truncating toward zero: DI_FFNOMINALMAX gives 32767, -DI_FFNOMINALMAX gives -32767,
// and anything beyond either end gives the same as that end.
Sint16 ToSdlLevel(int32_t value) {
  const int64_t v = int64_t(std::clamp(value, -DI_FFNOMINALMAX, DI_FFNOMINALMAX)) * 32767 / DI_FFNOMINALMAX;
  return static_cast<Sint16>(v);
}

// Rounds up to whole milliseconds so a short nonzero effect is not dropped: 1500 gives 2, 1 gives
// 1, 0 gives 0. The infinite marker maps to SDL's own infinity rather than a huge length.
Uint32 ToSdlLength(uint32_t microseconds) {
  if (microseconds == INFINITE_DURATION) return SDL_HAPTIC_INFINITY;
  return (microseconds + 999) / 1000;
}

// Hundredths of a degree clockwise from up, so right is 9000 and left-up 31500; centred and any
// other combination of bits read as kPovCentred.
uint32_t PovFromHat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

}  // namespace

// Only the first of nested calls starts SDL. When the events subsystem fails, false is returned
// and the count stays put, so no release is owed; a joystick or haptic failure still counts as
// success with those features off, and later calls return true without retrying them.
bool CreateInputSystem() {
  SystemState& s = Sys();
  if (s.users == 0) {
    // The controller belongs to the program even while its window is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The events subsystem keeps SDL's event watches alive while input is in use.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
    s.joysticks = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    // Haptics is tried only once joysticks started, since devices reach their haptic side through
    // an opened joystick.
    s.haptics = s.joysticks && SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  }
  ++s.users;
  return true;
}

void ReleaseInputSystem() {
  SystemState& s = Sys();
  // An unmatched release is ignored rather than driving the count below zero.
  if (s.users == 0) return;
  if (--s.users > 0) return;
  // Stops only the subsystems that started, in the reverse of their start order; the emulation
  // setting and recorded forces survive.
  if (s.haptics) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  if (s.joysticks) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  s.haptics = s.joysticks = false;
}

// Clears the record whichever way it switches, so a test starts from an empty list.
void SetForceFeedbackEmulation(bool on) {
  Sys().emulateForce = on;
  Sys().recorded.clear();
}

// Swapping hands over the whole record and leaves an empty one behind, so each operation is
// returned exactly once.
std::vector<RecordedForce> TakeRecordedForces() {
  std::vector<RecordedForce> out;
  out.swap(Sys().recorded);
  return out;
}

// Empty when joysticks did not start. The loop index is SDL's device index, the value Open takes.
// Under emulation every controller reports force feedback without being opened; otherwise each is
// briefly opened to ask, and one that cannot be opened, lacks haptics, or is found while the
// haptic subsystem is down reports none.
std::vector<ControllerInfo> EnumerateControllers(bool forceFeedbackOnly) {
  std::vector<ControllerInfo> out;
  if (!Sys().joysticks) return out;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    ControllerInfo info;
    info.deviceIndex = i;
    const char* name = SDL_JoystickNameForIndex(i);
    info.name = name ? name : "";
    if (Sys().emulateForce) {
      info.forceFeedback = true;
    } else if (Sys().haptics) {
      if (SDL_Joystick* j = SDL_JoystickOpen(i)) {
        info.forceFeedback = SDL_JoystickIsHaptic(j) == SDL_TRUE;
        SDL_JoystickClose(j);
      }
    }
    // With the filter on, controllers without force feedback are skipped, so a position in the
    // list need not equal its deviceIndex.
    if (!forceFeedbackOnly || info.forceFeedback) out.push_back(std::move(info));
  }
  return out;
}

struct ControlDevice::Impl {
  SDL_Joystick* joystick = nullptr;
  // Null when the device has no usable haptic side or runs emulated; StartEffect then fails or
  // records.
  SDL_Haptic* haptic = nullptr;
  bool emulated = false;
  // Axis ranges indexed by the Axis value, used by Read to scale raw positions; SetAxisRange keeps
  // each min below its max.
  int32_t rangeMin[kAxisCount];
  int32_t rangeMax[kAxisCount];
  std::map<int, int> effects;  // slot -> SDL effect id
};

// Null for a bad index, when joysticks did not start, or when SDL cannot open the device. Force
// feedback is settled once here: emulation wins, otherwise the haptic side is opened from the
// joystick and stays null if that fails, and HasForceFeedback then reports false.
std::unique_ptr<ControlDevice> ControlDevice::Open(int deviceIndex) {
  if (!Sys().joysticks || deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks()) return nullptr;
  SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
  if (!joystick) return nullptr;
  std::unique_ptr<ControlDevice> device(new ControlDevice());
  device->impl_ = std::make_unique<Impl>();
  Impl& d = *device->impl_;
  d.joystick = joystick;
  std::fill(std::begin(d.rangeMin), std::end(d.rangeMin), kDefaultAxisMin);
  std::fill(std::begin(d.rangeMax), std::end(d.rangeMax), kDefaultAxisMax);
  const char* name = SDL_JoystickName(joystick);
  device->name_ = name ? name : "";
  if (Sys().emulateForce) {
    d.emulated = true;
  } else if (Sys().haptics && SDL_JoystickIsHaptic(joystick) == SDL_TRUE) {
    d.haptic = SDL_HapticOpenFromJoystick(joystick);
    // Full device gain where gain is supported; StartEffect may change it later.
    if (d.haptic && (SDL_HapticQuery(d.haptic) & SDL_HAPTIC_GAIN)) SDL_HapticSetGain(d.haptic, 100);
  }
  return device;
}

// Effects are destroyed before their haptic device closes, and the haptic side before the joystick
// it was opened from. impl_ is null only when Open failed between creating the device and
// assigning it.
ControlDevice::~ControlDevice() {
  if (!impl_) return;
  if (impl_->haptic) {
    for (const auto& [slot, id] : impl_->effects) SDL_HapticDestroyEffect(impl_->haptic, id);
    SDL_HapticClose(impl_->haptic);
  }
  if (impl_->joystick) SDL_JoystickClose(impl_->joystick);
}

bool ControlDevice::HasForceFeedback() const { return impl_->emulated || impl_->haptic != nullptr; }

// Rejects an axis outside the table and empty or reversed ranges, so Read always sees a span of at
// least 1; the new range applies from the next Read.
bool ControlDevice::SetAxisRange(Axis axis, int32_t min, int32_t max) {
  const int a = static_cast<int>(axis);
  if (a < 0 || a >= kAxisCount || min >= max) return false;
  impl_->rangeMin[a] = min;
  impl_->rangeMax[a] = max;
  return true;
}

// SDL_JoystickUpdate refreshes every opened joystick, not only this one; Read reports what the
// latest update fetched.
bool ControlDevice::Poll() {
  SDL_JoystickUpdate();
  return SDL_JoystickGetAttached(impl_->joystick) == SDL_TRUE;
}

// Starts from a default JoyState2, so axes and buttons the device lacks keep those defaults, and
// hats beyond the device's read centred.
void ControlDevice::Read(JoyState2& state) const {
  state = JoyState2{};
  SDL_Joystick* j = impl_->joystick;
  // SDL axis n fills the nth entry here; axes past kAxisCount are ignored.
  int32_t* axes[kAxisCount] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                               &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
  const int axisCount = std::min(SDL_JoystickNumAxes(j), kAxisCount);
  for (int a = 0; a < axisCount; ++a) {
    // Raw spans 0..65535 and is scaled into the axis range with rounding: for -1000..1000 (span
    // 2000), SDL -32768 gives -1000, 0 gives 0 and 32767 gives 1000. 64-bit math keeps raw times
    // span from overflowing.
    const int64_t raw = int64_t(SDL_JoystickGetAxis(j, a)) + 32768;  // 0..65535
    const int64_t span = int64_t(impl_->rangeMax[a]) - impl_->rangeMin[a];
    *axes[a] = static_cast<int32_t>(impl_->rangeMin[a] + (raw * span + 32767) / 65535);
  }
  const int hats = std::min(SDL_JoystickNumHats(j), 4);
  for (int h = 0; h < 4; ++h) state.rgdwPOV[h] = h < hats ? PovFromHat(SDL_JoystickGetHat(j, h)) : kPovCentred;
  // At most 128 buttons are read; a pressed button reads 0x80 and a released one 0.
  const int buttons = std::min(SDL_JoystickNumButtons(j), 128);
  for (int b = 0; b < buttons; ++b) state.rgbButtons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
}

// Emulated devices record the effect and succeed whatever its kind. Otherwise the effect is built
// for SDL, and false comes back when there is no haptic device, the device lacks the needed effect
// type, or upload or run fails.
bool ControlDevice::StartEffect(int slot, const ForceEffect& effect) {
  if (impl_->emulated) {
    Sys().recorded.push_back({RecordedForce::Start, slot, effect});
    return true;
  }
  SDL_Haptic* h = impl_->haptic;
  if (!h) return false;
  const unsigned supported = SDL_HapticQuery(h);
  SDL_HapticEffect e;
  SDL_zero(e);
  SDL_HapticDirection direction;
  SDL_zero(direction);
  direction.type = SDL_HAPTIC_POLAR;  // hundredths of a degree from north, as DirectInput's polar
  direction.dir[0] = effect.direction;
  const Uint32 length = ToSdlLength(effect.duration);
  switch (effect.kind) {
    case EffectKind::Constant:
      if (!(supported & SDL_HAPTIC_CONSTANT)) return false;
      e.type = SDL_HAPTIC_CONSTANT;
      e.constant.direction = direction;
      e.constant.length = length;
      e.constant.level = ToSdlLevel(effect.magnitude);
      break;
    case EffectKind::Periodic: {
      // The first periodic kind the device offers.
      const Uint16 kinds[] = {SDL_HAPTIC_SINE, SDL_HAPTIC_TRIANGLE, SDL_HAPTIC_SAWTOOTHUP, SDL_HAPTIC_SAWTOOTHDOWN};
      Uint16 kind = 0;
      // Preference follows the array order: sine, then triangle, then the two sawtooths.
      for (Uint16 k : kinds)
        if (supported & k) {
          kind = k;
          break;
        }
      if (kind == 0) return false;
      e.type = kind;
      e.periodic.direction = direction;
      e.periodic.length = length;
      // Microseconds to whole milliseconds, truncated and capped at 65535: 20000 gives 20, 999
      // gives 0.
      e.periodic.period = static_cast<Uint16>(std::min<uint32_t>(effect.period / 1000, 0xFFFF));
      e.periodic.magnitude = ToSdlLevel(effect.magnitude);
      break;
    }
    case EffectKind::Damper:
      if (!(supported & SDL_HAPTIC_DAMPER)) return false;
      e.type = SDL_HAPTIC_DAMPER;
      e.condition.direction = direction;
      e.condition.length = length;
      // Both condition axes get full saturation and the same coefficients, the positive one on the
      // right side and the negative one on the left.
      for (int axis = 0; axis < 2; ++axis) {
        e.condition.right_sat[axis] = 0xFFFF;
        e.condition.left_sat[axis] = 0xFFFF;
        e.condition.right_coeff[axis] = ToSdlLevel(effect.positiveCoefficient);
        e.condition.left_coeff[axis] = ToSdlLevel(effect.negativeCoefficient);
      }
      break;
  }
  // SDL's gain belongs to the whole device, so every running effect follows the last gain set; a
  // gain above DI_FFNOMINALMAX is skipped and the previous gain stays. Dividing by 100 turns 5000
  // into 50.
  if ((supported & SDL_HAPTIC_GAIN) && effect.gain <= uint32_t(DI_FFNOMINALMAX))
    SDL_HapticSetGain(h, static_cast<int>(effect.gain / 100));
  auto it = impl_->effects.find(slot);
  int id = -1;
  // A slot already uploaded is updated in place. If SDL refuses, as it does for a change of effect
  // type, the old effect is destroyed and a fresh one uploaded; when that upload fails the slot is
  // left with no effect.
  if (it != impl_->effects.end() && SDL_HapticUpdateEffect(h, it->second, &e) == 0) {
    id = it->second;
  } else {
    if (it != impl_->effects.end()) {
      SDL_HapticDestroyEffect(h, it->second);
      impl_->effects.erase(it);
    }
    id = SDL_HapticNewEffect(h, &e);
    if (id < 0) return false;
    impl_->effects[slot] = id;
  }
  // Runs the effect for a single iteration.
  return SDL_HapticRunEffect(h, id, 1) == 0;
}

// Stopping keeps the effect uploaded, so starting the same slot later updates it in place; an
// unknown slot does nothing.
void ControlDevice::StopEffect(int slot) {
  if (impl_->emulated) {
    Sys().recorded.push_back({RecordedForce::Stop, slot, {}});
    return;
  }
  auto it = impl_->effects.find(slot);
  if (impl_->haptic && it != impl_->effects.end()) SDL_HapticStopEffect(impl_->haptic, it->second);
}

bool ControlDevice::SetAutoCenter(bool on) {
  if (impl_->emulated) {
    // Recorded with slot -1, since autocentre is not tied to any effect.
    Sys().recorded.push_back({on ? RecordedForce::AutoCenterOn : RecordedForce::AutoCenterOff, -1, {}});
    return true;
  }
  if (!impl_->haptic || !(SDL_HapticQuery(impl_->haptic) & SDL_HAPTIC_AUTOCENTER)) return false;
  // SDL takes 0..100 here, so on means full autocentre strength and off turns it off.
  return SDL_HapticSetAutocenter(impl_->haptic, on ? 100 : 0) == 0;
}

}  // namespace zarvo::inputdev
