// Numbered sounds: wave files played through the DirectSound stand-in, 3D sounds around one
// listener, and recording from the wave-audio input.
#pragma once

#include <cstdint>
#include <memory>

#include "common/idlist.h"
#include "core/coredata.h"
#include "platform/audio/capture.h"
#include "platform/audio/mixer.h"

namespace zarvo::sound {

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

// Commands (the public command layer forwards to these).
void LoadSound(const char* file, int sound);
void Load3DSound(const char* file, int sound);
void CloneSound(int newSound, int existingSound);
void DeleteSound(int sound);
void PlaySound(int sound, int position);
// hasInitial: the cursor starts at initialPosition instead of 0.
void LoopSound(int sound, uint32_t loopStart, uint32_t loopEnd, bool hasInitial, uint32_t initialPosition);
void StopSound(int sound);
void PauseSound(int sound);
void ResumeSound(int sound);
void SetSoundVolume(int sound, int volume);
void SetSoundPan(int sound, int pan);
void SetSoundSpeed(int sound, int frequency);
void RecordSound(int sound, int duration);
void StopRecordingSound();
void SaveSound(const char* file, int sound);
void PositionSound(int sound, float x, float y, float z);
void PositionListener(float x, float y, float z);
void RotateListener(float x, float y, float z);
void ScaleListener(float scale);

int SoundExists(int sound);
int SoundIs3D(int sound);
int SoundPlaying(int sound);
int SoundLooping(int sound);
int SoundPaused(int sound);
int SoundPan(int sound);
int SoundSpeed(int sound);
int SoundVolume(int sound);
float SoundPositionX(int sound);
float SoundPositionY(int sound);
float SoundPositionZ(int sound);
float ListenerPositionX();
float ListenerPositionY();
float ListenerPositionZ();
float ListenerAngleX();
float ListenerAngleY();
float ListenerAngleZ();
float GetSoundPositionX(int sound);
float GetSoundPositionY(int sound);
float GetSoundPositionZ(int sound);

// For tests and the engine's own diagnostics: the device (null without sound), the entry of
// a sound (null when missing), and the temporary file a recording of `sound` is kept in.
audio::SoundDevice* Device();
SoundEntry* FindSound(int sound);
std::string RecordingFile(int sound);

}  // namespace zarvo::sound
