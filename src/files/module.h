// Files: module entry points.
#pragma once

#include "core/module.h"

namespace zarvo::files {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);

}  // namespace zarvo::files
