// The music module's entry points for the core.
#pragma once

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module.h"

namespace zarvo::music {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
// Called by the core after every message pump (before the sound update): notices pieces
// that have ended and restarts the looping ones.
void Update();
void Register(ModuleHooks& hooks);

}  // namespace zarvo::music
