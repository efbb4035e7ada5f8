/*
 * Checks the zarvo:: command wrappers: a null text is written as an empty CR LF line, text
 * returned by ReadString stays valid after GetDir returns other text, and null paths give 0 from
 * FileExists and error 8003 from SetDir.
 */
#include "files_fixture.h"
#include "zarvo/files.h"

namespace zarvo::files::test {
namespace {

TEST_F(FilesTest, CommandLayerKeepsReturnedTextsAndTakesNullTexts) {
  zarvo::OpenToWrite(1, "t.txt");
  zarvo::WriteString(1, "first");
  zarvo::WriteString(1, nullptr);
  zarvo::CloseFile(1);
  EXPECT_EQ(Get("t.txt"), "first\r\n\r\n");

  zarvo::OpenToRead(1, "t.txt");
  const char* line = zarvo::ReadString(1);
  const char* dir = zarvo::GetDir();
  EXPECT_STREQ(line, "first");  // still valid after another command returned text
  EXPECT_STREQ(dir, root_.c_str());
  EXPECT_STREQ(zarvo::ReadString(1), "");
  EXPECT_EQ(zarvo::FileExists(nullptr), 0);
  EXPECT_EQ(CodeOf([] { zarvo::SetDir(nullptr); }), 8003);
}

}  // namespace
}  // namespace zarvo::files::test
