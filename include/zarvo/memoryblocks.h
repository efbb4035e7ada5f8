// Memory blocks: numbered, zero-filled runs of bytes (IDs 1 to 257) with byte, word,
// double-word and float access, copying, and conversion to and from bitmaps, images, sounds
// and meshes. Errors are runtime errors 5101-5108.
#pragma once

#include <cstdint>

namespace zarvo {

void MakeMemoryBlock(int block, int size);
void DeleteMemoryBlock(int block);
int MemoryBlockExists(int block);
// Address of the block's first byte; the block keeps it until the block is deleted or replaced.
void* GetMemoryBlockPointer(int block);
int GetMemoryBlockSize(int block);
// Blocks 1 to 255 only.
void CopyMemoryBlock(int fromBlock, int toBlock, int fromPosition, int toPosition, int count);

void WriteMemoryBlockByte(int block, int position, int value);
int ReadMemoryBlockByte(int block, int position);
void WriteMemoryBlockWord(int block, int position, int value);
int ReadMemoryBlockWord(int block, int position);
void WriteMemoryBlockDword(int block, int position, uint32_t value);
uint32_t ReadMemoryBlockDword(int block, int position);
void WriteMemoryBlockFloat(int block, int position, float value);
float ReadMemoryBlockFloat(int block, int position);

// Pixels: a 12-byte header (width, height, bits per pixel) and rows packed top first.
void MakeMemoryBlockFromBitmap(int block, int bitmap);
void MakeBitmapFromMemoryBlock(int bitmap, int block);
void MakeMemoryBlockFromImage(int block, int image);
void MakeImageFromMemoryBlock(int image, int block);
// Sounds: a 28-byte header of the wave format's seven fields, then the samples.
void MakeMemoryBlockFromSound(int block, int sound);
void MakeSoundFromMemoryBlock(int sound, int block);
// Meshes: a 12-byte header (vertex format bits, vertex size, vertex count), then the vertices
// of an unindexed triangle list.
void MakeMemoryBlockFromMesh(int block, int mesh);
void MakeMeshFromMemoryBlock(int mesh, int block);
void ChangeMeshFromMemoryBlock(int mesh, int block);

}  // namespace zarvo
