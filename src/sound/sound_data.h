// The memory-block conversion hooks of the sound module (installed by its Constructor).
#pragma once

#include <cstdint>

#include "memoryblocks/conversion_hooks.h"

namespace zarvo::sound {

// take 1: fills the wave format fields and a copy of the sample bytes the module keeps until
// the call with take 0 and the same record frees it. data stays null for a missing sound.
void GetSoundData(int sound, memoryblocks::SoundData* out, int take);
// Replaces any sound with that ID by a plain sound built from the format and samples. Silent:
// on bad data the entry exists without a buffer.
void SetSoundData(int sound, const memoryblocks::WaveFormat& format, const uint8_t* samples, uint32_t size);

}  // namespace zarvo::sound
