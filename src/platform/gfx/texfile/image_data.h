// In-memory images as the texture-file layer reads, converts and writes them: every level
// (and cube face) laid out exactly as a locked Direct3D surface of that format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/formats.h"

namespace zarvo::gfx {

// Published D3DX image file format values.
enum ImageFileFormat : uint32_t {
  IFF_BMP = 0,
  IFF_JPG = 1,
  IFF_TGA = 2,
  IFF_PNG = 3,
  IFF_DDS = 4,
  IFF_PPM = 5,
  IFF_DIB = 6,
  IFF_PCX = 0x100,  // ours, for reading only: D3DX has no value for it
};

// Direct3D resource type values of the kinds an image file can hold.
enum ImageResourceType : uint32_t {
  IRT_TEXTURE = 3,
  IRT_VOLUMETEXTURE = 4,
  IRT_CUBETEXTURE = 5,
};

enum class ImageResult {
  Ok,
  NotFound,      // the file could not be opened
  InvalidData,   // not an image, or a corrupt / truncated one
  Unsupported,   // a valid file of a kind or format we do not handle
  TooLarge,      // beyond the size limits below
  InvalidCall,   // bad arguments (rectangles, formats, filters)
};

const char* ImageResultText(ImageResult r);

// Limits that protect against hostile headers: no side beyond this, and no decoded image
// (all levels and faces) beyond the byte budget.
constexpr int kMaxImageDimension = 16384;
constexpr size_t kMaxImageBytes = size_t(256) << 20;
constexpr size_t kMaxImageFileBytes = size_t(512) << 20;

// What a file says about itself (D3DXIMAGE_INFO).
struct ImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t mipLevels = 1;
  Format format = FMT_UNKNOWN;
  ImageResourceType resourceType = IRT_TEXTURE;
  ImageFileFormat fileFormat = IFF_BMP;
};

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A whole level of some surface memory: rows of `pitch` bytes, RowCount(format, height) rows.
struct SurfacePixels {
  Format format = FMT_UNKNOWN;
  uint8_t* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
};

struct ConstSurfacePixels {
  Format format = FMT_UNKNOWN;
  const uint8_t* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  ConstSurfacePixels() = default;
  ConstSurfacePixels(Format f, const uint8_t* b, int p, int w, int h)
      : format(f), bits(b), pitch(p), width(w), height(h) {}
  ConstSurfacePixels(const SurfacePixels& s)  // NOLINT: a writable view is readable
      : format(s.format), bits(s.bits), pitch(s.pitch), width(s.width), height(s.height) {}
};

// A level of a volume image holds its depth slices one after another.
struct ImageLevel {
  int width = 0;
  int height = 0;
  int depth = 1;
  int pitch = 0;
  std::vector<uint8_t> bytes;
  size_t SliceBytes() const { return bytes.size() / size_t(depth > 0 ? depth : 1); }
};

struct ImageData {
  Format format = FMT_UNKNOWN;
  int width = 0;
  int height = 0;
  int depth = 1;
  int mipLevels = 0;
  int faces = 0;  // 6 for a cube texture
  ImageResourceType resourceType = IRT_TEXTURE;
  std::vector<ImageLevel> levels;  // face-major: levels[face * mipLevels + level]

  ImageLevel& Level(int level, int face = 0) { return levels[size_t(face) * size_t(mipLevels) + size_t(level)]; }
  const ImageLevel& Level(int level, int face = 0) const {
    return levels[size_t(face) * size_t(mipLevels) + size_t(level)];
  }
  // A level (its first slice, for a volume image).
  SurfacePixels View(int level, int face = 0);
  ConstSurfacePixels View(int level, int face = 0) const;
  // Depth slice z of a level of a volume image.
  SurfacePixels Slice(int level, int z);
  ConstSurfacePixels Slice(int level, int z) const;
};

// Levels of a full chain for a size (1x1 is the last).
int FullMipCount(int width, int height);

// Bytes of one level (0 for an unknown format).
size_t LevelBytes(Format format, int width, int height);

// Makes `out` a zero-filled image; checks the size limits first. mipLevels 0 = full chain.
ImageResult AllocateImage(Format format, int width, int height, int mipLevels, int faces, ImageData& out);
// The same for a volume image (depth slices per level, halving with the other sides).
ImageResult AllocateVolume(Format format, int width, int height, int depth, int mipLevels, ImageData& out);
// Levels of a full chain of a volume.
int FullMipCount(int width, int height, int depth);

}  // namespace zarvo::gfx
