// Small image files built byte by byte for the texture-file tests.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zarvo::gfx::test {

// Little-endian, low byte first, as BMP and DDS store their integers.
inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// BuildBmp writes these fields as given, without checks, so inconsistent files can be built too.
struct BmpLayout {
  int width = 0;
  int height = 0;  // positive; topDown stores it negated
  int bpp = 24;
  uint32_t compression = 0;
  bool topDown = false;
  int headerSize = 40;
  bool fileHeader = true;
  std::vector<uint32_t> palette;    // 0x00RRGGBB
  std::array<uint32_t, 4> masks{};  // written after a 40-byte header when compression is 3 or 6
  std::vector<uint8_t> pixels;      // rows in file order, padded
};

inline BmpLayout Bmp(int width, int height, int bpp, uint32_t compression = 0) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bpp = bpp;
  s.compression = compression;
  return s;
}

inline std::vector<uint8_t> BuildBmp(const BmpLayout& s) {
  std::vector<uint8_t> info;
  Put32(info, uint32_t(s.headerSize));
  // A 12-byte header stores width, height, planes and depth as 16-bit fields, and its palette
  // entries take 3 bytes instead of 4.
  if (s.headerSize == 12) {
    Put16(info, uint32_t(s.width));
    Put16(info, uint32_t(s.height));
    Put16(info, 1);
    Put16(info, uint32_t(s.bpp));
  } else {
    Put32(info, uint32_t(s.width));
    Put32(info, uint32_t(s.topDown ? -s.height : s.height));
    Put16(info, 1);
    Put16(info, uint32_t(s.bpp));
    Put32(info, s.compression);
    // The image size field is the pixel byte count, and the colours-used field below is the
    // palette size.
    Put32(info, uint32_t(s.pixels.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, uint32_t(s.palette.size()));
    Put32(info, 0);
    // Headers of 52 bytes or more carry 3 masks, 4 from 56 bytes, then pad with zeros to
    // headerSize; a 40-byte header puts 3 masks after it for compression 3 and 4 for compression
    // 6.
    if (s.headerSize >= 52) {
      for (int i = 0; i < (s.headerSize >= 56 ? 4 : 3); ++i) Put32(info, s.masks[size_t(i)]);
      info.resize(size_t(s.headerSize), 0);
    } else if (s.compression == 3 || s.compression == 6) {
      for (int i = 0; i < (s.compression == 3 ? 3 : 4); ++i) Put32(info, s.masks[size_t(i)]);
    }
  }
  for (uint32_t c : s.palette) {
    info.push_back(uint8_t(c));
    info.push_back(uint8_t(c >> 8));
    info.push_back(uint8_t(c >> 16));
    if (s.headerSize != 12) info.push_back(0);
  }
  std::vector<uint8_t> out;
  // The 14-byte file header: total size, then the offset of the pixels, which follow the info
  // header, masks and palette.
  if (s.fileHeader) {
    out.push_back('B');
    out.push_back('M');
    Put32(out, uint32_t(14 + info.size() + s.pixels.size()));
    Put32(out, 0);
    Put32(out, uint32_t(14 + info.size()));
  }
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

// A DDS header followed by `data`. fourCC 0 means masks describe the format.
struct DdsSpec {
  int width = 0, height = 0, mips = 1;
  uint32_t fourCC = 0;
  uint32_t pfFlags = 0x40;  // RGB
  int bitCount = 32;
  std::array<uint32_t, 4> masks{};
  bool cube = false;
  bool volume = false;
  int depth = 0;  // written with its flag when not 0
  std::vector<uint8_t> data;
};

inline DdsSpec Dds(int width, int height, int mips) {
  DdsSpec s;
  s.width = width;
  s.height = height;
  s.mips = mips;
  return s;
}

// Writes the magic, a 124-byte header and then the data, so the data starts at offset 128.
inline std::vector<uint8_t> BuildDds(const DdsSpec& s) {
  std::vector<uint8_t> v;
  Put32(v, 0x20534444);  // "DDS "
  Put32(v, 124);
  // The mip count flag is set only when there is more than one level, the depth flag only for a
  // nonzero depth.
  Put32(v, 0x1 | 0x2 | 0x4 | 0x1000 | (s.mips > 1 ? 0x20000 : 0) | (s.depth ? 0x800000 : 0));
  Put32(v, uint32_t(s.height));
  Put32(v, uint32_t(s.width));
  Put32(v, 0);
  Put32(v, uint32_t(s.depth));
  Put32(v, uint32_t(s.mips));
  // 44 reserved bytes before the 32-byte pixel format.
  v.resize(v.size() + 44, 0);
  Put32(v, 32);
  // A nonzero fourCC switches the flags to 0x4 and zeroes bit count and masks, so pfFlags,
  // bitCount and masks only matter when fourCC is 0.
  Put32(v, s.fourCC ? 0x4 : s.pfFlags);
  Put32(v, s.fourCC);
  Put32(v, s.fourCC ? 0 : uint32_t(s.bitCount));
  for (uint32_t m : s.masks) Put32(v, s.fourCC ? 0 : m);
  Put32(v, 0x1000 | (s.mips > 1 || s.cube || s.volume ? 0x8 : 0) | (s.mips > 1 ? 0x400000 : 0));
  // Cube maps set the cube bit with all six face bits; volumes set the volume bit.
  Put32(v, s.cube ? 0x200 | 0xFC00 : s.volume ? 0x200000 : 0);
  v.resize(v.size() + 12, 0);
  v.insert(v.end(), s.data.begin(), s.data.end());
  return v;
}

}  // namespace zarvo::gfx::test
