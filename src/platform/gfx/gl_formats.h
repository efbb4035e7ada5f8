// How each surface format is stored in GL (internal use of the graphics stand-in).
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

#include "platform/gfx/formats.h"

namespace zarvo::gfx {

struct GlFormat {
  GLenum internalFormat = 0;
  GLenum format = 0;  // pixel transfer format and type matching the memory layout
  GLenum type = 0;
  bool compressed = false;
  bool depth = false;
  bool stencil = false;
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// False when the format has no GL storage here.
bool LookupGlFormat(Format format, GlFormat* out);

// Bytes of one level of a format (DXT formats: whole 4x4 blocks).
size_t LevelByteSize(Format format, uint32_t width, uint32_t height);

}  // namespace zarvo::gfx
