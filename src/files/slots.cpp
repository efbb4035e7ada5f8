// File slots: typed reads and writes, file and folder blocks, memory-block transfers.
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <type_traits>

#include "common/returned_text.h"
#include "core/errors.h"
#include "files/files_state.h"
#include "zarvo/files.h"

namespace zarvo::files {
namespace {

constexpr size_t kMaxLine = 1023;
constexpr int32_t kMaxStoredPath = 4096;
constexpr size_t kChunk = 64 * 1024;

// Reads up to size bytes; the end flag is set when fewer came.
size_t ReadRaw(Slot& slot, void* data, size_t size) {
  const size_t got = size > 0 ? std::fread(data, 1, size, slot.file.get()) : 0;
  if (got < size) slot.end = true;
  return got;
}

bool WriteRaw(Slot& slot, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, slot.file.get()) == size;
}

// Writes become visible to other readers at once, as unbuffered system writes would be.
bool Flush(Slot& slot) { return std::fflush(slot.file.get()) == 0; }

uint32_t ReadU32(Slot& slot, bool& ok) {
  uint8_t b[4] = {};
  ok = ReadRaw(slot, b, 4) == 4;
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool WriteU32(Slot& slot, uint32_t value) {
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return WriteRaw(slot, b, 4);
}

// Bytes between the slot's position and the end of its file.
int64_t Remaining(Slot& slot) {
  struct stat st {};
  const long position = std::ftell(slot.file.get());
  if (position < 0 || ::fstat(::fileno(slot.file.get()), &st) != 0) return 0;
  return st.st_size > position ? st.st_size - position : 0;
}

Slot* OpenSlot(int slot) { return OpenFile(slot) != nullptr ? &State().slots[slot] : nullptr; }

// Copies count bytes from the slot to out (or drops them when out is null); false when the
// file ran out first.
bool CopyOut(Slot& slot, std::FILE* out, int64_t count) {
  uint8_t buffer[kChunk];
  while (count > 0) {
    const size_t want = count < int64_t(kChunk) ? size_t(count) : kChunk;
    const size_t got = ReadRaw(slot, buffer, want);
    if (out != nullptr && got > 0) std::fwrite(buffer, 1, got, out);
    if (got < want) return false;
    count -= int64_t(got);
  }
  return true;
}

// Reads a file block's size. False when it is cut short or larger than what the file still
// holds (a size from the file is never trusted); the end flag is then set.
bool ReadBlockSize(Slot& slot, int32_t& size) {
  bool ok = false;
  size = static_cast<int32_t>(ReadU32(slot, ok));
  if (!ok) return false;
  if (size < 0 || size > Remaining(slot)) {
    slot.end = true;
    return false;
  }
  return true;
}

// Writes a file as a file block; false (and nothing written) when it cannot be opened or is
// too large for the block's size field. A file that shrinks while read is padded with zeros.
bool PackFileBlock(Slot& slot, const std::string& path, bool emptyWhenUnreadable) {
  sys::FilePtr in(std::fopen(path.c_str(), "rbe"));
  struct stat st {};
  if (!in || ::fstat(::fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    return emptyWhenUnreadable && WriteU32(slot, 0);
  }
  int64_t left = st.st_size;
  if (!WriteU32(slot, static_cast<uint32_t>(left))) return false;
  uint8_t buffer[kChunk];
  while (left > 0) {
    const size_t want = left < int64_t(kChunk) ? size_t(left) : kChunk;
    size_t got = std::fread(buffer, 1, want, in.get());
    if (got < want) {
      std::memset(buffer + got, 0, want - got);
      got = want;
    }
    if (!WriteRaw(slot, buffer, got)) return false;
    left -= int64_t(got);
  }
  return true;
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The memory-block transfers' shared checks; null after reporting.
Slot* TransferSlot(int slot, int block) {
  if (!ValidSlot(slot)) {
    RaiseRuntimeError(kFileSlotIllegal);
    return nullptr;
  }
  Slot* s = OpenSlot(slot);
  if (s == nullptr) {
    RaiseRuntimeError(kFileSlotNotOpen);
    return nullptr;
  }
  if (block < 1 || block > memoryblocks::kMaxCopyBlock) {
    RaiseRuntimeError(kMemblockNumberIllegal);
    return nullptr;
  }
  if (State().blocks.MakeBlockReturnPointer == nullptr) return nullptr;
  return s;
}

// Makes the block and fills it from the slot.
void FillBlock(Slot& slot, int block, int64_t size) {
  if (size <= 0) return RaiseRuntimeError(kFileBlockNotRead);
  uint8_t* memory = size <= INT32_MAX ? State().blocks.MakeBlockReturnPointer(block, static_cast<int>(size)) : nullptr;
  if (memory == nullptr) return RaiseRuntimeError(kMemblockNotMade);
  ReadRaw(slot, memory, static_cast<size_t>(size));
}

void WriteBlock(int slot, int block, bool withSize) {
  Slot* s = TransferSlot(slot, block);
  if (s == nullptr) return;
  const uint8_t* memory = State().blocks.BlockPointer(block);
  if (memory == nullptr) return RaiseRuntimeError(kMemblockNotFound);
  const int32_t size = State().blocks.BlockSize(block);
  const bool ok = (!withSize || WriteU32(*s, static_cast<uint32_t>(size))) && WriteRaw(*s, memory, size_t(size)) &&
                  Flush(*s);
  if (!ok) RaiseRuntimeError(kFileBlockNotWritten);
}

template <typename T, size_t N>
T ReadLittle(int slot) {
  Slot* s = OpenSlot(slot);
  if (s == nullptr) return T{};
  uint8_t b[4] = {};
  ReadRaw(*s, b, N);
  uint32_t value = 0;
  for (size_t i = 0; i < N; ++i) value |= uint32_t(b[i]) << (8 * i);
  if constexpr (std::is_same_v<T, float>) {
    float f = 0;
    std::memcpy(&f, &value, sizeof f);
    return f;
  } else {
    return static_cast<T>(value);
  }
}

void WriteLittle(int slot, uint32_t value, size_t bytes) {
  Slot* s = OpenSlot(slot);
  if (s == nullptr) return;
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  if (WriteRaw(*s, b, bytes)) Flush(*s);
}

}  // namespace

}  // namespace zarvo::files

namespace zarvo {
using namespace files;

void OpenToRead(int slot, const char* givenFile) {
  const std::string file = Text(givenFile);
  if (!ValidSlot(slot)) return RaiseRuntimeError(kFileSlotIllegal);
  Slot& s = State().slots[slot];
  if (s.file) return RaiseRuntimeError(kFileSlotInUse);
  const std::optional<std::string> name = ResolveName(file);
  if (!name || !sys::IsReadableFile(*name)) return RaiseRuntimeError(kFileNotFound);
  PrepareName(*name);
  s.file.reset(std::fopen(name->c_str(), "rbe"));  // e: not inherited by started programs
  if (!s.file) return ReleaseName(*name);
  s.end = false;
  s.keepsName = true;
  s.name = *name;
}

void OpenToWrite(int slot, const char* givenFile) {
  const std::string file = Text(givenFile);
  if (!ValidSlot(slot) || State().slots[slot].file || file.empty()) return;
  Slot& s = State().slots[slot];
  s.file = sys::CreateExclusive(file);
  s.end = false;
}

void CloseFile(int slot) {
  if (ValidSlot(slot)) CloseSlot(State().slots[slot]);
}

int ReadByte(int slot) { return ReadLittle<int, 1>(slot) & 0xFF; }
int ReadWord(int slot) { return ReadLittle<int, 2>(slot) & 0xFFFF; }
int32_t ReadLong(int slot) { return ReadLittle<int32_t, 4>(slot); }
float ReadFloat(int slot) { return ReadLittle<float, 4>(slot); }

const char* ReadString(int slot) {
  static ReturnedText returned;
  Slot* s = OpenSlot(slot);
  if (s == nullptr) return returned.Keep({});
  std::string line;
  for (;;) {
    if (line.size() == kMaxLine) break;  // the rest of a longer line comes with the next call
    const int c = std::fgetc(s->file.get());
    if (c == EOF) {
      s->end = true;
      break;
    }
    if (c >= 32 || c == 9) {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (c == 13 && std::fgetc(s->file.get()) == EOF) s->end = true;
    break;
  }
  return returned.Keep(line);
}

void WriteByte(int slot, int value) { WriteLittle(slot, static_cast<uint32_t>(value), 1); }
void WriteWord(int slot, int value) { WriteLittle(slot, static_cast<uint32_t>(value), 2); }
void WriteLong(int slot, int32_t value) { WriteLittle(slot, static_cast<uint32_t>(value), 4); }
void WriteFloat(int slot, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  WriteLittle(slot, bits, 4);
}

void WriteString(int slot, const char* givenText) {
  const std::string text = Text(givenText);
  Slot* s = OpenSlot(slot);
  if (s == nullptr) return;
  if (WriteRaw(*s, text.data(), text.size()) && WriteRaw(*s, "\r\n", 2)) Flush(*s);
}

void SkipBytes(int slot, int count) {
  Slot* s = OpenSlot(slot);
  if (s != nullptr && count > 0) CopyOut(*s, nullptr, count);
}

void ReadFileBlock(int slot, const char* givenFile) {
  const std::string file = Text(givenFile);
  Slot* s = OpenSlot(slot);
  if (s == nullptr || file.empty()) return;
  const std::string parent = ParentFolder(file);
  if (!parent.empty()) sys::MakeFolders(parent);
  int32_t size = 0;
  if (!ReadBlockSize(*s, size)) return;
  sys::FilePtr out(std::fopen(file.c_str(), "wbe"));
  CopyOut(*s, out.get(), size);
}

void WriteFileBlock(int slot, const char* givenFile) {
  const std::string file = Text(givenFile);
  Slot* s = OpenSlot(slot);
  if (s != nullptr && PackFileBlock(*s, file, false)) Flush(*s);
}

void ReadDirBlock(int slot, const char* givenFolder) {
  const std::string folder = Text(givenFolder);
  Slot* s = OpenSlot(slot);
  if (s == nullptr || folder.empty() || !sys::MakeFolders(folder)) return;
  bool ok = false;
  const int32_t count = static_cast<int32_t>(ReadU32(*s, ok));
  for (int32_t i = 0; ok && i < count; ++i) {
    const int32_t length = static_cast<int32_t>(ReadU32(*s, ok));
    if (!ok) break;
    if (length < 1 || length > kMaxStoredPath || length > Remaining(*s)) {
      s->end = true;
      break;
    }
    std::string stored(static_cast<size_t>(length), '\0');
    ReadRaw(*s, stored.data(), stored.size());
    stored.resize(std::strlen(stored.c_str()));
    // Paths come from the file: one that would leave the folder is refused and its data skipped.
    const auto components = sys::SplitStoredPath(stored);
    int32_t size = 0;
    if (!ReadBlockSize(*s, size)) break;
    sys::FilePtr out = components ? sys::CreateFileBelow(folder, *components) : nullptr;
    ok = CopyOut(*s, out.get(), size);
  }
}

void WriteDirBlock(int slot, const char* givenFolder) {
  const std::string folder = Text(givenFolder);
  Slot* s = OpenSlot(slot);
  if (s == nullptr || folder.empty()) return;
  const auto info = sys::GetEntryInfo(folder);
  if (!info || !info->isDirectory) return;
  std::vector<std::string> files;
  for (std::string& relative : sys::ListFilesRecursive(folder)) {
    const auto file = sys::GetEntryInfo(folder + "/" + relative);
    if (file && file->size <= INT32_MAX) files.push_back(std::move(relative));
  }
  if (!WriteU32(*s, static_cast<uint32_t>(files.size()))) return;
  for (const std::string& relative : files) {
    const std::string stored = sys::JoinStoredPath(relative);
    // Every counted entry is written, with an empty block if its file cannot be read now.
    if (!WriteU32(*s, static_cast<uint32_t>(stored.size() + 1)) || !WriteRaw(*s, stored.c_str(), stored.size() + 1) ||
        !PackFileBlock(*s, folder + "/" + relative, true)) {
      break;
    }
  }
  Flush(*s);
}

void ReadMemoryBlockFromFile(int slot, int block) {
  Slot* s = TransferSlot(slot, block);
  if (s == nullptr) return;
  bool ok = false;
  const int32_t size = static_cast<int32_t>(ReadU32(*s, ok));
  // The size comes from the file: it must be there in full before anything is made.
  if (!ok || size <= 0 || size > Remaining(*s)) return RaiseRuntimeError(kFileBlockNotRead);
  FillBlock(*s, block, size);
}

void LoadFileIntoMemoryBlock(int block, int slot) {
  Slot* s = TransferSlot(slot, block);
  if (s == nullptr) return;
  struct stat st {};
  if (::fstat(::fileno(s->file.get()), &st) != 0) return RaiseRuntimeError(kFileBlockNotRead);
  FillBlock(*s, block, st.st_size);
}

void WriteMemoryBlockToFile(int slot, int block) { WriteBlock(slot, block, true); }
void WriteMemoryBlockDataToFile(int slot, int block) { WriteBlock(slot, block, false); }

int FileOpen(int slot) { return OpenFile(slot) != nullptr ? 1 : 0; }
int FileEnd(int slot) { return ValidSlot(slot) && State().slots[slot].end ? 1 : 0; }

}  // namespace zarvo
