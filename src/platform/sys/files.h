// Files and folders: listings, whole-file operations, the current folder, and writing files
// named by paths that come from data (packed folders) without leaving a target folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::sys {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct EntryInfo {
  bool isDirectory = false;
  bool isRegular = false;
  int64_t size = 0;
  int64_t written = 0;  // seconds since 1970, UTC
  int64_t created = 0;  // birth time where the file system keeps one, else the earliest time known
};

std::optional<EntryInfo> GetEntryInfo(const std::string& path);

struct FolderEntry {
  std::string name;
  bool isDirectory = false;
};

// A folder's entries sorted by name, with "." and ".." first when withDots is set (the folder
// search lists them). Nothing when the folder cannot be read.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder, bool withDots);

// Every regular file below the folder, depth first, entries in name order, as paths relative
// to it with '/' between components. Linked folders are not entered (they could loop).
std::vector<std::string> ListFilesRecursive(const std::string& folder);

// Local time in the fixed 24-character form "Wed Jan 02 02:03:55 1980" (English names).
std::string FormatFileTime(int64_t seconds);

std::string CurrentFolder();
bool SetCurrentFolder(const std::string& path);
std::string ExecutablePath();
// The folder that stands in for the Windows directory.
std::string SystemFolder();

bool IsReadableFile(const std::string& path);  // a regular file that opens for reading
bool IsExistingPath(const std::string& path);
int64_t RegularFileSize(const std::string& path);  // -1 when missing or not a regular file

// Creates an empty file; replace: an existing file is emptied, else it is left alone (false).
bool MakeNewFile(const std::string& path, bool replace);
// Opens a new file for writing; null when it exists or cannot be made.
FilePtr CreateExclusive(const std::string& path);
bool CopyFileNoReplace(const std::string& from, const std::string& to);
// Moves a file or folder; never replaces an existing destination.
bool MovePathNoReplace(const std::string& from, const std::string& to);
bool UnlinkFile(const std::string& path);
bool MakeFolder(const std::string& path);
// Makes the folder and every missing folder above it.
bool MakeFolders(const std::string& path);
// Deletes the folder with everything in it; links are removed, never followed.
bool DeleteFolderTree(const std::string& path);
bool WriteByteAt(const std::string& path, int64_t position, uint8_t value);
std::optional<uint8_t> ReadByteAt(const std::string& path, int64_t position);

// Splits a stored relative path (backslash- or slash-separated) into its components. Nothing
// when it is absolute, names a drive, is empty, or has a ".." component; "." and empty
// components are dropped.
std::optional<std::vector<std::string>> SplitStoredPath(const std::string& stored);
// Joins components with backslashes, the stored form.
std::string JoinStoredPath(const std::string& relative);

// Creates (or replaces) the file at base/components..., making the folders on the way, without
// following links anywhere below base, so the file cannot land outside it.
FilePtr CreateFileBelow(const std::string& base, const std::vector<std::string>& components);

}  // namespace zarvo::sys
