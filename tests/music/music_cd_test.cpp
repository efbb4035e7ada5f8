/*
 * Exercises CD pieces against a disc that MakeDisc builds as a folder of WAV tracks, each 300
 * frames long, with track t holding the value 1000 t, so the first left sample shows which track
 * is heard. Each test compares the command strings caught by the fixture's recorder with what the
 * module should send, then checks samples, volume, speed, looping and shutdown. TakeSent empties
 * the recorder, so each expectation covers only the commands sent since the previous one.
 */
#include "music_fixture.h"

namespace zarvo::music::testing {
namespace {

using Strings = std::vector<std::string>;

TEST_F(MusicTest, CdTracksSendTheCommandStrings) {
  MakeDisc(12);
  // The first CD load sends the open command and the tmsf time format; the commands from the
  // second load and from the track count are taken and dropped.
  LoadCDMusic(5, 1);
  EXPECT_EQ(TakeSent(), (Strings{"open cdaudio", "set cdaudio time format tmsf"}));
  LoadCDMusic(12, 2);
  TakeSent();
  EXPECT_EQ(GetNumberOfCDTracks(), 12);
  TakeSent();

  // Each play first asks for the track count: track 5 of 12 plays "from 5 to 6" so it stops at the
  // next track, while track 12 has no later track and plays with no end; 5000 and 12000 are 1000
  // times the track number.
  PlayMusic(1);
  EXPECT_EQ(TakeSent(), (Strings{"status cdaudio number of tracks", "play cdaudio from 5 to 6"}));
  EXPECT_EQ(Left(1)[0], 5000);
  PlayMusic(2);
  EXPECT_EQ(TakeSent(), (Strings{"status cdaudio number of tracks", "play cdaudio from 12"}));
  EXPECT_EQ(Left(1)[0], 12000);

  PauseMusic(2);
  ResumeMusic(2);
  StopMusic(2);
  // Pause, resume and stop each send one cdaudio command and raise no error.
  EXPECT_EQ(TakeSent(), (Strings{"pause cdaudio", "resume cdaudio", "stop cdaudio"}));
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(MusicTest, ALoopingCdTrackIsPlayedAgainWhenTheDiscStops) {
  MakeDisc(12);
  LoadCDMusic(3, 1);
  LoopMusic(1);
  TakeSent();
  // 100 frames is short of the 300-frame track, so the update only polls the mode.
  Mix(100);
  Update();
  EXPECT_EQ(TakeSent(), (Strings{"status cdaudio mode"}));  // still playing
  for (int round = 0; round < 2; ++round) {
    // Each round passes the track's end, and the update replays track 3 up to track 4 while the
    // piece stays playing and looping; two rounds show that it restarts more than once.
    Mix(400);  // past the track's 300 frames
    Update();
    EXPECT_EQ(TakeSent(),
              (Strings{"status cdaudio mode", "status cdaudio number of tracks", "play cdaudio from 3 to 4"}));
    EXPECT_EQ(MusicPlaying(1), 1);
    EXPECT_EQ(MusicLooping(1), 1);
    EXPECT_EQ(Left(1)[0], 3000);
  }
  // Not looping: the stopped disc ends the piece.
  PlayMusic(1);
  Mix(400);
  Update();
  EXPECT_EQ(MusicPlaying(1), 0);
}

TEST_F(MusicTest, CdVolumeIsTheCdLineAndCdSpeedIsRefused) {
  MakeDisc(2);
  LoadCDMusic(1, 1);
  struct Case {
    int volume;
    uint32_t line;
  };
  // The line figure is 65535 times volume over 100, truncated: 50 gives 32767 and 1 gives 655; 150
  // and -1 leave the line at the 655 set by the case before, though MusicVolume reports them as
  // set.
  for (const Case& c : {Case{0, 0}, Case{100, 65535}, Case{50, 32767}, Case{1, 655}, Case{150, 655}, Case{-1, 655}}) {
    SetMusicVolume(1, c.volume);
    EXPECT_EQ(MusicVolume(1), c.volume);
    EXPECT_EQ(CdDevice().LineVolume(), c.line) << c.volume;  // out of range leaves it
  }
  // The refusal shows a message box instead of raising an error code, and the speed stays at 100.
  SetMusicSpeed(1, 200);
  EXPECT_EQ(window::LastMessageBoxText(), "SetMusicSpeed - the speed of CD tracks, and of music without a player, cannot be set");
  EXPECT_EQ(MusicSpeed(1), 100);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(MusicTest, ShutdownStopsAndClosesTheCd) {
  MakeDisc(2);
  LoadCDMusic(1, 1);
  LoadRamp(2);
  PlayMusic(1);
  TakeSent();
  // Shutdown stops and closes the CD and drops both the CD piece and the file piece; the module
  // can then be constructed again, so TearDown's own Destructor runs on a live module.
  music::Destructor();
  EXPECT_EQ(TakeSent(), (Strings{"stop cdaudio", "close cdaudio"}));
  EXPECT_EQ(FindMusic(1), nullptr);
  EXPECT_EQ(FindMusic(2), nullptr);
  EXPECT_TRUE(music::Constructor());  // and the module starts again
}

}  // namespace
}  // namespace zarvo::music::testing
