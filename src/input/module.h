// The input module's commands. Every query reads its device afresh; only the mouse movement
// totals carry over between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module.h"
#include "platform/window/window.h"
#include "zarvo/input.h"

namespace zarvo::input {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
// Runs once a frame; input is polled by the commands, so there is nothing to do.
void InputFrameHook();

void Register(ModuleHooks& hooks);

// Where PositionMouse puts the cursor on the desktop for display position (x, y), given the
// display size and the window's outer and client rectangles.
struct ScreenPoint {
  int x = 0, y = 0;
};
ScreenPoint MouseScreenPosition(int x, int y, int displayWidth, int displayHeight, const window::Rect& outer,
                                const window::Rect& client);

// An effect's duration in microseconds for a delay in milliseconds: infinite for 0, else the
// delay plus 50 ms; wholeSeconds first drops the delay's fraction of a second (ForceAngle).
uint32_t ForceDuration(int delayMs, bool wholeSeconds);

}  // namespace zarvo::input
