// What a program built on the engine does as a process: how it ends when asked to, how it
// fails to start, and what it prints. Every case runs a child process.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/media_samples.h"
#include "platform/sys/filemap.h"
#include "support/child_process.h"

namespace zarvo {
namespace {

using test::ChildEnd;
using test::ChildProcess;

const std::string kProgram = ZARVO_CITIZEN_PROGRAM;

// The settings every child starts with: headless message boxes, silent audio.
std::vector<std::string> Env(std::vector<std::string> more = {}) {
  // A bare name with no value undoes that setting for the child. Settings passed in more come
  // after these defaults.
  std::vector<std::string> env = {"ZARVO_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "ZARVO_EXIT_AFTER_FRAMES"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// Bare names, so the child gets no display and no video driver settings.
std::vector<std::string> NoDisplay() { return {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}; }

// Counts newline characters, so a last line with no newline is not counted and empty text gives 0.
int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(ProcessTest, InterruptAndTerminateEndTheProgramLikeClosingItsWindow) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
    ChildProcess child({kProgram, "loop"}, Env());
    ASSERT_TRUE(child.Started());
    // Up to 30 s for "running", which Loop prints after its first frame. The signal is sent only
    // once the loop is really running.
    ASSERT_TRUE(child.WaitForOutput("running", 30000)) << child.Output();
    child.Signal(sig);
    // Only 1 s after the signal. It must end with exit status 0 and not be killed by the signal.
    const ChildEnd end = child.Wait(1000);
    EXPECT_FALSE(end.timedOut) << child.Output();
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.status, 0);
    // The program's own loop ended and it went on to its end.
    EXPECT_NE(child.Output().find("frames "), std::string::npos) << child.Output();
  }
}

TEST(ProcessTest, ExitAfterFramesEndsTheProgramAfterThatManyOfItsFrames) {
  std::string output;
  const ChildEnd end = test::RunChild({kProgram, "loop"}, Env({"ZARVO_EXIT_AFTER_FRAMES=7"}), &output);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
  // Loop prints the number of frames it drew, so "frames 7" means exactly seven RenderFrame calls.
  EXPECT_NE(output.find("frames 7\n"), std::string::npos) << output;
}

TEST(ProcessTest, ExitAfterFramesThatIsNotACountIsReportedAndIgnored) {
  // Text and zero are both refused. Because SIGTERM is needed to end the program, the bad value
  // was ignored and did not end the loop.
  for (const char* value : {"abc", "0"}) {
    SCOPED_TRACE(value);
    ChildProcess child({kProgram, "loop"}, Env({std::string("ZARVO_EXIT_AFTER_FRAMES=") + value}));
    ASSERT_TRUE(child.WaitForOutput("running", 30000)) << child.Output();
    child.Signal(SIGTERM);
    const ChildEnd end = child.Wait(5000);
    EXPECT_EQ(end.status, 0);
    EXPECT_NE(child.Output().find(std::string("ZARVO_EXIT_AFTER_FRAMES=") + value + " is not a positive whole number"),
              std::string::npos)
        << child.Output();
  }
}

TEST(ProcessTest, WithoutOpenGl45TheProgramDoesNotRunAndOneLineSaysWhy) {
  std::string output;
  // Mesa reads this variable and reports OpenGL 3.3 compatibility instead of the real version.
  const ChildEnd end =
      test::RunChild({kProgram, "loop"}, Env({"MESA_GL_VERSION_OVERRIDE=3.3COMPAT"}), &output);
  EXPECT_TRUE(end.exited);
  EXPECT_NE(end.status, 0);
  // No "program started" means Program never ran, and the one line of output is the reason.
  EXPECT_EQ(output.find("program started"), std::string::npos) << output;
  EXPECT_EQ(CountLines(output), 1) << output;
  EXPECT_NE(output.find("zarvo_citizen_program: cannot start: OpenGL 4.5 (compatibility profile) is needed; "
                        "this system offers OpenGL 3.3"),
            std::string::npos)
      << output;
}

TEST(ProcessTest, WithoutADisplayTheProgramSaysSoUnlessHeadless) {
  std::vector<std::string> env = Env(NoDisplay());
  // Added after Env's ZARVO_HEADLESS=1, this bare name switches headless mode off. That is why the
  // child reports that there is no display.
  env.push_back("ZARVO_HEADLESS");
  std::string output;
  ChildEnd end = test::RunChild({kProgram, "loop"}, env, &output);
  EXPECT_TRUE(end.exited);
  EXPECT_NE(end.status, 0);
  EXPECT_EQ(CountLines(output), 1) << output;
  EXPECT_NE(output.find("cannot start: there is no display"), std::string::npos) << output;
  // The message tells the user how to run anyway.
  EXPECT_NE(output.find("ZARVO_HEADLESS=1"), std::string::npos) << output;

  // Headless, the same program runs off-screen and ends by the frame setting.
  env = Env(NoDisplay());
  env.push_back("ZARVO_EXIT_AFTER_FRAMES=3");
  env.push_back("SDL_AUDIODRIVER");  // headless mode picks the dummy driver itself
  end = test::RunChild({kProgram, "loop"}, env, &output);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0) << output;
  EXPECT_NE(output.find("frames 3\n"), std::string::npos) << output;
}

