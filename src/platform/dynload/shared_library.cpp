/*
 * Opens shared libraries with dlopen, keeping a per-process cache keyed by soname, and looks up
 * their symbols. One mutex serialises both kinds of call, so the dlerror text each one reads
 * belongs to its own call.
 */
#include "platform/dynload/shared_library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace zarvo::dynload {
namespace {

std::mutex g_lock;

}  // namespace

void* Open(const char* soname, std::string* why) {
  if (!soname || !*soname) {
    if (why) *why = "no library named";
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  // dlerror's text belongs to the thread and the last failed call, hence the lock around both.
  static std::map<std::string, void*> opened;
  // A repeated soname returns the cached handle without another dlopen; failures are not cached,
  // so they are tried again.
  if (auto it = opened.find(soname); it != opened.end()) return it->second;
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    if (why) {
      const char* error = dlerror();
      *why = std::string(soname) + " could not be loaded: " + (error ? error : "unknown reason");
    }
    return nullptr;
  }
  opened.emplace(soname, library);
  return library;
}

void* Symbol(void* library, const char* name, std::string* why) {
  if (!library || !name) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  // Clears any earlier error text before the lookup.
  dlerror();
  void* address = dlsym(library, name);
  if (!address && why) *why = std::string(name) + " is missing from its library";
  return address;
}

}  // namespace zarvo::dynload
