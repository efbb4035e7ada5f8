// The modules linked into this build. Each module adds its entry points and frame hooks here;
// a module that is not built simply has no line, and its hooks stay null.
#include "bitmaps/module.h"
#include "camera/module.h"
#include "core/module_hooks.h"
#include "display/display_commands.h"
#include "drawing/module.h"
#include "files/module.h"
#include "images/module.h"
#include "light/module.h"
#include "input/module.h"
#include "maths/module.h"
#include "memoryblocks/module.h"
#include "music/module.h"
#include "objects/module.h"
#include "sound/module.h"
#include "sprites/module.h"
#include "terrain/module.h"
#include "text/module.h"

namespace zarvo {

namespace {
template <typename Entry>
void Add(ModuleHooks& hooks, ModuleId id, Entry entry) {
  hooks.modules[static_cast<int>(id)] = entry();
  hooks.present[static_cast<int>(id)] = true;
}
}  // namespace

void FillModuleHooks(ModuleHooks& hooks) {
  hooks = ModuleHooks{};
  display::RegisterHooks(hooks);

  Add(hooks, ModuleId::TwoD, drawing::EntryPoints);

  Add(hooks, ModuleId::Text, text::EntryPoints);
  hooks.SelectTextFont = &text::SelectTextFontWithSet;  // the start-up font: face and character set
  hooks.PrintString = &text::PrintAtCursor;

  Add(hooks, ModuleId::Images, images::EntryPoints);
  hooks.LinkSpriteModule = &images::LinkSpriteModule;
  hooks.SetImageColorKey = &images::SetImageColorKey;

  Add(hooks, ModuleId::Sprites, sprites::EntryPoints);
  hooks.SaveSpriteBackdrop = &sprites::SaveSpriteBackdrop;
  hooks.DrawSprites = &sprites::DrawSprites;
  hooks.RestoreSpriteBackdrop = &sprites::RestoreSpriteBackdrop;

  Add(hooks, ModuleId::Input, input::EntryPoints);
  hooks.InputFrameHook = &input::InputFrameHook;

  Add(hooks, ModuleId::Sounds, sound::EntryPoints);
  hooks.UpdateSounds = &sound::UpdateSounds;

  Add(hooks, ModuleId::Music, music::EntryPoints);
  hooks.MusicUpdate = &music::Update;

  Add(hooks, ModuleId::Files, files::EntryPoints);
  Add(hooks, ModuleId::MemoryBlocks, memblocks::EntryPoints);
  Add(hooks, ModuleId::Bitmaps, bitmaps::EntryPoints);
  camera::Register(hooks);
  light::Register(hooks);
  terrain::Register(hooks);
  Add(hooks, ModuleId::Maths, maths::EntryPoints);
  objects::Register(hooks);
}

}  // namespace zarvo
