/// @file
/// Sounds: numbered wave sounds (numbers 1 to 22,000,000) played once or looping, paused,
/// resumed, with volume, pan and playback frequency; 3D sounds placed around one listener;
/// recording from the wave-audio input.
///
/// Sounds are WAV files (PCM, or ADPCM, mu-law, A-law, GSM and other encodings, converted when
/// loaded). Without an audio device every command returns at once and every query returns 0.
/// 3D positions are in program units (100 units make one metre of the audio system). Common
/// errors: 3001 sound number out of range; 3004 the sound does not exist.
#pragma once

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Loads the wave file `file` as sound `sound`. Errors: 3001; 3003 the sound exists; 3002 the
/// file could not be loaded.
void LoadSound(const char* file, int sound);
/// Loads a mono wave file as a 3D sound, heard from where PositionSound puts it.
/// Errors: as LoadSound (3002 also for a file of more than one channel).
void Load3DSound(const char* file, int sound);
/// Makes `newSound` share the samples of `existingSound`, with settings of its own.
/// Errors: 3001; 3004 `existingSound` missing; 3003 `newSound` exists; 3021 it could not be made.
void CloneSound(int newSound, int existingSound);
/// Stops and deletes the sound. Errors: 3001, 3004.
void DeleteSound(int sound);

/// Plays the sound once from byte `position` of its samples. Errors: 3001, 3004; 3000 a
/// negative position.
void PlaySound(int sound, int position);
/// Plays the sound once from the start. Errors: 3001, 3004.
inline void PlaySound(int sound) { PlaySound(sound, 0); }
/// Plays the whole sound over and over until stopped. Errors: 3001, 3004.
void LoopSound(int sound);
/// Loops from byte `loopStart` to the end of the sound.
void LoopSound(int sound, int loopStart);
/// Loops between bytes `loopStart` and `loopEnd` of the samples.
void LoopSound(int sound, int loopStart, int loopEnd);
/// Loops between `loopStart` and `loopEnd`, starting at byte `initialPosition`.
void LoopSound(int sound, int loopStart, int loopEnd, int initialPosition);
/// Stops the sound and rewinds it. Errors: 3001, 3004.
void StopSound(int sound);
/// Pauses the sound where it is. Errors: 3001, 3004.
void PauseSound(int sound);
/// Plays a paused sound on from where it paused. Errors: 3001, 3004.
void ResumeSound(int sound);

/// The sound's volume in percent, 0 (silent) to 100 (as recorded). Errors: 3001, 3004; 3005
/// outside 0 to 100.
void SetSoundVolume(int sound, int volume);
/// The balance of a non-3D sound: -10,000 (left only) to 10,000 (right only), 0 centred.
/// Errors: 3001, 3004; 3007 out of range.
void SetSoundPan(int sound, int pan);
/// The playback frequency in Hz, 100 to 100,000 (the file's rate plays at its own pitch).
/// Errors: 3001, 3004; 3006 out of range.
void SetSoundSpeed(int sound, int frequency);

/// Records from the wave-audio input into sound `sound` (replacing it) for up to `duration`
/// milliseconds; the sound exists once StopRecordingSound ends the recording. One recording at
/// a time. Errors: 3001.
void RecordSound(int sound, int duration);
/// Records for up to 5 seconds.
inline void RecordSound(int sound) { RecordSound(sound, 5000); }
/// Ends the recording and makes the recorded sound.
void StopRecordingSound();
/// Saves a recorded sound as the wave file `file`. Errors: 3001, 3004; 3008 the sound was not
/// recorded.
void SaveSound(const char* file, int sound);

/// Places a 3D sound at (`x`, `y`, `z`) in program units (+x right, +y up, +z ahead of a
/// listener that has not turned). Errors: 3001, 3004.
void PositionSound(int sound, float x, float y, float z);
/// Places the listener at (`x`, `y`, `z`) in program units.
void PositionListener(float x, float y, float z);
/// Turns the listener by the angles in degrees about x, then y, then z.
void RotateListener(float x, float y, float z);
/// Sets how far 3D sounds carry: full volume within `scale` metres, silent beyond 3,000 times
/// that.
void ScaleListener(float scale);

/// 1 when the sound exists, else 0. Errors: 3001 (then 0).
int SoundExists(int sound);
/// 1 for a 3D sound. Errors: 3001, 3004.
int SoundIs3D(int sound);
/// 1 while the sound plays. Errors: 3001, 3004.
int SoundPlaying(int sound);
/// 1 while the sound loops. Errors: 3001, 3004.
int SoundLooping(int sound);
/// 1 while the sound is paused. Errors: 3001, 3004.
int SoundPaused(int sound);
/// The pan, -10,000 to 10,000 (0 for 3D sounds). Errors: 3001, 3004.
int SoundPan(int sound);
/// The playback frequency in Hz. Errors: 3001, 3004.
int SoundSpeed(int sound);
/// The volume in percent. Errors: 3001, 3004.
int SoundVolume(int sound);
/// The x of a 3D sound's position in program units. Errors: 3001, 3004.
float SoundPositionX(int sound);
/// The y of a 3D sound's position in program units. Errors: 3001, 3004.
float SoundPositionY(int sound);
/// The z of a 3D sound's position in program units. Errors: 3001, 3004.
float SoundPositionZ(int sound);
/// The x of the listener's position in program units.
float ListenerPositionX();
/// The y of the listener's position in program units.
float ListenerPositionY();
/// The z of the listener's position in program units.
float ListenerPositionZ();
/// The listener's turn about x in degrees.
float ListenerAngleX();
/// The listener's turn about y in degrees.
float ListenerAngleY();
/// The listener's turn about z in degrees.
float ListenerAngleZ();
/// The stored x of a 3D sound in hundredths of program units (metres). Errors: 3001; a runtime
/// error message when the sound does not exist.
float GetSoundPositionX(int sound);
/// The stored y of a 3D sound in hundredths of program units. Errors: as GetSoundPositionX.
float GetSoundPositionY(int sound);
/// The stored z of a 3D sound in hundredths of program units. Errors: as GetSoundPositionX.
float GetSoundPositionZ(int sound);

}  // namespace zarvo
#pragma GCC visibility pop
