
/*
 * Keeps numbered byte blocks in a fixed table and offers commands to create, delete, copy and read
 * or write bytes, words, dwords and floats, each with checked numbers and positions. Multi-byte
 * values are little-endian. Conversions to and from images, bitmaps, sounds and meshes go through
 * hooks installed by the owning modules: a block holds 32-bit header words followed by the
 * payload. A quiet interface hands other modules raw pointers, sizes and the table addresses
 * themselves. All of these share the single table in State() and the hooks in Hooks().
 */
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/module_hooks.h"
#include "memoryblocks/conversion_hooks.h"
#include "memoryblocks/module.h"
#include "zarvo/memoryblocks.h"

namespace zarvo::memoryblocks {
namespace {

// kMaxResourceId bounds the bitmap, sound and mesh numbers; kMaxImageId bounds the image numbers.
constexpr int kMaxResourceId = 21999999;
constexpr int kMaxImageId = 22000000;

// The block table. Pointers and sizes are kept as two plain tables because other modules are
// handed their addresses; the table owns every block it points to.
class BlockTable {
 public:
  BlockTable() = default;
  BlockTable(const BlockTable&) = delete;
  BlockTable& operator=(const BlockTable&) = delete;
  // Destroying the table frees every block it still holds.
  ~BlockTable() { Clear(); }

  void Clear() {
    // free(nullptr) does nothing, so Clear also works on slots that were never filled.
    for (int i = 0; i < kTableSize; ++i) Free(i);
  }
  void Free(int block) {
    std::free(pointers[block]);
    pointers[block] = nullptr;
    sizes[block] = 0;
    capacities[block] = 0;
  }
  // Zero-filled; false when the memory could not be had.
  bool Allocate(int block, int32_t size) {
    // The CheckedMake path this code goes through has already ensured size > 0, so calloc never
    // gets zero.
    void* memory = std::calloc(static_cast<size_t>(size), 1);
    if (memory == nullptr) return false;
    pointers[block] = static_cast<uint8_t*>(memory);
    sizes[block] = size;
    capacities[block] = size;
    return true;
  }

