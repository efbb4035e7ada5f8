// What a program built on the engine does as a process: how it ends when asked to, how it
// fails to start, and what it prints. Every case runs a child process.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "support/child_process.h"

namespace zarvo {
namespace {

using test::ChildEnd;
using test::ChildProcess;

const std::string kProgram = ZARVO_CITIZEN_PROGRAM;

// The settings every child starts with: headless message boxes, silent audio.
std::vector<std::string> Env(std::vector<std::string> more = {}) {
  std::vector<std::string> env = {"ZARVO_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "ZARVO_EXIT_AFTER_FRAMES"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

std::vector<std::string> NoDisplay() { return {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}; }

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
    ASSERT_TRUE(child.WaitForOutput("running", 30000)) << child.Output();
    child.Signal(sig);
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
  EXPECT_NE(output.find("frames 7\n"), std::string::npos) << output;
}

TEST(ProcessTest, ExitAfterFramesThatIsNotACountIsReportedAndIgnored) {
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
  const ChildEnd end =
      test::RunChild({kProgram, "loop"}, Env({"MESA_GL_VERSION_OVERRIDE=3.3COMPAT"}), &output);
  EXPECT_TRUE(end.exited);
  EXPECT_NE(end.status, 0);
  EXPECT_EQ(output.find("program started"), std::string::npos) << output;
  EXPECT_EQ(CountLines(output), 1) << output;
  EXPECT_NE(output.find("zarvo_citizen_program: cannot start: OpenGL 4.5 (compatibility profile) is needed; "
                        "this system offers OpenGL 3.3"),
            std::string::npos)
      << output;
}

TEST(ProcessTest, WithoutADisplayTheProgramSaysSoUnlessHeadless) {
  std::vector<std::string> env = Env(NoDisplay());
  env.push_back("ZARVO_HEADLESS");
  std::string output;
  ChildEnd end = test::RunChild({kProgram, "loop"}, env, &output);
  EXPECT_TRUE(end.exited);
  EXPECT_NE(end.status, 0);
  EXPECT_EQ(CountLines(output), 1) << output;
  EXPECT_NE(output.find("cannot start: there is no display"), std::string::npos) << output;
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

}  // namespace
}  // namespace zarvo
