/*
 * Tests the block commands of the files module: writing a folder, one file or a memory block into
 * an open file slot as length-prefixed bytes, and reading them back. Each test builds its input
 * with Put, FolderBlock or U32, drives the commands on numbered slots opened with OpenToWrite or
 * OpenToRead, then checks the files produced, FileEnd of the slot and the error code caught by
 * CodeOf. Sizes and path lengths read from a file must be checked against what the file still
 * holds, and hostile folder-block paths must be skipped while the remaining entries still unpack.
 */
#include <unistd.h>

#include "files_fixture.h"

namespace zarvo::files::test {
namespace {

// A folder block as bytes: count, then (length with terminator, path, terminator, size, data).
std::string FolderBlock(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The entry count comes first as four little-endian bytes, so two entries start the block with
  // "\2\0\0\0".
  std::string out = U32(uint32_t(entries.size()));
  for (const auto& [path, data] : entries) {
    // The stored length counts the terminating NUL: "sub\\a.txt" has 9 characters and is stored
    // with length 10.
    out += U32(uint32_t(path.size() + 1)) + path + '\0';
    // Data has its own size field and no terminator.
    out += U32(uint32_t(data.size())) + data;
  }
  return out;
}

// Paths are stored relative to the packed folder with backslashes, and reading recreates them as
// real subfolders under another folder. FileEnd stays 0 when the reads end exactly on the last
// byte.
TEST_F(FilesTest, FolderBlockStoresBackslashPathsAndUnpacksElsewhere) {
  Put("src/sub/a.txt", "alpha");
  Put("src/sub/b.txt", "be");
  OpenToWrite(1, "pack.bin");
  WriteDirBlock(1, "src");
  CloseFile(1);
  EXPECT_EQ(Get("pack.bin"), FolderBlock({{"sub\\a.txt", "alpha"}, {"sub\\b.txt", "be"}}));

  OpenToRead(2, "pack.bin");
  ReadDirBlock(2, "out/copy");
  EXPECT_EQ(Get("out/copy/sub/a.txt"), "alpha");
  EXPECT_EQ(Get("out/copy/sub/b.txt"), "be");
  EXPECT_EQ(FileEnd(2), 0);
  // Unpacking must leave the process's current folder where it was.
  EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(FilesTest, HostileFolderBlockEntriesAreRefusedAndTheRestUnpacks) {
  // Work one folder down, so that an entry climbing out would land in this test's own folder
  // (not in the shared temporary folder, where anything may be called "x").
  fs::create_directory("work");
  // Inside "work", "../x" lands in the test's own temporary folder, which TearDown removes.
  fs::current_path("work");
  fs::create_directories("outside");
  fs::create_directories("target");
  // "target/link" points at "outside", so an entry written through it would land in "outside".
  fs::create_directory_symlink(fs::current_path() / "outside", "target/link");
  // The entries climb out with "..", start at a root with either separator, name a drive, climb
  // out after a subfolder, and pass through the link. Only "ok.txt" and "deep\\er.txt" are plain
  // relative paths.
  Put("evil.bin", FolderBlock({{"..\\..\\x", "1"},
                               {"ok.txt", "fine"},
                               {"\\abs.txt", "2"},
                               {"/abs2.txt", "3"},
                               {"C:\\drive.txt", "4"},
                               {"sub\\..\\..\\y", "5"},
                               {"link\\through.txt", "6"},
                               {"deep\\er.txt", "also fine"}}));
  OpenToRead(1, "evil.bin");
  ReadDirBlock(1, "target");
  EXPECT_EQ(Get("target/ok.txt"), "fine");
  EXPECT_EQ(Get("target/deep/er.txt"), "also fine");
  // "outside" staying empty shows that the link was not followed.
  EXPECT_TRUE(fs::is_empty("outside"));
  // Each name is checked in "work", and "../x" in the folder above it. On POSIX "C:\\drive.txt" is
  // an ordinary file name.
  for (const char* p : {"x", "../x", "y", "abs.txt", "abs2.txt", "/abs2.txt", "target/y", "C:\\drive.txt"}) {
    EXPECT_FALSE(fs::exists(p)) << p;
  }
  // Refused entries still have their data read past, so the slot ends exactly at the end of the
  // file.
  EXPECT_EQ(FileEnd(1), 0);
}

TEST_F(FilesTest, SizesReadFromTheFileAreCheckedFirst) {
  // The second entry claims more bytes than the file holds: unpacking stops there.
  std::string cut = FolderBlock({{"a.txt", "A"}, {"b.txt", "B"}});
  // The last five bytes are b.txt's size and its one data byte. The size becomes 0x7FFFFFF0 while
  // only one byte follows.
  cut.replace(cut.size() - 5, 4, U32(0x7FFFFFF0));
  Put("cut.bin", cut);
  OpenToRead(1, "cut.bin");
  ReadDirBlock(1, "t");
  EXPECT_EQ(Get("t/a.txt"), "A");
  EXPECT_FALSE(fs::exists("t/b.txt"));
  // The short read marks the slot as at its end.
  EXPECT_EQ(FileEnd(1), 1);

  // A path length beyond the file.
  Put("name.bin", U32(1) + U32(0x40000000) + "abc");
  // One entry claims a path of 0x40000000 bytes, but only three bytes follow.
  OpenToRead(2, "name.bin");
  ReadDirBlock(2, "u");
  // The target folder is still made but stays empty.
  EXPECT_TRUE(fs::is_empty("u"));
  EXPECT_EQ(FileEnd(2), 1);

  // A file block claims 0x7FFFFFFF bytes but holds four, so no file may be created.
  Put("file.bin", U32(0x7FFFFFFF) + "tiny");
  OpenToRead(3, "file.bin");
  ReadFileBlock(3, "never.txt");
  EXPECT_FALSE(fs::exists("never.txt"));
  EXPECT_EQ(FileEnd(3), 1);
}

TEST_F(FilesTest, FileBlockRoundTripMakesFolders) {
  Put("in.bin", std::string("\0\1\2\3", 4));
  Put("old/out.bin", "previous contents");
  OpenToWrite(1, "pack.bin");
  WriteFileBlock(1, "in.bin");
  // A missing source adds no bytes, so the pack holds the same block twice, back to back.
  WriteFileBlock(1, "missing.bin");  // nothing written
  WriteFileBlock(1, "in.bin");
  CloseFile(1);
  EXPECT_EQ(Get("pack.bin"), U32(4) + std::string("\0\1\2\3", 4) + U32(4) + std::string("\0\1\2\3", 4));

  OpenToRead(2, "pack.bin");
  // The missing folders a/b/c are created, and the next read replaces the old contents of an
  // existing file.
  ReadFileBlock(2, "a/b/c/out.bin");
  ReadFileBlock(2, "old/out.bin");
  EXPECT_EQ(Get("a/b/c/out.bin"), std::string("\0\1\2\3", 4));
  EXPECT_EQ(Get("old/out.bin"), std::string("\0\1\2\3", 4));
  EXPECT_EQ(FileEnd(2), 0);
  // A third read runs past the two blocks.
  ReadFileBlock(2, "after.bin");
  EXPECT_EQ(FileEnd(2), 1);
  EXPECT_FALSE(fs::exists("after.bin"));
}

TEST_F(FilesTest, MemoryBlockTransfersAndTheirCodes) {
  zarvo::MakeMemoryBlock(1, 3);
  zarvo::WriteMemoryBlockByte(1, 0, 7);
  zarvo::WriteMemoryBlockByte(1, 2, 9);
  OpenToWrite(1, "blocks.bin");
  // WriteMemoryBlockToFile(slot, block) writes the size and then the bytes, and
  // WriteMemoryBlockDataToFile writes only the bytes: 4 + 3 + 3 = 10 bytes. Byte 1, never written,
  // is stored as 0.
  WriteMemoryBlockToFile(1, 1);
  WriteMemoryBlockDataToFile(1, 1);
  CloseFile(1);
  EXPECT_EQ(Get("blocks.bin"), U32(3) + std::string("\7\0\x09\7\0\x09", 6));

  OpenToRead(1, "blocks.bin");
  ReadMemoryBlockFromFile(1, 2);
  EXPECT_EQ(zarvo::GetMemoryBlockSize(2), 3);
  EXPECT_EQ(zarvo::ReadMemoryBlockByte(2, 2), 9);
  CloseFile(1);

  OpenToRead(1, "blocks.bin");
  SkipBytes(1, 1);
  // Trace: the file is 10 bytes and the position is 1, so the block gets size 10 but only 9 bytes
  // remain to read. That short read sets FileEnd to 1. Block byte 3 is file byte 4, the first 7.
  LoadFileIntoMemoryBlock(3, 1);  // the file's size, read from the current position
  EXPECT_EQ(zarvo::GetMemoryBlockSize(3), 10);
  EXPECT_EQ(zarvo::ReadMemoryBlockByte(3, 3), 7);
  EXPECT_EQ(FileEnd(1), 1);
  CloseFile(1);

  Put("empty.bin", "");
  Put("liar.bin", U32(1000) + "abc");
  Put("negative.bin", U32(0xFFFFFFFF) + "abc");
  OpenToRead(4, "empty.bin");
  OpenToRead(5, "liar.bin");
  OpenToRead(6, "negative.bin");
  OpenToWrite(7, "w.bin");
  // `run` is a function pointer, so each case holds a captureless lambda. `what` labels the
  // failing case through SCOPED_TRACE.
  struct Case {
    const char* what;
    void (*run)();
    int code;
  };
  // Argument orders differ: ReadMemoryBlockFromFile and WriteMemoryBlock*ToFile take (slot,
  // block), LoadFileIntoMemoryBlock takes (block, slot). Slots 0 and 65 are refused, as are blocks
  // 0 and 256, and slot 9 was never opened. Slots 4, 5 and 6 hold an empty file, a size of 1000
  // over three bytes, and a size of 0xFFFFFFFF.
  const Case cases[] = {
      {"slot range", [] { ReadMemoryBlockFromFile(0, 1); }, 8213},
      {"slot range load", [] { LoadFileIntoMemoryBlock(1, 65); }, 8213},
      {"slot closed", [] { WriteMemoryBlockToFile(9, 1); }, 8204},
      {"block range", [] { WriteMemoryBlockToFile(7, 256); }, 5101},
      {"block range read", [] { ReadMemoryBlockFromFile(5, 0); }, 5101},
      {"block missing", [] { WriteMemoryBlockDataToFile(7, 50); }, 5103},
      {"empty file", [] { LoadFileIntoMemoryBlock(10, 4); }, 8211},
      {"size past the end", [] { ReadMemoryBlockFromFile(5, 10); }, 8211},
      {"negative size", [] { ReadMemoryBlockFromFile(6, 10); }, 8211},
      {"size missing", [] { ReadMemoryBlockFromFile(4, 10); }, 8211},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CodeOf(c.run), c.code);
  }
  // The failed load into block 10 must not leave a block behind.
  EXPECT_EQ(memoryblocks::BlockPointer(10), nullptr);
}

}  // namespace
}  // namespace zarvo::files::test
