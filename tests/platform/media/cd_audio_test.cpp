/*
 * Tests CdAudio, which treats a folder named by an environment variable as a disc and answers
 * MCI-style command strings through SendString. The fixture builds a twelve-track disc folder and
 * points kCdFolderVariable at it. It then drives the device with command strings and hears the
 * result by mixing MediaTest's hand-run mixer. Every sample of track t equals 1000 times t, so
 * Listen recovers the playing track by dividing a mixed sample by 1000. The tests cover opening
 * and closing, play ranges, pause and resume, answer-buffer limits, error codes, a missing disc
 * and the line volume.
 */
#include <cstring>

#include "media_fixture.h"
#include "platform/media/cd_audio.h"

namespace zarvo::media::testing {
namespace {

// Frames in each track at the mixer's 22,050 Hz. Listen mixes 100-frame blocks, so one track lasts
// about five blocks.
constexpr int kTrackFrames = 500;

// A disc of twelve tracks; track t holds kTrackFrames samples of the value 1000 t.
class CdAudioTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    disc_ = folder_.path() / "disc";
    // A directory whose name ends in .wav. The count of twelve checked below shows it is not taken
    // as a track.
    std::filesystem::create_directories(disc_ / "extras.wav");  // a folder, not a track
    for (int t = 1; t <= 12; ++t) {
      char name[32];
      // Two-digit zero padding makes name order match number order. Without it, "track10.wav"
      // would sort before "track2.wav".
      std::snprintf(name, sizeof name, "track%02d.wav", t);
      ASSERT_TRUE(WriteWav((disc_ / name).string(), std::vector<int16_t>(kTrackFrames, int16_t(1000 * t))));
    }
    WriteBytes((disc_ / "notes.txt").string(), {'h', 'i'});
    // This name sorts after every track, and the file holds only a RIFF tag with no header. The
    // expected count of twelve shows it is left out.
    WriteBytes((disc_ / "zz-broken.wav").string(), {'R', 'I', 'F', 'F'});
    // Set with overwrite on, before any command opens the device. TearDown unsets it so later
    // tests do not see this folder.
    setenv(kCdFolderVariable, disc_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv(kCdFolderVariable);
    MediaTest::TearDown();
  }

  // Fills the buffer with 'x' first, so tests can tell bytes the device wrote from bytes it left
  // untouched. The status code goes to `result` when one is given.
  std::string Ask(const char* command, int* result = nullptr) {
    char answer[256];
    std::memset(answer, 'x', sizeof answer);
    const int r = cd_.SendString(command, answer, sizeof answer);
    if (result) *result = r;
    return answer;
  }
  // Passes no buffer and a size of 0. AnswersNeverOverflowTheCallersBuffer shows this succeeds
  // even for a query that has an answer.
  int Send(const char* command) { return cd_.SendString(command, nullptr, 0); }

  // The tracks heard until the disc stops, one entry per track change.
  std::vector<int> Listen() {
    std::vector<int> heard;
    // The cap is 100 blocks of 100 frames, 10,000 frames in all. That covers the whole disc (12 ×
    // 500 = 6000 frames) and ends the loop even if the device never stops.
    for (int block = 0; block < 100 && Ask("status cdaudio mode") == "playing"; ++block) {
      const auto out = Mix(100);
      // Steps by 2 to read only the left channel of the interleaved stereo output. Zero samples
      // are skipped, and a repeat of the last track is not added. For example, a run of 3000
      // values adds 3 only once.
      for (std::size_t i = 0; i < out.size(); i += 2)
        if (out[i] != 0 && (heard.empty() || heard.back() != out[i] / 1000)) heard.push_back(out[i] / 1000);
    }
    return heard;
  }

