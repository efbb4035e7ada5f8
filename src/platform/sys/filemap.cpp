/*
 * Opens or creates fixed-size POSIX shared-memory objects and maps them read-write and shared.
 * ObjectName turns a caller's name into an object name, and Open uses it for every shm_open and
 * shm_unlink. A SharedMap remembers whether this process created the object; its destructor unmaps
 * the region and removes only an object it created.
 */
#include "platform/sys/filemap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace zarvo::sys {
namespace {

constexpr char kPrefix[] = "/zarvo-map-";

bool Plain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

// Each byte that is not a letter, digit or '-' becomes '_' plus two hex digits. Because '_' is
// itself escaped, distinct names give distinct objects. Example: "a b" gives "/zarvo-map-a_20b".
std::string SharedMap::ObjectName(const std::string& name) {
  if (name.empty()) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string object = kPrefix;
  for (unsigned char c : name) {
    if (Plain(c)) {
      object.push_back(static_cast<char>(c));
    } else {
      object.push_back('_');
      object.push_back(kHex[c >> 4]);
      object.push_back(kHex[c & 15]);
    }
  }
  // Each byte can take up to three characters, so a long name can exceed the system's limit for a
  // name component.
  if (object.size() > NAME_MAX) return {};
  return object;
}

std::unique_ptr<SharedMap> SharedMap::Open(const std::string& name, bool create) {
  const std::string object = ObjectName(name);
  if (object.empty()) return nullptr;
  bool created = false;
  int fd = -1;
  if (create) {
    // O_EXCL makes creation and the created flag agree: only the process that actually made the
    // object will later unlink it. EEXIST falls through to opening the existing object.
    fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      created = true;
      // ftruncate sizes a new object to kSize and zero-fills it. On failure the half-made object
      // is removed.
      if (::ftruncate(fd, kSize) != 0) {
        ::close(fd);
        ::shm_unlink(object.c_str());
        return nullptr;
      }
    } else if (errno != EEXIST) {
      return nullptr;
    }
  }
  if (fd < 0) fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // Another program's region must really hold the 1024 bytes, or touching it would fault.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kSize)) {
    ::close(fd);
    return nullptr;
  }
  // The mapping stays valid after the descriptor is closed, so the descriptor is not kept.
  void* memory = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (memory == MAP_FAILED) {
    if (created) ::shm_unlink(object.c_str());
    return nullptr;
  }
  return std::unique_ptr<SharedMap>(new SharedMap(object, static_cast<uint8_t*>(memory), created));
}

SharedMap::~SharedMap() {
  ::munmap(data_, kSize);
  if (created_) ::shm_unlink(objectName_.c_str());
}

}  // namespace zarvo::sys
