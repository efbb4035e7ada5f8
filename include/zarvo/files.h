/// @file
/// Files: 64 numbered file slots with typed reads and writes, file and folder packing,
/// memory-block transfers, folder listings and the find walk, whole-file commands,
/// shared-memory file maps and programs.
///
/// Numbers in files are little-endian. Reads and writes on a slot that is not open do nothing
/// (reads give 0 or ""). Texts returned stay valid until the same command is called again.
/// File names are relative to the current folder.
#pragma once

#include <cstdint>

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Opens the existing file `file` for reading in slot `slot` (1 to 64). Errors: 8213 slot out
/// of range; 8203 the slot is in use; 105 the file does not exist or cannot be read.
void OpenToRead(int slot, const char* file);
/// Creates the file `file` and opens it for writing in slot `slot` (1 to 64). An existing file
/// is not overwritten: nothing is opened (FileOpen tells).
void OpenToWrite(int slot, const char* file);
/// Closes the slot's file.
void CloseFile(int slot);
/// Reads one byte (0 to 255).
int ReadByte(int slot);
/// Reads a 16-bit word (0 to 65535).
int ReadWord(int slot);
/// Reads a 32-bit signed number.
int ReadLong(int slot);
/// Reads a 32-bit float.
float ReadFloat(int slot);
/// Reads one line of up to 1023 characters, without its line break.
const char* ReadString(int slot);
/// Writes the low byte of `value`.
void WriteByte(int slot, int value);
/// Writes the low 16 bits of `value`.
void WriteWord(int slot, int value);
/// Writes `value` as 32 bits.
void WriteLong(int slot, int value);
/// Writes `value` as a 32-bit float.
void WriteFloat(int slot, float value);
/// Writes `text` and a carriage return and line feed.
void WriteString(int slot, const char* text);
/// Skips `count` bytes of a file open for reading.
void SkipBytes(int slot, int count);
/// Reads a file packed by WriteFileBlock and writes it out as `file`, making its folders.
void ReadFileBlock(int slot, const char* file);
/// Packs the whole file `file` into the slot (its size, then its bytes).
void WriteFileBlock(int slot, const char* file);
/// Unpacks a folder packed by WriteDirBlock below `folder`, making it; stored paths that would
/// leave the folder are skipped.
void ReadDirBlock(int slot, const char* folder);
/// Packs every file below `folder` into the slot, with its path relative to the folder.
void WriteDirBlock(int slot, const char* folder);
/// Reads a memory block written by WriteMemoryBlockToFile (its size, then its bytes) into block
/// `block` (1 to 255), replacing it. Errors: 8213; 8204 the slot is not open; 5101 block out of
/// range; 8211 nothing or too little to read.
void ReadMemoryBlockFromFile(int slot, int block);
/// Makes block `block` of the open file's whole size and reads the file into it from where the
/// slot stands. Errors: as ReadMemoryBlockFromFile.
void LoadFileIntoMemoryBlock(int block, int slot);
/// Writes memory block `block`'s size and then its bytes. Errors: 8213, 8204, 5101; 5103 no
/// such block; 8212 the write failed.
void WriteMemoryBlockToFile(int slot, int block);
/// Writes memory block `block`'s bytes alone. Errors: as WriteMemoryBlockToFile.
void WriteMemoryBlockDataToFile(int slot, int block);
/// 1 when the slot has a file open, else 0.
int FileOpen(int slot);
/// 1 once a read has reached the end of the slot's file, else 0.
int FileEnd(int slot);

/// 1 when `file` is a file that can be read, else 0.
int FileExists(const char* file);
/// 1 when `path` names a file or folder, else 0.
int PathExists(const char* path);
/// The size of `file` in bytes; 0 when it does not exist.
int FileSize(const char* file);
/// Makes an empty file (an existing one is emptied).
void MakeFile(const char* file);
/// Deletes the file, if it exists.
void DeleteFile(const char* file);
/// Copies `source` to `destination`; an existing destination is kept.
void CopyFile(const char* source, const char* destination);
/// Moves `source` to `destination`; an existing destination is kept.
void MoveFile(const char* source, const char* destination);
/// The same as MoveFile.
void RenameFile(const char* source, const char* destination);
/// Writes the byte `value` (0 to 255) at byte `position` of the existing file `file`.
void WriteByteToFile(const char* file, int position, int value);
/// The byte at `position` of `file`; 0 when there is none.
int ReadByteFromFile(const char* file, int position);
/// Makes the folder `folder`.
void MakeDirectory(const char* folder);
/// Deletes the folder and everything below it.
void DeleteDirectory(const char* folder);
/// The current folder.
const char* GetDir();
/// Makes `path` the current folder. Errors: 8003 it cannot be.
void SetDir(const char* path);
/// The path of the running program.
const char* AppName();
/// The system's folder for programs' shared files (/usr/share on Linux).
const char* WindowsDir();

/// Prints the current folder's name and entries at the text cursor (folders as `"<dir>name"`).
void ListDir();
/// Prints the drives (the root as "C:") at the text cursor.
void ListDrives();
/// Fills the shared query list with the current folder's entries (value 1 for folders).
void ListFilesChecklist();
/// Fills the shared query list with the drives (the root as "c:\").
void ListDrivesChecklist();
/// Starts a walk through the current folder's entries at the first one (GetFileName...).
void FindFirst();
/// Moves the walk to the next entry. Errors: 8002 the walk has ended.
void FindNext();
/// The entry's name; "" when there is none.
const char* GetFileName();
/// 1 for a folder, 0 for a file, -1 once the walk has ended.
int GetFileType();
/// The entry's last write time as text; "" when there is none.
const char* GetFileDate();
/// The entry's creation time as text; "" when there is none.
const char* GetFileCreation();

/// Stores a 32-bit number in the shared-memory map `name`, made if missing, which other
/// programs can read by the same name.
void WriteFileMap(const char* name, int value);
/// Stores a text of up to 1,000 characters in the map `name` (longer texts are not stored).
void WriteFileMapString(const char* name, const char* text);
/// The number in the map `name`; 0 when there is no such map.
int ReadFileMap(const char* name);
/// The text in the map `name`; "" when there is no such map.
const char* ReadFileMapString(const char* name);
/// Runs the program `file` with `parameters` (split at spaces, quotes group) in `folder` ("" for
/// the current one); a file that is not a program opens with the desktop's application for it.
/// With `wait` 1 it returns when the program ends (or the window closes).
void ExecuteFile(const char* file, const char* parameters, const char* folder, int wait = 0);
/// Starts the program `file` and returns its process number (0 when it could not start);
/// `highPriority` 1 asks for a higher scheduling priority.
int ExecuteExecutable(const char* file, const char* parameters, const char* folder, int highPriority = 0);
/// Ends the process started by ExecuteExecutable.
void StopExecutable(int processId);
/// 1 while the process runs, else 0.
int ExecutableRunning(int processId);

}  // namespace zarvo
#pragma GCC visibility pop
