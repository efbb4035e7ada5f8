// Memory blocks: module entry points.
#pragma once

#include "core/module.h"

namespace zarvo::memblocks {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);

}  // namespace zarvo::memblocks