  // These are indexed directly by block number. Allocate is reached only through CheckedMake,
  // which calls InRange, and InRange requires at least 1, so slot 0 is never filled.
  std::array<uint8_t*, kTableSize> pointers{};
  std::array<int32_t, kTableSize> sizes{};
  std::array<int32_t, kTableSize> capacities{};  // size at allocation: SetBlockSize may not exceed it
};

struct MemoryBlocksState {
  BlockTable table;
  CoreData* core = nullptr;
};

// Function-local statics, created on first use, so the state is there before any Constructor runs.
MemoryBlocksState& State() {
  static MemoryBlocksState state;
  return state;
}

ConversionHooks& Hooks() {
  static ConversionHooks hooks;
  return hooks;
}

bool InRange(int block) { return block >= 1 && block <= kMaxBlock; }

// ID and existence checks shared by the accessors; reports and returns null on failure.
uint8_t* CheckedBlock(int block) {
  if (!InRange(block)) {
    RaiseRuntimeError(kMemblockNumberIllegal);
    return nullptr;
  }
  uint8_t* memory = State().table.pointers[block];
  // A missing block is reported, and the null pointer is returned so the caller stops.
  if (memory == nullptr) RaiseRuntimeError(kMemblockNotFound);
  return memory;
}

// Position check for an access of `width` bytes; reports 5105.
bool CheckedPosition(int block, int position, int width) {
  const int64_t size = State().table.sizes[block];
  // The sum is done in 64 bits so that a position near INT_MAX cannot wrap. For example, position
  // 2147483646 with width 4 sums to 2147483650, which is above any size, where 32-bit arithmetic
  // would overflow.
  if (position < 0 || int64_t(position) + width > size) {
    RaiseRuntimeError(kMemblockPositionIllegal);
    return false;
  }
  return true;
}

// The checks run in this order: number range, already exists, size <= 0, then size above int32 max
// or allocation failure. Each one raises its own error and returns null.
uint8_t* CheckedMake(int block, int64_t size) {
  if (!InRange(block)) {
    RaiseRuntimeError(kMemblockNumberIllegal);
    return nullptr;
  }
  if (State().table.pointers[block] != nullptr) {
    RaiseRuntimeError(kMemblockAlreadyExists);
    return nullptr;
  }
  if (size <= 0) {
    RaiseRuntimeError(kMemblockSizeIllegal);
    return nullptr;
  }
  // size is 64-bit because StoreConverted adds a header to a 32-bit payload, and that sum can
  // exceed int32 max; it is then reported as not made.
  if (size > std::numeric_limits<int32_t>::max() || !State().table.Allocate(block, static_cast<int32_t>(size))) {
    RaiseRuntimeError(kMemblockNotMade);
    return nullptr;
  }
  return State().table.pointers[block];
}

// Writes little-endian: 0x12345678 is stored as the bytes 78 56 34 12.
void PutU32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
  at[2] = uint8_t(value >> 16);
  at[3] = uint8_t(value >> 24);
}

uint32_t GetU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Replaces the block with header + payload (a conversion always replaces what was there).
void StoreConverted(int block, const uint32_t* header, uint32_t headerWords, const uint8_t* payload,
                    uint32_t payloadSize) {
  const uint32_t headerSize = headerWords * 4;
  // The old block is freed first so CheckedMake does not report it as already existing. If the new
  // allocation fails, the number is left empty.
  State().table.Free(block);
  uint8_t* memory = CheckedMake(block, int64_t(headerSize) + payloadSize);
  if (memory == nullptr) return;
  // Each header value is written as a little-endian dword at offset i * 4, and the payload starts
  // right after the last one.
  for (uint32_t i = 0; i < headerWords; ++i) PutU32(memory + i * 4, header[i]);
  if (payload != nullptr && payloadSize > 0) std::memcpy(memory + headerSize, payload, payloadSize);
}

void BlockFromPixels(int block, int id, GetPixelsHook hook, bool isImage) {
  PixelData pixels;
  // pixels starts zeroed, so a missing hook looks the same as a missing resource: data stays null.
  if (hook != nullptr) hook(id, &pixels, 1);
  if (pixels.data == nullptr) {
    if (isImage) {
      // Without a hook, a missing image is always reported as not found; the lock-failed error
      // needs a hook that returned size 1.
      RaiseRuntimeError(hook != nullptr && pixels.size == 1 ? kImageLockFailed : kImageNotFound);
      return;
    }
    // The screen is never missing: when its surface cannot be locked only the header is kept.
    if (hook == nullptr || id != 0) {
      RaiseRuntimeError(kBitmapNotFound);
      return;
    }
    // size is reset so that StoreConverted makes a header-only block of 3 * 4 = 12 bytes holding
    // width, height and depth.
    pixels.size = 0;
  }
  const uint32_t header[3] = {pixels.width, pixels.height, pixels.depth};
  StoreConverted(block, header, 3, pixels.data, pixels.size);
  // The release call is made only when the hook handed over a copy.
  if (pixels.data != nullptr) hook(id, &pixels, 0);
}

// Header and payload of a pixel block, checked against the block's size.
bool ReadPixelBlock(int block, uint32_t& width, uint32_t& height, uint32_t& depth, uint32_t& length) {
  const uint8_t* memory = CheckedBlock(block);
  if (memory == nullptr) return false;
  const int64_t size = State().table.sizes[block];
  if (size < int64_t(kPixelHeaderSize)) {
    RaiseRuntimeError(kMemblockPositionIllegal);
    return false;
  }
  width = GetU32(memory);
  height = GetU32(memory + 4);
  depth = GetU32(memory + 8);
  // The payload length is height * (depth / 8) * width, computed in 64 bits. For example, 640 x
  // 480 at depth 32 gives 480 * 4 * 640 = 1228800 bytes. A depth below 8 gives 0.
  const uint64_t bytes = uint64_t(height) * (depth / 8) * width;
  if (bytes > uint64_t(size - kPixelHeaderSize)) {
    RaiseRuntimeError(kMemblockPositionIllegal);
    return false;
  }
  // bytes is no larger than the block's int32 size, so the narrowing cast keeps the value.
  length = static_cast<uint32_t>(bytes);
  return true;
}

}  // namespace

