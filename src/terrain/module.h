// The terrain module's entry points and draw hook for the core's module table.
#pragma once

#include "zarvo/terrain.h"

namespace zarvo {
struct ModuleHooks;
}

namespace zarvo::terrain {

void Register(ModuleHooks& hooks);

}  // namespace zarvo::terrain
