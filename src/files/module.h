// Files: module entry points.
#pragma once

#include "core/module.h"

namespace zarvo::files {

bool Constructor();
void Destructor();
void SetErrorHandler(ErrorRecord* record);
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
ModuleEntry EntryPoints();

}  // namespace zarvo::files
