/*
 * Converts single 4x4 DXT1-5 blocks to and from 16 RGBA pixels. Decoding expands the two 565
 * colour endpoints into a four-entry palette and looks up each pixel's 2-bit index. DXT2/3 add
 * explicit 4-bit alpha, DXT4/5 add an interpolated 8-entry alpha palette from the first 8 bytes,
 * and DXT2/4 colours are then divided back out of premultiplied form. Encoding hands most work to
 * stb_dxt: it premultiplies for DXT2/4 and packs DXT2/3 alpha itself, and DXT1 blocks with
 * transparent pixels take their own punch-through path.
 */
#include "platform/gfx/texfile/dxt_blocks.h"

#include <cstring>
#include <utility>

#include <stb_dxt.h>

namespace zarvo::gfx {

namespace {

// Little-endian, the byte order of DXT endpoints and index words.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void Write16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// Widens 5- and 6-bit channels to 8 bits by repeating the top bits in the low ones, so 31 gives
// 255 and 0 gives 0; e.g. r=16 gives 128|4 = 132.
void Expand565(uint16_t c, uint8_t* out) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  out[0] = uint8_t((r << 3) | (r >> 2));
  out[1] = uint8_t((g << 2) | (g >> 4));
  out[2] = uint8_t((b << 3) | (b >> 2));
  out[3] = 255;
}

// Colour part: DXT1 chooses the 3-colour + transparent mode by endpoint order; the
// colour blocks of DXT2-5 always use four colours.
void DecodeColourBlock(const uint8_t* block, bool dxt1, uint8_t* rgba) {
  const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
  uint8_t pal[4][4];
  Expand565(c0, pal[0]);
  Expand565(c1, pal[1]);
  // Four-colour mode rounds the thirds: c0=0xF800 (red 255) and c1=0 give red (510+1)/3=170 and
  // (255+1)/3=85.
  if (!dxt1 || c0 > c1) {
    for (int i = 0; i < 3; ++i) {
      pal[2][i] = uint8_t((2 * pal[0][i] + pal[1][i] + 1) / 3);
      pal[3][i] = uint8_t((pal[0][i] + 2 * pal[1][i] + 1) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    // DXT1 with c0 <= c1: index 2 is the unrounded midpoint and index 3 is transparent black.
    for (int i = 0; i < 3; ++i) pal[2][i] = uint8_t((pal[0][i] + pal[1][i]) / 2);
    pal[2][3] = 255;
    std::memset(pal[3], 0, 4);
  }
  // 2-bit indices with pixel 0 in the lowest bits, row by row.
  const uint32_t idx = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                       uint32_t(block[7]) << 24;
  for (int i = 0; i < 16; ++i) std::memcpy(rgba + i * 4, pal[(idx >> (2 * i)) & 3], 4);
}

// Two 8-bit alpha endpoints. If a0 > a1 there are six interpolated steps; otherwise there are
// four, plus fixed 0 and 255 at indices 6 and 7.
void DecodeAlphaDxt5(const uint8_t* block, uint8_t* rgba) {
  const uint32_t a0 = block[0], a1 = block[1];
  uint8_t pal[8];
  pal[0] = uint8_t(a0);
  pal[1] = uint8_t(a1);
  if (a0 > a1) {
    // E.g. a0=255, a1=0: pal[2] = (6*255+3)/7 = 219.
    for (int i = 1; i < 7; ++i) pal[i + 1] = uint8_t(((7 - i) * a0 + i * a1 + 3) / 7);
  } else {
    for (int i = 1; i < 5; ++i) pal[i + 1] = uint8_t(((5 - i) * a0 + i * a1 + 2) / 5);
    pal[6] = 0;
    pal[7] = 255;
  }
  uint64_t bits = 0;
  // 48 bits of 3-bit indices, little-endian; pixel i uses bits 3i..3i+2, so an index can straddle
  // a byte.
  for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) rgba[i * 4 + 3] = pal[(bits >> (3 * i)) & 7];
}

// Rounds while dividing by alpha and clamps at 255; e.g. 64 at alpha 128 gives (16320+64)/128 =
// 128. Alpha 0 and 255 are skipped, which also keeps the divisor non-zero.
void Unpremultiply(uint8_t* rgba) {
  for (int i = 0; i < 16; ++i) {
    uint8_t* p = rgba + i * 4;
    if (p[3] == 0 || p[3] == 255) continue;
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = (uint32_t(p[c]) * 255 + p[3] / 2) / p[3];
      p[c] = uint8_t(v > 255 ? 255 : v);
    }
  }
}

// Squared RGB distance; alpha is not compared.
int Distance(const uint8_t* a, const uint8_t* b) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d += (int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
  return d;
}

// stb_dxt has no punch-through mode: take its endpoints, order them for the 3-colour mode
// and map transparent pixels (alpha below 128) to index 3.
void EncodeDxt1(const uint8_t* rgba, uint8_t* block) {
  // Index of the first pixel with alpha 128 or more; its colour fills the transparent pixels
  // below.
  int opaque = -1;
  bool transparent = false;
  for (int i = 0; i < 16; ++i) {
    if (rgba[i * 4 + 3] < 128) transparent = true;
    else if (opaque < 0) opaque = i;
  }
  // A fully opaque block goes straight to stb's four-colour encoding.
  if (!transparent) {
    stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
    return;
  }
  // Equal zero endpoints fail c0 > c1, so the decoder uses three-colour mode, and index bytes of
  // 0xFF give every pixel index 3, transparent.
  if (opaque < 0) {
    Write16(block, 0);
    Write16(block + 2, 0);
    std::memset(block + 4, 0xFF, 4);
    return;
  }
  uint8_t filled[64];
  std::memcpy(filled, rgba, 64);
  // Transparent pixels take the opaque colour so that their RGB does not steer the endpoints stb
  // picks.
  for (int i = 0; i < 16; ++i)
    if (filled[i * 4 + 3] < 128) std::memcpy(filled + i * 4, rgba + opaque * 4, 3);
  uint8_t tmp[8];
  stb_compress_dxt_block(tmp, filled, 0, STB_DXT_HIGHQUAL);
  uint16_t c0 = Read16(tmp), c1 = Read16(tmp + 2);
  // The decoder reads three-colour mode only when c0 <= c1, so the larger endpoint goes second;
  // equal endpoints also stay in that mode.
  if (c0 > c1) std::swap(c0, c1);
  uint8_t pal[3][4];
  Expand565(c0, pal[0]);
  Expand565(c1, pal[1]);
  for (int i = 0; i < 3; ++i) pal[2][i] = uint8_t((pal[0][i] + pal[1][i]) / 2);
  uint32_t idx = 0;
  for (int i = 0; i < 16; ++i) {
    const uint8_t* p = rgba + i * 4;
    // Transparent pixels keep index 3. Opaque ones take the nearest of the three colours, with
    // ties going to the lower index.
    uint32_t best = 3;
    if (p[3] >= 128) {
      int bestD = Distance(p, pal[0]);
      best = 0;
      for (uint32_t k = 1; k < 3; ++k) {
        const int d = Distance(p, pal[k]);
        if (d < bestD) {
          bestD = d;
          best = k;
        }
      }
    }
    idx |= best << (2 * i);
  }
  Write16(block, c0);
  Write16(block + 2, c1);
  for (int i = 0; i < 4; ++i) block[4 + i] = uint8_t(idx >> (8 * i));
}

}  // namespace

