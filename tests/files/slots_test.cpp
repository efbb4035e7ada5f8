/*
 * Exercises the numbered file slots against real files in the fixture's folder. A slot is opened
 * by number for reading or writing, each later call on that number moves its position forward, and
 * CloseFile frees it again. The tests pin the text rules (CRLF written, any line ending read, long
 * lines split), the little-endian layout of typed values, and the end flag set by short reads and
 * skips. They also pin which mistakes raise an error code and which are ignored, and the order in
 * which the media hooks see a name.
 */
#include <cstring>

#include "files_fixture.h"

namespace zarvo::files::test {
namespace {

TEST_F(FilesTest, WriteStringAddsCrLfAndReadStringTakesEachLineEnding) {
  OpenToWrite(1, "lines.txt");
  WriteString(1, "abc");
  CloseFile(1);
  EXPECT_EQ(Get("lines.txt"), std::string("abc\r\n"));

  OpenToRead(1, "lines.txt");
  EXPECT_EQ(std::string(ReadString(1)), "abc");
  EXPECT_EQ(ReadByte(1), 0);  // the position was after the line feed
  EXPECT_EQ(FileEnd(1), 1);
  CloseFile(1);

  // LF, CRLF, CR only (which swallows the next line's first character), tab kept, a control
  // byte ending a line, and a last line without an ending.
  Put("mixed.txt", "one\ntwo\r\nthree\rXfour\tx\x01" "five");
  OpenToRead(2, "mixed.txt");
  const char* expected[] = {"one", "two", "three", "four\tx", "five"};
  for (const char* line : expected) {
    EXPECT_EQ(FileEnd(2), 0);
    EXPECT_EQ(std::string(ReadString(2)), line);
  }
  EXPECT_EQ(FileEnd(2), 1);
  // Once the end flag is set, a further ReadString gives an empty string rather than failing.
  EXPECT_EQ(std::string(ReadString(2)), "");
}

TEST_F(FilesTest, LongLinesComeBackInPiecesOf1023) {
  // 1500 characters do not fit one read, so they come back as 1023 and then the remaining 1500 -
  // 1023 = 477, before the next line is reached.
  Put("long.txt", std::string(1500, 'x') + "\r\nend\r\n");
  OpenToRead(1, "long.txt");
  EXPECT_EQ(std::string(ReadString(1)).size(), 1023u);
  EXPECT_EQ(std::string(ReadString(1)).size(), 477u);
  EXPECT_EQ(std::string(ReadString(1)), "end");
}

TEST_F(FilesTest, TypedValuesRoundTripLittleEndian) {
  OpenToWrite(3, "values.bin");
  WriteByte(3, 0x1FF);  // low byte only
  WriteWord(3, 0xBEEF);
  WriteLong(3, -2);
  WriteFloat(3, 1.5f);
  CloseFile(3);
  // Each value is written low byte first: 0xBEEF as EF BE, -2 in two's complement as FE FF FF FF,
  // and 1.5f (IEEE 754 bits 0x3FC00000) as 00 00 C0 3F.
  EXPECT_EQ(Get("values.bin"), std::string("\xFF\xEF\xBE\xFE\xFF\xFF\xFF\x00\x00\xC0\x3F", 11));

  OpenToRead(3, "values.bin");
  EXPECT_EQ(ReadByte(3), 255);
  EXPECT_EQ(ReadWord(3), 0xBEEF);
  EXPECT_EQ(ReadLong(3), -2);
  EXPECT_EQ(ReadFloat(3), 1.5f);
  EXPECT_EQ(FileEnd(3), 0);
  EXPECT_EQ(ReadLong(3), 0);  // at the end
  EXPECT_EQ(FileEnd(3), 1);
  CloseFile(3);
  // A closed slot reports neither end nor open, so the end flag does not outlive CloseFile.
  EXPECT_EQ(FileEnd(3), 0);
  EXPECT_EQ(FileOpen(3), 0);
}

TEST_F(FilesTest, SkipBytesSetsTheEndFlagWhenShort) {
  Put("skip.bin", "abcdef");
  OpenToRead(1, "skip.bin");
  SkipBytes(1, 4);
  EXPECT_EQ(FileEnd(1), 0);
  EXPECT_EQ(ReadByte(1), 'e');
  // Only "f" is left after 'e', so a skip of 5 runs short and sets the flag.
  SkipBytes(1, 5);
  EXPECT_EQ(FileEnd(1), 1);
}

TEST_F(FilesTest, OpeningChecksSlotsAndFiles) {
  Put("here.txt", "x");
  // Only slots 1 to 64 are valid: 0 and 65 raise 8213, while 64 opens.
  EXPECT_EQ(CodeOf([] { OpenToRead(0, "here.txt"); }), 8213);
  EXPECT_EQ(CodeOf([] { OpenToRead(65, "here.txt"); }), 8213);
  EXPECT_EQ(CodeOf([] { OpenToRead(1, "missing.txt"); }), 105);
  EXPECT_EQ(CodeOf([] { OpenToRead(1, "."); }), 105);  // a folder is no file
  // A 300-character name is rejected with the same 105 as a missing file.
  EXPECT_EQ(CodeOf([] { OpenToRead(1, std::string(300, 'a').c_str()); }), 105);
  EXPECT_EQ(CodeOf([] { OpenToRead(64, "here.txt"); }), 0);
  EXPECT_EQ(FileOpen(64), 1);
  // Opening a slot that is already open raises 8203 rather than replacing the file.
  EXPECT_EQ(CodeOf([] { OpenToRead(64, "here.txt"); }), 8203);

  // Silent everywhere else: slots out of range and closed slots do nothing.
  EXPECT_EQ(CodeOf([] {
              OpenToWrite(65, "x.txt");
              WriteString(0, "x");
              CloseFile(99);
              SkipBytes(7, 3);
            }),
            0);
  // Reads on invalid or closed slots return 0 or an empty string instead of raising.
  EXPECT_EQ(ReadByte(65), 0);
  EXPECT_EQ(std::string(ReadString(5)), "");
  EXPECT_FALSE(fs::exists("x.txt"));
}

TEST_F(FilesTest, OpenToWriteOnAnExistingFileDoesNothing) {
  Put("keep.txt", "old");
  // OpenToWrite refuses an existing file, so the slot stays closed and the later write is dropped.
  OpenToWrite(1, "keep.txt");
  EXPECT_EQ(FileOpen(1), 0);
  WriteString(1, "new");
  EXPECT_EQ(Get("keep.txt"), "old");

  OpenToWrite(2, "new.txt");
  OpenToWrite(2, "other.txt");  // slot in use
  EXPECT_FALSE(fs::exists("other.txt"));
}

TEST_F(FilesTest, MediaHooksResolvePrepareAndRelease) {
  static std::vector<std::string> calls;
  calls.clear();
  core_.ResolveMediaPath = [](char* name) {
    calls.push_back(std::string("resolve ") + name);
    // The resolve hook rewrites the name in its buffer, and the later hooks and the file itself
    // see the rewritten name.
    std::strcat(name, ".real");
  };
  core_.PrepareMediaFile = [](const char* name) { calls.push_back(std::string("prepare ") + name); };
  core_.ReleaseMediaFile = [](const char* name) { calls.push_back(std::string("release ") + name); };
  Put("data.real", "z");
  OpenToRead(1, "data");
  EXPECT_EQ(ReadByte(1), 'z');
  CloseFile(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"resolve data", "prepare data.real", "release data.real"}));
  // FileExists and FileSize also go through the resolve hook, so "data" is found as "data.real".
  EXPECT_EQ(FileExists("data"), 1);
  EXPECT_EQ(FileSize("data"), 1);
}

}  // namespace
}  // namespace zarvo::files::test
