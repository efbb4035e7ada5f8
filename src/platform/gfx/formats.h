// Surface and texture formats with Direct3D 9's published numbers, and their sizes.
#pragma once

#include <cstdint>

namespace zarvo::gfx {

// The first character lands in the lowest byte, so on a little-endian host the value's bytes in
// memory read as the four characters in order.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
         (uint32_t(uint8_t(d)) << 24);
}

enum Format : uint32_t {
  FMT_UNKNOWN = 0,
  FMT_R8G8B8 = 20,
  FMT_A8R8G8B8 = 21,
  FMT_X8R8G8B8 = 22,
  FMT_R5G6B5 = 23,
  FMT_X1R5G5B5 = 24,
  FMT_A1R5G5B5 = 25,
  FMT_A4R4G4B4 = 26,
  FMT_R3G3B2 = 27,
  FMT_A8 = 28,
  FMT_A8R3G3B2 = 29,
  FMT_X4R4G4B4 = 30,
  FMT_A2B10G10R10 = 31,
  FMT_A8B8G8R8 = 32,
  FMT_X8B8G8R8 = 33,
  FMT_G16R16 = 34,
  FMT_A2R10G10B10 = 35,
  FMT_A16B16G16R16 = 36,
  FMT_L8 = 50,
  FMT_A8L8 = 51,
  FMT_A4L4 = 52,
  FMT_D16_LOCKABLE = 70,
  FMT_D32 = 71,
  FMT_D15S1 = 73,
  FMT_D24S8 = 75,
  FMT_D24X8 = 77,
  FMT_D24X4S4 = 79,
  FMT_D16 = 80,
  FMT_L16 = 81,
  FMT_D32F_LOCKABLE = 82,
  FMT_D24FS8 = 83,
  FMT_INDEX16 = 101,
  FMT_INDEX32 = 102,
  FMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
  FMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
  FMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
  FMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
  FMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

// Only the five DXT codes count as compressed, and RowPitch and RowCount switch to 4x4 block
// arithmetic on this test.
constexpr bool IsCompressed(Format f) {
  return f == FMT_DXT1 || f == FMT_DXT2 || f == FMT_DXT3 || f == FMT_DXT4 || f == FMT_DXT5;
}

// FMT_L16 (81) lies among the depth numbers but is not listed here, so it is treated as colour.
constexpr bool IsDepthFormat(Format f) {
  return f == FMT_D16_LOCKABLE || f == FMT_D32 || f == FMT_D15S1 || f == FMT_D24S8 || f == FMT_D24X8 ||
         f == FMT_D24X4S4 || f == FMT_D16 || f == FMT_D32F_LOCKABLE || f == FMT_D24FS8;
}

// Bits per pixel of an uncompressed format (DXT1: 4, other DXT: 8); 0 when unknown.
constexpr int BitsPerPixel(Format f) {
  // Index formats also report their element size (INDEX16 16, INDEX32 32), so index buffers can be
  // sized with the same functions.
  switch (f) {
    case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_A2B10G10R10: case FMT_A8B8G8R8: case FMT_X8B8G8R8:
    case FMT_G16R16: case FMT_A2R10G10B10: case FMT_D32: case FMT_D24S8: case FMT_D24X8: case FMT_D24X4S4:
    case FMT_D32F_LOCKABLE: case FMT_D24FS8: case FMT_INDEX32:
      return 32;
    case FMT_R8G8B8:
      return 24;
    case FMT_R5G6B5: case FMT_X1R5G5B5: case FMT_A1R5G5B5: case FMT_A4R4G4B4: case FMT_A8R3G3B2:
    case FMT_X4R4G4B4: case FMT_A8L8: case FMT_L16: case FMT_D16_LOCKABLE: case FMT_D15S1: case FMT_D16: case FMT_INDEX16:
      return 16;
    case FMT_R3G3B2: case FMT_A8: case FMT_L8: case FMT_A4L4:
      return 8;
    case FMT_A16B16G16R16:
      return 64;
    // A DXT1 block stores 16 pixels in 8 bytes, which gives 64 / 16 = 4 bits per pixel; the other
    // DXT formats use 16 bytes per block, giving 8.
    case FMT_DXT1:
      return 4;
    case FMT_DXT2: case FMT_DXT3: case FMT_DXT4: case FMT_DXT5:
      return 8;
    default:
      return 0;
  }
}

// Bytes in one row of a level (for DXT formats: one row of 4x4 blocks).
constexpr int RowPitch(Format f, int width) {
  // Partial blocks round up: a width of 10 gives 3 blocks, so a row is 24 bytes for DXT1 and 48
  // for the others; any width from 1 to 4 takes one block.
  if (IsCompressed(f)) return ((width + 3) / 4) * (f == FMT_DXT1 ? 8 : 16);
  // Rows are tightly packed with no alignment padding (R8G8B8 at width 5 is 15 bytes), and an
  // unknown format gives a pitch of 0.
  return width * (BitsPerPixel(f) / 8);
}

// Rows of a level as stored (for DXT formats: rows of blocks).
constexpr int RowCount(Format f, int height) { return IsCompressed(f) ? (height + 3) / 4 : height; }

}  // namespace zarvo::gfx
