// Every example runs headless as its own process for a few frames, ends by itself, and leaves
// a screenshot of its last frame that shows something.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/texfile/image_file.h"

namespace zarvo {
namespace {

std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  std::stringstream list(ZARVO_EXAMPLE_NAMES);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  return names;
}

// Runs the program in `folder` with `env` added; the exit status, or -1 when it had to be
// stopped after the time limit or could not start.
int RunChild(const std::string& program, const std::string& folder, const std::map<std::string, std::string>& env,
             std::chrono::seconds limit) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ExampleRun : public testing::TestWithParam<std::string> {};

TEST_P(ExampleRun, RunsHeadlessAndItsLastFrameIsNotBlank) {
  const std::string name = GetParam();
  const std::string shot = testing::TempDir() + "zarvo_example_" + name + ".png";
  std::remove(shot.c_str());
  const int status = RunChild(std::string(ZARVO_EXAMPLES_BINARY_DIR) + "/example_" + name, ZARVO_EXAMPLES_SOURCE_DIR,
                              {{"ZARVO_HEADLESS", "1"},
                               {"SDL_AUDIODRIVER", "dummy"},
                               {"ZARVO_EXIT_AFTER_FRAMES", "20"},
                               {"ZARVO_SCREENSHOT", shot}},
                              std::chrono::seconds(120));
  ASSERT_EQ(status, 0);

  std::vector<uint8_t> bytes;
  ASSERT_EQ(gfx::ReadFileBytes(shot, bytes), gfx::ImageResult::Ok) << shot;
  gfx::ImageData image;
  gfx::ImageInfo info;
  ASSERT_EQ(gfx::DecodeImage(bytes, image, &info, gfx::FMT_X8R8G8B8), gfx::ImageResult::Ok);
  EXPECT_EQ(info.width, 640u);
  EXPECT_EQ(info.height, 480u);
  // Not blank: besides the most common colour (the background), something was drawn on at
  // least 0.2% of the window.
  std::map<uint32_t, size_t> counts;
  const gfx::ImageLevel& level = image.levels[0];
  for (int y = 0; y < level.height; ++y)
    for (int x = 0; x < level.width; ++x) {
      const uint8_t* p = level.bytes.data() + size_t(y) * size_t(level.pitch) + size_t(x) * 4;
      ++counts[uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]];
    }
  size_t most = 0;
  for (const auto& [colour, count] : counts) most = std::max(most, count);
  const size_t total = size_t(level.width) * size_t(level.height);
  EXPECT_GE(total - most, total / 500) << counts.size() << " colours";
  std::remove(shot.c_str());
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRun, testing::ValuesIn(ExampleNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace zarvo
