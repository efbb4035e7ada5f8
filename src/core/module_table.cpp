// The modules linked into this build. Each module adds its entry points and frame hooks here;
// a module that is not built simply has no line, and its hooks stay null.
#include "core/module_hooks.h"

namespace zarvo {

void FillModuleHooks(ModuleHooks& hooks) {
  hooks = ModuleHooks{};
}

}  // namespace zarvo
