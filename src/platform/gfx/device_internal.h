// What the device's source files share (internal to the graphics stand-in).
#pragma once

#include <cstdint>

#include "platform/gfx/resources.h"

namespace zarvo::gfx {

constexpr uint32_t kMaxSurfaceSize = 8192;

inline Rect FullRect(const Surface* s) { return Rect{0, 0, int32_t(s->Width()), int32_t(s->Height())}; }

inline void ColorToFloats(Color c, float out[4]) {
  out[0] = float((c >> 16) & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float(c & 0xFF) / 255.0f;
  out[3] = float((c >> 24) & 0xFF) / 255.0f;
}

}  // namespace zarvo::gfx
