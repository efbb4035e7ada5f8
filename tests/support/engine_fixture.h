// Test support: an engine started headless on a hidden window, with time under the test's
// control, and helpers to drive the window as a user would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "platform/timing/clock.h"
#include "platform/window/window.h"

namespace zarvo::test {

// Sets the headless switches for this process (message boxes print and are recorded; audio
// uses SDL's dummy driver).
void UseHeadlessMode();

// Owns a ManualClock installed as the engine's clock for the fixture's lifetime.
class ClockScope {
 public:
  explicit ClockScope(uint32_t startMs = 1000, uint32_t stepPerRead = 0);
  ~ClockScope();
  timing::ManualClock& clock() { return clock_; }

 private:
  timing::ManualClock clock_;
};

// A module table customisation that leaves the display module out (start-up then stops after
// making the window, which is all that window and message tests need).
void WithoutDisplay(ModuleHooks& hooks);

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the engine the way the program entry point does, in the given mode (0: hidden).
  // The clock steps 1 ms per read during start-up so that its 100 ms warm-up ends.
  // `customize` may change the module table after PrepareEngine filled it (fake modules).
  int StartEngine(int mode = 0, int width = 640, int height = 480, const char* title = nullptr,
                  const std::function<void(ModuleHooks&)>& customize = {});
  void StopEngine();

  CoreData& core() { return *core_; }
  int errorCode() const { return errors_.code; }
  void clearError() { errors_.code = 0; }
  window::Window* mainWindow() const { return core_ ? core_->mainWindow : nullptr; }

  // Pushes a real SDL event for the main window and pumps it through the engine.
  void PushKey(int sdlKeycode, bool down);
  void PushText(const char* utf8);
  void PushMouseButton(int sdlButton, bool down, int x, int y);
  void PushMouseMotion(int x, int y);
  void PushCloseRequest();
  void Pump();

  ClockScope time_{1000, 0};
  ErrorRecord errors_;
  CoreData* core_ = nullptr;
  bool started_ = false;
};

}  // namespace zarvo::test
