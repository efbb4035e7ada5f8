// The 3D maths module: numbered vectors and matrices.
#pragma once

#include "core/module.h"
#include "zarvo/maths.h"

namespace zarvo {
struct CoreData;
struct ErrorRecord;
}  // namespace zarvo

namespace zarvo::maths {

bool Constructor();
// Frees every vector and matrix, so that a restarted engine begins with none.
void Destructor();
// Keeps the core record; from now on missing operands also raise their numbered error.
void PassCoreData(CoreData* core, int mode);
// Items live in system memory and survive device resets; mode 1 rebinds as after start-up.
void RefreshD3D(int mode);

void Register(ModuleHooks& hooks);

}  // namespace zarvo::maths
