// The music module inside a running engine: registered, updated after each message pump, and
// shut down with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "music/module.h"
#include "platform/media/media_samples.h"
#include "zarvo/core.h"
#include "zarvo/music.h"

namespace zarvo::music::testing {
namespace {

using namespace media::testing;

class MusicEngineTest : public zarvo::test::EngineTest {
 protected:
  // The engine fixture is torn down first, then the CD folder variable this fixture sets is
  // cleared so it cannot reach later tests.
  void TearDown() override {
    zarvo::test::EngineTest::TearDown();
    unsetenv(media::kCdFolderVariable);
  }
  TempFolder folder_;
};

TEST_F(MusicEngineTest, CommandsReachTheModuleAndThePumpUpdatesIt) {
  ASSERT_TRUE(WriteWav(folder_ / "one.wav", Ramp(400)));
  // The variable is set before the engine starts; a folder holding one WAV file counts as a
  // one-track disc, as the count of 1 below confirms.
  setenv(media::kCdFolderVariable, folder_.path().c_str(), 1);
  ASSERT_EQ(StartEngine(), 0);
  std::vector<std::string> sent;
  // Installed after start, the recorder forwards each command to the same CD device and records
  // only later commands.
  SetCdCommandSender([&sent](const char* command, char* answer, std::size_t size) {
    sent.push_back(command);
    return CdDevice().SendString(command, answer, size);
  });

  zarvo::LoadMusic((folder_ / "one.wav").c_str(), 1);
  zarvo::LoadCDMusic(1, 2);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(zarvo::MusicExists(1), 1);
  EXPECT_EQ(zarvo::GetNumberOfCDTracks(), 1);
  zarvo::SetMusicVolume(1, 50);
  EXPECT_EQ(zarvo::MusicVolume(1), 50);
  zarvo::PlayMusic(1);
  EXPECT_EQ(zarvo::MusicPlaying(1), 1);
  // A missing file raises 3502; clearing it lets the pump checks begin with no error set.
  zarvo::LoadMusic("missing.mid", 3);
  EXPECT_EQ(errorCode(), 3502);
  clearError();

  sent.clear();
  zarvo::ProcessMessagesAndUpdate();  // the pump may draw (and update) more than once
  ASSERT_FALSE(sent.empty());
  // However many updates the pump runs, each one only polls the CD mode.
  for (const std::string& command : sent) EXPECT_EQ(command, "status cdaudio mode");
  sent.clear();
  StopEngine();
  // Stopping the engine shuts the module down, which stops and closes the CD.
  EXPECT_EQ(sent, (std::vector<std::string>{"stop cdaudio", "close cdaudio"}));
}

}  // namespace
}  // namespace zarvo::music::testing
