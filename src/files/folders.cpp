// Whole-file and folder commands, listings and the find walk.
#include <climits>

#include "core/coredata.h"
#include "core/errors.h"
#include "files/files_state.h"

namespace zarvo::files {
namespace {


// This platform has a single root; it is listed as the one drive.
constexpr char kRootDriveLetter = 'C';

void Print(const std::string& text) {
  CoreData* core = S().core;
  if (core != nullptr && core->PrintString != nullptr) core->PrintString(text.c_str(), true);
}

// Moves the search to its next entry that can still be looked at.
void StepFind() {
  FindState& f = S().find;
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

int FileExists(const std::string& file) {
  const auto name = ResolveName(file);
  return name && sys::IsReadableFile(*name) ? 1 : 0;
}

int PathExists(const std::string& path) { return sys::PathExists(path) ? 1 : 0; }

int FileSize(const std::string& file) {
  const auto name = ResolveName(file);
  const int64_t size = name ? sys::FileSize(*name) : -1;
  if (size < 0) return 0;
  return size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
}

void MakeFile(const std::string& file) {
  if (!file.empty()) sys::MakeNewFile(file, true);
}

void DeleteFile(const std::string& file) {
  if (!file.empty()) sys::DeleteFile(file);
}

void CopyFile(const std::string& source, const std::string& destination) {
  const auto name = ResolveName(source);
  if (!name || destination.empty()) return;
  PrepareName(*name);
  if (sys::IsReadableFile(*name)) sys::CopyFileNoReplace(*name, destination);
  ReleaseName(*name);
}

void MoveFile(const std::string& source, const std::string& destination) {
  if (!source.empty() && !destination.empty()) sys::MovePathNoReplace(source, destination);
}

void RenameFile(const std::string& source, const std::string& destination) { MoveFile(source, destination); }

void WriteByteToFile(const std::string& file, int position, int value) {
  sys::WriteByteAt(file, position, static_cast<uint8_t>(value));
}

int ReadByteFromFile(const std::string& file, int position) { return sys::ReadByteAt(file, position).value_or(0); }

void MakeDirectory(const std::string& folder) { sys::MakeFolder(folder); }

void DeleteDirectory(const std::string& folder) { sys::DeleteFolderTree(folder); }

std::string GetDir() { return sys::CurrentFolder(); }

void SetDir(const std::string& path) {
  if (!sys::SetCurrentFolder(path)) RaiseRuntimeError(kFolderNotEntered);
}

std::string AppName() { return sys::ExecutablePath(); }

std::string WindowsDir() { return sys::SystemFolder(); }

void ListDir() {
  const auto entries = sys::ListFolder(".", true);
  Print(sys::CurrentFolder() + ":");
  if (!entries) return;
  for (const sys::FolderEntry& e : *entries) Print(e.isDirectory ? "<dir>" + e.name : e.name);
}

void ListDrives() { Print(std::string(1, kRootDriveLetter) + ":"); }

void ListFilesChecklist() {
  CoreData* core = S().core;
  if (core == nullptr) return;
  core->queryList.Reset();
  const auto entries = sys::ListFolder(".", true);
  if (!entries) return;
  for (const sys::FolderEntry& e : *entries) core->queryList.Append(e.name, e.isDirectory ? 1 : 0);
}

void ListDrivesChecklist() {
  CoreData* core = S().core;
  if (core == nullptr) return;
  core->queryList.Reset();
  core->queryList.Append(std::string(1, char(kRootDriveLetter - 'A' + 'a')) + ":\\");
}

void FindFirst() {
  FindState& f = S().find;
  f = FindState{};
  f.folder = sys::CurrentFolder();
  const auto entries = sys::ListFolder(f.folder, true);
  if (f.folder.empty() || !entries) return;
  for (const sys::FolderEntry& e : *entries) f.names.push_back(e.name);
  StepFind();
}

void FindNext() {
  if (S().find.status == -1) return RaiseRuntimeError(kNoMoreFiles);
  StepFind();
}

std::string GetFileName() { return S().find.found ? S().find.name : std::string(); }

int GetFileType() {
  const FindState& f = S().find;
  if (f.status == -1) return -1;
  return f.isDirectory ? 1 : 0;
}

std::string GetFileDate() { return S().find.found ? sys::FormatFileTime(S().find.written) : std::string(); }

std::string GetFileCreation() { return S().find.found ? sys::FormatFileTime(S().find.created) : std::string(); }

}  // namespace zarvo::files
