// The sound module's entry points for the core.
#pragma once

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module.h"

namespace zarvo::sound {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
// Called by the core after every message pump (after the music update).
void UpdateSounds();
void Register(ModuleHooks& hooks);

}  // namespace zarvo::sound