// The search list in the runtime error includes this folder, so the expected text is built from
// it.
std::string ProgramFolder() { return std::filesystem::path(kProgram).parent_path().string(); }

TEST(ProcessTest, RuntimeErrorsPrintOnceWithTheCommandAndForFilesThePathsTried) {
  std::string output;
  // Mistakes makes each failing call twice. The expected text has each message only once, and
  // "code 302" is the error left by the last call, DeleteSprite.
  const ChildEnd end = test::RunChild({kProgram, "mistakes"}, Env(), &output);
  EXPECT_EQ(end.status, 0);
  const std::string folder = ProgramFolder();
  const std::string expected =
      "program started\n"
      "zarvo: LoadImage: runtime error 506: Image: the image file could not be loaded; \"no_such_picture.bmp\" was "
      "not found (looked for no_such_picture.bmp, media/no_such_picture.bmp, " +
      folder + "/no_such_picture.bmp, " + folder +
      "/media/no_such_picture.bmp)\n"
      "zarvo: DeleteSprite: runtime error 302: Sprite: the sprite does not exist\n"
      "code 302\n"
      "cleared 0\n";
  // Compared in full, so any other output fails the test.
  EXPECT_EQ(output, expected);

  // Silenced, the program still sees the codes.
  test::RunChild({kProgram, "mistakes"}, Env({"ZARVO_PRINT_ERRORS=0"}), &output);
  EXPECT_EQ(output, "program started\ncode 302\ncleared 0\n");
}

TEST(ProcessTest, FluidSynthsOwnErrorsReachTheUser) {
  char folder[] = "/tmp/zarvo_citizen_XXXXXX";
  // mkdtemp replaces the Xs in folder itself, so folder then holds the path that was made.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string song = std::string(folder) + "/song.mid";
  {
    // The stream is closed at the end of this block, so the file is complete before the child
    // reads it.
    const std::vector<uint8_t> bytes = media::testing::MidiFile();
    std::ofstream(song, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string output;
  const ChildEnd end =
      test::RunChild({kProgram, "music", song}, Env({"ZARVO_SOUNDFONT=/nonexistent/missing.sf2"}), &output);
  // The folder is removed before the checks, so a failed check cannot leave it behind.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(end.status, 0);
  EXPECT_NE(output.find("zarvo: FluidSynth: "), std::string::npos) << output;
  EXPECT_NE(output.find("/nonexistent/missing.sf2"), std::string::npos) << output;
  // The file was found, but with no usable soundfont it cannot be played. The program still exits
  // with status 0.
  EXPECT_NE(output.find("zarvo: LoadMusic: runtime error 3502: Music: the music file could not be played; \"" + song +
                        "\" was found as " + song + " but could not be used"),
            std::string::npos)
      << output;
}

TEST(ProcessTest, TheDemoFindsItsMediaBesideItFromAnyFolder) {
  char folder[] = "/tmp/zarvo_citizen_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string output;
  // Started in an empty temporary folder, so its media can be found only beside the program.
  const ChildEnd end =
      test::RunChild({ZARVO_DEMO_PROGRAM}, Env({"ZARVO_EXIT_AFTER_FRAMES=20"}), &output, 30000, folder);
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(output, "");  // no runtime error: the strip was found
}

TEST(ProcessTest, FileMapsGoAwayWhenTheProgramEnds) {
  const std::string object = "/dev/shm/" + sys::SharedMap::ObjectName("citizen test map");
  // Makes sure ObjectName gave a name, or the exists checks would be looking at the /dev/shm
  // folder itself.
  ASSERT_NE(object, "/dev/shm/");
  // Ended by a signal, and by its own end.
  for (bool bySignal : {true, false}) {
    SCOPED_TRACE(bySignal ? "signal" : "own end");
    ChildProcess child({kProgram, "filemap"}, Env(bySignal ? std::vector<std::string>{}
                                                            : std::vector<std::string>{"ZARVO_EXIT_AFTER_FRAMES=30"}));
    ASSERT_TRUE(child.WaitForOutput("mapped", 30000)) << child.Output();
    if (bySignal) {
      // Checked only in the signal case, while the child is waiting in its loop after writing the
      // map. In the other case it may already have ended after 30 frames.
      EXPECT_TRUE(std::filesystem::exists(object));
      child.Signal(SIGTERM);
    }
    const ChildEnd end = child.Wait(10000);
    EXPECT_EQ(end.status, 0) << child.Output();
    // In both cases the shared memory object is gone once the program has ended.
    EXPECT_FALSE(std::filesystem::exists(object));
  }
}

}  // namespace
}  // namespace zarvo
