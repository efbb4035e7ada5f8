/*
 * Checks file-backed pieces: the id, name and track limits and their error codes, the core's media
 * path hooks, how Update handles pieces that end, stop, pause, speed, volume, damaged files, and
 * the module with no sound output. Most pieces are ramps written by LoadRamp, so a left sample
 * read through Left shows which frame the mixer has reached. TakeError returns the recorded code
 * and resets it, so each check sees only the error from the step just before it.
 */
#include <sndfile.h>

#include "music_fixture.h"

namespace zarvo::music::testing {
namespace {

TEST_F(MusicTest, IdsNamesAndExistingPieces) {
  const std::string wav = folder_ / "a.wav";
  ASSERT_TRUE(WriteWav(wav, Ramp(500)));
  const std::string longName(300, 'a');
  struct Case {
    const char* what;
    std::function<void()> command;
    int error;
  };
  // Ids 0 and 22000001 fail with 3501, and 22000000 loads below, so 22000000 is the highest id
  // accepted; a null name and a 300-character name fail with the same 3502 as a missing file.
  const std::vector<Case> cases = {
      {"id 0", [&] { LoadMusic(wav.c_str(), 0); }, 3501},
      {"id too high", [&] { LoadMusic(wav.c_str(), 22000001); }, 3501},
      {"missing file", [&] { LoadMusic((folder_ / "none.wav").c_str(), 1); }, 3502},
      {"no name", [&] { LoadMusic(nullptr, 1); }, 3502},
      {"name too long", [&] { LoadMusic(longName.c_str(), 1); }, 3502},
      {"CD id", [&] { LoadCDMusic(1, -4); }, 3501},
      {"CD track 0", [&] { LoadCDMusic(0, 1); }, 3508},
      {"CD track too high", [&] { LoadCDMusic(22000001, 1); }, 3508},
      {"play missing", [&] { PlayMusic(7); }, 3504},
      {"volume missing", [&] { SetMusicVolume(7, 50); }, 3504},
      {"exists out of range", [&] { MusicExists(22000001); }, 3501},
  };
  for (const Case& c : cases) {
    c.command();
    EXPECT_EQ(TakeError(), c.error) << c.what;
  }
  // No failed load left a piece 1, and asking about a missing id that is in range gives 0 with no
  // error.
  EXPECT_EQ(MusicExists(1), 0);
  EXPECT_EQ(TakeError(), 0);

  LoadMusic(wav.c_str(), 22000000);
  ASSERT_EQ(TakeError(), 0);
  EXPECT_EQ(MusicExists(22000000), 1);
  // Loading again onto a used id, whether from a file or from the CD, gives 3503; a loaded piece
  // that has not been played reports no flags, volume 100 and speed 100.
  LoadMusic(wav.c_str(), 22000000);
  EXPECT_EQ(TakeError(), 3503);
  LoadCDMusic(3, 22000000);
  EXPECT_EQ(TakeError(), 3503);
  EXPECT_EQ(MusicPlaying(22000000) + MusicLooping(22000000) + MusicPaused(22000000), 0);
  EXPECT_EQ(MusicVolume(22000000), 100);
  EXPECT_EQ(MusicSpeed(22000000), 100);
  DeleteMusic(22000000);
  EXPECT_EQ(MusicExists(22000000), 0);
  // Deleting an id that is already gone gives 3504.
  DeleteMusic(22000000);
  EXPECT_EQ(TakeError(), 3504);
}

TEST_F(MusicTest, NamesPassThroughTheCoresMediaHooks) {
  // The hooks are lambdas without captures, so the call log and the folder they use are function
  // statics, reset at the start of the test.
  static std::vector<std::string> calls;
  calls.clear();
  ASSERT_TRUE(WriteWav(folder_ / "song.wav", Ramp(500)));
  static std::string folder;
  folder = folder_.path().string();
  // Resolve rewrites the name in place into the full path, writing at most 260 bytes; prepare and
  // release each receive that resolved path, in that order.
  core_.ResolveMediaPath = [](char* name) {
    const std::string full = folder + "/" + name;
    std::snprintf(name, 260, "%s", full.c_str());
    calls.push_back("resolve");
  };
  core_.PrepareMediaFile = [](const char* name) { calls.push_back(std::string("prepare ") + name); };
  core_.ReleaseMediaFile = [](const char* name) { calls.push_back(std::string("release ") + name); };
  LoadMusic("song.wav", 1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(MusicExists(1), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"resolve", "prepare " + folder + "/song.wav",
                                             "release " + folder + "/song.wav"}));
}

// WAV, OGG and MIDI pieces end with MusicPlaying 0 after the update that follows their end.
TEST_F(MusicTest, APieceThatEndsStopsPlayingAfterUpdate) {
  ASSERT_TRUE(WriteWav(folder_ / "a.wav", Ramp(3000)));
  ASSERT_TRUE(WriteOgg(folder_ / "b.ogg", Tone(3000)));
  WriteBytes(folder_ / "c.mid", MidiFile(1, 60));  // 1/16 s: 1378 frames
  for (const char* name : {"a.wav", "b.ogg", "c.mid"}) {
    SCOPED_TRACE(name);
    LoadMusic((folder_ / name).c_str(), 1);
    ASSERT_EQ(TakeError(), 0);
    PlayMusic(1);
    EXPECT_EQ(MusicPlaying(1), 1);
    EXPECT_EQ(MusicLooping(1), 0);
    Mix(1000);
    Update();
    EXPECT_EQ(MusicPlaying(1), 1);
    // With the first 1000 frames this makes 4000, past the 3000-frame WAV and OGG and the
    // 1378-frame MIDI.
    Mix(3000);
    EXPECT_EQ(MusicPlaying(1), 1);  // only an update notices the end
    Update();
    EXPECT_EQ(MusicPlaying(1), 0);
    // Deleting frees id 1 so the next file can load onto it.
    DeleteMusic(1);
  }
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(MusicTest, ALoopingPieceRestartsWhenItEnds) {
  const auto ramp = LoadRamp(1, 3000);
  LoopMusic(1);
  EXPECT_EQ(MusicPlaying(1), 1);
  EXPECT_EQ(MusicLooping(1), 1);
  // 3500 frames passes the 3000-frame end; the update restarts the piece, so the next 100 samples
  // match the start of the ramp.
  Mix(3500);
  Update();
  EXPECT_EQ(MusicPlaying(1), 1);
  EXPECT_EQ(MusicLooping(1), 1);
  const auto left = Left(100);
  EXPECT_TRUE(std::equal(left.begin(), left.end(), ramp.begin()));

  // Playing it once more ends the loop.
  PlayMusic(1);
  EXPECT_EQ(MusicLooping(1), 0);
  // Without the loop the update ends the piece, and the mixer gives silence.
  Mix(3500);
  Update();
  EXPECT_EQ(MusicPlaying(1), 0);
  EXPECT_EQ(Left(10), std::vector<int16_t>(10, 0));
  // And playing a piece that has ended starts it from the beginning.
  PlayMusic(1);
  EXPECT_EQ(Left(1)[0], ramp[0]);

  // An end that no update saw before the piece was stopped and played again is forgotten.
  Mix(3500);
  StopMusic(1);
  PlayMusic(1);
  Update();
  EXPECT_EQ(MusicPlaying(1), 1);
  EXPECT_EQ(Left(1)[0], ramp[0]);
}

TEST_F(MusicTest, StopRewindsAndPauseKeepsThePlace) {
  const auto ramp = LoadRamp(1);
  PlayMusic(1);
  Mix(1000);
  StopMusic(1);
  EXPECT_EQ(MusicPlaying(1), 0);
  // Stop rewinds as well as silencing: playing again starts at ramp[0].
  EXPECT_EQ(Left(100), std::vector<int16_t>(100, 0));
  PlayMusic(1);
  EXPECT_EQ(Left(1)[0], ramp[0]);

  Mix(999);
  PauseMusic(1);
  EXPECT_EQ(MusicPlaying(1), 0);
  EXPECT_EQ(MusicPaused(1), 1);
  EXPECT_EQ(Left(100), std::vector<int16_t>(100, 0));
  ResumeMusic(1);
  EXPECT_EQ(MusicPlaying(1), 1);
  EXPECT_EQ(MusicPaused(1), 0);
  // Left(1) and Mix(999) used 1000 frames, and the 100 silent frames while paused did not move the
  // place, so play resumes at ramp[1000].
  EXPECT_EQ(Left(1)[0], ramp[1000]);
}

TEST_F(MusicTest, SpeedStartsAStoppedPieceAtThatRate) {
  const auto ramp = LoadRamp(1);
  // A negative speed is refused with 3506 and the speed stays 100.
  SetMusicSpeed(1, -1);
  EXPECT_EQ(TakeError(), 3506);
  EXPECT_EQ(MusicSpeed(1), 100);
  SetMusicSpeed(1, 200);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(MusicSpeed(1), 200);
  EXPECT_EQ(MusicPlaying(1), 0);  // the flag is only set by play, loop and resume
  const auto left = Left(100);
  // Even with the flag at 0 the mixer renders the piece at double rate, taking two ramp frames for
  // each output frame, so left[i] equals ramp[2 i] and 100 frames use up 200 ramp frames.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(left[std::size_t(i)], ramp[std::size_t(2 * i)]) << i;
  SetMusicSpeed(1, 50);
  // At half rate the next sample is ramp[200], and the one after it falls half way to ramp[201].
  EXPECT_EQ(Left(1)[0], ramp[200]);
  EXPECT_NEAR(Left(1)[0], (ramp[200] + ramp[201]) / 2.0, 1);  // half way between two samples
}

TEST_F(MusicTest, VolumeFigures) {
  LoadRamp(1);
  struct Case {
    int volume;
    int32_t hundredths;
  };
  // From 1 to 100 the figure is (volume - 100) times 25: 50 gives -1250 and 1 gives -2475; 0 and
  // -5 give -10000, and MusicVolume still reports each value as set.
  for (const Case& c : {Case{100, 0}, Case{50, -1250}, Case{1, -2475}, Case{0, -10000}, Case{75, -625},
                        Case{-5, -10000}, Case{101, -10000}, Case{2000000000, -10000}}) {
    SetMusicVolume(1, c.volume);
    EXPECT_EQ(MusicVolume(1), c.volume);
    EXPECT_EQ(FindMusic(1)->graph->Volume(), c.hundredths) << c.volume;  // above 100 is refused
  }
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(MusicTest, UpdateSkipsPausedPiecesAndCarriesOn) {
  LoadRamp(1, 1000);
  const auto second = LoadRamp(2, 1000);
  LoadRamp(3, 1000);
  PlayMusic(1);
  LoopMusic(2);
  PlayMusic(3);
  // The pieces are 1000 frames long, so 1500 frames passes the end of all three.
  Mix(1500);  // all three have ended
  PauseMusic(2);
  // Pieces 1 and 3 both stop, so the paused piece 2 between them did not halt the update.
  Update();
  EXPECT_EQ(MusicPlaying(1), 0);
  EXPECT_EQ(MusicPlaying(3), 0);
  EXPECT_EQ(MusicPaused(2), 1);
  // The paused piece's end was left for later: once resumed, the update loops it.
  ResumeMusic(2);
  // Once resumed, the piece sits at its end and gives silence until an update loops it.
  EXPECT_EQ(Left(10), std::vector<int16_t>(10, 0));
  Update();
  EXPECT_EQ(MusicPlaying(2), 1);
  EXPECT_EQ(Left(1)[0], second[0]);
}

TEST_F(MusicTest, DamagedFilesGive3502AndNothingElse) {
  ASSERT_TRUE(WriteWav(folder_ / "good.wav", Ramp(2000)));
  const auto wav = ReadBytes(folder_ / "good.wav");
  const auto midi = MidiFile();
  auto garbled = wav;
  // Bytes 8 to 39 of the header are overwritten with a pattern.
  for (std::size_t i = 8; i < 40; ++i) garbled[i] = static_cast<uint8_t>(i * 37);
  auto badMidi = midi;
  badMidi[badMidi.size() - 2] = 0x7F;  // the end of track runs past the chunk
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 30)},
      {"garbled.wav", garbled},
      {"empty.ogg", {}},
      {"text.ogg", {'O', 'g', 'g', 'S', 'n', 'o', 't'}},
      {"cut.mid", std::vector<uint8_t>(midi.begin(), midi.begin() + 20)},
      {"bad.mid", badMidi},
  };
  const std::string before = window::LastMessageBoxText();
  for (const auto& [name, bytes] : files) {
    WriteBytes(folder_ / name, bytes);
    LoadMusic((folder_ / name).c_str(), 5);
    EXPECT_EQ(TakeError(), 3502) << name;
    EXPECT_EQ(MusicExists(5), 0) << name;
  }
  // The message box text is unchanged, so no damaged file showed a box.
  EXPECT_EQ(window::LastMessageBoxText(), before);
}

class MusicWithoutSoundTest : public MusicTest {
 protected:
  // SetUp reads mode_, so setting it in the constructor makes the fixture start with no sound
  // output, and Create then returns no device.
  MusicWithoutSoundTest() { mode_ = audio::OutputMode::Unavailable; }
};

TEST_F(MusicWithoutSoundTest, FilesCannotBeRenderedButTheCdAnswers) {
  ASSERT_FALSE(device_);
  ASSERT_TRUE(WriteWav(folder_ / "a.wav", Ramp(500)));
  LoadMusic((folder_ / "a.wav").c_str(), 1);
  EXPECT_EQ(TakeError(), 3502);
  MakeDisc(4);
  LoadCDMusic(2, 1);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(GetNumberOfCDTracks(), 4);
  PlayMusic(1);
  EXPECT_EQ(MusicPlaying(1), 1);
  // With nothing rendered the disc plays no frames, so the update finds it stopped and clears
  // playing with no error.
  Update();  // nothing could play: the disc is stopped
  EXPECT_EQ(MusicPlaying(1), 0);
  EXPECT_EQ(TakeError(), 0);
}

}  // namespace
}  // namespace zarvo::music::testing
