// Numbered sounds: wave files played through the DirectSound stand-in, 3D sounds around one
// listener, and recording from the wave-audio input.
#pragma once

#include <cstdint>
#include <memory>

#include "common/idlist.h"
#include "core/coredata.h"
#include "core/errors.h"
#include "core/module.h"
#include "platform/audio/capture.h"
#include "platform/audio/mixer.h"
#include "zarvo/sound.h"

namespace zarvo::sound {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
// Called by the core after every message pump (after the music update).
void UpdateSounds();
void Register(ModuleHooks& hooks);

constexpr int kMaxSoundId = 22000000;
constexpr uint32_t kNoLoopPoint = 0xFFFFFFFFu;

struct SoundEntry {
  std::unique_ptr<audio::SoundBuffer> buffer;      // the wave data's buffer and its format
  std::unique_ptr<audio::SoundBuffer3D> buffer3D;  // 3D sounds only
  uint8_t is3D = 0;
  uint8_t playing = 0;
  uint8_t looping = 0;
  uint8_t paused = 0;
  int32_t volume = 0;
  uint8_t recorded = 0;
  uint32_t loopStart = kNoLoopPoint;
  uint32_t loopEnd = kNoLoopPoint;
  float positionX = 0, positionY = 0, positionZ = 0;  // program units / 100
  float lastSentX = 0, lastSentY = 0, lastSentZ = 0;
};

// For tests and the engine's own diagnostics: the device (null without sound), the entry of
// a sound (null when missing), and the temporary file a recording of `sound` is kept in.
audio::SoundDevice* Device();
SoundEntry* FindSound(int sound);
std::string RecordingFile(int sound);

}  // namespace zarvo::sound
