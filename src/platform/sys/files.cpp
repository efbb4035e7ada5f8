/*
 * Wraps POSIX calls into the file and folder operations declared in files.h. Folder walks open a
 * folder once and then name its entries relative to that descriptor with fstatat, openat and
 * unlinkat. The walks open subfolders with O_NOFOLLOW, so a name that is a link is not entered.
 * Where a DIR stream is needed, it gets a dup of the folder descriptor, because fdopendir takes
 * ownership of what it is given while the original is still used for the relative calls. Fd closes
 * descriptors when it goes out of scope, including on early returns.
 */
#include "platform/sys/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <functional>

namespace zarvo::sys {
namespace {

// Sole owner of a descriptor, movable but not copyable. release hands the number to a new owner
// (fdopen, fdopendir) without closing it.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Writes until every byte has gone, resuming after partial writes and EINTR. A write that returns
// 0 counts as failure so the loop cannot spin.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies through a 64 KiB stack buffer until read returns 0 (end of file, true). Any read or write
// error returns false.
bool CopyContents(int from, int to) {
  uint8_t buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(to, buffer, static_cast<size_t>(n))) return false;
  }
}

// Entries of an open folder, without "." and "..", sorted by name.
std::vector<FolderEntry> ReadEntries(DIR* dir, int dirFd) {
  // fstatat with flags 0 follows links, so a link to a folder lists as a folder. An entry whose
  // stat fails is kept as a non-folder.
  std::vector<FolderEntry> entries;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    FolderEntry entry{e->d_name, false};
    struct stat st {};
    if (::fstatat(dirFd, e->d_name, &st, 0) == 0) entry.isDirectory = S_ISDIR(st.st_mode);
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

// Appends regular files depth first. Recursion stops below 64 levels. Names are sorted per folder
// before descending, so the output is in name order at every level.
void CollectFiles(int dirFd, const std::string& prefix, int depth, std::vector<std::string>& out) {
  if (depth > 64) return;
  Fd own(::dup(dirFd));
  if (!own.valid()) return;
  // On success the DIR now owns the dup; if fdopendir fails, own still closes it.
  DirPtr dir(::fdopendir(own.get()));
  if (!dir) return;
  own.release();  // now owned by dir
  std::vector<std::pair<std::string, bool>> items;
  while (dirent* e = ::readdir(dir.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st {};
    // Entries are checked without following links first; sockets, devices and entries whose stat
    // fails are skipped.
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // Linked files are packed as files; linked folders are not entered.
      if (::fstatat(dirFd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) items.emplace_back(e->d_name, S_ISDIR(st.st_mode));
  }
  std::sort(items.begin(), items.end());
  for (const auto& [name, isDir] : items) {
    // Example: prefix "a" and name "b.txt" give "a/b.txt"; at the top level the prefix is empty
    // and the name stands alone.
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    if (!isDir) {
      out.push_back(relative);
      continue;
    }
    // O_NOFOLLOW keeps a folder that was replaced by a link after the stat from being entered.
    Fd sub(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub.valid()) CollectFiles(sub.get(), relative, depth + 1, out);
  }
}

// Removes name under parentFd. A non-folder, links included, is simply unlinked. A folder is
// emptied first and then removed, up to 256 levels deep.
bool DeleteTreeAt(int parentFd, const char* name, int depth) {
  struct stat st {};
  if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parentFd, name, 0) == 0;
  if (depth > 256) return false;
  Fd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return false;
  std::vector<std::string> names;
  {
    Fd own(::dup(fd.get()));
    if (!own.valid()) return false;
    DirPtr dir(::fdopendir(own.get()));
    if (!dir) return false;
    own.release();
    while (dirent* e = ::readdir(dir.get())) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
  }
  bool ok = true;
  // The recursive call comes before && ok, so every entry is still tried after a failure. The
  // final AT_REMOVEDIR fails if anything remained.
  for (const std::string& n : names) ok = DeleteTreeAt(fd.get(), n.c_str(), depth + 1) && ok;
  return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
}

}  // namespace

// statx follows links. When the file system keeps no birth time, created falls back to the earlier
// of the modification and status-change times.
std::optional<EntryInfo> GetEntryInfo(const std::string& path) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return std::nullopt;
  EntryInfo info;
  info.isDirectory = S_ISDIR(sx.stx_mode);
  info.isRegular = S_ISREG(sx.stx_mode);
  info.size = static_cast<int64_t>(sx.stx_size);
  info.written = sx.stx_mtime.tv_sec;
  if (sx.stx_mask & STATX_BTIME) {
    info.created = sx.stx_btime.tv_sec;
  } else {
    info.created = std::min<int64_t>(sx.stx_mtime.tv_sec, sx.stx_ctime.tv_sec);
  }
  return info;
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder, bool withDots) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  // fd stays open for ReadEntries' fstatat calls while the DIR stream gets its own copy.
  Fd own(::dup(fd.get()));
  if (!own.valid()) return std::nullopt;
  DirPtr dir(::fdopendir(own.get()));
  if (!dir) return std::nullopt;
  own.release();
  std::vector<FolderEntry> entries = ReadEntries(dir.get(), fd.get());
  // "." and ".." are put ahead of the sorted entries and marked as folders.
  if (withDots) entries.insert(entries.begin(), {FolderEntry{".", true}, FolderEntry{"..", true}});
  return entries;
}

