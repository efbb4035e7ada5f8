// The light module's entry points for the core's module table.
#pragma once

#include "zarvo/light.h"

namespace zarvo {
struct ModuleHooks;
}

namespace zarvo::light {

void Register(ModuleHooks& hooks);

}  // namespace zarvo::light
