/*
 * Public sound commands in the zarvo namespace, each forwarding to the sound module's function of
 * the same name. The overloads only fill in defaults: a play starts at position 0, loop points
 * that are not given become kNoLoopPoint, only the four-argument LoopSound sets a starting cursor,
 * and a recording without a duration asks for 5000. The device test, the ID checks and the errors
 * all happen inside the sound module.
 */
#include "zarvo/sound.h"

#include <cstdint>

#include "sound/sounds.h"

namespace zarvo {

void LoadSound(const char* file, int sound) { sound::LoadSound(file, sound); }
void Load3DSound(const char* file, int sound) { sound::Load3DSound(file, sound); }
void CloneSound(int newSound, int existingSound) { sound::CloneSound(newSound, existingSound); }
void DeleteSound(int sound) { sound::DeleteSound(sound); }

void PlaySound(int sound) { sound::PlaySound(sound, 0); }
void PlaySound(int sound, int position) { sound::PlaySound(sound, position); }
// With no loop points, UpdateSounds leaves the buffer's own looping alone, so the whole sound
// repeats.
void LoopSound(int sound) { sound::LoopSound(sound, sound::kNoLoopPoint, sound::kNoLoopPoint, false, 0); }
void LoopSound(int sound, int loopStart) {
  // The int is converted to uint32_t, so -1 becomes 0xFFFFFFFF, which equals kNoLoopPoint and
  // means no start point; any other negative value becomes a very large position.
  sound::LoopSound(sound, static_cast<uint32_t>(loopStart), sound::kNoLoopPoint, false, 0);
}
void LoopSound(int sound, int loopStart, int loopEnd) {
  sound::LoopSound(sound, static_cast<uint32_t>(loopStart), static_cast<uint32_t>(loopEnd), false, 0);
}
void LoopSound(int sound, int loopStart, int loopEnd, int initialPosition) {
  // true marks initialPosition as given, so the cursor starts there instead of at 0. For example,
  // LoopSound(s, 1000, 5000, 3000) plays from 3000, and UpdateSounds then keeps the cursor within
  // 1000..5000.
  sound::LoopSound(sound, static_cast<uint32_t>(loopStart), static_cast<uint32_t>(loopEnd), true,
                   static_cast<uint32_t>(initialPosition));
}
void StopSound(int sound) { sound::StopSound(sound); }
void PauseSound(int sound) { sound::PauseSound(sound); }
void ResumeSound(int sound) { sound::ResumeSound(sound); }

void SetSoundVolume(int sound, int volume) { sound::SetSoundVolume(sound, volume); }
void SetSoundPan(int sound, int pan) { sound::SetSoundPan(sound, pan); }
void SetSoundSpeed(int sound, int frequency) { sound::SetSoundSpeed(sound, frequency); }

// The one-argument form records with a duration of 5000; RecordSound passes a duration of 0 or
// below on as 0.
void RecordSound(int sound) { sound::RecordSound(sound, 5000); }
void RecordSound(int sound, int duration) { sound::RecordSound(sound, duration); }
void StopRecordingSound() { sound::StopRecordingSound(); }
void SaveSound(const char* file, int sound) { sound::SaveSound(file, sound); }

void PositionSound(int sound, float x, float y, float z) { sound::PositionSound(sound, x, y, z); }
void PositionListener(float x, float y, float z) { sound::PositionListener(x, y, z); }
void RotateListener(float x, float y, float z) { sound::RotateListener(x, y, z); }
void ScaleListener(float scale) { sound::ScaleListener(scale); }

int SoundExists(int sound) { return sound::SoundExists(sound); }
int SoundIs3D(int sound) { return sound::SoundIs3D(sound); }
int SoundPlaying(int sound) { return sound::SoundPlaying(sound); }
int SoundLooping(int sound) { return sound::SoundLooping(sound); }
int SoundPaused(int sound) { return sound::SoundPaused(sound); }
int SoundPan(int sound) { return sound::SoundPan(sound); }
int SoundSpeed(int sound) { return sound::SoundSpeed(sound); }
int SoundVolume(int sound) { return sound::SoundVolume(sound); }
float SoundPositionX(int sound) { return sound::SoundPositionX(sound); }
float SoundPositionY(int sound) { return sound::SoundPositionY(sound); }
float SoundPositionZ(int sound) { return sound::SoundPositionZ(sound); }
float ListenerPositionX() { return sound::ListenerPositionX(); }
float ListenerPositionY() { return sound::ListenerPositionY(); }
float ListenerPositionZ() { return sound::ListenerPositionZ(); }
float ListenerAngleX() { return sound::ListenerAngleX(); }
float ListenerAngleY() { return sound::ListenerAngleY(); }
float ListenerAngleZ() { return sound::ListenerAngleZ(); }
float GetSoundPositionX(int sound) { return sound::GetSoundPositionX(sound); }
float GetSoundPositionY(int sound) { return sound::GetSoundPositionY(sound); }
float GetSoundPositionZ(int sound) { return sound::GetSoundPositionZ(sound); }

}  // namespace zarvo