std::vector<std::string> ListFilesRecursive(const std::string& folder) {
  std::vector<std::string> out;
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) CollectFiles(fd.get(), "", 0, out);
  return out;
}

std::string FormatFileTime(int64_t seconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t t = static_cast<time_t>(seconds);
  std::tm local{};
  // A time localtime_r cannot represent gives "".
  if (::localtime_r(&t, &local) == nullptr) return {};
  char text[64];
  // With a four-digit year the fields make exactly 24 characters. Example: 0 seconds with TZ=UTC
  // gives "Thu Jan 01 00:00:00 1970".
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return std::string(text).substr(0, 24);
}

std::string CurrentFolder() {
  std::string buffer(PATH_MAX, '\0');
  // getcwd fails, giving "", when the path does not fit in PATH_MAX.
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  // Trims the NUL padding left after the path in the preallocated buffer.
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

bool SetCurrentFolder(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

std::string ExecutablePath() {
  std::string buffer(PATH_MAX, '\0');
  // readlink does not NUL-terminate; its return value is the length kept by the resize.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

std::string SystemFolder() { return "/usr/share"; }

bool IsReadableFile(const std::string& path) {
  // The file is opened rather than checked with access, so the answer reflects an actual open for
  // reading.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat st {};
  return ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExistingPath(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

int64_t RegularFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

bool MakeNewFile(const std::string& path, bool replace) {
  // With replace, O_TRUNC empties an existing file. Without it, O_EXCL makes an existing name
  // fail. The mode 0666 is reduced by the umask, and the descriptor closes at once.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  Fd fd(::open(path.c_str(), flags, 0666));
  return fd.valid();
}

FilePtr CreateExclusive(const std::string& path) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd.valid()) return nullptr;
  FilePtr file(::fdopen(fd.get(), "wb"));
  // The FILE takes the descriptor only when fdopen succeeds; otherwise Fd closes it.
  if (file) fd.release();
  return file;
}

bool CopyFileNoReplace(const std::string& from, const std::string& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return false;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The new file gets the source's permission bits, minus the umask. O_EXCL refuses an existing
  // destination.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
  if (!out.valid()) return false;
  if (!CopyContents(in.get(), out.get())) {
    // On a failed copy the partial destination, which this call created, is closed and deleted.
    out.Reset();
    ::unlink(to.c_str());
    return false;
  }
  return true;
}

bool MovePathNoReplace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE makes the existence check and the move one step. EXDEV means the two paths
  // are on different file systems.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EXDEV) return false;
  // Across file systems a file is copied and the original removed.
  struct stat st {};
  // lstat limits the cross-file-system fallback to real regular files, so folders and links fail
  // there.
  if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!CopyFileNoReplace(from, to)) return false;
  return ::unlink(from.c_str()) == 0;
}

bool UnlinkFile(const std::string& path) {
  struct stat st {};
  // lstat means a link is removed itself, never its target. Folders are refused.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool MakeFolder(const std::string& path) { return !path.empty() && ::mkdir(path.c_str(), 0777) == 0; }

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  // Calls mkdir on each prefix that ends just before a '/', and on the whole path. Starting at 1
  // skips an empty prefix for absolute paths. Example: "a/b/c" makes "a", "a/b", "a/b/c".
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // EEXIST is accepted along the way, so the final stat confirms that the path really is a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFolderTree(const std::string& path) {
  struct stat st {};
  // lstat means a link to a folder is refused rather than followed.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return DeleteTreeAt(AT_FDCWD, path.c_str(), 0);
}

bool WriteByteAt(const std::string& path, int64_t position, uint8_t value) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Only positions inside the current size are written, so the file never grows.
  if (position < 0 || position >= st.st_size) return false;
  return ::pwrite(fd.get(), &value, 1, position) == 1;
}

