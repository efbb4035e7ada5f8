// Generated programs kept on disk: stored on first use, loaded by the next device, and compiled
// afresh whatever is wrong with the file.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "gfx_fixture.h"
#include "platform/gfx/program_store.h"

namespace zarvo::gfx::test {
namespace {

namespace fs = std::filesystem;

class ProgramStoreTest : public GfxTest {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zarvo-programs-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    file_ = (folder_ / "sub" / "programs").string();
    UseProgramStoreFile(file_);
    GfxTest::SetUp();
  }
  void TearDown() override {
    GfxTest::TearDown();
    UseDefaultProgramStore();
    fs::remove_all(folder_);
  }

  // A new device, reading the file afresh as a new run of the program would.
  void Restart(const std::string& file) {
    GfxTest::TearDown();
    UseProgramStoreFile(file);
    GfxTest::SetUp();
  }

  // Draws a textured, vertex-coloured quad and presents it through a gamma ramp that halves
  // green: the texel (128, 128, 128) modulated by the vertex colour (0, 255, 128) gives
  // (0, 128, 64) in the back buffer and (0, 64, 64) in the window.
  void DrawAndCheck() {
    GammaRamp ramp;
    for (uint32_t i = 0; i < 256; ++i) {
      ramp.red[i] = ramp.blue[i] = uint16_t(i * 257u);
      ramp.green[i] = uint16_t(i * 257u / 2u);
    }
    dev().SetGammaRamp(0, 0, &ramp);
    auto texture = MakeTexture(4, 4, [](uint32_t, uint32_t) { return 0xFF808080u; });
    SpriteState();
    dev().SetTexture(0, texture.get());
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawQuad(Quad(-0.5f, -0.5f, float(kWidth) - 0.5f, float(kHeight) - 0.5f, 0xFF00FF80u));
    EXPECT_EQ(Rgb(ReadTarget()[size_t(kWidth) * 40 + 60]), 0x008040u);
    SDL_ShowWindow(window_);
    ASSERT_EQ(dev().Present(nullptr, nullptr), D3D_OK);
    const uint32_t shown = Shown()[40 * kWidth + 60];
    EXPECT_EQ((shown >> 16) & 0xFF, 0u);
    EXPECT_NEAR(int((shown >> 8) & 0xFF), 64, 1);
    EXPECT_NEAR(int(shown & 0xFF), 64, 1);
    dev().SetTexture(0, nullptr);
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  fs::path folder_;
  std::string file_;
};

TEST_F(ProgramStoreTest, ASecondRunLoadsWhatTheFirstCompiled) {
  DrawAndCheck();
  const auto first = ProgramStoreCountsSoFar();
  EXPECT_EQ(first.loaded, 0u);
  EXPECT_GE(first.stored, 2u);  // the quad's program and the one that presents
  ASSERT_TRUE(fs::exists(file_));

  Restart(file_);
  DrawAndCheck();
  const auto second = ProgramStoreCountsSoFar();
  EXPECT_EQ(second.loaded, first.stored);
  EXPECT_EQ(second.stored, 0u);
}

// Not named for the sanitizer pass's damaged-input set: any test that draws leaves a few small
// allocations of Mesa's behind, which the leak check reports from the rasteriser's generated
// code, where no suppression can name them. Under AddressSanitizer with the leak check off it
// finds nothing.
TEST_F(ProgramStoreTest, ABrokenFileIsCompiledPastAndMended) {
  DrawAndCheck();
  const std::string good = ReadFile(file_);
  ASSERT_GT(good.size(), 64u);
  const uint64_t programs = ProgramStoreCountsSoFar().stored;

  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
  };
  const Case cases[] = {
      {"not a program file", [](std::string) { return std::string(300, 'x'); }},
      {"empty", [](std::string) { return std::string(); }},
      {"cut inside the last program", [](std::string s) { return s.substr(0, s.size() - 10); }},
      {"a program's bytes changed", [](std::string s) { s[s.size() - 5] ^= 0x5A; return s; }},
      {"written for another driver", [](std::string s) { s[14] ^= 0x20; return s; }},
      {"a program claiming 4 GB",
       [](std::string s) {
         const size_t idLength = uint8_t(s[8]) | size_t(uint8_t(s[9])) << 8;  // written as 4 bytes, little-endian here
         s.replace(12 + idLength + 20, 4, "\xFF\xFF\xFF\xFF");  // the first program's length
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(file_, c.damage(good));
    Restart(file_);
    DrawAndCheck();
    const auto counts = ProgramStoreCountsSoFar();
    EXPECT_EQ(counts.loaded + counts.stored, programs);
    // The next run finds every program whole again.
    Restart(file_);
    DrawAndCheck();
    EXPECT_EQ(ProgramStoreCountsSoFar().loaded, programs);
  }
}

TEST_F(ProgramStoreTest, NoFileWhenStoringIsOff) {
  Restart("");
  DrawAndCheck();
  EXPECT_EQ(ProgramStoreCountsSoFar().stored, 0u);
  EXPECT_FALSE(fs::exists(folder_ / "sub"));
}

}  // namespace
}  // namespace zarvo::gfx::test
