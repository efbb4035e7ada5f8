// Music: a sampled piece (WAV here; OGG, FLAC and MP3 work the same) looping quietly, and a
// MIDI tune played over it through the system's General MIDI sound font (ZARVO_SOUNDFONT names
// another). Up and Down change the tune's volume, P pauses and resumes it. Run it from the
// examples folder so that media/ is found. Escape ends it.
#include "zarvo/zarvo.h"

namespace {

constexpr int kTheme = 1, kTune = 2;

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Music");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);

  zarvo::LoadMusic("media/theme.wav", kTheme);
  zarvo::SetMusicVolume(kTheme, 40);  // percent
  zarvo::LoopMusic(kTheme);

  zarvo::LoadMusic("media/tune.mid", kTune);
  zarvo::PlayMusic(kTune);

  int volume = 100, pauseWasDown = 0;
  while (zarvo::ShouldContinue()) {
    if (zarvo::UpKey() && volume < 100) zarvo::SetMusicVolume(kTune, ++volume);
    if (zarvo::DownKey() && volume > 0) zarvo::SetMusicVolume(kTune, --volume);
    const int pauseDown = zarvo::KeyState(zarvo::kKeyP);
    if (pauseDown && !pauseWasDown) {
      if (zarvo::MusicPaused(kTune)) zarvo::ResumeMusic(kTune);
      else zarvo::PauseMusic(kTune);
    }
    pauseWasDown = pauseDown;
    // A finished tune starts again, so that there is always something to hear.
    if (!zarvo::MusicPlaying(kTune) && !zarvo::MusicPaused(kTune)) zarvo::PlayMusic(kTune);

    zarvo::ClearSurface(zarvo::MakeColor(20, 40, 30));
    zarvo::DrawTextAt(20, 20, zarvo::MusicLooping(kTheme) ? "Theme: looping" : "Theme: stopped");
    zarvo::DrawTextAt(20, 40, zarvo::MusicPaused(kTune) ? "Tune: paused (P)" : "Tune: playing (P pauses)");
    zarvo::DrawTextAt(20, 60, "Tune volume (Up / Down):");
    zarvo::SetInk(zarvo::MakeColor(90, 220, 120), 0);
    zarvo::DrawBox(20, 90, 20 + volume * 4, 110);
    zarvo::RenderFrame();
  }
  zarvo::DeleteMusic(kTune);
  zarvo::DeleteMusic(kTheme);
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
