// Conversion hooks: how the image, bitmap, sound and 3D object modules hand their data to
// memory blocks and build resources from them. Each owning module installs its pair from its
// Constructor (and may clear it from its Destructor); an absent hook makes the conversion
// report the resource as missing.
//
// A get hook is called twice. With take = 1 it fills the record: the header values, `data`
// pointing at a fresh copy of the payload that the owning module allocated, and `size`, its
// byte count (data stays null when the resource is missing; for images `size` = 1 with no data
// means the texture could not be locked). Memory blocks then copies the payload and calls the
// hook again with take = 0 and the same record, so that the owning module frees its copy.
#pragma once

#include <cstdint>

namespace zarvo::memoryblocks {

struct PixelData {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;  // bits per pixel
  uint8_t* data = nullptr;
  uint32_t size = 0;
};

// The wave format fields, each widened to 32 bits.
struct WaveFormat {
  uint32_t formatTag = 0;
  uint32_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  uint32_t blockAlign = 0;
  uint32_t bitsPerSample = 0;
  uint32_t extraSize = 0;
};

struct SoundData {
  WaveFormat format;
  uint8_t* data = nullptr;
  uint32_t size = 0;
};

// An unindexed triangle list: vertexCount vertices of vertexSize bytes in flexible vertex format.
struct MeshData {
  uint32_t fvf = 0;
  uint32_t vertexSize = 0;
  uint32_t vertexCount = 0;
  uint8_t* data = nullptr;
  uint32_t size = 0;
};

using GetPixelsHook = void (*)(int id, PixelData* pixels, int take);
// Rows top first, each exactly width * depth / 8 bytes; size = height * (depth / 8) * width.
using SetPixelsHook = void (*)(int id, uint32_t width, uint32_t height, uint32_t depth, const uint8_t* data,
                               uint32_t size);
using GetSoundHook = void (*)(int id, SoundData* sound, int take);
using SetSoundHook = void (*)(int id, const WaveFormat& format, const uint8_t* samples, uint32_t size);
using GetMeshHook = void (*)(int id, MeshData* mesh, int take);
using SetMeshHook = void (*)(int id, uint32_t fvf, uint32_t vertexSize, const uint8_t* vertices,
                             uint32_t vertexCount);

struct ConversionHooks {
  GetPixelsHook GetImageData = nullptr;
  SetPixelsHook SetImageData = nullptr;
  GetPixelsHook GetBitmapData = nullptr;
  SetPixelsHook SetBitmapData = nullptr;
  GetSoundHook GetSoundData = nullptr;
  SetSoundHook SetSoundData = nullptr;
  GetMeshHook GetMeshData = nullptr;
  SetMeshHook SetMeshData = nullptr;
};

// Called by the owning modules; pass nulls to remove a pair. The hooks outlive the memory-block
// module's Constructor and Destructor, since modules started before it install theirs first.
void SetImageConversionHooks(GetPixelsHook get, SetPixelsHook set);
void SetBitmapConversionHooks(GetPixelsHook get, SetPixelsHook set);
void SetSoundConversionHooks(GetSoundHook get, SetSoundHook set);
void SetMeshConversionHooks(GetMeshHook get, SetMeshHook set);
const ConversionHooks& GetConversionHooks();

}  // namespace zarvo::memoryblocks
