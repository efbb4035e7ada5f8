/// @file
/// Music: numbered pieces (numbers 1 to 22,000,000) of two kinds sharing one set of commands:
/// media files (WAV, OGG, FLAC, MP3, MIDI) and tracks of the CD.
///
/// Pieces play once or loop, stop (rewinding), pause and resume. The end of a piece is noticed
/// after each message pump. The CD is a folder of sound files named by the environment variable
/// ZARVO_CD_FOLDER (its tracks in name order); MIDI files play with the General MIDI sound font
/// named by ZARVO_SOUNDFONT, by default the system's /usr/share/sounds/sf2/default-GM.sf2.
/// Common errors: 3501 music number out of range; 3504 the music does not exist.
#pragma once

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Loads the music file `file` as piece `music`, ready to play. Errors: 3501; 3503 the piece
/// exists; 3502 the file could not be opened or decoded.
void LoadMusic(const char* file, int music);
/// Makes piece `music` track `track` (from 1) of the CD. Errors: 3501, 3503; 3508 track number
/// below 1 or beyond the last track.
void LoadCDMusic(int track, int music);
/// Plays the piece once from where it stands (the start after loading or stopping).
/// Errors: 3501, 3504.
void PlayMusic(int music);
/// Plays the piece over and over. Errors: 3501, 3504.
void LoopMusic(int music);
/// Stops the piece and rewinds it. Errors: 3501, 3504.
void StopMusic(int music);
/// Pauses the piece where it is. Errors: 3501, 3504.
void PauseMusic(int music);
/// Plays a paused piece on. Errors: 3501, 3504.
void ResumeMusic(int music);
/// Stops and deletes the piece. Errors: 3501, 3504.
void DeleteMusic(int music);

/// The piece's volume: 100 full, each step below a quarter of a decibel quieter, 0 silent;
/// values above 100 change nothing. Errors: 3501, 3504.
void SetMusicVolume(int music, int volume);
/// The speed of a media file in percent (100 normal, 200 twice as fast); also starts it.
/// Errors: 3501, 3504; 3506 a negative speed; a runtime error message for a CD track.
void SetMusicSpeed(int music, int speed);

/// 1 when the piece exists, else 0. Errors: 3501 (then 0).
int MusicExists(int music);
/// 1 while the piece plays. Errors: 3501, 3504.
int MusicPlaying(int music);
/// 1 while the piece loops. Errors: 3501, 3504.
int MusicLooping(int music);
/// 1 while the piece is paused. Errors: 3501, 3504.
int MusicPaused(int music);
/// The volume last set (100 after loading). Errors: 3501, 3504.
int MusicVolume(int music);
/// The speed last set in percent (100 after loading). Errors: 3501, 3504.
int MusicSpeed(int music);
/// The number of tracks on the CD; 0 without one.
int GetNumberOfCDTracks();

}  // namespace zarvo
#pragma GCC visibility pop
