// Memory blocks: numbered, zero-filled byte blocks with typed access and conversions.
//
// Blocks 1 to 257 exist for every command except copying, which takes 1 to 255 on both sides.
// Failures store runtime errors 5101-5108 (and the conversions' resource errors) and then do
// nothing further; readers return 0 after an error.
#pragma once

#include <cstdint>

#include "core/module.h"
#include "zarvo/memoryblocks.h"

namespace zarvo::memoryblocks {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);

constexpr int kMaxBlock = 257;
constexpr int kMaxCopyBlock = 255;
constexpr int kTableSize = kMaxBlock + 1;  // slot 0 is never used
constexpr uint32_t kPixelHeaderSize = 12;
constexpr uint32_t kSoundHeaderSize = 28;
constexpr uint32_t kMeshHeaderSize = 12;

int32_t ReadMemoryBlockFloatBits(int block, int position);  // the float's bit pattern

// Quiet interface for other modules: IDs outside 1 to 257 are ignored, and nothing is reported
// except by the checked make inside MakeBlockReturnPointer (5101, 5104, 5106).
uint8_t* MakeBlockReturnPointer(int block, int size);  // replaces any block with that ID
void DeleteBlock(int block);
int32_t BlockSize(int block);                          // 0 when absent
// Sets the recorded size of an existing block without reallocating; sizes from 1 up to the
// size the block was made with are accepted, anything else is ignored.
void SetBlockSize(int block, int size);
uint8_t* BlockPointer(int block);                      // null when absent

struct BlockTables {
  uint8_t* const* pointers;  // kTableSize entries, null where no block exists
  const int32_t* sizes;      // kTableSize entries
};
BlockTables GetBlockTables();

// The memory-block services other modules bind to (the file module's transfers).
struct BlockServices {
  uint8_t* (*MakeBlockReturnPointer)(int block, int size) = nullptr;
  uint8_t* (*BlockPointer)(int block) = nullptr;
  int32_t (*BlockSize)(int block) = nullptr;
};
BlockServices GetBlockServices();

}  // namespace zarvo::memoryblocks