// ---- conversion hooks -----------------------------------------------------------------------

void SetImageConversionHooks(GetPixelsHook get, SetPixelsHook set) {
  Hooks().GetImageData = get;
  Hooks().SetImageData = set;
}
void SetBitmapConversionHooks(GetPixelsHook get, SetPixelsHook set) {
  Hooks().GetBitmapData = get;
  Hooks().SetBitmapData = set;
}
void SetSoundConversionHooks(GetSoundHook get, SetSoundHook set) {
  Hooks().GetSoundData = get;
  Hooks().SetSoundData = set;
}
void SetMeshConversionHooks(GetMeshHook get, SetMeshHook set) {
  Hooks().GetMeshData = get;
  Hooks().SetMeshData = set;
}
const ConversionHooks& GetConversionHooks() { return Hooks(); }

// ---- module entry points --------------------------------------------------------------------

bool Constructor() {
  // Only the blocks are freed; the hooks stay as installed, since other modules may have set them
  // earlier.
  State().table.Clear();
  return true;
}

void Destructor() { State().table.Clear(); }

void PassCoreData(CoreData* core, int) { State().core = core; }

// This module holds no device resources, so there is nothing to refresh.
void RefreshD3D(int) {}

void Register(ModuleHooks& hooks) {
  // Registers the four entry points under ModuleId::MemoryBlocks.
  ModuleEntry& m = hooks.Add(ModuleId::MemoryBlocks);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
}

// ---- commands -------------------------------------------------------------------------------

}  // namespace zarvo::memoryblocks

