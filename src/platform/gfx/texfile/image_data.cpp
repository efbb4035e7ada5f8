/*
 * Implements the ImageData container: readable result texts, views onto levels, faces and depth
 * slices, mip-chain counts and zero-filled allocation. The allocators reset `out`, size each level
 * by halving every side (never below 1) and check the byte budget before resizing `levels`, so a
 * rejected request leaves an empty image. Levels are face-major, and View and Slice reach them
 * through Level, which multiplies face by mipLevels.
 */
#include "platform/gfx/texfile/image_data.h"

#include <algorithm>

#include "platform/gfx/texfile/pixel_convert.h"

namespace zarvo::gfx {

const char* ImageResultText(ImageResult r) {
  switch (r) {
    case ImageResult::Ok: return "ok";
    case ImageResult::NotFound: return "file not found";
    case ImageResult::InvalidData: return "invalid or corrupt image data";
    case ImageResult::Unsupported: return "unsupported image kind or format";
    case ImageResult::TooLarge: return "image too large";
    case ImageResult::InvalidCall: return "invalid arguments";
  }
  return "unknown";
}

// The pointer is valid while the level's byte vector keeps its size.
SurfacePixels ImageData::View(int level, int face) {
  ImageLevel& l = Level(level, face);
  return SurfacePixels{format, l.bytes.data(), l.pitch, l.width, l.height};
}

ConstSurfacePixels ImageData::View(int level, int face) const {
  const ImageLevel& l = Level(level, face);
  return ConstSurfacePixels(format, l.bytes.data(), l.pitch, l.width, l.height);
}

// Slice z begins z * SliceBytes() into the level's bytes; all slices share the level's pitch and
// size.
SurfacePixels ImageData::Slice(int level, int z) {
  ImageLevel& l = Level(level);
  return SurfacePixels{format, l.bytes.data() + size_t(z) * l.SliceBytes(), l.pitch, l.width, l.height};
}

ConstSurfacePixels ImageData::Slice(int level, int z) const {
  const ImageLevel& l = Level(level);
  return ConstSurfacePixels(format, l.bytes.data() + size_t(z) * l.SliceBytes(), l.pitch, l.width, l.height);
}

// Depth is counted as a 1-pixel-high chain, e.g. 4x4x16 gives max(3, 5) = 5.
int FullMipCount(int width, int height, int depth) {
  return std::max(FullMipCount(width, height), FullMipCount(depth, 1));
}

// Counts halvings until both sides reach 1: 256x64 gives 9 levels.
int FullMipCount(int width, int height) {
  int n = 1;
  while (width > 1 || height > 1) {
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
    ++n;
  }
  return n;
}

size_t LevelBytes(Format format, int width, int height) {
  // Zero for non-positive sides or a format with no known layout.
  if (width <= 0 || height <= 0 || !IsConvertibleFormat(format)) return 0;
  return size_t(RowPitch(format, width)) * size_t(RowCount(format, height));
}

ImageResult AllocateImage(Format format, int width, int height, int mipLevels, int faces, ImageData& out) {
  // Reset first, so every failure returns an empty image.
  out = ImageData{};
  if (!IsConvertibleFormat(format) || (faces != 1 && faces != 6)) return ImageResult::Unsupported;
  if (width <= 0 || height <= 0 || mipLevels < 0) return ImageResult::InvalidCall;
  if (width > kMaxImageDimension || height > kMaxImageDimension) return ImageResult::TooLarge;
  const int full = FullMipCount(width, height);
  // 0 or too many levels both mean the full chain; e.g. 1000 levels at 64x64 becomes 7.
  if (mipLevels == 0 || mipLevels > full) mipLevels = full;
  size_t total = 0;
  int w = width, h = height;
  for (int i = 0; i < mipLevels; ++i) {
    total += LevelBytes(format, w, h);
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  // The budget covers all faces, so a cube costs six times one face's chain.
  if (total * size_t(faces) > kMaxImageBytes) return ImageResult::TooLarge;
  out.format = format;
  out.width = width;
  out.height = height;
  out.mipLevels = mipLevels;
  out.faces = faces;
  out.resourceType = faces == 6 ? IRT_CUBETEXTURE : IRT_TEXTURE;
  out.levels.resize(size_t(faces) * size_t(mipLevels));
  for (int f = 0; f < faces; ++f) {
    w = width;
    h = height;
    for (int i = 0; i < mipLevels; ++i) {
      ImageLevel& l = out.Level(i, f);
      l.width = w;
      l.height = h;
      l.pitch = RowPitch(format, w);
      // Zero-filled at its exact size, so callers can write rows at `pitch` straight away.
      l.bytes.assign(LevelBytes(format, w, h), 0);
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
  }
  return ImageResult::Ok;
}

ImageResult AllocateVolume(Format format, int width, int height, int depth, int mipLevels, ImageData& out) {
  out = ImageData{};
  if (!IsConvertibleFormat(format)) return ImageResult::Unsupported;
  if (width <= 0 || height <= 0 || depth <= 0 || mipLevels < 0) return ImageResult::InvalidCall;
  if (width > kMaxImageDimension || height > kMaxImageDimension || depth > kMaxImageDimension)
    return ImageResult::TooLarge;
  const int full = FullMipCount(width, height, depth);
  if (mipLevels == 0 || mipLevels > full) mipLevels = full;
  size_t total = 0;
  for (int i = 0, w = width, h = height, d = depth; i < mipLevels; ++i) {
    total += LevelBytes(format, w, h) * size_t(d);
    // Checked per level, so the sum stops as soon as it passes the budget.
    if (total > kMaxImageBytes) return ImageResult::TooLarge;
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    d = std::max(1, d / 2);
  }
  out.format = format;
  out.width = width;
  out.height = height;
  out.depth = depth;
  out.mipLevels = mipLevels;
  // A volume is never a cube.
  out.faces = 1;
  out.resourceType = IRT_VOLUMETEXTURE;
  out.levels.resize(size_t(mipLevels));
  for (int i = 0, w = width, h = height, d = depth; i < mipLevels; ++i) {
    ImageLevel& l = out.Level(i);
    l.width = w;
    l.height = h;
    l.depth = d;
    l.pitch = RowPitch(format, w);
    l.bytes.assign(LevelBytes(format, w, h) * size_t(d), 0);
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    d = std::max(1, d / 2);
  }
  return ImageResult::Ok;
}

}  // namespace zarvo::gfx
