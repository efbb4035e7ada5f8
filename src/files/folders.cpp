// Whole-file and folder commands, listings and the find walk.
#include <climits>

#include "common/returned_text.h"
#include "core/coredata.h"
#include "core/errors.h"
#include "files/files_state.h"
#include "zarvo/files.h"

namespace zarvo::files {
namespace {

// This platform has a single root; it is listed as the one drive.
constexpr char kRootDriveLetter = 'C';

// Printing goes through the core's hook only; with no core or no hook, listings print nothing.
void Print(const std::string& text) {
  CoreData* core = State().core;
  if (core != nullptr && core->PrintString != nullptr) core->PrintString(text.c_str(), true);
}

// Moves the search to its next entry that can still be looked at.
void StepFind() {
  // Entries come from the name snapshot taken at FindFirst, and next moves past skipped names too.
  // When the names run out, status becomes -1, but found and the last entry's fields stay set.
  FindState& f = State().find;
  while (f.next < f.names.size()) {
    const std::string& name = f.names[f.next++];
    const auto info = sys::GetEntryInfo(f.folder + "/" + name);
    if (!info) continue;  // gone since the search started
    f.status = 0;
    f.found = true;
    f.name = name;
    f.isDirectory = info->isDirectory;
    f.written = info->written;
    f.created = info->created;
    return;
  }
  f.status = -1;
}

}  // namespace

}  // namespace zarvo::files

namespace zarvo {
using namespace files;

// The name goes through the media hook first, so a name of 260 or more characters reports 0
// without being checked on disk.
int FileExists(const char* givenFile) {
  const std::string file = Text(givenFile);
  const auto name = ResolveName(file);
  return name && sys::IsReadableFile(*name) ? 1 : 0;
}

// Unlike FileExists, the path is checked as given, without the media hook.
int PathExists(const char* givenPath) {
  const std::string path = Text(givenPath);
  return sys::IsExistingPath(path) ? 1 : 0;
}

int FileSize(const char* givenFile) {
  const std::string file = Text(givenFile);
  const auto name = ResolveName(file);
  // A missing or non-regular file gives a negative size here, which returns 0. A size over
  // INT32_MAX is clamped, so a 5,000,000,000-byte file reports 2147483647.
  const int64_t size = name ? sys::RegularFileSize(*name) : -1;
  if (size < 0) return 0;
  return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

void MakeFile(const char* givenFile) {
  const std::string file = Text(givenFile);
  if (!file.empty()) sys::MakeNewFile(file, true);
}

void DeleteFile(const char* givenFile) {
  const std::string file = Text(givenFile);
  if (!file.empty()) sys::UnlinkFile(file);
}

void CopyFile(const char* givenSource, const char* givenDestination) {
  const std::string source = Text(givenSource);
  const std::string destination = Text(givenDestination);
  const auto name = ResolveName(source);
  if (!name || destination.empty()) return;
  // The source stays prepared only while it is copied and is released even when it is not
  // readable. The destination is used as given.
  PrepareName(*name);
  if (sys::IsReadableFile(*name)) sys::CopyFileNoReplace(*name, destination);
  ReleaseName(*name);
}

void MoveFile(const char* givenSource, const char* givenDestination) {
  const std::string source = Text(givenSource);
  const std::string destination = Text(givenDestination);
  // Empty names do nothing. The move never replaces an existing destination.
  if (!source.empty() && !destination.empty()) sys::MovePathNoReplace(source, destination);
}

void RenameFile(const char* givenSource, const char* givenDestination) {
  const std::string source = Text(givenSource);
  const std::string destination = Text(givenDestination);
  MoveFile(source.c_str(), destination.c_str());
}

void WriteByteToFile(const char* givenFile, int position, int value) {
  const std::string file = Text(givenFile);
  sys::WriteByteAt(file, position, static_cast<uint8_t>(value));
}

int ReadByteFromFile(const char* givenFile, int position) {
  const std::string file = Text(givenFile);
  // A failed read and a zero byte both return 0.
  return sys::ReadByteAt(file, position).value_or(0);
}

void MakeDirectory(const char* givenFolder) {
  const std::string folder = Text(givenFolder);
  sys::MakeFolder(folder);
}

void DeleteDirectory(const char* givenFolder) {
  const std::string folder = Text(givenFolder);
  sys::DeleteFolderTree(folder);
}

const char* GetDir() {
  static ReturnedText returned;
  return returned.Keep(sys::CurrentFolder());
}

void SetDir(const char* givenPath) {
  const std::string path = Text(givenPath);
  // SetDir raises an error on failure; the other folder commands here fail silently.
  if (!sys::SetCurrentFolder(path)) RaiseRuntimeError(kFolderNotEntered);
}

const char* AppName() {
  static ReturnedText returned;
  return returned.Keep(sys::ExecutablePath());
}

const char* WindowsDir() {
  static ReturnedText returned;
  return returned.Keep(sys::SystemFolder());
}

void ListDir() {
  const auto entries = sys::ListFolder(".", true);
  // The folder header prints even when the listing fails.
  Print(sys::CurrentFolder() + ":");
  if (!entries) return;
  for (const sys::FolderEntry& e : *entries) Print(e.isDirectory ? "<dir>" + e.name : e.name);
}

void ListDrives() { Print(std::string(1, kRootDriveLetter) + ":"); }

void ListFilesChecklist() {
  CoreData* core = State().core;
  if (core == nullptr) return;
  core->queryList.Reset();
  const auto entries = sys::ListFolder(".", true);
  if (!entries) return;
  for (const sys::FolderEntry& e : *entries) core->queryList.Append(e.name, e.isDirectory ? 1 : 0);
}

void ListDrivesChecklist() {
  CoreData* core = State().core;
  if (core == nullptr) return;
  core->queryList.Reset();
  // The lower-case letter is derived from the drive letter: 'C' - 'A' + 'a' gives 'c', so the one
  // entry is "c:\".
  core->queryList.Append(std::string(1, char(kRootDriveLetter - 'A' + 'a')) + ":\\");
}

void FindFirst() {
  FindState& f = State().find;
  // Clearing the whole state first means an empty folder name or a failed listing leaves status at
  // -1 and found false.
  f = FindState{};
  f.folder = sys::CurrentFolder();
  const auto entries = sys::ListFolder(f.folder, true);
  if (f.folder.empty() || !entries) return;
  for (const sys::FolderEntry& e : *entries) f.names.push_back(e.name);
  StepFind();
}

void FindNext() {
  // The error comes only when the walk had already ended. The FindNext that passes the last entry
  // succeeds quietly; the one after it raises the error.
  if (State().find.status == -1) return RaiseRuntimeError(kNoMoreFiles);
  StepFind();
}

const char* GetFileName() {
  static ReturnedText returned;
  return returned.Keep(State().find.found ? State().find.name : std::string());
}

int GetFileType() {
  const FindState& f = State().find;
  // This returns -1 once the walk ends, while the name and date getters go by found and keep
  // returning the last entry.
  if (f.status == -1) return -1;
  return f.isDirectory ? 1 : 0;
}

const char* GetFileDate() {
  static ReturnedText returned;
  return returned.Keep(State().find.found ? sys::FormatFileTime(State().find.written) : std::string());
}

const char* GetFileCreation() {
  static ReturnedText returned;
  return returned.Keep(State().find.found ? sys::FormatFileTime(State().find.created) : std::string());
}

}  // namespace zarvo
