// Music: numbered pieces (IDs 1 to 22,000,000) of two kinds sharing one set of commands:
// media files (WAV, OGG, FLAC, MP3, MIDI) and tracks of the CD. Pieces play once or loop,
// stop (rewinding), pause and resume; volume is 0-100, speed a percentage. The end of a piece
// is noticed after each message pump. Errors are runtime errors 3501-3508.
// The CD is a folder of sound files named by the environment variable ZARVO_CD_FOLDER (its
// tracks in name order); MIDI files use the General MIDI sound font named by ZARVO_SOUNDFONT,
// by default /usr/share/sounds/sf2/FluidR3_GM.sf2.
#pragma once

namespace zarvo {

void LoadMusic(const char* file, int music);
void LoadCDMusic(int track, int music);
void PlayMusic(int music);
void LoopMusic(int music);
void StopMusic(int music);
void PauseMusic(int music);
void ResumeMusic(int music);
void DeleteMusic(int music);

void SetMusicVolume(int music, int volume);
// Setting a media file's speed also starts it playing.
void SetMusicSpeed(int music, int speed);

int MusicExists(int music);
int MusicPlaying(int music);
int MusicLooping(int music);
int MusicPaused(int music);
int MusicVolume(int music);
int MusicSpeed(int music);
int GetNumberOfCDTracks();

}  // namespace zarvo
