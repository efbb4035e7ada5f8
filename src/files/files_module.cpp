/*
 * Holds the module's one FilesState, reached through State(), and the helpers its source files
 * share: slot checks, slot closing and the CoreData media-name hooks. Constructor and Destructor
 * close every slot and clear the find walk; Destructor also drops the open file maps and reaps
 * exited child processes. Until PassCoreData stores the core pointer, the name hooks do nothing.
 */
#include <cstring>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "files/files_state.h"
#include "files/module.h"
#include "platform/sys/process.h"

namespace zarvo::files {

FilesState& State() {
  static FilesState state;
  return state;
}

// Slot 0 is in the array but never valid, so slot numbers run from 1 to 64.
bool ValidSlot(int slot) { return slot >= 1 && slot <= kMaxSlot; }

std::FILE* OpenFile(int slot) { return ValidSlot(slot) ? State().slots[slot].file.get() : nullptr; }

void CloseSlot(Slot& slot) {
  slot.file.reset();
  slot.end = false;
  // Only slots opened for reading prepared their name, so only they release it, keeping each
  // prepare paired with one release.
  if (slot.keepsName) ReleaseName(slot.name);
  slot.keepsName = false;
  slot.name.clear();
}

std::optional<std::string> ResolveName(const std::string& file) {
  char buffer[260] = {};
  if (file.size() >= sizeof buffer || file.find('\0') != std::string::npos) return std::nullopt;
  std::memcpy(buffer, file.data(), file.size());
  CoreData* core = State().core;
  if (core != nullptr && core->ResolveMediaPath != nullptr) {
    core->ResolveMediaPath(buffer);
    // The hook may rewrite the buffer in place, so the last byte is forced to a terminator before
    // the string is built from it.
    buffer[sizeof buffer - 1] = '\0';
  }
  return std::string(buffer);
}

void PrepareName(const std::string& name) {
  CoreData* core = State().core;
  if (core != nullptr && core->PrepareMediaFile != nullptr) core->PrepareMediaFile(name.c_str());
}

void ReleaseName(const std::string& name) {
  CoreData* core = State().core;
  if (core != nullptr && core->ReleaseMediaFile != nullptr) core->ReleaseMediaFile(name.c_str());
}

bool Constructor() {
  for (Slot& slot : State().slots) CloseSlot(slot);
  State().find = FindState{};
  State().executedProcess = 0;
  return true;
}

void Destructor() {
  for (Slot& slot : State().slots) CloseSlot(slot);
  State().find = FindState{};
  State().maps.clear();
  State().executedProcess = 0;
  sys::ReapExitedChildren();
}

void PassCoreData(CoreData* core, int) {
  State().core = core;
  State().blocks = memoryblocks::GetBlockServices();
}

void RefreshD3D(int) {}

void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Files);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
}

}  // namespace zarvo::files
