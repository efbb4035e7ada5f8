// Files: 64 numbered file slots with typed reads and writes, file and folder packing,
// transfers to and from memory blocks, listings, the find walk, whole-file and folder
// commands, shared-memory file maps and programs. Most failures are silent; the rest store
// runtime errors 105 and 8002-8213 (and 5101-5104 for memory blocks).
#pragma once

#include <cstdint>
#include <string>

#include "core/module.h"
#include "zarvo/files.h"

namespace zarvo::files {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);

constexpr int kMaxSlot = 64;

// A name or text as a program passed it; null reads as empty.
inline std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// The process ID of the last program ExecuteFile started, 0 when none.
int LastExecutedProcess();

}  // namespace zarvo::files
