// The input module's state, shared by its source files.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/coredata.h"
#include "platform/inputdev/devices.h"


namespace zarvo::input {

// Force-feedback effect slots.
enum EffectSlot : int {
  kSlotUp,
  kSlotDown,
  kSlotLeft,
  kSlotRight,
  kSlotAngle,
  kSlotPeriodicShort,
  kSlotPulse,
  kSlotPeriodicLong,
  kSlotDamperPositive,
  kSlotDamperNegative,
  kEffectSlotCount
};

struct InputState {
  bool constructed = false;  // between Constructor and Destructor; commands do nothing outside
  CoreData* core = nullptr;  // set only while constructed
  bool system = false;  // the DirectInput object exists
  bool keyboard = false;
  bool mouse = false;

  uint8_t keys[256] = {};
  inputdev::MouseState mouseState;
  // Movement since the last MouseMoveX / Y / Z, and the wheel since PassCoreData.
  int32_t moveX = 0, moveY = 0, moveZ = 0, wheelTotal = 0;

  std::unique_ptr<inputdev::ControlDevice> controller;
  inputdev::JoyState2 joyState;
  inputdev::JoyState2 snapshot;
  std::string wantedName;
  int wantedIndex = 0;
  std::string deviceName;
  int deviceIndex = 0;
  bool forceFeedback = false;
  std::array<bool, kEffectSlotCount> effectCreated{};
};

InputState& State();

window::Window* TargetWindow();
void ReadKeyboard(InputState& s);
void ReadMouse(InputState& s);
void ReadController(InputState& s);
// Algorithms of device selection; false when no controller was taken.
bool SelectControlDevice(InputState& s);
void ReleaseControlDevice(InputState& s);

}  // namespace zarvo::input
