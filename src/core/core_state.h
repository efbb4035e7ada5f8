// The core's own state outside CoreData: quit flags, keyboard state of the window procedure,
// typed text bookkeeping, cursors, frame pacing. Shared by the core's source files only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "zarvo/core.h"

namespace zarvo {
namespace window {
struct Cursor;
}

namespace core {

struct FrameState {
  bool autoRender = true;
  bool pumpSleep = false;
  bool synced = true;
  bool twoDBeforeCameras = true;
  bool spritesAfterTwoD = false;
  uint32_t cameraMask = 0xFFFFFFFF;
  bool firstPresent = false;
  uint32_t spacingMs = 0;
  uint32_t minimumSpacingMs = 0;
  uint32_t lastFrameMs = 0;
  // ZARVO_EXIT_AFTER_FRAMES: after this many presented frames the program is asked to end
  // as if its window had been closed (0: never).
  int exitAfterFrames = 0;
  int framesPresented = 0;
};

struct CoreState {
  bool quitRequested = false;
  bool quitSeen = false;
  bool displayConstructed = false;
  bool displayReady = false;
  bool started[kModuleCount] = {};

  uint16_t keyCode = 0;
  uint8_t lastCharacter = 0;
  uint8_t typedCharacter = 0;
  size_t typedLength = 0;
  size_t typedCapacity = 0;

  std::array<window::Cursor*, 32> cursors = {};
  window::Cursor* currentCursor = nullptr;
  void* icon = nullptr;

  std::string className;
  int screenWidth = 0, screenHeight = 0;
  FrameState frame;
  ErrorRecord programErrorRecord;  // the record the program entry point installs
};

CoreState& State();
CoreData& Core();
ModuleHooks& Hooks();

// The window procedure and the pump (window_proc.cpp).
intptr_t EngineWindowProc(window::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void RunPerFrameUpdates();
// What closing the main window does: the program's loop ends at its next ShouldContinue.
void RequestQuit();
void AppendTypedCharacter(uint8_t character);
void FreeTypedText();

// Frames (frame.cpp).
void DrawFrame();
// Reads ZARVO_EXIT_AFTER_FRAMES; frames presented from then on count towards it.
void ReadFrameLimitSetting();

}  // namespace core
}  // namespace zarvo