std::optional<uint8_t> ReadByteAt(const std::string& path, int64_t position) {
  if (position < 0) return std::nullopt;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  uint8_t value = 0;
  // pread returns 0 past the end of the file, which gives nothing.
  if (!fd.valid() || ::pread(fd.get(), &value, 1, position) != 1) return std::nullopt;
  return value;
}

std::optional<std::vector<std::string>> SplitStoredPath(const std::string& stored) {
  // A leading separator makes the path absolute, and a second character ':' names a drive ("C:x").
  // Both are refused.
  if (stored.empty() || stored[0] == '\\' || stored[0] == '/') return std::nullopt;
  if (stored.size() >= 2 && stored[1] == ':') return std::nullopt;  // a drive
  std::vector<std::string> parts;
  size_t start = 0;
  // i == size closes the last component. Example: "a\\.\\b//c" gives {"a", "b", "c"}, and
  // "a\\..\\b" gives nothing.
  for (size_t i = 0; i <= stored.size(); ++i) {
    if (i < stored.size() && stored[i] != '\\' && stored[i] != '/') continue;
    std::string part = stored.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

std::string JoinStoredPath(const std::string& relative) {
  std::string stored = relative;
  // Example: "dir/file.txt" becomes "dir\\file.txt".
  std::replace(stored.begin(), stored.end(), '/', '\\');
  return stored;
}

FilePtr CreateFileBelow(const std::string& base, const std::vector<std::string>& components) {
  if (components.empty()) return nullptr;
  // Only base itself is opened following links; everything below it is opened with O_NOFOLLOW.
  Fd dir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return nullptr;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    const char* name = components[i].c_str();
    // EEXIST is accepted, and the openat that follows, with O_DIRECTORY and O_NOFOLLOW, rejects a
    // file or link that already holds the name.
    if (::mkdirat(dir.get(), name, 0777) != 0 && errno != EEXIST) return nullptr;
    Fd next(::openat(dir.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return nullptr;
    // The move closes the previous folder's descriptor; only the innermost one is kept.
    dir = std::move(next);
  }
  // Replacing means a new file: whatever had the name (a link, a file linked elsewhere) is
  // removed first rather than written through.
  const char* name = components.back().c_str();
  ::unlinkat(dir.get(), name, 0);
  // After the unlinkat, O_EXCL with O_NOFOLLOW only succeeds for a freshly created file. A folder
  // with the name survives the unlinkat and makes this fail.
  Fd file(::openat(dir.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) return nullptr;
  FilePtr out(::fdopen(file.get(), "wb"));
  if (out) file.release();
  return out;
}

}  // namespace zarvo::sys