// DXT2-5 hold 8 alpha bytes first and the colour block at offset 8; DXT1 is the colour block
// alone.
void DecodeDxtBlock(Format format, const uint8_t* block, uint8_t* rgba) {
  switch (format) {
    case FMT_DXT1:
      DecodeColourBlock(block, true, rgba);
      return;
    case FMT_DXT2:
    case FMT_DXT3:
      DecodeColourBlock(block + 8, false, rgba);
      for (int i = 0; i < 16; ++i) {
        // Two 4-bit alphas per byte, low nibble first; times 17 maps 15 to 255.
        const uint32_t a = (block[i / 2] >> ((i & 1) * 4)) & 15;
        rgba[i * 4 + 3] = uint8_t(a * 17);
      }
      break;
    default:  // DXT4, DXT5
      DecodeColourBlock(block + 8, false, rgba);
      DecodeAlphaDxt5(block, rgba);
      break;
  }
  // Runs after alpha is filled, because unpremultiplying divides by it.
  if (format == FMT_DXT2 || format == FMT_DXT4) Unpremultiply(rgba);
}

void EncodeDxtBlock(Format format, const uint8_t* rgba, uint8_t* block) {
  if (format == FMT_DXT1) {
    EncodeDxt1(rgba, block);
    return;
  }
  uint8_t src[64];
  std::memcpy(src, rgba, 64);
  if (format == FMT_DXT2 || format == FMT_DXT4) {
    // Premultiplies with rounding, e.g. 200 at alpha 128 gives (25600+127)/255 = 100.
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) src[i * 4 + c] = uint8_t((uint32_t(src[i * 4 + c]) * src[i * 4 + 3] + 127) / 255);
  }
  if (format == FMT_DXT2 || format == FMT_DXT3) {
    // Cleared because the loop ORs nibbles in.
    std::memset(block, 0, 8);
    for (int i = 0; i < 16; ++i) {
      // Rounds alpha to 4 bits: 128 gives (1920+127)/255 = 8.
      const uint32_t a = (uint32_t(src[i * 4 + 3]) * 15 + 127) / 255;
      block[i / 2] |= uint8_t(a << ((i & 1) * 4));
    }
    stb_compress_dxt_block(block + 8, src, 0, STB_DXT_HIGHQUAL);
    return;
  }
  // DXT4/5: with its alpha flag set, stb writes 16 bytes, the alpha block followed by the colour
  // block.
  stb_compress_dxt_block(block, src, 1, STB_DXT_HIGHQUAL);
}

}  // namespace zarvo::gfx
