// One 4x4 block of DXT1-5 to and from 16 RGBA pixels (R, G, B, A bytes, row by row).
#pragma once

#include <cstdint>

#include "platform/gfx/formats.h"

namespace zarvo::gfx {

void DecodeDxtBlock(Format format, const uint8_t* block, uint8_t* rgba);
void EncodeDxtBlock(Format format, const uint8_t* rgba, uint8_t* block);

}  // namespace zarvo::gfx
