// File format: a header line, then one line per value:
//   D<TAB>folder<TAB>key<TAB>decimal value
//   S<TAB>folder<TAB>key<TAB>text
// with control characters, DEL and '%' in the three text fields written as %XX.
#include "platform/sys/registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zarvo::sys {
namespace {

// The first line must equal this exactly, or the store is treated as unreadable and writes are
// refused.
constexpr const char* kHeader = "zarvo-registry 1";
// A store grown past this is not ours to rewrite, nor worth reading.
constexpr std::uintmax_t kMaxStoreBytes = 4u << 20;

// type is 'S' for text or 'D' for a number. A 'D' value holds the number as decimal text, as
// validated in ParseLine.
struct Entry {
  char type = 'S';
  std::string folder, key, value;
};

struct Store {
  bool readable = true;  // false: present but not a store we may rewrite
  std::vector<Entry> entries;
};

// Folds only ASCII letters, so other bytes must match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folder and key names match case-insensitively: "Software" and "SOFTWARE" are the same name.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Escaping tab and newline keeps fields and lines apart, and escaping '%' keeps the escape
// reversible. Example: "a\tb%" gives "a%09b%25".
std::string Escape(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' without two following characters fails; "%41" (size 3, i = 0) passes and gives "A".
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Splits at the first three tabs, and the fourth field takes the rest of the line. Returns false
// for a wrong type letter, a bad escape, or a 'D' value that is not a plain 32-bit decimal.
bool ParseLine(const std::string& line, Entry& entry) {
  std::string fields[4];
  size_t start = 0;
  for (int f = 0; f < 4; ++f) {
    const size_t tab = f < 3 ? line.find('\t', start) : std::string::npos;
    if (f < 3 && tab == std::string::npos) return false;
    fields[f] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    start = tab + 1;
  }
  if (fields[0] != "D" && fields[0] != "S") return false;
  entry.type = fields[0][0];
  if (!Unescape(fields[1], entry.folder) || !Unescape(fields[2], entry.key)) return false;
  if (entry.type == 'S') return Unescape(fields[3], entry.value);
  // DWORD: plain decimal digits only.
  if (fields[3].empty() || fields[3].size() > 10) return false;
  uint64_t v = 0;
  for (char c : fields[3]) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  entry.value = fields[3];
  return true;
}

Store LoadStore(const std::string& path) {
  Store store;
  std::error_code ec;
  // A missing file gives an empty but writable store, so the first write creates it.
  if (!std::filesystem::exists(path, ec)) return store;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  // A store whose size cannot be read, that is too large, or that will not open is marked
  // unreadable, so readers see no values and Write refuses to overwrite it.
  if (ec || size > kMaxStoreBytes || !in) {
    store.readable = false;
    return store;
  }
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    store.readable = false;
    return store;
  }
  while (std::getline(in, line)) {
    Entry e;
    // Lines that do not parse are skipped, and are therefore gone after the next save.
    if (ParseLine(line, e)) store.entries.push_back(std::move(e));
  }
  return store;
}

bool SaveStore(const std::string& path, const Store& store) {
  std::ostringstream text;
  text << kHeader << '\n';
  for (const Entry& e : store.entries)
    text << e.type << '\t' << Escape(e.folder) << '\t' << Escape(e.key) << '\t'
         << (e.type == 'S' ? Escape(e.value) : e.value) << '\n';
  const std::string data = text.str();
  // A store that would grow past the limit is not written, since LoadStore would refuse it
  // afterwards.
  if (data.size() > kMaxStoreBytes) return false;

  std::error_code ec;
  const std::filesystem::path file(path);
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return false;
  // Write beside and rename, so a failed write never leaves half a store.
  const std::string temp = path + ".tmp" + std::to_string(static_cast<long>(getpid()));
  {
    // The temporary name carries the process ID so that two processes saving at once do not write
    // the same file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  // rename replaces the old store in one step, so readers see either the old or the new contents.
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// Returns the first entry matching both names, case-insensitively; Write updates the same first
// entry.
const Entry* Find(const Store& store, const std::string& folder, const std::string& key) {
  for (const Entry& e : store.entries)
    if (SameName(e.folder, folder) && SameName(e.key, key)) return &e;
  return nullptr;
}

// Loads, changes and rewrites the whole store on every call. A match keeps its place and may
// change type; a new value is appended at the end.
bool Write(const std::string& folder, const std::string& key, char type, const std::string& value) {
  const std::string path = RegistryFilePath();
  if (path.empty()) return false;
  Store store = LoadStore(path);
  if (!store.readable) return false;
  Entry* found = nullptr;
  for (Entry& e : store.entries)
    if (SameName(e.folder, folder) && SameName(e.key, key)) {
      found = &e;
      break;
    }
  if (found) {
    found->type = type;
    found->value = value;
  } else {
    store.entries.push_back(Entry{type, folder, key, value});
  }
  return SaveStore(path, store);
}

}  // namespace

// Needs an absolute XDG_CONFIG_HOME, or else an absolute HOME, and returns "" otherwise, which
// makes every read and write fail. Example: HOME=/home/u with no XDG_CONFIG_HOME gives
// "/home/u/.config/zarvo/registry".
std::string RegistryFilePath() {
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return "";
    base = std::filesystem::path(home) / ".config";
  }
  return (base / "zarvo" / "registry").string();
}

bool RegistryWriteDword(const std::string& folder, const std::string& key, uint32_t value) {
  return Write(folder, key, 'D', std::to_string(value));
}

bool RegistryWriteString(const std::string& folder, const std::string& key, const std::string& value) {
  return Write(folder, key, 'S', value);
}

std::optional<uint32_t> RegistryReadDword(const std::string& folder, const std::string& key) {
  const std::string path = RegistryFilePath();
  if (path.empty()) return std::nullopt;
  const Store store = LoadStore(path);
  const Entry* e = Find(store, folder, key);
  if (!e || e->type != 'D') return std::nullopt;
  // ParseLine accepted only up to ten digits no greater than 0xFFFFFFFF, so stoul gets a valid
  // value that fits.
  return static_cast<uint32_t>(std::stoul(e->value));
}

std::optional<std::string> RegistryReadString(const std::string& folder, const std::string& key) {
  const std::string path = RegistryFilePath();
  if (path.empty()) return std::nullopt;
  const Store store = LoadStore(path);
  const Entry* e = Find(store, folder, key);
  // A matching name stored as a number gives nothing here rather than its text.
  if (!e || e->type != 'S') return std::nullopt;
  return e->value;
}

}  // namespace zarvo::sys
