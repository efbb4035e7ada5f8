// Sounds: numbered wave sounds (IDs 1 to 22,000,000) played once or looping, paused,
// resumed, with volume (0-100), pan (-10000 to 10000) and playback frequency (100 to
// 100,000 Hz); 3D sounds placed around one listener; recording from the wave-audio input.
// Errors are runtime errors 3000-3008 and 3021. Without an audio device every command
// returns at once and every query returns 0.
#pragma once

namespace zarvo {

void LoadSound(const char* file, int sound);
void Load3DSound(const char* file, int sound);
void CloneSound(int newSound, int existingSound);
void DeleteSound(int sound);

void PlaySound(int sound);
void PlaySound(int sound, int position);  // position in bytes
// Loops the whole sound, or between two byte positions, optionally starting elsewhere.
void LoopSound(int sound);
void LoopSound(int sound, int loopStart);
void LoopSound(int sound, int loopStart, int loopEnd);
void LoopSound(int sound, int loopStart, int loopEnd, int initialPosition);
void StopSound(int sound);
void PauseSound(int sound);
void ResumeSound(int sound);

void SetSoundVolume(int sound, int volume);
void SetSoundPan(int sound, int pan);
void SetSoundSpeed(int sound, int frequency);

// Records into `sound` for up to `duration` milliseconds (5000 by default).
void RecordSound(int sound);
void RecordSound(int sound, int duration);
void StopRecordingSound();
// Saves a recorded sound as a wave file.
void SaveSound(const char* file, int sound);

void PositionSound(int sound, float x, float y, float z);
void PositionListener(float x, float y, float z);
void RotateListener(float x, float y, float z);  // degrees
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
// The stored 3D position in hundredths of program units.
float GetSoundPositionX(int sound);
float GetSoundPositionY(int sound);
float GetSoundPositionZ(int sound);

}  // namespace zarvo