namespace zarvo {
using namespace memoryblocks;

// Errors come from CheckedMake; the pointer it returns is dropped.
void MakeMemoryBlock(int block, int size) { CheckedMake(block, size); }

void DeleteMemoryBlock(int block) {
  // CheckedBlock reports a bad number or a missing block, so only an existing block is freed.
  if (CheckedBlock(block) != nullptr) State().table.Free(block);
}

int MemoryBlockExists(int block) {
  // Unlike the accessors, a missing block gives 0 with no error; only a bad number is reported.
  if (!InRange(block)) {
    RaiseRuntimeError(kMemblockNumberIllegal);
    return 0;
  }
  return State().table.pointers[block] != nullptr ? 1 : 0;
}

void* GetMemoryBlockPointer(int block) { return CheckedBlock(block); }

// Sizes are read only after CheckedBlock succeeds, so a failure returns 0.
int GetMemoryBlockSize(int block) { return CheckedBlock(block) != nullptr ? State().table.sizes[block] : 0; }

void CopyMemoryBlock(int fromBlock, int toBlock, int fromPosition, int toPosition, int count) {
  auto checkId = [](int block) {
    // Block numbers here are bounded by kMaxCopyBlock rather than by InRange.
    if (block < 1 || block > kMaxCopyBlock) {
      RaiseRuntimeError(kMemblockNumberIllegal);
      return false;
    }
    if (State().table.pointers[block] == nullptr) {
      RaiseRuntimeError(kMemblockNotFound);
      return false;
    }
    return true;
  };
  if (!checkId(fromBlock) || !checkId(toBlock)) return;
  const int64_t fromSize = State().table.sizes[fromBlock];
  const int64_t toSize = State().table.sizes[toBlock];
  // Each start must lie inside its block even when count is 0. For example, with a 10-byte source,
  // fromPosition 10 with count 0 is rejected, while fromPosition 6 with count 4 passes (6 + 4 =
  // 10).
  if (count < 0 || fromPosition < 0 || fromPosition >= fromSize || toPosition < 0 || toPosition >= toSize ||
      fromSize < int64_t(fromPosition) + count || toSize < int64_t(toPosition) + count) {
    RaiseRuntimeError(kMemblockPositionIllegal);
    return;
  }
  // Both ends may be the same block.
  std::memmove(State().table.pointers[toBlock] + toPosition, State().table.pointers[fromBlock] + fromPosition,
               static_cast<size_t>(count));
}

void WriteMemoryBlockByte(int block, int position, int value) {
  uint8_t* memory = CheckedBlock(block);
  if (memory == nullptr || !CheckedPosition(block, position, 1)) return;
  // The position is checked before the value, so a bad position reports the position error even
  // when the value is also out of range.
  if (value < 0 || value > 255) {
    RaiseRuntimeError(kMemblockByteIllegal);
    return;
  }
  memory[position] = uint8_t(value);
}

int ReadMemoryBlockByte(int block, int position) {
  const uint8_t* memory = CheckedBlock(block);
  if (memory == nullptr || !CheckedPosition(block, position, 1)) return 0;
  return memory[position];
}

void WriteMemoryBlockWord(int block, int position, int value) {
  uint8_t* memory = CheckedBlock(block);
  if (memory == nullptr || !CheckedPosition(block, position, 2)) return;
  if (value < 0 || value > 65535) {
    RaiseRuntimeError(kMemblockWordIllegal);
    return;
  }
  // Stored low byte first.
  memory[position] = uint8_t(value);
  memory[position + 1] = uint8_t(value >> 8);
}

int ReadMemoryBlockWord(int block, int position) {
  const uint8_t* memory = CheckedBlock(block);
  if (memory == nullptr || !CheckedPosition(block, position, 2)) return 0;
  // Little-endian: the bytes 0x34, 0x12 read as 0x1234, which is 4660.
  return memory[position] | memory[position + 1] << 8;
}

void WriteMemoryBlockDword(int block, int position, uint32_t value) {
  uint8_t* memory = CheckedBlock(block);
  if (memory == nullptr || !CheckedPosition(block, position, 4)) return;
  PutU32(memory + position, value);
}

uint32_t ReadMemoryBlockDword(int block, int position) {
  const uint8_t* memory = CheckedBlock(block);
  if (memory == nullptr || !CheckedPosition(block, position, 4)) return 0;
  return GetU32(memory + position);
}

void WriteMemoryBlockFloat(int block, int position, float value) {
  uint32_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  // memcpy copies the float's bit pattern into an integer without breaking aliasing rules, and the
  // pattern is stored as a dword.
  std::memcpy(&bits, &value, sizeof bits);
  WriteMemoryBlockDword(block, position, bits);
}

}  // namespace zarvo

namespace zarvo::memoryblocks {

// Returns the raw bits of the stored float; failed checks return 0, which ReadMemoryBlockFloat
// turns into 0.0f.
int32_t ReadMemoryBlockFloatBits(int block, int position) {
  return static_cast<int32_t>(ReadMemoryBlockDword(block, position));
}

}  // namespace zarvo::memoryblocks

