/*
 * Checks the platform system helpers against small cases whose answers are written out: splitting
 * and joining stored paths, splitting Windows-style parameter strings, formatting file times,
 * naming and opening shared memory maps, creating files below a folder without following links,
 * recursive listing, and starting and checking processes. Tests that touch the file system use the
 * TempFolder fixture, which makes a fresh folder before each test and deletes it afterwards, so no
 * test sees another's files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/sys/filemap.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"

namespace zarvo::sys {
namespace {

namespace fs = std::filesystem;

// mkdtemp fills in the XXXXXX in place, so the pattern must be a writable buffer. remove_all takes
// an error_code so that teardown never throws, even when a test left links or a half-built tree
// behind.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zarvo-sys-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

// The table fixes the rules: either separator may be used, and "." parts and doubled separators
// are dropped. Any ".." part is refused, even one that would stay inside the folder. So are a
// leading separator, a drive letter with or without a backslash, and a path that ends up with no
// parts. Names that only contain dots, such as "a..b" and "..c", are ordinary names.
// JoinStoredPath turns '/' back into '\\'.
TEST(StoredPaths, OnlyPathsInsideTheFolderAreAccepted) {
  using Parts = std::vector<std::string>;
  struct Case {
    std::string stored;
    std::optional<Parts> parts;
  };
  const Case cases[] = {
      {"a.txt", Parts{"a.txt"}},
      {"sub\\a.txt", Parts{"sub", "a.txt"}},
      {"sub/deeper\\a.txt", Parts{"sub", "deeper", "a.txt"}},
      {".\\sub\\\\a.txt", Parts{"sub", "a.txt"}},
      {"..\\..\\x", std::nullopt},
      {"sub\\..\\x", std::nullopt},
      {"..", std::nullopt},
      {"\\abs", std::nullopt},
      {"/abs", std::nullopt},
      {"C:\\x", std::nullopt},
      {"c:x", std::nullopt},
      {"", std::nullopt},
      {".\\", std::nullopt},
      {"a..b\\..c", Parts{"a..b", "..c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitStoredPath(c.stored), c.parts) << c.stored;
  EXPECT_EQ(JoinStoredPath("sub/deeper/a.txt"), "sub\\deeper\\a.txt");
}

// Quotes only switch space splitting off and on and are dropped: a"b c"d is one argument. A
// backslash before a quote gives a literal quote, and other backslashes are kept as written. Shell
// characters such as ; $( ) and backticks are plain text.
TEST(Parameters, SplitLikeAWindowsCommandLine) {
  using Args = std::vector<std::string>;
  struct Case {
    std::string text;
    Args args;
  };
  const Case cases[] = {
      {"", {}},
      {"  one   two ", {"one", "two"}},
      {"\"with space\" x", {"with space", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"c:\\path\\to\\file", {"c:\\path\\to\\file"}},
      {"x; rm -rf / $(y) `z`", {"x;", "rm", "-rf", "/", "$(y)", "`z`"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitParameters(c.text), c.args) << c.text;
}

// The zone is forced to UTC so the string is the same on every machine, and tzset makes the change
// take effect. The old TZ is put back afterwards, or removed if there was none, so later tests
// keep the zone they started with.
TEST(FileTimes, FixedTwentyFourCharacterForm) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(FormatFileTime(315626635), "Wed Jan 02 02:03:55 1980");
  EXPECT_EQ(FormatFileTime(0).size(), 24u);
  if (previous) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// Letters, digits and '-' are kept. Every other byte becomes '_' and two hex digits, so '.' is _2E
// and '/' is _2F. Escaping '_' as _5F means no two user names map to one object name. Empty names
// and 300-character names give an empty object name, and Open refuses them.
TEST(SharedMaps, NamesAreEncodedIntoOneObjectName) {
  EXPECT_EQ(SharedMap::ObjectName("Plain-Name9"), "/zarvo-map-Plain-Name9");
  EXPECT_EQ(SharedMap::ObjectName("../x"), "/zarvo-map-_2E_2E_2Fx");
  EXPECT_EQ(SharedMap::ObjectName("a_b"), "/zarvo-map-a_5Fb");  // '_' is escaped too: no two names meet
  EXPECT_EQ(SharedMap::ObjectName(""), "");
  EXPECT_EQ(SharedMap::ObjectName(std::string(300, 'a')), "");
  EXPECT_EQ(SharedMap::Open(std::string(300, 'a'), true), nullptr);
}

// An object that already exists but is too small is refused, whether or not Open may create. After
// it is removed, Open creates one. Byte 1023 written through the first handle is seen through the
// second, so the region holds at least 1024 bytes. Once both handles are reset, opening without
// create fails, so the object does not outlive its handles.
TEST(SharedMaps, ARegionTooSmallIsRefused) {
  const std::string name = "small-" + std::to_string(::getpid());
  const std::string object = SharedMap::ObjectName(name);
  std::ofstream("/dev/shm" + object) << "tiny";
  EXPECT_EQ(SharedMap::Open(name, true), nullptr);
  EXPECT_EQ(SharedMap::Open(name, false), nullptr);
  fs::remove("/dev/shm" + object);

  auto made = SharedMap::Open(name, true);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->created());
  made->data()[1023] = 42;
  auto seen = SharedMap::Open(name, true);
  ASSERT_NE(seen, nullptr);
  EXPECT_FALSE(seen->created());
  EXPECT_EQ(seen->data()[1023], 42);
  seen.reset();
  made.reset();
  EXPECT_EQ(SharedMap::Open(name, false), nullptr);
}

// A path through a linked folder is refused outright. A final part that is a link to a file is
// replaced by a new regular file, not written through: the victim keeps "keep", and the outside
// folder still holds one entry. Missing folders below the target, here "a" and "b", are created.
TEST_F(TempFolder, CreateFileBelowNeverFollowsLinks) {
  fs::create_directories(root_ / "target");
  fs::create_directories(root_ / "outside");
  fs::create_directory_symlink(root_ / "outside", root_ / "target" / "dirlink");
  std::ofstream(root_ / "outside" / "victim.txt") << "keep";
  fs::create_symlink(root_ / "outside" / "victim.txt", root_ / "target" / "filelink");

  EXPECT_EQ(CreateFileBelow((root_ / "target").string(), {"dirlink", "x.txt"}), nullptr);
  {
    FilePtr replaced = CreateFileBelow((root_ / "target").string(), {"filelink"});
    ASSERT_NE(replaced, nullptr);
    std::fputs("new", replaced.get());
  }
  EXPECT_FALSE(fs::is_symlink(root_ / "target" / "filelink"));
  std::ifstream victim(root_ / "outside" / "victim.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "outside"), fs::directory_iterator()), 1);

  FilePtr nested = CreateFileBelow((root_ / "target").string(), {"a", "b", "c.txt"});
  EXPECT_NE(nested, nullptr);
  EXPECT_TRUE(fs::is_regular_file(root_ / "target" / "a" / "b" / "c.txt"));
}

// The "loop" link points back to p. The listing must not descend into it, or it would never end.
// Paths come back relative to p, joined with '/', and sorted.
TEST_F(TempFolder, RecursiveListingIsSortedAndSkipsLinkedFolders) {
  fs::create_directories(root_ / "p" / "b");
  fs::create_directories(root_ / "p" / "a");
  std::ofstream(root_ / "p" / "b" / "2.txt") << "2";
  std::ofstream(root_ / "p" / "a" / "1.txt") << "1";
  std::ofstream(root_ / "p" / "z.txt") << "z";
  fs::create_directory_symlink(root_ / "p", root_ / "p" / "loop");
  EXPECT_EQ(ListFilesRecursive((root_ / "p").string()),
            (std::vector<std::string>{"a/1.txt", "b/2.txt", "z.txt"}));
}

// The child is polled at most 2000 times, 5 ms apart (10 s), so a slow machine does not fail the
// test. StopProcess refuses the test's own pid. IsExecutableFile is false for a file without
// execute bits and for a folder, even though folders carry them.
TEST_F(TempFolder, ExitedChildrenAreNotRunning) {
  const int pid = StartProcess("true", {}, "", false);
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 2000 && ProcessRunning(pid); ++i) ::usleep(5000);
  EXPECT_FALSE(ProcessRunning(pid));
  EXPECT_TRUE(ProcessRunning(::getpid()));
  EXPECT_FALSE(StopProcess(::getpid()));
  EXPECT_TRUE(IsExecutableFile("/bin/sh"));
  std::ofstream(root_ / "plain.txt") << "x";
  fs::permissions(root_ / "plain.txt", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(IsExecutableFile((root_ / "plain.txt").string()));
  EXPECT_FALSE(IsExecutableFile(root_.string()));
}

}  // namespace
}  // namespace zarvo::sys
