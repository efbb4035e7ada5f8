#include "platform/sys/call_stack.h"

#include <SDL.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace zarvo::sys {
namespace {

bool ReadAt(std::FILE* f, uint64_t offset, void* out, size_t size) {
  return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, f) == size;
}

// One address to name, the load address of its file, and the best function found so far (the
// one starting closest below it).
struct Lookup {
  uint64_t address = 0, base = 0;
  uint64_t value = 0;  // as the file's symbol table counts it
  uint64_t start = 0, end = 0;
  uint32_t name = 0;
  bool found = false;
  std::string* result = nullptr;
};

// Names the functions holding the lookups' addresses from one ELF file's full symbol table, or
// its exported one. The table is read in one pass per call and not kept: a program's table
// runs to megabytes, and names are only asked for when a file is looked up or an error reported.
void NameFunctions(const std::string& path, std::vector<Lookup>& lookups) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return;
  Elf64_Ehdr header{};
  if (!ReadAt(file.get(), 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum > 4096)
    return;
  // Symbol values of position-independent files (shared libraries, PIE programs) are offsets
  // from the load address.
  for (Lookup& l : lookups) l.value = header.e_type == ET_DYN ? l.address - l.base : l.address;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!ReadAt(file.get(), header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return;
  const Elf64_Shdr* symbols = nullptr;
  for (const Elf64_Shdr& s : sections)
    if (s.sh_type == SHT_SYMTAB) symbols = &s;
  if (!symbols)
    for (const Elf64_Shdr& s : sections)
      if (s.sh_type == SHT_DYNSYM) symbols = &s;
  constexpr uint64_t kLimit = uint64_t(256) << 20;
  if (!symbols || symbols->sh_link >= sections.size() || symbols->sh_size > kLimit) return;
  const Elf64_Shdr& strings = sections[symbols->sh_link];
  if (strings.sh_size > kLimit) return;

  std::vector<Elf64_Sym> chunk(4096);
  const uint64_t total = symbols->sh_size / sizeof(Elf64_Sym);
  for (uint64_t first = 0; first < total; first += chunk.size()) {
    const size_t n = size_t(std::min<uint64_t>(chunk.size(), total - first));
    if (!ReadAt(file.get(), symbols->sh_offset + first * sizeof(Elf64_Sym), chunk.data(), n * sizeof(Elf64_Sym)))
      return;
    for (size_t k = 0; k < n; ++k) {
      const Elf64_Sym& e = chunk[k];
      if (ELF64_ST_TYPE(e.st_info) != STT_FUNC || e.st_value == 0 || e.st_name >= strings.sh_size) continue;
      for (Lookup& l : lookups) {
        if (e.st_value > l.value || (l.found && e.st_value < l.start)) continue;
        l.found = true;
        l.start = e.st_value;
        l.end = e.st_value + std::max<uint64_t>(e.st_size, 1);
        l.name = e.st_name;
      }
    }
  }
  char buffer[256];
  for (Lookup& l : lookups) {
    if (!l.found || l.value >= l.end) continue;
    std::string name;
    for (uint64_t at = strings.sh_offset + l.name; name.size() < 4096; at += sizeof buffer) {
      const uint64_t left = strings.sh_offset + strings.sh_size - at;
      const size_t want = size_t(std::min<uint64_t>(sizeof buffer, left));
      if (want == 0 || !ReadAt(file.get(), at, buffer, want)) break;
      const size_t length = strnlen(buffer, want);
      name.append(buffer, length);
      if (length < want) break;
    }
    *l.result = std::move(name);
  }
}

}  // namespace

std::vector<std::string> CallStackFunctions(int skip) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  const int first = 1 + std::max(skip, 0);
  std::vector<std::string> names(size_t(std::max(count - first, 0)));
  // The frames grouped by the file their code is in, so that each table is read once.
  std::map<std::string, std::vector<Lookup>> byFile;
  for (int i = first; i < count; ++i) {
    // A return address points just past its call, which may be the next function's first byte.
    void* address = static_cast<char*>(frames[i]) - 1;
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) continue;
    // The main program may be named relatively, or not at all; its own file is always here.
    std::string path = info.dli_fname;
    if (path.empty() || path.find('/') == std::string::npos) path = "/proc/self/exe";
    Lookup l;
    l.address = reinterpret_cast<uint64_t>(address);
    l.base = reinterpret_cast<uint64_t>(info.dli_fbase);
    l.result = &names[size_t(i - first)];
    byFile[path].push_back(l);
  }
  for (auto& [path, lookups] : byFile) NameFunctions(path, lookups);
  return names;
}

std::string ProgramFolder() {
  char* base = SDL_GetBasePath();
  if (!base) return "";
  std::string folder = base;
  SDL_free(base);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace zarvo::sys
