/// @file
/// Memory blocks: numbered, zero-filled runs of bytes (numbers 1 to 257) with byte, word,
/// double-word and float access, copying, and conversion to and from bitmaps, images, sounds
/// and meshes.
///
/// Values are stored little-endian. Common errors: 5101 block number out of range; 5103 the
/// block does not exist; 5105 a position or range outside the block.
#pragma once

#include <cstdint>

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Makes block `block` of `size` zero bytes. Errors: 5101; 5102 the block exists; 5106 size
/// not above 0; 5104 the memory could not be had.
void MakeMemoryBlock(int block, int size);
/// Deletes the block. Errors: 5101, 5103.
void DeleteMemoryBlock(int block);
/// 1 when the block exists, else 0. Errors: 5101 (then 0).
int MemoryBlockExists(int block);
/// The address of the block's first byte, valid until the block is deleted or replaced; null
/// after an error. Errors: 5101, 5103.
void* GetMemoryBlockPointer(int block);
/// The block's size in bytes; 0 after an error. Errors: 5101, 5103.
int GetMemoryBlockSize(int block);
/// Copies `count` bytes from `fromPosition` of one block to `toPosition` of another (or the same;
/// the ranges may overlap). Blocks 1 to 255 only. Errors: 5101, 5103, 5105.
void CopyMemoryBlock(int fromBlock, int toBlock, int fromPosition, int toPosition, int count);

/// Writes one byte (0 to 255) at byte `position` (from 0). Errors: 5101, 5103, 5105; 5107 value
/// out of range.
void WriteMemoryBlockByte(int block, int position, int value);
/// The byte at `position`; 0 after an error. Errors: 5101, 5103, 5105.
int ReadMemoryBlockByte(int block, int position);
/// Writes a 16-bit word (0 to 65535) at `position`. Errors: 5101, 5103, 5105; 5108 value out
/// of range.
void WriteMemoryBlockWord(int block, int position, int value);
/// The 16-bit word at `position`; 0 after an error. Errors: 5101, 5103, 5105.
int ReadMemoryBlockWord(int block, int position);
/// Writes a 32-bit value at `position`. Errors: 5101, 5103, 5105.
void WriteMemoryBlockDword(int block, int position, uint32_t value);
/// The 32-bit value at `position`; 0 after an error. Errors: 5101, 5103, 5105.
uint32_t ReadMemoryBlockDword(int block, int position);
/// Writes a 32-bit float at `position`. Errors: 5101, 5103, 5105.
void WriteMemoryBlockFloat(int block, int position, float value);
/// The 32-bit float at `position`; 0 after an error. Errors: 5101, 5103, 5105.
float ReadMemoryBlockFloat(int block, int position);

/// Makes (or replaces) block `block` from a bitmap's pixels (0: the screen): a 12-byte header
/// (width, height, bits per pixel as 32-bit values) and the rows packed top first.
/// Errors: 5101; 1001 bitmap number out of range; 1002 no such bitmap.
void MakeMemoryBlockFromBitmap(int block, int bitmap);
/// Makes (or replaces) a bitmap from a block laid out as MakeMemoryBlockFromBitmap writes it.
/// Errors: 5101, 5103, 5105 block shorter than its header says; 1001.
void MakeBitmapFromMemoryBlock(int bitmap, int block);
/// Makes (or replaces) block `block` from an image's pixels, laid out as for bitmaps.
/// Errors: 5101; 501 image number out of range; 502 no such image; 507 it cannot be locked.
void MakeMemoryBlockFromImage(int block, int image);
/// Makes (or replaces) an image from a block laid out as for bitmaps (32-bit pixels are
/// 0xAARRGGBB values). Errors: 5101, 5103, 5105; 501.
void MakeImageFromMemoryBlock(int image, int block);
/// Makes (or replaces) block `block` from a sound: a 28-byte header of the wave format's seven
/// fields as 32-bit values (format tag, channels, samples per second, average bytes per second,
/// block align, bits per sample, extra size), then the samples. Errors: 5101; 3001 sound number
/// out of range; 3004 no such sound.
void MakeMemoryBlockFromSound(int block, int sound);
/// Makes (or replaces) a sound from a block laid out as MakeMemoryBlockFromSound writes it.
/// Errors: 5101, 5103, 5105; 3001.
void MakeSoundFromMemoryBlock(int sound, int block);
/// Makes (or replaces) block `block` from a mesh: a 12-byte header (vertex format bits, vertex
/// size in bytes, vertex count), then the vertices of an unindexed triangle list. Errors: 5101;
/// 7001 mesh number out of range; 7003 no such mesh.
void MakeMemoryBlockFromMesh(int block, int mesh);
/// Makes (or replaces) a mesh from a block laid out as MakeMemoryBlockFromMesh writes it.
/// Errors: 5101, 5103, 5105 fewer vertices than the header says; 7001.
void MakeMeshFromMemoryBlock(int mesh, int block);
/// The same as MakeMeshFromMemoryBlock.
void ChangeMeshFromMemoryBlock(int mesh, int block);

}  // namespace zarvo
#pragma GCC visibility pop
