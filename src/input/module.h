// Entry points of the input module: keyboard, mouse, game controller, force feedback,
// clipboard, registry and the mouse pointer.
#pragma once

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module.h"

namespace zarvo::input {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
// Runs once a frame; input is polled by the commands, so there is nothing to do.
void InputFrameHook();

void Register(ModuleHooks& hooks);

}  // namespace zarvo::input
