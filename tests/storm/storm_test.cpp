// The command storm, one CTest test per seed. A failure prints the storm's last calls; replay
// it with build/tests/storm/zarvo_storm <seed> <calls>, or run a longer storm by hand with
// ZARVO_STORM_SEED and ZARVO_STORM_CALLS set (they override every test's seed and count).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/child_process.h"

namespace zarvo {
namespace {

// Enough calls per seed to reach deep states (objects with effects drawn into bitmaps, loaded
// and damaged files), few enough that the storm stays a small part of the suite; the
// sanitizer build runs fewer, as each call costs several times as much there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCalls = 4000;
#else
constexpr int kCalls = 8000;
#endif

void RunStorm(int seed) {
  std::string seedText = std::to_string(seed), calls = std::to_string(kCalls);
  if (const char* s = std::getenv("ZARVO_STORM_SEED"); s && *s) seedText = s;
  if (const char* n = std::getenv("ZARVO_STORM_CALLS"); n && *n) calls = n;
  std::string output;
  const test::ChildEnd end = test::RunChild({ZARVO_STORM_PROGRAM, seedText, calls},
                                            {"ZARVO_HEADLESS=1", "SDL_AUDIODRIVER=dummy", "ZARVO_STORM_SEED",
                                             "ZARVO_STORM_CALLS", "ZARVO_EXIT_AFTER_FRAMES"},
                                            &output, 280000);
  const bool finished = end.exited && end.status == 0 && output.find("command storm finished") != std::string::npos;
  if (!finished) {
    const size_t keep = 12000;
    ADD_FAILURE() << "storm seed " << seedText << " with " << calls << " calls "
                  << (end.timedOut ? "timed out" : end.exited ? "exited with status " + std::to_string(end.status)
                                                              : "ended by signal " + std::to_string(end.signal))
                  << "; replay: zarvo_storm " << seedText << " " << calls << "\n"
                  << (output.size() > keep ? "...\n" + output.substr(output.size() - keep) : output);
  }
}

TEST(CommandStorm, Seed1) { RunStorm(1); }
TEST(CommandStorm, Seed2) { RunStorm(2); }
TEST(CommandStorm, Seed3) { RunStorm(3); }
TEST(CommandStorm, Seed4) { RunStorm(4); }

}  // namespace
}  // namespace zarvo
