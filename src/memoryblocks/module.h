// Memory blocks: module entry points.
#pragma once

#include "core/module.h"

namespace zarvo::memblocks {

bool Constructor();
void Destructor();
void SetErrorHandler(ErrorRecord* record);
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
ModuleEntry EntryPoints();

}  // namespace zarvo::memblocks
