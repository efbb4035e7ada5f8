#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "files_fixture.h"
#include "platform/sys/filemap.h"

extern char** environ;

namespace zarvo::files::test {
namespace {

std::string MapName(const char* what) { return std::string("zarvo-test-") + what + "-" + std::to_string(::getpid()); }

// Waits (bounded) for a process to be gone; processes end on their own time, not ours.
bool GoneWithin(int pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (ExecutableRunning(pid) == 1) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST_F(FilesTest, FileMapsHoldAValueAndAString) {
  const std::string name = MapName("map");
  EXPECT_EQ(ReadFileMap(name.c_str()), 0);
  EXPECT_EQ(std::string(ReadFileMapString(name.c_str())), "");
  WriteFileMap(name.c_str(), -77);
  WriteFileMapString(name.c_str(), "hello");
  EXPECT_EQ(ReadFileMap(name.c_str()), -77);
  EXPECT_EQ(std::string(ReadFileMapString(name.c_str())), "hello");

  // Another opener of the same name sees the same bytes, in the documented layout.
  auto other = sys::SharedMap::Open(name, false);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->data()[4], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(other->data() + 8)), "hello");

  WriteFileMapString(name.c_str(), std::string(1001, 'z').c_str());  // too long: nothing changes
  EXPECT_EQ(std::string(ReadFileMapString(name.c_str())), "hello");
  WriteFileMapString(name.c_str(), std::string(1000, 'k').c_str());
  EXPECT_EQ(std::string(ReadFileMapString(name.c_str())), std::string(1000, 'k'));

  // A length field written by someone else cannot make the read leave the region.
  other->data()[4] = 0xFF;
  other->data()[5] = 0xFF;
  std::memset(other->data() + 8, 'q', sys::SharedMap::kSize - 8);
  EXPECT_EQ(std::string(ReadFileMapString(name.c_str())).size(), sys::SharedMap::kSize - 8);
  other.reset();

  // The map goes with the module that made it.
  Destructor();
  ASSERT_TRUE(Constructor());
  EXPECT_EQ(ReadFileMap(name.c_str()), 0);
}

TEST_F(FilesTest, MapNamesAreDataNotPaths) {
  const std::string name = "../" + MapName("escape");
  WriteFileMap(name.c_str(), 5);
  EXPECT_EQ(ReadFileMap(name.c_str()), 5);
  EXPECT_FALSE(fs::exists("/dev/" + MapName("escape")));
  EXPECT_EQ(sys::SharedMap::ObjectName(name).find('/', 1), std::string::npos);
  WriteFileMap("", 1);
  EXPECT_EQ(ReadFileMap(""), 0);
}

TEST_F(FilesTest, ProgramStartedSeenRunningAndStopped) {
  const int pid = ExecuteExecutable("/bin/sleep", "30", "");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ExecutableRunning(pid), 1);
  StopExecutable(pid);
  EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(10)));
  EXPECT_EQ(ExecutableRunning(pid), 0);

  EXPECT_EQ(ExecuteExecutable("no-such-program-here", "", ""), 0);
  EXPECT_EQ(ExecuteExecutable("/bin/sleep", "1", "no-such-folder"), 0);
  EXPECT_EQ(ExecutableRunning(0), 0);
  StopExecutable(0);   // never a process group
  StopExecutable(-1);  // never everyone

  // Nor a process the program did not start, whatever its number.
  pid_t other = 0;
  char sleepPath[] = "/bin/sleep", seconds[] = "30";
  char* args[] = {sleepPath, seconds, nullptr};
  ASSERT_EQ(::posix_spawn(&other, "/bin/sleep", nullptr, nullptr, args, environ), 0);
  StopExecutable(other);
  EXPECT_FALSE(GoneWithin(other, std::chrono::milliseconds(300)));
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

TEST_F(FilesTest, ParametersAreArgumentsNeverShellText) {
  fs::create_directory("work");
  const int pid = ExecuteExecutable("/bin/sh", "-c \"pwd > where.txt\" ignored; touch pwned", "work");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(10)));
  EXPECT_EQ(Get("work/where.txt"), (root_ / "work").string() + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("work/pwned"));
}

TEST_F(FilesTest, ExecuteFileWaitsWhilePumpingAndStopsWhenClosing) {
  static int pumps = 0;
  pumps = 0;
  core_.ProcessMessages = [] {
    ++pumps;
    return 0;
  };
  ExecuteFile("/bin/sh", "-c \"sleep 0.2; echo done > waited.txt\"", "", 1);
  EXPECT_EQ(Get("waited.txt"), "done\n");  // the program finished before the call returned
  EXPECT_GT(pumps, 0);

  core_.ProcessMessages = [] { return 1; };  // the program is closing
  ExecuteFile("/bin/sleep", "30", "", 1);
  const int pid = LastExecutedProcess();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ExecutableRunning(pid), 1);
  StopExecutable(pid);
  EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace zarvo::files::test
