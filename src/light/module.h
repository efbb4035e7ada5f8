// The light module's entry points for the core's module table.
#pragma once

namespace zarvo {
struct ModuleHooks;
}

namespace zarvo::light {

void Register(ModuleHooks& hooks);

}  // namespace zarvo::light
