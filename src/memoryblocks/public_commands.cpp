/*
 * Public memory-block commands, each passing its arguments unchanged to the memblocks
 * implementation, where block ranges are checked and errors are stored. ReadMemoryBlockFloat is
 * the only wrapper that does work of its own: the implementation returns the stored float as its
 * raw bit pattern in an int32_t, and the wrapper turns that back into a float.
 */
#include "zarvo/memoryblocks.h"

#include <cstring>

#include "memoryblocks/memblocks.h"

namespace zarvo {

void MakeMemoryBlock(int block, int size) { memblocks::MakeMemoryBlock(block, size); }
void DeleteMemoryBlock(int block) { memblocks::DeleteMemoryBlock(block); }
int MemoryBlockExists(int block) { return memblocks::MemoryBlockExists(block); }
void* GetMemoryBlockPointer(int block) { return memblocks::GetMemoryBlockPointer(block); }
int GetMemoryBlockSize(int block) { return memblocks::GetMemoryBlockSize(block); }
// Source block and position come first, then destination, then the byte count; copies take blocks
// 1 to 255 on both sides rather than 1 to 257.
void CopyMemoryBlock(int fromBlock, int toBlock, int fromPosition, int toPosition, int count) {
  memblocks::CopyMemoryBlock(fromBlock, toBlock, fromPosition, toPosition, count);
}

void WriteMemoryBlockByte(int block, int position, int value) { memblocks::WriteMemoryBlockByte(block, position, value); }
int ReadMemoryBlockByte(int block, int position) { return memblocks::ReadMemoryBlockByte(block, position); }
void WriteMemoryBlockWord(int block, int position, int value) { memblocks::WriteMemoryBlockWord(block, position, value); }
int ReadMemoryBlockWord(int block, int position) { return memblocks::ReadMemoryBlockWord(block, position); }
void WriteMemoryBlockDword(int block, int position, uint32_t value) {
  memblocks::WriteMemoryBlockDword(block, position, value);
}
uint32_t ReadMemoryBlockDword(int block, int position) { return memblocks::ReadMemoryBlockDword(block, position); }
void WriteMemoryBlockFloat(int block, int position, float value) {
  memblocks::WriteMemoryBlockFloat(block, position, value);
}
float ReadMemoryBlockFloat(int block, int position) {
  // A numeric cast would turn the integer's value into a float instead of reusing its bits, so the
  // four bytes are copied with memcpy. After an error the reader returns 0, whose all-zero bits
  // read back as 0.0f.
  const int32_t bits = memblocks::ReadMemoryBlockFloat(block, position);
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Each conversion takes its destination first: MakeMemoryBlockFromBitmap(block, bitmap) fills the
// block, while MakeBitmapFromMemoryBlock(bitmap, block) fills the bitmap.
void MakeMemoryBlockFromBitmap(int block, int bitmap) { memblocks::MakeMemoryBlockFromBitmap(block, bitmap); }
void MakeBitmapFromMemoryBlock(int bitmap, int block) { memblocks::MakeBitmapFromMemoryBlock(bitmap, block); }
void MakeMemoryBlockFromImage(int block, int image) { memblocks::MakeMemoryBlockFromImage(block, image); }
void MakeImageFromMemoryBlock(int image, int block) { memblocks::MakeImageFromMemoryBlock(image, block); }
void MakeMemoryBlockFromSound(int block, int sound) { memblocks::MakeMemoryBlockFromSound(block, sound); }
void MakeSoundFromMemoryBlock(int sound, int block) { memblocks::MakeSoundFromMemoryBlock(sound, block); }
void MakeMemoryBlockFromMesh(int block, int mesh) { memblocks::MakeMemoryBlockFromMesh(block, mesh); }
void MakeMeshFromMemoryBlock(int mesh, int block) { memblocks::MakeMeshFromMemoryBlock(mesh, block); }
// Unlike MakeMeshFromMemoryBlock, this takes a mesh number that is presumably already in use and
// rebuilds that mesh from the block.
void ChangeMeshFromMemoryBlock(int mesh, int block) { memblocks::ChangeMeshFromMemoryBlock(mesh, block); }

}  // namespace zarvo
