/*
 * Test support for the engine. EngineTest starts the engine the way the program entry point does,
 * under a ManualClock that its ClockScope member installs for the fixture's lifetime, and it
 * records errors into errors_. StartEngine must run before the event helpers, which take the main
 * window from core_. Each helper builds one SDL event addressed to that window, pushes it onto
 * SDL's queue and pumps the engine so that the event is handled before the helper returns.
 * TearDown shuts the engine down only if it was started.
 */
#include "support/engine_fixture.h"

#include <SDL.h>

#include <cstdlib>

#include "core/engine.h"
#include "support/window_pixels.h"
#include "zarvo/core.h"

namespace zarvo::test {

void UseHeadlessMode() {
  // An overwrite flag of 0 keeps any value already in the environment, so a run can choose another
  // driver.
  setenv("ZARVO_HEADLESS", "1", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

ClockScope::ClockScope(uint32_t startMs, uint32_t stepPerRead) : clock_(startMs, stepPerRead) {
  timing::SetClock(&clock_);
}
// Unset on destruction so that the engine does not keep a pointer to the destroyed clock.
ClockScope::~ClockScope() { timing::SetClock(nullptr); }

void WithoutDisplay(ModuleHooks& hooks) {
  hooks.present[static_cast<int>(ModuleId::Display)] = false;
  // Besides marking the module absent, every display hook is nulled so that start-up cannot call
  // into the display.
  hooks.modules[static_cast<int>(ModuleId::Display)] = ModuleEntry{};
  hooks.CreateDisplay = nullptr;
  hooks.OverrideWindow = nullptr;
  hooks.EndFrameScene = hooks.PresentFrame = hooks.BeginFrameScene = nullptr;
  hooks.ClearScreenToColour = nullptr;
  hooks.LeaveFullScreen = nullptr;
}

void EngineTest::SetUp() { UseHeadlessMode(); }

void EngineTest::TearDown() { StopEngine(); }

int EngineTest::StartEngine(int mode, int width, int height, const char* title,
                            const std::function<void(ModuleHooks&)>& customize) {
  PrepareEngine();
  if (customize) customize(GetModuleHooks());
  // A fresh record on each start, so an error left by an earlier start in the same test is not
  // reported again.
  errors_ = ErrorRecord{};
  SetCoreErrorRecord(&errors_);
  core_ = GetCoreData();
  // During EngineStart each clock read advances 1 ms; afterwards the step is 0, so time moves only
  // when the test moves it.
  time_.clock().SetStepPerRead(1);
  const int result = EngineStart(mode, width, height, 32, nullptr, title);
  time_.clock().SetStepPerRead(0);
  // Set whatever EngineStart returned, so TearDown still shuts the engine down after a failed
  // start.
  started_ = true;
  // Tests side by side share one X server: what this window shows must not depend on theirs.
  if (mainWindow()) KeepWindowContents(mainWindow());
  return result;
}

void EngineTest::StopEngine() {
  if (!started_) return;
  EngineShutdown();
  started_ = false;
}

namespace {
uint32_t SdlWindowId(window::Window* w) { return window::WindowId(w); }
}  // namespace

void EngineTest::PushKey(int sdlKeycode, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SdlWindowId(mainWindow());
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sdlKeycode;
  // The scancode is filled in from the keycode, so the event carries both fields like one from a
  // keyboard.
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKeycode);
  SDL_PushEvent(&e);
  Pump();
}

void EngineTest::PushText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SdlWindowId(mainWindow());
  // SDL_strlcpy truncates longer text to the event's fixed buffer and always terminates it.
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  SDL_PushEvent(&e);
  Pump();
}

void EngineTest::PushMouseButton(int sdlButton, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SdlWindowId(mainWindow());
  e.button.button = static_cast<uint8_t>(sdlButton);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
  Pump();
}

void EngineTest::PushMouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SdlWindowId(mainWindow());
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  Pump();
}

void EngineTest::PushCloseRequest() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SdlWindowId(mainWindow());
  SDL_PushEvent(&e);
  Pump();
}

void EngineTest::Pump() { zarvo::ProcessMessages(); }

}  // namespace zarvo::test
