// Runs a libFuzzer entry point over every file of the corpus folders given on the command line,
// whole and cut at every length, without libFuzzer: the suite's short pass over each fuzz
// target with any compiler (and under the sanitizers in the sanitizer build).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::size_t files = 0, runs = 0;
  for (int a = 1; a < argc; ++a) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(argv[a], ec)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      ++files;
      // Each length as its own buffer, so that a read past the end is caught by the sanitizers.
      const std::size_t cuts = bytes.size() <= 4096 ? bytes.size() : 0;
      for (std::size_t n = 0; n <= cuts; ++n) {
        const std::size_t length = n == cuts ? bytes.size() : n;
        const std::vector<uint8_t> input(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
      }
    }
    if (ec) {
      std::fprintf(stderr, "cannot read the corpus folder %s\n", argv[a]);
      return 1;
    }
  }
  std::fprintf(stderr, "%zu corpus files, %zu inputs\n", files, runs);
  return files ? 0 : 1;
}
