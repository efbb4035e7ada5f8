// Shared-memory file maps and programs.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/returned_text.h"
#include "core/coredata.h"
#include "files/files_state.h"
#include "platform/sys/process.h"
#include "zarvo/files.h"

namespace zarvo::files {
namespace {

// Map layout: a 32-bit value, the stored string's length, then the string and its terminator.
constexpr size_t kValueOffset = 0;
constexpr size_t kLengthOffset = 4;
constexpr size_t kTextOffset = 8;
constexpr size_t kMaxMapText = 1000;

// Maps stay open for the life of the module, so that a map this program made lives as long
// as the program.
sys::SharedMap* GetMap(const std::string& name, bool create) {
  auto& maps = State().maps;
  auto it = maps.find(name);
  if (it != maps.end()) return it->second.get();
  std::unique_ptr<sys::SharedMap> map = sys::SharedMap::Open(name, create);
  if (!map) return nullptr;
  return maps.emplace(name, std::move(map)).first->second.get();
}

int32_t GetI32(const uint8_t* at) {
  int32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void PutI32(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

bool HasSlash(const std::string& s) { return s.find('/') != std::string::npos; }

}  // namespace

}  // namespace zarvo::files

namespace zarvo {
using namespace files;

void WriteFileMap(const char* givenName, int32_t value) {
  const std::string name = Text(givenName);
  if (sys::SharedMap* map = GetMap(name, true)) PutI32(map->data() + kValueOffset, value);
}

void WriteFileMapString(const char* givenName, const char* givenText) {
  const std::string name = Text(givenName);
  const std::string text = Text(givenText);
  if (text.size() > kMaxMapText) return;
  sys::SharedMap* map = GetMap(name, true);
  if (map == nullptr) return;
  PutI32(map->data() + kLengthOffset, static_cast<int32_t>(text.size()));
  std::memcpy(map->data() + kTextOffset, text.data(), text.size());
  map->data()[kTextOffset + text.size()] = 0;
}

int32_t ReadFileMap(const char* givenName) {
  const std::string name = Text(givenName);
  sys::SharedMap* map = GetMap(name, false);
  return map != nullptr ? GetI32(map->data() + kValueOffset) : 0;
}

const char* ReadFileMapString(const char* givenName) {
  static ReturnedText returned;
  const std::string name = Text(givenName);
  sys::SharedMap* map = GetMap(name, false);
  if (map == nullptr) return returned.Keep({});
  // Another program may have written anything: never read past the region.
  const uint8_t* text = map->data() + kTextOffset;
  const int32_t stored = GetI32(map->data() + kLengthOffset);
  const size_t limit = sys::SharedMap::kSize - kTextOffset;
  const size_t length = stored < 0 ? 0 : std::min<size_t>(size_t(stored), limit);
  size_t end = 0;
  while (end < length && text[end] != 0) ++end;
  return returned.Keep(std::string(reinterpret_cast<const char*>(text), end));
}

void ExecuteFile(const char* givenFile, const char* givenParameters, const char* givenFolder, int wait) {
  const std::string file = Text(givenFile);
  const std::string parameters = Text(givenParameters);
  const std::string folder = Text(givenFolder);
  if (file.empty()) return;
  // Programs run directly; anything else goes to the desktop's open action. A bare name that
  // is no file here is taken to be a program on the search path.
  const bool local = HasSlash(file) || sys::IsExistingPath(file);
  const std::string path = local && !HasSlash(file) ? "./" + file : file;
  int pid = 0;
  if (!local || sys::IsExecutableFile(path)) {
    pid = sys::StartProcess(path, sys::SplitParameters(parameters), folder, false);
  } else {
    pid = sys::OpenWithDefaultApplication(path, folder);
  }
  if (pid <= 0) return;
  State().executedProcess = pid;
  if (wait != 1) return;
  CoreData* core = State().core;
  while (sys::ProcessRunning(pid)) {
    if (core != nullptr && core->ProcessMessages != nullptr && core->ProcessMessages() == 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int ExecuteExecutable(const char* givenFile, const char* givenParameters, const char* givenFolder, int highPriority) {
  const std::string file = Text(givenFile);
  const std::string parameters = Text(givenParameters);
  const std::string folder = Text(givenFolder);
  return sys::StartProcess(file, sys::SplitParameters(parameters), folder, highPriority == 1);
}

void StopExecutable(int processId) { sys::StopProcess(processId); }

int ExecutableRunning(int processId) { return sys::ProcessRunning(processId) ? 1 : 0; }

}  // namespace zarvo

namespace zarvo::files {

int LastExecutedProcess() { return State().executedProcess; }

}  // namespace zarvo::files
