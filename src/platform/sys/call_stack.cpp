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
#include <mutex>

namespace zarvo::sys {
namespace {

struct FunctionSymbol {
  uint64_t start = 0, end = 0;
  std::string name;
};

struct SymbolTable {
  bool relative = true;  // symbol values are offsets from the load address (PIE, shared library)
  std::vector<FunctionSymbol> functions;  // sorted by start
};

bool ReadAt(std::FILE* f, uint64_t offset, void* out, size_t size) {
  return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, f) == size;
}

// The function symbols of one ELF file: the full table when present, else the exported one.
SymbolTable ReadSymbols(const std::string& path) {
  SymbolTable table;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return table;
  Elf64_Ehdr header{};
  if (!ReadAt(file.get(), 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum > 4096)
    return table;
  table.relative = header.e_type == ET_DYN;
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!ReadAt(file.get(), header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return table;
  const Elf64_Shdr* symbols = nullptr;
  for (const Elf64_Shdr& s : sections)
    if (s.sh_type == SHT_SYMTAB) symbols = &s;
  if (!symbols)
    for (const Elf64_Shdr& s : sections)
      if (s.sh_type == SHT_DYNSYM) symbols = &s;
  constexpr uint64_t kLimit = uint64_t(256) << 20;
  if (!symbols || symbols->sh_link >= sections.size() || symbols->sh_size > kLimit) return table;
  const Elf64_Shdr& strings = sections[symbols->sh_link];
  if (strings.sh_size > kLimit) return table;
  std::vector<Elf64_Sym> entries(symbols->sh_size / sizeof(Elf64_Sym));
  std::vector<char> names(strings.sh_size + 1, 0);
  if (!ReadAt(file.get(), symbols->sh_offset, entries.data(), entries.size() * sizeof(Elf64_Sym)) ||
      !ReadAt(file.get(), strings.sh_offset, names.data(), strings.sh_size))
    return table;
  for (const Elf64_Sym& e : entries) {
    if (ELF64_ST_TYPE(e.st_info) != STT_FUNC || e.st_value == 0 || e.st_name >= strings.sh_size) continue;
    table.functions.push_back({e.st_value, e.st_value + std::max<uint64_t>(e.st_size, 1), &names[e.st_name]});
  }
  std::sort(table.functions.begin(), table.functions.end(),
            [](const FunctionSymbol& a, const FunctionSymbol& b) { return a.start < b.start; });
  return table;
}

std::string FunctionAt(void* address) {
  static std::mutex lock;
  static std::map<std::string, SymbolTable> tables;
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return "";
  // The main program may be named relatively, or not at all; its own file is always here.
  std::string path = info.dli_fname;
  if (path.empty() || path.find('/') == std::string::npos) path = "/proc/self/exe";
  std::lock_guard<std::mutex> guard(lock);
  auto it = tables.find(path);
  if (it == tables.end()) it = tables.emplace(path, ReadSymbols(path)).first;
  const SymbolTable& table = it->second;
  const auto at = reinterpret_cast<uint64_t>(address);
  const uint64_t base = reinterpret_cast<uint64_t>(info.dli_fbase);
  const uint64_t value = table.relative ? at - base : at;
  auto f = std::upper_bound(table.functions.begin(), table.functions.end(), value,
                            [](uint64_t v, const FunctionSymbol& s) { return v < s.start; });
  if (f == table.functions.begin()) return "";
  --f;
  return value < f->end ? f->name : "";
}

}  // namespace

std::vector<std::string> CallStackFunctions(int skip) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  std::vector<std::string> names;
  for (int i = 1 + std::max(skip, 0); i < count; ++i) {
    // A return address points just past its call, which may be the next function's first byte.
    names.push_back(FunctionAt(static_cast<char*>(frames[i]) - 1));
  }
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
