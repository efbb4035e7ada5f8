/*
 * Public music commands, each passing its arguments unchanged to the music implementation, which
 * does all the number checks and error reporting.
 */
#include "zarvo/music.h"

#include "music/music.h"

namespace zarvo {

// The file comes first and the music number second; LoadCDMusic likewise takes the track first.
void LoadMusic(const char* file, int music) { music::LoadMusic(file, music); }
void LoadCDMusic(int track, int music) { music::LoadCDMusic(track, music); }
void PlayMusic(int music) { music::PlayMusic(music); }
void LoopMusic(int music) { music::LoopMusic(music); }
void StopMusic(int music) { music::StopMusic(music); }
void PauseMusic(int music) { music::PauseMusic(music); }
void ResumeMusic(int music) { music::ResumeMusic(music); }
void DeleteMusic(int music) { music::DeleteMusic(music); }

// Volume and speed are percentages. The music module decides how each kind of piece uses them.
void SetMusicVolume(int music, int volume) { music::SetMusicVolume(music, volume); }
void SetMusicSpeed(int music, int speed) { music::SetMusicSpeed(music, speed); }

int MusicExists(int music) { return music::MusicExists(music); }
int MusicPlaying(int music) { return music::MusicPlaying(music); }
int MusicLooping(int music) { return music::MusicLooping(music); }
int MusicPaused(int music) { return music::MusicPaused(music); }
int MusicVolume(int music) { return music::MusicVolume(music); }
int MusicSpeed(int music) { return music::MusicSpeed(music); }
int GetNumberOfCDTracks() { return music::GetNumberOfCDTracks(); }

}  // namespace zarvo
