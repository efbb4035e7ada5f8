/*
 * Holds the input module's one InputState and runs its life cycle. Constructor resets the state
 * and creates the input system. PassCoreData takes the core data and acquires the keyboard, the
 * mouse and a controller for the main window. Destructor releases everything and resets the state
 * again. ReadKeyboard and ReadMouse are the shared readers the commands call; when a read fails,
 * each tries once to re-acquire for the target window and otherwise reports nothing pressed.
 */
#include "input/module.h"

#include <cstring>

#include "core/module_hooks.h"
#include "input/input_state.h"
#include "platform/window/window.h"

namespace zarvo::input {
namespace {

void ReleaseDevices(InputState& s) {
  ReleaseControlDevice(s);
  if (s.keyboard) inputdev::ReleaseKeyboard();
  if (s.mouse) inputdev::ReleaseMouse();
  s.keyboard = s.mouse = false;
  std::memset(s.keys, 0, sizeof s.keys);
  s.mouseState = {};
}

void ReleaseEverything(InputState& s) {
  ReleaseDevices(s);
  if (s.system) inputdev::ReleaseInputSystem();
  s.system = false;
}

// A failed step of device set-up gives up on input altogether.
void FailSetup(InputState& s, const char* message) {
  // Releasing the system too clears s.system, so a later PassCoreData stops before acquiring.
  ReleaseEverything(s);
  RuntimeErrorMessage(message);
}

}  // namespace

InputState& State() {
  static InputState state;
  return state;
}

window::Window* TargetWindow() {
  const InputState& s = State();
  return s.core ? s.core->mainWindow : nullptr;
}

bool Constructor() {
  InputState& s = State();
  // Releasing before the reset keeps a second Constructor from dropping device handles that are
  // still held.
  if (s.constructed) ReleaseEverything(s);
  s = InputState{};
  s.constructed = true;
  s.system = inputdev::CreateInputSystem();
  if (!s.system) {
    RuntimeErrorMessage("Unable to start keyboard, mouse and controller input");
    return false;
  }
  return true;
}

void Destructor() {
  InputState& s = State();
  if (s.constructed) ReleaseEverything(s);
  s = InputState{};
}

void PassCoreData(CoreData* core, int) {
  InputState& s = State();
  if (!s.constructed) return;
  s.core = core;
  s.wheelTotal = 0;
  // Devices from an earlier call are released first, so repeated calls never hold two.
  ReleaseDevices(s);
  if (!s.system) return;

  window::Window* target = TargetWindow();
  if (!target) return FailSetup(s, "Failed to set cooperative level for keyboard in input library");
  if (!inputdev::AcquireKeyboardForWindow(target)) return FailSetup(s, "Unable to access keyboard for input library");
  s.keyboard = true;
  if (!inputdev::AcquireMouseForWindow(target)) return FailSetup(s, "Unable to access mouse for input library");
  s.mouse = true;
  // The controller is optional; failing to find one raises no error here.
  SelectControlDevice(s);
}

void RefreshD3D(int) {}

void InputFrameHook() {}

void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Input);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
  hooks.InputFrameHook = &InputFrameHook;
}

void ReadKeyboard(InputState& s) {
  if (s.keyboard && inputdev::ReadKeyboard(s.keys)) return;
  // Lost (the window went to the background): try to get it back, and read every key as up.
  if (s.keyboard) inputdev::AcquireKeyboardForWindow(TargetWindow());
  std::memset(s.keys, 0, sizeof s.keys);
}

void ReadMouse(InputState& s) {
  bool ok = s.mouse && inputdev::ReadMouse(s.mouseState);
  if (!ok && s.mouse) ok = inputdev::AcquireMouseForWindow(TargetWindow()) && inputdev::ReadMouse(s.mouseState);
  if (!ok) {
    s.mouseState = {};
    return;
  }
  // Totals wrap as 32-bit counters do.
  auto add = [](int32_t& total, int32_t delta) {
    // Adding as unsigned wraps without signed overflow: INT32_MAX plus 1 becomes INT32_MIN.
    total = static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(delta));
  };
  add(s.moveX, s.mouseState.lX);
  add(s.moveY, s.mouseState.lY);
  add(s.moveZ, s.mouseState.lZ);
  add(s.wheelTotal, s.mouseState.lZ);
}

}  // namespace zarvo::input
