// The modules built into the engine: one Register call each, in start-up order. A new module
// adds its line here (and its include); a module that is not built has no line, and its hooks
// stay null.
#include "bitmaps/module.h"
#include "camera/module.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "drawing/module.h"
#include "files/module.h"
#include "images/module.h"
#include "input/module.h"
#include "light/module.h"
#include "maths/module.h"
#include "memoryblocks/module.h"
#include "music/module.h"
#include "objects/module.h"
#include "sound/module.h"
#include "sprites/module.h"
#include "terrain/module.h"
#include "text/module.h"

namespace zarvo {

void FillModuleHooks(ModuleHooks& hooks) {
  hooks = ModuleHooks{};
  display::Register(hooks);
  drawing::Register(hooks);
  text::Register(hooks);
  images::Register(hooks);
  sprites::Register(hooks);
  input::Register(hooks);
  sound::Register(hooks);
  music::Register(hooks);
  files::Register(hooks);
  memoryblocks::Register(hooks);
  bitmaps::Register(hooks);
  camera::Register(hooks);
  light::Register(hooks);
  terrain::Register(hooks);
  objects::Register(hooks);
  maths::Register(hooks);
}

}  // namespace zarvo