namespace zarvo {
using namespace memoryblocks;

float ReadMemoryBlockFloat(int block, int position) {
  const int32_t bits = ReadMemoryBlockFloatBits(block, position);
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void MakeMemoryBlockFromBitmap(int block, int bitmap) {
  if (!InRange(block)) return RaiseRuntimeError(kMemblockNumberIllegal);
  // Bitmap number 0 is accepted, which lets BlockFromPixels treat it as the screen.
  if (bitmap < 0 || bitmap > kMaxResourceId) return RaiseRuntimeError(kBitmapNumberIllegal);
  BlockFromPixels(block, bitmap, Hooks().GetBitmapData, false);
}

void MakeMemoryBlockFromImage(int block, int image) {
  if (!InRange(block)) return RaiseRuntimeError(kMemblockNumberIllegal);
  if (image < 1 || image > kMaxImageId) return RaiseRuntimeError(kImageNumberIllegal);
  BlockFromPixels(block, image, Hooks().GetImageData, true);
}

void MakeBitmapFromMemoryBlock(int bitmap, int block) {
  uint32_t width = 0, height = 0, depth = 0, length = 0;
  // The block is checked before the bitmap number, so a bad block is reported first.
  if (!ReadPixelBlock(block, width, height, depth, length)) return;
  if (bitmap < 0 || bitmap > kMaxResourceId) return RaiseRuntimeError(kBitmapNumberIllegal);
  if (Hooks().SetBitmapData == nullptr) return RaiseRuntimeError(kBitmapNotFound);
  // Only length bytes are described to the hook; any bytes past that are ignored.
  Hooks().SetBitmapData(bitmap, width, height, depth, State().table.pointers[block] + kPixelHeaderSize, length);
}

void MakeImageFromMemoryBlock(int image, int block) {
  uint32_t width = 0, height = 0, depth = 0, length = 0;
  if (!ReadPixelBlock(block, width, height, depth, length)) return;
  if (image < 1 || image > kMaxImageId) return RaiseRuntimeError(kImageNumberIllegal);
  if (Hooks().SetImageData == nullptr) return RaiseRuntimeError(kImageNotFound);
  Hooks().SetImageData(image, width, height, depth, State().table.pointers[block] + kPixelHeaderSize, length);
}

void MakeMemoryBlockFromSound(int block, int sound) {
  if (!InRange(block)) return RaiseRuntimeError(kMemblockNumberIllegal);
  if (sound < 1 || sound > kMaxResourceId) return RaiseRuntimeError(kSoundNumberIllegal);
  const GetSoundHook hook = Hooks().GetSoundData;
  SoundData data;
  if (hook != nullptr) hook(sound, &data, 1);
  if (data.data == nullptr) return RaiseRuntimeError(kSoundNotFound);
  const WaveFormat& f = data.format;
  const uint32_t header[7] = {f.formatTag, f.channels,      f.samplesPerSecond, f.averageBytesPerSecond,
                              f.blockAlign, f.bitsPerSample, f.extraSize};
  StoreConverted(block, header, 7, data.data, data.size);
  // The release call follows even when StoreConverted could not make the block, so the owning
  // module's copy is always given back.
  hook(sound, &data, 0);
}

void MakeSoundFromMemoryBlock(int sound, int block) {
  const uint8_t* memory = CheckedBlock(block);
  if (memory == nullptr) return;
  const int32_t size = State().table.sizes[block];
  // The seven header dwords sit at offsets 0 to 24, in WaveFormat field order.
  if (size < int32_t(kSoundHeaderSize)) return RaiseRuntimeError(kMemblockPositionIllegal);
  if (sound < 1 || sound > kMaxResourceId) return RaiseRuntimeError(kSoundNumberIllegal);
  if (Hooks().SetSoundData == nullptr) return RaiseRuntimeError(kSoundNotFound);
  WaveFormat f;
  f.formatTag = GetU32(memory);
  f.channels = GetU32(memory + 4);
  f.samplesPerSecond = GetU32(memory + 8);
  f.averageBytesPerSecond = GetU32(memory + 12);
  f.blockAlign = GetU32(memory + 16);
  f.bitsPerSample = GetU32(memory + 20);
  f.extraSize = GetU32(memory + 24);
  // Everything after the header is passed to the hook as samples, with no check against the format
  // fields.
  Hooks().SetSoundData(sound, f, memory + kSoundHeaderSize, uint32_t(size) - kSoundHeaderSize);
}

void MakeMemoryBlockFromMesh(int block, int mesh) {
  if (!InRange(block)) return RaiseRuntimeError(kMemblockNumberIllegal);
  if (mesh < 1 || mesh > kMaxResourceId) return RaiseRuntimeError(kMeshNumberIllegal);
  const GetMeshHook hook = Hooks().GetMeshData;
  MeshData data;
  if (hook != nullptr) hook(mesh, &data, 1);
  if (data.data == nullptr) return RaiseRuntimeError(kMeshNotFound);
  const uint32_t header[3] = {data.fvf, data.vertexSize, data.vertexCount};
  StoreConverted(block, header, 3, data.data, data.size);
  hook(mesh, &data, 0);
}

void MakeMeshFromMemoryBlock(int mesh, int block) {
  const uint8_t* memory = CheckedBlock(block);
  if (memory == nullptr) return;
  const int64_t size = State().table.sizes[block];
  if (size < int64_t(kMeshHeaderSize)) return RaiseRuntimeError(kMemblockPositionIllegal);
  const uint32_t fvf = GetU32(memory);
  const uint32_t vertexSize = GetU32(memory + 4);
  const uint32_t vertexCount = GetU32(memory + 8);
  // vertexSize * vertexCount is computed in 64 bits. For example, 32-byte vertices with 100
  // vertices need 3200 bytes after the header.
  if (uint64_t(vertexSize) * vertexCount > uint64_t(size - kMeshHeaderSize)) return RaiseRuntimeError(kMemblockPositionIllegal);
  if (mesh < 1 || mesh > kMaxResourceId) return RaiseRuntimeError(kMeshNumberIllegal);
  if (Hooks().SetMeshData == nullptr) return RaiseRuntimeError(kMeshNotFound);
  Hooks().SetMeshData(mesh, fvf, vertexSize, memory + kMeshHeaderSize, vertexCount);
}

// Runs the same path as MakeMeshFromMemoryBlock, so the hook decides what happens to an existing
// mesh.
void ChangeMeshFromMemoryBlock(int mesh, int block) { MakeMeshFromMemoryBlock(mesh, block); }

}  // namespace zarvo

namespace zarvo::memoryblocks {

// ---- quiet interface ------------------------------------------------------------------------

uint8_t* MakeBlockReturnPointer(int block, int size) {
  // An existing block is freed first, so this replaces it; any errors come from CheckedMake.
  if (InRange(block)) State().table.Free(block);
  return CheckedMake(block, size);
}

void DeleteBlock(int block) {
  // No error is raised for a bad number or a missing block.
  if (InRange(block)) State().table.Free(block);
}

// Freed slots read 0, since Free zeroes the size.
int32_t BlockSize(int block) { return InRange(block) ? State().table.sizes[block] : 0; }

void SetBlockSize(int block, int size) {
  if (!InRange(block) || State().table.pointers[block] == nullptr) return;
  // The size may shrink and then grow again up to the size at allocation. For example, a 100-byte
  // block accepts 50 and then 100, but not 101; values outside that range are ignored.
  if (size < 1 || size > State().table.capacities[block]) return;
  State().table.sizes[block] = size;
}

uint8_t* BlockPointer(int block) { return InRange(block) ? State().table.pointers[block] : nullptr; }

// Hands out the table's own array addresses; other modules index them by block number.
BlockTables GetBlockTables() { return {State().table.pointers.data(), State().table.sizes.data()}; }

// Gives other modules function pointers to the quiet calls.
BlockServices GetBlockServices() {
  BlockServices services;
  services.MakeBlockReturnPointer = &MakeBlockReturnPointer;
  services.BlockPointer = &BlockPointer;
  services.BlockSize = &BlockSize;
  return services;
}

}  // namespace zarvo::memoryblocks
