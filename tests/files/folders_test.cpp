/*
 * Tests the folder and whole-file commands of the files module in the fixture's temporary folder.
 * FindFirst and FindNext fill the name, type and date getters, and listings go through
 * core_.PrintString or into core_.queryList. Copying, moving, renaming, byte access by offset, and
 * deleting files and trees are checked, along with the current, program and system folder queries.
 * PrintString takes a captureless function, so printed lines are collected in a global.
 */
#include <cctype>
#include <cstring>

#include "files_fixture.h"

namespace zarvo::files::test {
namespace {

// Each test that checks listings clears this before reading it.
std::vector<std::pair<std::string, bool>> g_printed;

// "Www Mmm dd hh:mm:ss yyyy" with English day and month names.
bool InFileDateForm(const std::string& text) {
  static const std::string days = "SunMonTueWedThuFriSat";
  static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* pattern = "aaa aaa 99 99:99:99 9999";
  if (text.size() != std::strlen(pattern)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (pattern[i] == '9' && !std::isdigit(c)) return false;
    if (pattern[i] != '9' && pattern[i] != 'a' && c != static_cast<unsigned char>(pattern[i])) return false;
  }
  const size_t day = days.find(text.substr(0, 3));
  const size_t month = months.find(text.substr(4, 3));
  return day != std::string::npos && day % 3 == 0 && month != std::string::npos && month % 3 == 0;
}

// Before any search, the getters give "", -1 and "". Stepping past the last entry still records
// code 0 and sets the type to -1. Only a further FindNext records 8002.
TEST_F(FilesTest, FindWalkVisitsEveryEntryThenReports8002) {
  Put("b.txt", "b");
  fs::create_directory("a_dir");
  EXPECT_EQ(std::string(GetFileName()), "");
  EXPECT_EQ(GetFileType(), -1);
  EXPECT_EQ(std::string(GetFileDate()), "");

  FindFirst();
  std::vector<std::pair<std::string, int>> seen;
  while (GetFileType() != -1) {
    seen.emplace_back(std::string(GetFileName()), GetFileType());
    EXPECT_EQ(CodeOf([] { FindNext(); }), 0);
  }
  // Folders, including "." and "..", have type 1 and files type 0, in this order.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{".", 1}, {"..", 1}, {"a_dir", 1}, {"b.txt", 0}}));
  EXPECT_EQ(std::string(GetFileName()), "b.txt");  // the last entry found stays readable
  EXPECT_EQ(CodeOf([] { FindNext(); }), 8002);
  EXPECT_EQ(GetFileType(), -1);

  FindFirst();  // starts again
  EXPECT_EQ(std::string(GetFileName()), ".");
  EXPECT_EQ(GetFileType(), 1);
}

TEST_F(FilesTest, FileDatesUseTheFixed24CharacterForm) {
  Put("dated.txt", "d");
  // Dating the file 400 days back makes its write date differ from its creation date.
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time("dated.txt", stamp);
  FindFirst();
  while (std::string(GetFileName()) != "dated.txt" && GetFileType() != -1) FindNext();
  const std::string written = std::string(GetFileDate());
  EXPECT_TRUE(InFileDateForm(written)) << written;
  EXPECT_TRUE(InFileDateForm(std::string(GetFileCreation()))) << std::string(GetFileCreation());
  EXPECT_NE(written, std::string(GetFileCreation()));
}

TEST_F(FilesTest, ListingsGoThroughThePrinterAndTheChecklist) {
  Put("f.txt", "");
  fs::create_directory("d");
  // core_.PrintString is not set yet, so this call must print nothing.
  ListDir();  // no printer: nothing happens
  g_printed.clear();
  core_.PrintString = [](const char* text, bool lineFeed) { g_printed.emplace_back(text, lineFeed); };
  ListDir();
  ASSERT_EQ(g_printed.size(), 5u);
  // The first line is the current folder followed by ":". Folders are printed with "<dir>" before
  // their name, and only the last line is checked for a line feed.
  EXPECT_EQ(g_printed[0].first, root_.string() + ":");
  EXPECT_EQ(g_printed[3].first, "<dir>d");
  EXPECT_EQ(g_printed[4].first, "f.txt");
  EXPECT_TRUE(g_printed[4].second);

  g_printed.clear();
  ListDrives();
  // ListDrives prints one line, "C:", with a line feed.
  EXPECT_EQ(g_printed, (std::vector<std::pair<std::string, bool>>{{"C:", true}}));

  ListFilesChecklist();
  // The checklist rows hold plain names without "<dir>", and values[0] is 1 for a folder and 0 for
  // a file.
  ASSERT_EQ(core_.queryList.count, 4);
  EXPECT_TRUE(core_.queryList.hasEntries);
  EXPECT_EQ(core_.queryList.rows[2].text, "d");
  EXPECT_EQ(core_.queryList.rows[2].values[0], 1);
  EXPECT_EQ(core_.queryList.rows[3].text, "f.txt");
  EXPECT_EQ(core_.queryList.rows[3].values[0], 0);

  ListDrivesChecklist();
  ASSERT_EQ(core_.queryList.count, 1);
  // The drive row is lower case and ends in a backslash.
  EXPECT_EQ(core_.queryList.rows[0].text, "c:\\");
}

TEST_F(FilesTest, CopyAndMoveNeverReplace) {
  Put("src.txt", "source");
  Put("dst.txt", "destination");
  // Copying onto an existing file leaves that file as it was, and a missing source creates
  // nothing.
  CopyFile("src.txt", "dst.txt");
  EXPECT_EQ(Get("dst.txt"), "destination");
  CopyFile("src.txt", "copy.txt");
  EXPECT_EQ(Get("copy.txt"), "source");
  CopyFile("none.txt", "none2.txt");
  EXPECT_FALSE(fs::exists("none2.txt"));

  // Moving onto an existing name changes neither file, while renaming to a free name moves it.
  MoveFile("copy.txt", "dst.txt");
  EXPECT_EQ(Get("dst.txt"), "destination");
  EXPECT_TRUE(fs::exists("copy.txt"));
  RenameFile("copy.txt", "moved.txt");
  EXPECT_FALSE(fs::exists("copy.txt"));
  EXPECT_EQ(Get("moved.txt"), "source");
}

TEST_F(FilesTest, WholeFileCommands) {
  MakeFile("made.txt");
  EXPECT_EQ(FileExists("made.txt"), 1);
  EXPECT_EQ(FileSize("made.txt"), 0);
  Put("made.txt", "12345");
  EXPECT_EQ(FileSize("made.txt"), 5);
  EXPECT_EQ(FileSize("nothing.txt"), 0);
  EXPECT_EQ(FileExists("nothing.txt"), 0);

  // Only offsets 0 to size-1 are written, so offset 5 on a 5-byte file and offset -1 change
  // nothing. Reads outside that range, or of a missing file, give 0.
  WriteByteToFile("made.txt", 1, 'X');
  WriteByteToFile("made.txt", 5, 'Y');   // past the end: nothing
  WriteByteToFile("made.txt", -1, 'Y');
  EXPECT_EQ(Get("made.txt"), "1X345");
  EXPECT_EQ(ReadByteFromFile("made.txt", 4), '5');
  EXPECT_EQ(ReadByteFromFile("made.txt", 5), 0);
  EXPECT_EQ(ReadByteFromFile("made.txt", -2), 0);
  EXPECT_EQ(ReadByteFromFile("nothing.txt", 0), 0);

  DeleteFile("made.txt");
  EXPECT_EQ(PathExists("made.txt"), 0);

  MakeDirectory("tree");
  EXPECT_EQ(PathExists("tree"), 1);
  EXPECT_EQ(FileExists("tree"), 0);
  // DeleteFile leaves folders alone.
  DeleteFile("tree");  // not a file
  EXPECT_EQ(PathExists("tree"), 1);

  // Deleting a tree removes links, never what they point at.
  Put("tree/x/y.txt", "y");
  Put("keep/k.txt", "k");
  // The link inside the tree points at "keep", which must survive the deletion of the tree.
  fs::create_directory_symlink(root_ / "keep", "tree/x/link");
  DeleteDirectory("tree");
  EXPECT_EQ(PathExists("tree"), 0);
  EXPECT_EQ(Get("keep/k.txt"), "k");
}

TEST_F(FilesTest, CurrentFolderProgramAndSystemFolder) {
  EXPECT_EQ(std::string(GetDir()), root_.string());
  fs::create_directory("inner");
  EXPECT_EQ(CodeOf([] { SetDir("inner"); }), 0);
  EXPECT_EQ(std::string(GetDir()), (root_ / "inner").string());
  // An empty or missing folder records 8003 and leaves the current folder unchanged.
  EXPECT_EQ(CodeOf([] { SetDir(""); }), 8003);
  EXPECT_EQ(CodeOf([] { SetDir("no-such-folder"); }), 8003);
  EXPECT_EQ(std::string(GetDir()), (root_ / "inner").string());

  // AppName gives the path of the running test program, and WindowsDir gives an existing folder.
  EXPECT_EQ(fs::path(std::string(AppName())).filename(), "test_files");
  EXPECT_TRUE(fs::is_directory(std::string(WindowsDir())));
}

}  // namespace
}  // namespace zarvo::files::test