  std::filesystem::path disc_;
  CdAudio cd_;
};

TEST_F(CdAudioTest, TracksAreTheFolderFilesInNameOrder) {
  ASSERT_EQ(Send("open cdaudio"), 0);
  // A second open of an open device is refused rather than reopened.
  EXPECT_EQ(Send("open cdaudio"), MCIERR_DEVICE_OPEN);
  EXPECT_EQ(Send("set cdaudio time format tmsf"), 0);
  int result = -1;
  EXPECT_EQ(Ask("status cdaudio number of tracks", &result), "12");
  EXPECT_EQ(result, 0);
  ASSERT_EQ(cd_.Tracks().size(), 12u);
  // Index 4 is track05.wav because tracks are listed in name order.
  EXPECT_EQ(std::filesystem::path(cd_.Tracks()[4]).filename(), "track05.wav");
  EXPECT_EQ(Ask("status cdaudio mode"), "stopped");
}

TEST_F(CdAudioTest, PlaysFromATrackToTheStartOfAnotherOrToTheEnd) {
  ASSERT_EQ(Send("open cdaudio"), 0);
  // "to 6" ends at the start of track 6, so only track 5 is heard.
  ASSERT_EQ(Send("play cdaudio from 5 to 6"), 0);
  EXPECT_EQ(Ask("status cdaudio mode"), "playing");
  EXPECT_EQ(Listen(), (std::vector<int>{5}));
  EXPECT_EQ(Ask("status cdaudio mode"), "stopped");

  ASSERT_EQ(Send("PLAY  cdaudio from 3 to 6"), 0);  // case and spacing do not matter
  EXPECT_EQ(Listen(), (std::vector<int>{3, 4, 5}));
  // With no "to", play runs to the end of the last track.
  ASSERT_EQ(Send("play cdaudio from 11"), 0);
  EXPECT_EQ(Listen(), (std::vector<int>{11, 12}));
}

TEST_F(CdAudioTest, PauseResumeStopAndClose) {
  ASSERT_EQ(Send("open cdaudio"), 0);
  EXPECT_EQ(Send("pause cdaudio"), 0);  // nothing playing: stays stopped
  EXPECT_EQ(Ask("status cdaudio mode"), "stopped");
  ASSERT_EQ(Send("play cdaudio from 2 to 3"), 0);
  // Plays 200 of track 2's 500 frames before the pause.
  Mix(200);
  EXPECT_EQ(Send("pause cdaudio"), 0);
  EXPECT_EQ(Ask("status cdaudio mode"), "paused");
  EXPECT_TRUE(Silent(Mix(1000)));
  EXPECT_EQ(Send("resume cdaudio"), 0);
  EXPECT_EQ(Ask("status cdaudio mode"), "playing");
  int heard = 0;
  // Ten blocks of 100 frames is more than the 300 frames left. Counting left samples equal to 2000
  // therefore measures how much of track 2 is heard after resuming. About 300 means play continued
  // from frame 200.
  for (int i = 0; i < 10; ++i) {
    const auto out = Mix(100);
    for (std::size_t k = 0; k < out.size(); k += 2) heard += out[k] == 2000;
  }
  EXPECT_GE(heard, kTrackFrames - 200 - 2);  // the rest of the track, not all of it again
  EXPECT_LE(heard, kTrackFrames - 200 + 2);
  EXPECT_EQ(Ask("status cdaudio mode"), "stopped");

  ASSERT_EQ(Send("play cdaudio from 1"), 0);
  EXPECT_EQ(Send("stop cdaudio"), 0);
  EXPECT_EQ(Ask("status cdaudio mode"), "stopped");
  EXPECT_TRUE(Silent(Mix(100)));
  EXPECT_EQ(Send("close cdaudio"), 0);
  // Once closed, the device name is no longer recognised, so a second close fails.
  EXPECT_EQ(Send("close cdaudio"), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(Send("open cdaudio"), 0);  // and open again
  EXPECT_EQ(Send("close cdaudio"), 0);
  // Any other command opens the closed device first.
  EXPECT_EQ(Ask("status cdaudio number of tracks"), "12");
  // The status query above opened the device implicitly, so an explicit open is refused.
  EXPECT_EQ(Send("open cdaudio"), MCIERR_DEVICE_OPEN);
}

TEST_F(CdAudioTest, AnswersNeverOverflowTheCallersBuffer) {
  ASSERT_EQ(Send("open cdaudio"), 0);
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(cd_.SendString("status cdaudio mode", small, 7), MCIERR_PARAM_OVERFLOW);  // "stopped" + 0
  // On overflow only the first byte is cleared to an empty string; the rest of the buffer is left
  // as it was.
  EXPECT_STREQ(small, "");
  EXPECT_EQ(small[1], 'x');
  EXPECT_EQ(cd_.SendString("status cdaudio mode", small, 8), 0);
  EXPECT_STREQ(small, "stopped");
  // The answer "12" needs 3 bytes with its terminator, so a size of 2 overflows.
  EXPECT_EQ(cd_.SendString("status cdaudio number of tracks", small, 2), MCIERR_PARAM_OVERFLOW);
  EXPECT_EQ(cd_.SendString("status cdaudio number of tracks", small, 0), 0);  // no room asked for
}

TEST_F(CdAudioTest, RefusesWhatItDoesNotKnow) {
  ASSERT_EQ(Send("open cdaudio"), 0);
  struct Case {
    const char* command;
    int result;
  };
  // Tracks run from 1 to 12. An empty range and an end past the last track are out of range.
  // Negative numbers, trailing letters and numbers too large to hold are bad integers instead.
  // tmsf is the only time format accepted.
  for (const Case& c : {Case{"play cdaudio from 0", MCIERR_OUTOFRANGE}, Case{"play cdaudio from 13", MCIERR_OUTOFRANGE},
                        Case{"play cdaudio from 5 to 5", MCIERR_OUTOFRANGE},
                        Case{"play cdaudio from 5 to 13", MCIERR_OUTOFRANGE},
                        Case{"play cdaudio from -1", MCIERR_BAD_INTEGER},
                        Case{"play cdaudio from 5x", MCIERR_BAD_INTEGER},
                        Case{"play cdaudio from 99999999999", MCIERR_BAD_INTEGER},
                        Case{"play cdaudio", MCIERR_UNRECOGNIZED_COMMAND},
                        Case{"eject cdaudio", MCIERR_UNRECOGNIZED_COMMAND},
                        Case{"set cdaudio time format msf", MCIERR_UNRECOGNIZED_COMMAND},
                        Case{"status cdaudio", MCIERR_UNRECOGNIZED_COMMAND},
                        Case{"open waveaudio", MCIERR_INVALID_DEVICE_NAME}, Case{"open", MCIERR_UNRECOGNIZED_COMMAND},
                        Case{"", MCIERR_MISSING_COMMAND_STRING}})
    EXPECT_EQ(Send(c.command), c.result) << c.command;
  // A null command is treated like an empty one.
  EXPECT_EQ(cd_.SendString(nullptr, nullptr, 0), MCIERR_MISSING_COMMAND_STRING);
  // None of the refused commands changed the device's state.
  EXPECT_EQ(Ask("status cdaudio mode"), "stopped");
}

TEST_F(CdAudioTest, NoFolderOrNoTracksIsNoDisc) {
  // An empty variable, a path that does not exist, and a real folder with no tracks.
  for (const char* folder : {"", "/nonexistent/zarvo", "empty"}) {
    SCOPED_TRACE(folder);
    CdAudio cd;
    // "empty" stands for a folder created under the temporary folder; the other two values are
    // used as given.
    const std::string path = std::strcmp(folder, "empty") == 0 ? (folder_ / "empty") : folder;
    std::filesystem::create_directories(folder_ / "empty");
    setenv(kCdFolderVariable, path.c_str(), 1);
    // Opening still succeeds without a disc; the problem shows only when the disc is queried or
    // played.
    ASSERT_EQ(cd.SendString("open cdaudio", nullptr, 0), 0);
    char answer[32];
    EXPECT_EQ(cd.SendString("status cdaudio number of tracks", answer, sizeof answer), MCIERR_DEVICE_NOT_READY);
    EXPECT_STREQ(answer, "");
    EXPECT_EQ(cd.SendString("status cdaudio mode", answer, sizeof answer), 0);
    // The mode query succeeds and reports the missing disc as text.
    EXPECT_STREQ(answer, "not ready");
    EXPECT_EQ(cd.SendString("play cdaudio from 1", nullptr, 0), MCIERR_DEVICE_NOT_READY);
  }
}

TEST_F(CdAudioTest, TheLineVolumeScalesOnlyTheCd) {
  // A second source playing 1000 through a Graph. The mixer sums it with the CD, so the tests can
  // check that only the CD part is scaled.
  ASSERT_TRUE(WriteWav(folder_ / "file.wav", std::vector<int16_t>(4000, 1000)));
  auto graph = Graph::Open(folder_ / "file.wav");
  ASSERT_TRUE(graph);
  graph->Run();
  ASSERT_EQ(Send("open cdaudio"), 0);
  EXPECT_EQ(cd_.LineVolume(), CdAudio::kLineVolumeMax);
  // Values above kLineVolumeMax are refused.
  EXPECT_FALSE(cd_.SetLineVolume(CdAudio::kLineVolumeMax + 1));
  ASSERT_TRUE(cd_.SetLineVolume(0));
  ASSERT_EQ(Send("play cdaudio from 4 to 5"), 0);  // 4000 on the line, muted
  // With the CD muted, only the graph's 1000 reaches the output.
  EXPECT_EQ(Mix(1)[0], 1000);
  ASSERT_TRUE(cd_.SetLineVolume(32768));
  // At 32768, track 4's 4000 arrives as about 2000, while the graph's 1000 is unchanged.
  EXPECT_NEAR(Mix(1)[0], 1000 + 2000, 1);
  // Without an output there is nothing to play into.
  device_.reset();
  // With the sound device gone, play fails with a hardware error and the device stays stopped.
  EXPECT_EQ(Send("play cdaudio from 4 to 5"), MCIERR_HARDWARE);
  EXPECT_EQ(Ask("status cdaudio mode"), "stopped");
}

}  // namespace
}  // namespace zarvo::media::testing
