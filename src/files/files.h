// Files: 64 numbered file slots with typed reads and writes, file and folder packing,
// transfers to and from memory blocks, listings, the find walk, whole-file and folder
// commands, shared-memory file maps and programs. Most failures are silent; the rest store
// runtime errors 105 and 8002-8213 (and 5101-5104 for memory blocks).
#pragma once

#include <cstdint>
#include <string>

namespace zarvo::files {

constexpr int kMaxSlot = 64;

// Slots.
void OpenToRead(int slot, const std::string& file);
void OpenToWrite(int slot, const std::string& file);
void CloseFile(int slot);
int ReadByte(int slot);
int ReadWord(int slot);
int32_t ReadLong(int slot);
float ReadFloat(int slot);
std::string ReadString(int slot);
void WriteByte(int slot, int value);
void WriteWord(int slot, int value);
void WriteLong(int slot, int32_t value);
void WriteFloat(int slot, float value);
void WriteString(int slot, const std::string& text);
void SkipBytes(int slot, int count);
void ReadFileBlock(int slot, const std::string& file);
void WriteFileBlock(int slot, const std::string& file);
void ReadDirBlock(int slot, const std::string& folder);
void WriteDirBlock(int slot, const std::string& folder);
void ReadMemoryBlockFromFile(int slot, int block);
void LoadFileIntoMemoryBlock(int block, int slot);
void WriteMemoryBlockToFile(int slot, int block);
void WriteMemoryBlockDataToFile(int slot, int block);
int FileOpen(int slot);
int FileEnd(int slot);

// Whole files and folders.
int FileExists(const std::string& file);
int PathExists(const std::string& path);
int FileSize(const std::string& file);
void MakeFile(const std::string& file);
void DeleteFile(const std::string& file);
void CopyFile(const std::string& source, const std::string& destination);
void MoveFile(const std::string& source, const std::string& destination);
void RenameFile(const std::string& source, const std::string& destination);
void WriteByteToFile(const std::string& file, int position, int value);
int ReadByteFromFile(const std::string& file, int position);
void MakeDirectory(const std::string& folder);
void DeleteDirectory(const std::string& folder);
std::string GetDir();
void SetDir(const std::string& path);
std::string AppName();
std::string WindowsDir();

// Listings and the find walk over the current folder.
void ListDir();
void ListDrives();
void ListFilesChecklist();
void ListDrivesChecklist();
void FindFirst();
void FindNext();
std::string GetFileName();
int GetFileType();
std::string GetFileDate();
std::string GetFileCreation();

// File maps and programs.
void WriteFileMap(const std::string& name, int32_t value);
void WriteFileMapString(const std::string& name, const std::string& text);
int32_t ReadFileMap(const std::string& name);
std::string ReadFileMapString(const std::string& name);
void ExecuteFile(const std::string& file, const std::string& parameters, const std::string& folder, int wait = 0);
int ExecuteExecutable(const std::string& file, const std::string& parameters, const std::string& folder,
                      int highPriority = 0);
void StopExecutable(int processId);
int ExecutableRunning(int processId);

// The process ID of the last program ExecuteFile started, 0 when none.
int LastExecutedProcess();

}  // namespace zarvo::files
