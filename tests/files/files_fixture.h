// A fresh temporary folder as the current folder for each test, and the file and memory-block
// modules driven without a window.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/coredata.h"
#include "core/errors.h"
#include "files/module.h"
#include "memoryblocks/module.h"

namespace zarvo::files::test {

namespace fs = std::filesystem;

// A 32-bit little-endian value as bytes.
inline std::string U32(uint32_t v) {
  // Example: U32(0x7FFFFFF0) gives the bytes F0 FF FF 7F, lowest byte first.
  return std::string{char(v & 255), char(v >> 8 & 255), char(v >> 16 & 255), char(v >> 24 & 255)};
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the string's own buffer is passed and then holds
    // the new folder's name.
    std::string pattern = (fs::temp_directory_path() / "zarvo-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(root_);
    // Both modules get the same core_, and errors reach errors_, which CodeOf reads.
    zarvo::SetErrorHandler(&errors_);
    memoryblocks::PassCoreData(&core_, 0);
    ASSERT_TRUE(memoryblocks::Constructor());
    files::PassCoreData(&core_, 0);
    ASSERT_TRUE(files::Constructor());
  }
  // The modules are torn down in reverse order, and the previous folder is restored before root_
  // is removed. The error_code form of remove_all does not throw on failure.
  void TearDown() override {
    files::Destructor();
    memoryblocks::Destructor();
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  template <typename F>
  int CodeOf(F action) {
    // Clearing the code first means a command that records no error reads as 0.
    errors_.code = 0;
    action();
    return errors_.code;
  }

  // Parent folders are created first, so Put("a/b.txt", ...) makes "a" as needed.
  static void Put(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string.
  static std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_;
  fs::path previous_;
  ErrorRecord errors_;
  CoreData core_;
};

}  // namespace zarvo::files::test
