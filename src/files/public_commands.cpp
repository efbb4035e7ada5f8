/*
 * Provides the C-string commands in namespace zarvo. Each one turns null text arguments into empty
 * strings and forwards to the std::string function of the same name in files. Each command that
 * returns text copies its result into its own ReturnedText object and returns that object's
 * pointer, so results from different commands never share storage. Numbers, slots and process IDs
 * pass through unchanged.
 */
#include "zarvo/files.h"

#include <string>

#include "common/returned_text.h"
#include "files/files.h"

namespace zarvo {
namespace {

// This is a local copy of the null-to-empty rule, so a null pointer and "" reach the files
// functions the same way.
std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// There is one holder per text command, so reading a file name does not disturb a held ReadString
// result.
ReturnedText g_readString, g_getDir, g_appName, g_windowsDir, g_fileName, g_fileDate, g_fileCreation,
    g_fileMapString;

}  // namespace

// A null file name arrives as an empty name and is handled like any other name files::OpenToRead
// receives.
void OpenToRead(int slot, const char* file) { files::OpenToRead(slot, Text(file)); }
void OpenToWrite(int slot, const char* file) { files::OpenToWrite(slot, Text(file)); }
void CloseFile(int slot) { files::CloseFile(slot); }
int ReadByte(int slot) { return files::ReadByte(slot); }
int ReadWord(int slot) { return files::ReadWord(slot); }
// The int32_t result of files::ReadLong fits int without change.
int ReadLong(int slot) { return files::ReadLong(slot); }
float ReadFloat(int slot) { return files::ReadFloat(slot); }
// The line read is held in g_readString, and the caller gets a pointer into that held copy.
const char* ReadString(int slot) { return g_readString.Keep(files::ReadString(slot)); }
void WriteByte(int slot, int value) { files::WriteByte(slot, value); }
void WriteWord(int slot, int value) { files::WriteWord(slot, value); }
// The int value is passed to the int32_t parameter of files::WriteLong.
void WriteLong(int slot, int value) { files::WriteLong(slot, value); }
void WriteFloat(int slot, float value) { files::WriteFloat(slot, value); }
void WriteString(int slot, const char* text) { files::WriteString(slot, Text(text)); }
void SkipBytes(int slot, int count) { files::SkipBytes(slot, count); }
void ReadFileBlock(int slot, const char* file) { files::ReadFileBlock(slot, Text(file)); }
void WriteFileBlock(int slot, const char* file) { files::WriteFileBlock(slot, Text(file)); }
void ReadDirBlock(int slot, const char* folder) { files::ReadDirBlock(slot, Text(folder)); }
void WriteDirBlock(int slot, const char* folder) { files::WriteDirBlock(slot, Text(folder)); }
void ReadMemoryBlockFromFile(int slot, int block) { files::ReadMemoryBlockFromFile(slot, block); }
void LoadFileIntoMemoryBlock(int block, int slot) { files::LoadFileIntoMemoryBlock(block, slot); }
void WriteMemoryBlockToFile(int slot, int block) { files::WriteMemoryBlockToFile(slot, block); }
void WriteMemoryBlockDataToFile(int slot, int block) { files::WriteMemoryBlockDataToFile(slot, block); }
int FileOpen(int slot) { return files::FileOpen(slot); }
int FileEnd(int slot) { return files::FileEnd(slot); }

int FileExists(const char* file) { return files::FileExists(Text(file)); }
int PathExists(const char* path) { return files::PathExists(Text(path)); }
int FileSize(const char* file) { return files::FileSize(Text(file)); }
void MakeFile(const char* file) { files::MakeFile(Text(file)); }
void DeleteFile(const char* file) { files::DeleteFile(Text(file)); }
void CopyFile(const char* source, const char* destination) { files::CopyFile(Text(source), Text(destination)); }
void MoveFile(const char* source, const char* destination) { files::MoveFile(Text(source), Text(destination)); }
// RenameFile forwards to its own files function; it is not routed through MoveFile here.
void RenameFile(const char* source, const char* destination) { files::RenameFile(Text(source), Text(destination)); }
void WriteByteToFile(const char* file, int position, int value) { files::WriteByteToFile(Text(file), position, value); }
int ReadByteFromFile(const char* file, int position) { return files::ReadByteFromFile(Text(file), position); }
void MakeDirectory(const char* folder) { files::MakeDirectory(Text(folder)); }
void DeleteDirectory(const char* folder) { files::DeleteDirectory(Text(folder)); }
// GetDir, AppName and WindowsDir each keep their text in separate holders, so one call's pointer
// is not replaced by the others.
const char* GetDir() { return g_getDir.Keep(files::GetDir()); }
void SetDir(const char* path) { files::SetDir(Text(path)); }
const char* AppName() { return g_appName.Keep(files::AppName()); }
const char* WindowsDir() { return g_windowsDir.Keep(files::WindowsDir()); }

void ListDir() { files::ListDir(); }
void ListDrives() { files::ListDrives(); }
void ListFilesChecklist() { files::ListFilesChecklist(); }
void ListDrivesChecklist() { files::ListDrivesChecklist(); }
void FindFirst() { files::FindFirst(); }
void FindNext() { files::FindNext(); }
// The find-walk getters read the state left by the latest FindFirst or FindNext, so they are
// called after those.
const char* GetFileName() { return g_fileName.Keep(files::GetFileName()); }
int GetFileType() { return files::GetFileType(); }
const char* GetFileDate() { return g_fileDate.Keep(files::GetFileDate()); }
const char* GetFileCreation() { return g_fileCreation.Keep(files::GetFileCreation()); }

void WriteFileMap(const char* name, int value) { files::WriteFileMap(Text(name), value); }
void WriteFileMapString(const char* name, const char* text) { files::WriteFileMapString(Text(name), Text(text)); }
int ReadFileMap(const char* name) { return files::ReadFileMap(Text(name)); }
// If no map has that name, the files function decides what text comes back, and that text is held
// the same way.
const char* ReadFileMapString(const char* name) { return g_fileMapString.Keep(files::ReadFileMapString(Text(name))); }
void ExecuteFile(const char* file, const char* parameters, const char* folder, int wait) {
  // The wait value is forwarded as given; the header's default of 0 applies only to direct files
  // calls, not to this entry point.
  files::ExecuteFile(Text(file), Text(parameters), Text(folder), wait);
}
int ExecuteExecutable(const char* file, const char* parameters, const char* folder, int highPriority) {
  // The started program's process ID, as files::ExecuteExecutable reports it, is returned to the
  // caller unchanged.
  return files::ExecuteExecutable(Text(file), Text(parameters), Text(folder), highPriority);
}
// Process IDs passed here are not checked against the ones this module started.
void StopExecutable(int processId) { files::StopExecutable(processId); }
int ExecutableRunning(int processId) { return files::ExecutableRunning(processId); }

}  // namespace zarvo
