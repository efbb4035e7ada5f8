#include "platform/gfx/program_store.h"

#include <epoxy/gl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <vector>

namespace zarvo::gfx {
namespace {

// File layout (host byte order; the file never leaves this machine):
//   "ZVPROGS1", uint32 identity length, identity (the driver's vendor, renderer and versions);
//   then entries: uint64 key[2], uint32 binary format, uint32 length, uint64 checksum, binary.
constexpr char kMagic[8] = {'Z', 'V', 'P', 'R', 'O', 'G', 'S', '1'};
constexpr uint32_t kMaxIdentityBytes = 4096;
constexpr uint32_t kMaxBinaryBytes = 16u << 20;
constexpr uint64_t kMaxFileBytes = 64u << 20;  // a file grown past this starts again
constexpr size_t kEntryHeaderBytes = 8 + 8 + 4 + 4 + 8;

struct Key {
  uint64_t high = 0, low = 0;
  bool operator==(const Key& o) const { return high == o.high && low == o.low; }
};
struct KeyHash {
  size_t operator()(const Key& k) const { return size_t(k.high ^ (k.low * 0x9E3779B97F4A7C15ull)); }
};

struct Entry {
  uint64_t offset = 0;  // of the binary
  uint32_t format = 0, length = 0;
  uint64_t checksum = 0;
};

uint64_t Checksum(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// FNV-1a with 128 bits over the kind and both sources (each preceded by its length, so that
// moving text from one source to the other changes the key).
Key KeyOf(const ProgramSources& s) {
  const unsigned __int128 prime = (unsigned __int128)1 << 88 | 0x13B;
  unsigned __int128 h = (unsigned __int128)0x6C62272E07BB0142ull << 64 | 0x62B821756295C58Dull;
  auto add = [&](const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * prime;
  };
  const uint8_t kind = s.separable ? 1 : 0;
  add(&kind, 1);
  for (std::string_view text : {s.vertex, s.fragment}) {
    const uint64_t n = text.size();
    add(&n, sizeof(n));
    add(text.data(), text.size());
  }
  return Key{uint64_t(h >> 64), uint64_t(h)};
}

struct Store {
  bool configured = false;  // path chosen
  std::string path;         // empty: nothing is stored
  bool indexed = false;     // file read (for the driver of the current context)
  bool headerValid = false; // the file exists and was written for this driver
  uint64_t validEnd = 0;    // where the last readable entry ends
  bool damagedTail = false; // unreadable bytes follow it
  std::string identity;
  std::vector<GLint> formats;  // binary formats the driver accepts
  std::unordered_map<Key, Entry, KeyHash> entries;
  ProgramStoreCounts counts;
};

Store& TheStore() {
  static Store store;
  return store;
}

std::string DefaultPath() {
  const char* setting = std::getenv("ZARVO_PROGRAM_CACHE");
  if (setting && *setting) {
    if (*setting == '/') return setting;
    if (std::strcmp(setting, "0") == 0 || std::strcmp(setting, "off") == 0) return "";
  }
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return "";
    base = std::filesystem::path(home) / ".cache";
  }
  return (base / "zarvo" / "programs").string();
}

std::string DriverIdentity() {
  std::string id;
  for (GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    id += text ? text : "";
    id += '\n';
  }
  return id.size() > kMaxIdentityBytes ? id.substr(0, kMaxIdentityBytes) : id;
}

template <typename T>
bool ReadValue(std::ifstream& in, T* value) {
  return bool(in.read(reinterpret_cast<char*>(value), sizeof(T)));
}

// Reads the header and the list of entries (not their binaries).
void ReadIndex(Store& s) {
  std::ifstream in(s.path, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  const uint64_t size = uint64_t(std::max<std::streamoff>(in.tellg(), 0));
  in.seekg(0);
  char magic[sizeof(kMagic)];
  uint32_t idLength = 0;
  if (!in.read(magic, sizeof(magic)) || std::memcmp(magic, kMagic, sizeof(kMagic)) != 0 ||
      !ReadValue(in, &idLength) || idLength != s.identity.size())
    return;
  std::string id(idLength, '\0');
  if (!in.read(id.data(), idLength) || id != s.identity) return;
  s.headerValid = true;
  uint64_t at = sizeof(kMagic) + 4 + idLength;
  s.validEnd = at;
  // Past the size this process would write, the rest is left unread (and dropped when the file
  // is next written).
  while (at + kEntryHeaderBytes <= std::min(size, kMaxFileBytes)) {
    Key key;
    Entry e;
    if (!ReadValue(in, &key.high) || !ReadValue(in, &key.low) || !ReadValue(in, &e.format) ||
        !ReadValue(in, &e.length) || !ReadValue(in, &e.checksum))
      break;
    e.offset = at + kEntryHeaderBytes;
    if (e.length == 0 || e.length > kMaxBinaryBytes || e.offset + e.length > size) break;
    s.entries[key] = e;  // a later copy of the same key wins
    at = e.offset + e.length;
    s.validEnd = at;
    in.seekg(std::streamoff(at));
  }
  s.damagedTail = s.validEnd != size;
}

Store& IndexedStore() {
  Store& s = TheStore();
  if (!s.configured) {
    s.path = DefaultPath();
    s.configured = true;
  }
  if (!s.indexed && !s.path.empty()) {
    s.indexed = true;
    s.identity = DriverIdentity();
    GLint count = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
    if (count > 0 && count <= 1024) {  // GL writes them all: the list must hold every one
      s.formats.assign(size_t(count), 0);
      glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, s.formats.data());
    }
    ReadIndex(s);
  }
  return s;
}

bool Usable(const Store& s) { return !s.path.empty() && !s.formats.empty(); }

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

template <typename T>
void Put(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// Writes the file anew: the header, the readable entries of a file written for this driver, and
// one new entry; the new file replaces the old in one step, so that a reader never sees half.
bool WriteFreshFile(Store& s, const std::vector<uint8_t>& entry, Entry* written) {
  std::vector<uint8_t> bytes;
  if (s.headerValid && s.validEnd + entry.size() <= kMaxFileBytes) {
    bytes.resize(s.validEnd);
    std::ifstream in(s.path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) bytes.clear();
  }
  if (bytes.empty()) {
    s.entries.clear();
    bytes.assign(kMagic, kMagic + sizeof(kMagic));
    Put(bytes, uint32_t(s.identity.size()));
    bytes.insert(bytes.end(), s.identity.begin(), s.identity.end());
  }
  const uint64_t entryAt = bytes.size();
  bytes.insert(bytes.end(), entry.begin(), entry.end());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(s.path).parent_path(), ec);
  const std::string temp = s.path + ".tmp." + std::to_string(getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, bytes);
  ::close(fd);
  if (!ok || std::rename(temp.c_str(), s.path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  s.headerValid = true;
  s.damagedTail = false;
  written->offset = entryAt + kEntryHeaderBytes;
  s.validEnd = bytes.size();
  return true;
}

// Adds one entry at the end of the file; other processes may be adding theirs at the same time.
bool AppendEntry(Store& s, const std::vector<uint8_t>& entry, Entry* written) {
  const int fd = ::open(s.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, entry);
  const off_t end = ok ? ::lseek(fd, 0, SEEK_CUR) : -1;
  ::close(fd);
  if (end < off_t(entry.size())) return false;
  written->offset = uint64_t(end) - entry.size() + kEntryHeaderBytes;
  s.validEnd = std::max(s.validEnd, uint64_t(end));
  return true;
}

}  // namespace

uint32_t LoadStoredProgram(const ProgramSources& sources) {
  Store& s = IndexedStore();
  if (!Usable(s)) return 0;
  const Key key = KeyOf(sources);
  const auto found = s.entries.find(key);
  if (found == s.entries.end()) return 0;
  const Entry e = found->second;
  s.entries.erase(found);  // kept again below only when it loads
  if (std::find(s.formats.begin(), s.formats.end(), GLint(e.format)) == s.formats.end()) return 0;
  std::vector<uint8_t> binary(e.length);
  std::ifstream in(s.path, std::ios::binary);
  if (!in.seekg(std::streamoff(e.offset)) || !in.read(reinterpret_cast<char*>(binary.data()), e.length) ||
      Checksum(binary.data(), binary.size()) != e.checksum)
    return 0;
  GLuint program = glCreateProgram();
  if (sources.separable) glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
  glProgramBinary(program, e.format, binary.data(), GLsizei(binary.size()));
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(program);
    return 0;
  }
  s.entries.emplace(key, e);
  ++s.counts.loaded;
  return program;
}

void PrepareProgramForStore(uint32_t program) {
  if (Usable(IndexedStore())) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
}

void StoreProgram(const ProgramSources& sources, uint32_t program) {
  Store& s = IndexedStore();
  if (!Usable(s)) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0 || uint32_t(length) > kMaxBinaryBytes) return;
  std::vector<uint8_t> binary(size_t(length), 0);
  GLsizei got = 0;
  GLenum format = 0;
  glGetProgramBinary(program, length, &got, &format, binary.data());
  if (got <= 0 || got > length) return;
  binary.resize(size_t(got));

  const Key key = KeyOf(sources);
  Entry e;
  e.format = format;
  e.length = uint32_t(binary.size());
  e.checksum = Checksum(binary.data(), binary.size());
  std::vector<uint8_t> entry;
  entry.reserve(kEntryHeaderBytes + binary.size());
  Put(entry, key.high);
  Put(entry, key.low);
  Put(entry, e.format);
  Put(entry, e.length);
  Put(entry, e.checksum);
  entry.insert(entry.end(), binary.begin(), binary.end());
  const bool fresh = !s.headerValid || s.damagedTail || s.validEnd + entry.size() > kMaxFileBytes;
  // A file removed since it was read is started again.
  if (!(fresh ? WriteFreshFile(s, entry, &e) : AppendEntry(s, entry, &e) || WriteFreshFile(s, entry, &e))) return;
  s.entries[key] = e;
  ++s.counts.stored;
}

void UseProgramStoreFile(const std::string& path) {
  Store& s = TheStore();
  s = Store{};
  s.configured = true;
  s.path = path;
}

void UseDefaultProgramStore() { TheStore() = Store{}; }

ProgramStoreCounts ProgramStoreCountsSoFar() { return TheStore().counts; }

}  // namespace zarvo::gfx
