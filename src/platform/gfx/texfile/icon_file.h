// Window icon files (ICO) decoded into pictures, for the window icons programs load.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gfx/texfile/image_data.h"

namespace zarvo::gfx {

// The ICONDIR signature (reserved 0, type 1).
bool LooksLikeIconFile(std::span<const uint8_t> data);

// The entry nearest to 48 pixels as A8R8G8B8: a PNG entry as it is; a DIB entry with its own
// alpha, or else its 1-bit mask, as transparency. False for a damaged or unusable file.
bool DecodeIconFile(std::span<const uint8_t> data, ImageData& out);

}  // namespace zarvo::gfx
