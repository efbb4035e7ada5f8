// The file module's state, shared by its source files.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/module.h"
#include "memoryblocks/module.h"
#include "platform/sys/filemap.h"
#include "platform/sys/files.h"

namespace zarvo {
struct CoreData;
}

namespace zarvo::files {

struct Slot {
  sys::FilePtr file;
  bool end = false;         // a read returned fewer bytes than asked
  bool keepsName = false;   // opened for reading: the name goes back to the release hook
  std::string name;
};

struct FindState {
  std::string folder;              // where the search runs (the current folder at FindFirst)
  std::vector<std::string> names;  // the listing, taken at FindFirst
  size_t next = 0;
  int status = -1;                 // 0: an entry is available; -1: none
  bool found = false;              // an entry was found since FindFirst
  std::string name;
  bool isDirectory = false;
  int64_t written = 0;
  int64_t created = 0;
};

struct FilesState {
  std::array<Slot, kMaxSlot + 1> slots;  // 0 unused
  FindState find;
  std::map<std::string, std::unique_ptr<sys::SharedMap>> maps;
  CoreData* core = nullptr;
  memoryblocks::BlockServices blocks;
  int executedProcess = 0;
};

FilesState& State();

bool ValidSlot(int slot);
// The slot's open file, or null.
std::FILE* OpenFile(int slot);
void CloseSlot(Slot& slot);

// Media-name hooks of CoreData. The name is resolved in a 260-character buffer; longer names
// are refused (nothing) rather than cut.
std::optional<std::string> ResolveName(const std::string& file);
void PrepareName(const std::string& name);
void ReleaseName(const std::string& name);

}  // namespace zarvo::files
