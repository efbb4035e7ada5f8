// Files: 64 numbered file slots, file and folder packing, memory-block transfers, folder
// listings and the find walk, whole-file commands, shared-memory file maps and programs.
// Texts returned stay valid until the same command is called again.
#pragma once

#include <cstdint>

namespace zarvo {

// Slots 1 to 64.
void OpenToRead(int slot, const char* file);
void OpenToWrite(int slot, const char* file);
void CloseFile(int slot);
int ReadByte(int slot);
int ReadWord(int slot);
int ReadLong(int slot);
float ReadFloat(int slot);
const char* ReadString(int slot);
void WriteByte(int slot, int value);
void WriteWord(int slot, int value);
void WriteLong(int slot, int value);
void WriteFloat(int slot, float value);
void WriteString(int slot, const char* text);
void SkipBytes(int slot, int count);
void ReadFileBlock(int slot, const char* file);
void WriteFileBlock(int slot, const char* file);
void ReadDirBlock(int slot, const char* folder);
void WriteDirBlock(int slot, const char* folder);
void ReadMemoryBlockFromFile(int slot, int block);
void LoadFileIntoMemoryBlock(int block, int slot);
void WriteMemoryBlockToFile(int slot, int block);
void WriteMemoryBlockDataToFile(int slot, int block);
int FileOpen(int slot);
int FileEnd(int slot);

// Whole files and folders.
int FileExists(const char* file);
int PathExists(const char* path);
int FileSize(const char* file);
void MakeFile(const char* file);
void DeleteFile(const char* file);
void CopyFile(const char* source, const char* destination);
void MoveFile(const char* source, const char* destination);
void RenameFile(const char* source, const char* destination);
void WriteByteToFile(const char* file, int position, int value);
int ReadByteFromFile(const char* file, int position);
void MakeDirectory(const char* folder);
void DeleteDirectory(const char* folder);
const char* GetDir();
void SetDir(const char* path);
const char* AppName();
const char* WindowsDir();

// Listings and the find walk.
void ListDir();
void ListDrives();
void ListFilesChecklist();
void ListDrivesChecklist();
void FindFirst();
void FindNext();
const char* GetFileName();
int GetFileType();
const char* GetFileDate();
const char* GetFileCreation();

// File maps and programs.
void WriteFileMap(const char* name, int value);
void WriteFileMapString(const char* name, const char* text);
int ReadFileMap(const char* name);
const char* ReadFileMapString(const char* name);
void ExecuteFile(const char* file, const char* parameters, const char* folder, int wait = 0);
int ExecuteExecutable(const char* file, const char* parameters, const char* folder, int highPriority = 0);
void StopExecutable(int processId);
int ExecutableRunning(int processId);

}  // namespace zarvo
