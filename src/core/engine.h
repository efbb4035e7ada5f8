// Engine start-up and shutdown, and the core's own state.
#pragma once

#include <string>

#include "core/coredata.h"
#include "core/module_hooks.h"
#include "zarvo/core.h"

namespace zarvo {

CoreData* GetCoreData();
// The core's error-record setter: the record every module reports into.
void SetCoreErrorRecord(ErrorRecord* record);
ModuleHooks& GetModuleHooks();

// Zeroes CoreData, sets its defaults and fills the module table.
void PrepareEngine();
// mode 0: hidden popup; 1: centred overlapped window; 2: popup over the work area;
// 3: full screen at the screen size; 4: popup at the screen size. Returns 0 on success, 1 on failure.
int EngineStart(int mode, int width, int height, int depth, void* instance, const char* title);
// The engine start the program entry point performs: set CoreData, PrepareEngine, a fresh
// error record, then EngineStart (1, 640, 480, 32) with an empty title.
int StartEngineForProgram();

bool IsDisplayConstructed();
bool IsDisplayReady();
bool IsModuleStarted(ModuleId id);

}  // namespace zarvo
