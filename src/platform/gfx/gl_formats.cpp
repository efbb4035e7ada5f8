/*
 * Maps each Direct3D surface format to the GL internal format, transfer format and type, kind
 * flags and channel swizzle used to store it, and sizes one level. LookupGlFormat covers the
 * formats that have GL storage here and refuses the rest. Swizzles rebuild the alpha-only and
 * luminance formats from GL's one- and two-channel storage. LevelByteSize multiplies RowPitch by
 * RowCount, so compressed levels are counted in whole blocks.
 */
#include "platform/gfx/gl_formats.h"

namespace zarvo::gfx {

bool LookupGlFormat(Format format, GlFormat* out) {
  // Every brace assignment below resets the unlisted members to their defaults, so each case
  // starts from the identity swizzle before overriding it.
  GlFormat f;
  switch (format) {
    // Little-endian packed words read as B,G,R,A bytes: GL's BGRA with reversed packing.
    case FMT_A8R8G8B8: f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; break;
    // X formats are stored without alpha so that they sample and blend with alpha 1.
    case FMT_X8R8G8B8: f = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; break;
    case FMT_R8G8B8: f = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; break;
    // With GL_RGB and 5_6_5, red sits in the top bits of the 16-bit word, as in R5G6B5.
    case FMT_R5G6B5: f = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; break;
    case FMT_A1R5G5B5: f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case FMT_X1R5G5B5: f = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case FMT_A4R4G4B4: f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; break;
    case FMT_X4R4G4B4: f = {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; break;
    // Red sits in the low bits here, and the _REV packing with RGBA puts the first component
    // lowest.
    case FMT_A2B10G10R10: f = {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV}; break;
    case FMT_A2R10G10B10: f = {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV}; break;
    case FMT_A8B8G8R8: f = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE}; break;
    case FMT_X8B8G8R8: f = {GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE}; break;
    // With only two channels stored, blue and alpha read as 1.
    case FMT_G16R16: f = {GL_RG16, GL_RG, GL_UNSIGNED_SHORT}; f.swizzle[2] = GL_ONE; f.swizzle[3] = GL_ONE; break;
    case FMT_A16B16G16R16: f = {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT}; break;
    case FMT_A8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      f.swizzle[0] = f.swizzle[1] = f.swizzle[2] = GL_ZERO;
      f.swizzle[3] = GL_RED;
      break;
    case FMT_L8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      f.swizzle[0] = f.swizzle[1] = f.swizzle[2] = GL_RED;
      f.swizzle[3] = GL_ONE;
      break;
    // Memory holds luminance then alpha; RG8 reads them as red and green.
    case FMT_A8L8:
      f = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
      f.swizzle[0] = f.swizzle[1] = f.swizzle[2] = GL_RED;
      f.swizzle[3] = GL_GREEN;
      break;
    // DXT2 and DXT4 hold premultiplied colour; the blocks decode the same way.
    case FMT_DXT1: f = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true}; break;
    case FMT_DXT2:
    case FMT_DXT3: f = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true}; break;
    case FMT_DXT4:
    case FMT_DXT5: f = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true}; break;
    case FMT_D16:
    case FMT_D16_LOCKABLE: f = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, true}; break;
    case FMT_D24X8: f = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false, true}; break;
    case FMT_D32: f = {GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false, true}; break;
    case FMT_D24S8: f = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, true, true}; break;
    // R3G3B2, A8R3G3B2, A4L4, L16, D15S1, D24X4S4, D32F_LOCKABLE, D24FS8 and the index formats all
    // end here.
    default: return false;
  }
  // Out may be null to ask only whether the format is supported; it is left untouched on failure.
  if (out) *out = f;
  return true;
}

size_t LevelByteSize(Format format, uint32_t width, uint32_t height) {
  // DXT5 at 10x10 gives 48 bytes per row times 3 block rows, which is 144 bytes.
  return size_t(RowPitch(format, int(width))) * size_t(RowCount(format, int(height)));
}

}  // namespace zarvo::gfx
