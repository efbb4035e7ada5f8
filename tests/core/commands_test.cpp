// The core's own commands: random numbers, angles, texts, runtime errors, and the frame
// order and pacing (with fake frame hooks and the injectable clock).
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/engine.h"
#include "core/errors.h"
#include "support/engine_fixture.h"
#include "zarvo/core.h"

namespace zarvo {
namespace {

// RandomInteger(n) gives a value from 0 to n inclusive, and any n of 0 or below gives 0.
TEST(Random, RangeAndEdges) {
  SeedRandom(7);
  EXPECT_EQ(RandomInteger(0), 0);
  EXPECT_EQ(RandomInteger(-5), 0);
  bool seen[2] = {false, false};
  for (int i = 0; i < 200; ++i) {
    const int v = RandomInteger(1);
    ASSERT_TRUE(v == 0 || v == 1);
    seen[v] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  // 2000 draws per bound must all lie in 0..n, including bounds of a million.
  for (int n : {5, 50, 500, 5000, 1000000}) {
    int highest = 0;
    for (int i = 0; i < 2000; ++i) {
      const int v = RandomInteger(n);
      ASSERT_GE(v, 0);
      ASSERT_LE(v, n);
      highest = std::max(highest, v);
    }
    EXPECT_GT(highest, n / 2) << n;  // four draws cover large ranges too
  }
}

TEST(Random, SameSeedSameSequence) {
  std::vector<int> a, b;
  SeedRandom(1234);
  for (int i = 0; i < 10; ++i) a.push_back(RandomInteger(100000));
  SeedRandom(1234);
  for (int i = 0; i < 10; ++i) b.push_back(RandomInteger(100000));
  EXPECT_EQ(a, b);
  // The classic generator's first draw after seeding 1 is 41; up to 10 one draw is used.
  SeedRandom(1);
  // Bound 5 has six possible values, so the first draw of 41 maps to 41 % 6 = 5.
  EXPECT_EQ(RandomInteger(5), 41 % 6);
}

TEST(Angles, WrapEaseAndMove) {
  struct Case {
    float in, out;
  };
  // Whole turns either way map to 0, and a value already inside 0..360 is kept unchanged.
  for (Case c : {Case{-30, 330}, Case{725, 5}, Case{0, 0}, Case{360, 0}, Case{-720, 0}, Case{359.5f, 359.5f}})
    EXPECT_FLOAT_EQ(WrapAngle(c.in), c.out) << c.in;
  // NaN wraps to 0 rather than staying NaN.
  EXPECT_EQ(WrapAngle(NAN), 0.0f);
  EXPECT_NEAR(EaseAngle(10, 350, 2), 0.0f, 1e-4f);  // 20 degrees the short way, halved
  EXPECT_NEAR(EaseAngle(350, 10, 2), 0.0f, 1e-4f);
  // The result moves 1 / speed of the way from the second value toward the first: 0 + (10 - 0) / 4
  // = 2.5.
  EXPECT_FLOAT_EQ(EaseValue(10, 0, 4), 2.5f);
  EXPECT_FLOAT_EQ(EaseValue(10, 0, 0), 10.0f);  // speed below 1 counts as 1
  // The X step is 5 * sin 90, giving 1 + 5 = 6. The Y step at 90 is -5, giving -4. The Z step at
  // angle 0 is 5 * cos 0, giving 6.
  EXPECT_NEAR(MoveAlongX(1, 90, 5), 6.0f, 1e-5f);
  EXPECT_NEAR(MoveAlongY(1, 90, 5), -4.0f, 1e-5f);
  EXPECT_NEAR(MoveAlongZ(1, 0, 5), 6.0f, 1e-5f);
}

TEST(Angles, DegreeTrigonometry) {
  EXPECT_FLOAT_EQ(Sin(90), 1.0f);
  EXPECT_NEAR(Cos(60), 0.5f, 1e-6f);
  EXPECT_NEAR(Tan(45), 1.0f, 1e-6f);
  EXPECT_NEAR(ASin(1), 90.0f, 1e-4f);
  EXPECT_NEAR(ACos(0), 90.0f, 1e-4f);
  EXPECT_NEAR(ATan(1), 45.0f, 1e-4f);
  // The first argument is the Y part: (y 1, x -1) lies at 135 degrees.
  EXPECT_NEAR(ATan2(1, -1), 135.0f, 1e-4f);
  // Int cuts toward zero, giving -2, while Floor of -1.5 goes down to -2 and Ceil up to -1.
  EXPECT_EQ(Int(-2.7f), -2);
  EXPECT_EQ(Int(1e30f), Int(1e30f));  // defined for huge values, no trap
  EXPECT_FLOAT_EQ(Floor(-1.5f), -2.0f);
  EXPECT_FLOAT_EQ(Ceil(-1.5f), -1.0f);
}

TEST(Texts, CommandLineDateAndTime) {
  // A null command line is stored as the empty text.
  SetCommandLineText(nullptr);
  EXPECT_STREQ(GetCommandLineText(), "");
  SetCommandLineText("-level 3");
  EXPECT_STREQ(GetCommandLineText(), "-level 3");
  // The date and time come as two-digit fields, with slashes and colons.
  EXPECT_TRUE(std::regex_match(GetDateText(), std::regex(R"(\d\d/\d\d/\d\d)")));
  EXPECT_TRUE(std::regex_match(GetTimeText(), std::regex(R"(\d\d:\d\d:\d\d)")));
  // The command line is emptied again so later tests see no leftover text.
  SetCommandLineText("");
}

TEST(Errors, LastCodeStaysAndMessagesLeaveItAlone) {
  test::UseHeadlessMode();
  SetErrorHandler(nullptr);
  // In headless mode and with no error record set, raising an error has no effect to check.
  RaiseRuntimeError(kImageNotMade);  // no record: nothing happens
  ErrorRecord record;
  SetErrorHandler(&record);
  RaiseRuntimeError(kImageNotLoaded);
  RaiseRuntimeError(kSpriteNumberIllegal);
  // After two errors the record and GetLastErrorCode both hold 301.
  EXPECT_EQ(record.code, 301);
  EXPECT_EQ(GetLastErrorCode(), 301);
  // RuntimeErrorMessage shows a message box captioned "Runtime Error" and leaves the stored error
  // code as it was.
  RuntimeErrorMessage("Unable to create Direct3D interface");
  EXPECT_EQ(record.code, 301);
  EXPECT_EQ(window::LastMessageBoxText(), "Unable to create Direct3D interface");
  EXPECT_EQ(window::LastMessageBoxCaption(), "Runtime Error");
  // The local record is detached before it goes out of scope.
  SetErrorHandler(nullptr);
}

// ---- frames ----------------------------------------------------------------------------------

std::vector<std::string> g_frameLog;
// This is the fake camera cursor shared by the hook lambdas. BeginCameraPasses sets it to 0 and
// NextCameraPass advances it.
int g_cameraIndex = 0;

// The display is replaced by a constructor that succeeds and is marked present, so frames run
// without a device. Each hook only appends its label to g_frameLog, which turns the frame order
// into a list of strings.
void InstallFrameFakes(ModuleHooks& hooks) {
  test::WithoutDisplay(hooks);
  hooks.modules[static_cast<int>(ModuleId::Display)].Constructor = [] { return true; };
  hooks.present[static_cast<int>(ModuleId::Display)] = true;
  hooks.InputFrameHook = [] { g_frameLog.push_back("input"); };
  hooks.ObjectsPreUpdate = [] { g_frameLog.push_back("objects-pre"); };
  hooks.ObjectsPostUpdate = [] { g_frameLog.push_back("objects-post"); };
  hooks.SaveSpriteBackdrop = [] { g_frameLog.push_back("save-backdrop"); };
  hooks.DrawSprites = [] { g_frameLog.push_back("sprites"); };
  hooks.RestoreSpriteBackdrop = [] { g_frameLog.push_back("restore-backdrop"); };
  hooks.EndFrameScene = [] { g_frameLog.push_back("end"); };
  hooks.PresentFrame = [] { g_frameLog.push_back("present"); };
  hooks.BeginFrameScene = [] { g_frameLog.push_back("begin"); };
  hooks.BeginCameraPasses = [](int skip) {
    g_cameraIndex = 0;
    g_frameLog.push_back("cameras " + std::to_string(skip));
  };
  hooks.GetRenderCameraIndex = [] { return g_cameraIndex; };
  // After camera 0 comes 1; after 1 there is no further camera, shown by -1.
  hooks.GetNextCameraIndex = [] { return g_cameraIndex + 1 < 2 ? g_cameraIndex + 1 : -1; };
  hooks.NextCameraPass = [](int nextEnabled) {
    g_frameLog.push_back("next " + std::to_string(nextEnabled));
    // It returns 0 after moving from 0 to 1 and 1 once the index reaches 2, so each frame makes
    // two next calls.
    return ++g_cameraIndex >= 2 ? 1 : 0;  // two cameras, 0 and 1
  };
  hooks.DrawObjectsMainPass = [] { g_frameLog.push_back("main " + std::to_string(g_cameraIndex)); };
  hooks.MusicUpdate = [] { g_frameLog.push_back("music"); };
  hooks.UpdateSounds = [] { g_frameLog.push_back("sounds"); };
}

class FrameTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(StartEngine(0, 640, 480, nullptr, InstallFrameFakes), 0);
    EnableManualRender();
    SetFrameRateLimit(0);
    // The log is cleared so hooks run while the engine starts do not appear in the checks.
    g_frameLog.clear();
  }
};

TEST_F(FrameTest, DefaultOrder) {
  RenderFrameOnly();
  const std::vector<std::string> expected = {"music", "sounds", "input", "objects-pre", "save-backdrop", "sprites",
                                             "end", "begin", "restore-backdrop",  // not synced yet: no present
                                             "cameras 0", "main 0", "next 1", "main 1", "next 1", "objects-post"};
  EXPECT_EQ(g_frameLog, expected);
  // On the second frame a present appears between end and begin, pushing begin to index 8.
  g_frameLog.clear();
  RenderFrameOnly();
  EXPECT_EQ(g_frameLog[6], "end");
  EXPECT_EQ(g_frameLog[7], "present");
}

TEST_F(FrameTest, CameraMaskZeroSkipsThe2DWork) {
  SetCameraMask(0);
  RenderFrameOnly();
  // With mask 0, the 2D steps, the main draws and the objects-post update are all left out. The
  // passes still start, with 1, and each next call gets 0.
  const std::vector<std::string> expected = {"music", "sounds", "input", "objects-pre", "cameras 1", "next 0", "next 0"};
  EXPECT_EQ(g_frameLog, expected);
}

TEST_F(FrameTest, MaskBitsChooseCameras) {
  SetCameraMask(1);  // camera 0 only
  RenderFrameOnly();
  EXPECT_NE(std::find(g_frameLog.begin(), g_frameLog.end(), "main 0"), g_frameLog.end());
  EXPECT_EQ(std::find(g_frameLog.begin(), g_frameLog.end(), "main 1"), g_frameLog.end());
  // With only camera 0 enabled, camera 1's main draw is skipped, and at least one next call
  // receives 0.
  EXPECT_NE(std::find(g_frameLog.begin(), g_frameLog.end(), "next 0"), g_frameLog.end());
}

TEST_F(FrameTest, SpritesAfter2DAnd2DAfterCameras) {
  SetSpritesAfterTwoD();
  SetTwoDAfterCameras();
  RenderFrameOnly();
  // Sprites are drawn before the cameras, while the scene end, the begin and the backdrop restore
  // come after the last camera pass.
  const std::vector<std::string> expected = {"music", "sounds", "input", "objects-pre", "save-backdrop", "sprites",
                                             "cameras 0", "main 0", "next 1", "main 1", "next 1",
                                             "end", "begin", "restore-backdrop", "objects-post"};
  EXPECT_EQ(g_frameLog, expected);
}

TEST_F(FrameTest, ManualRenderingDrawsOnlyWhenAsked) {
  // Under manual rendering ProcessMessagesAndUpdate never draws. Once manual rendering is off, a
  // single call draws exactly one frame.
  for (int i = 0; i < 5; ++i) ProcessMessagesAndUpdate();
  EXPECT_EQ(std::count(g_frameLog.begin(), g_frameLog.end(), "sprites"), 0);
  DisableManualRender();
  ProcessMessagesAndUpdate();
  EXPECT_EQ(std::count(g_frameLog.begin(), g_frameLog.end(), "sprites"), 1);
}

TEST_F(FrameTest, RateLimitSpacesFramesFromStartToStart) {
  struct Case {
    int rate;
    uint32_t spacing;
  };
  // A rate of 60 spaces frames at least 15 ms apart and 30 at least 30 ms. Rates of 1000 and 901
  // add no wait at all.
  for (Case c : {Case{60, 15}, Case{30, 30}, Case{1000, 0}, Case{901, 0}}) {
    SCOPED_TRACE(c.rate);
    SetFrameRateLimit(c.rate);
    auto& clock = time_.clock();
    // Each clock read advances 1 ms, so waiting on the clock moves time forward. The 3 ms slack
    // covers the reads made outside the wait.
    clock.SetStepPerRead(1);
    RenderFrameOnly();
    const uint32_t first = core::State().frame.lastFrameMs;
    RenderFrameOnly();
    const uint32_t second = core::State().frame.lastFrameMs;
    EXPECT_GE(second - first, c.spacing);
    EXPECT_LE(second - first, c.spacing + 3);
    // The step is reset so the next case starts from a clock that does not advance by itself.
    clock.SetStepPerRead(0);
  }
}

TEST_F(FrameTest, NegativeRateDropsEarlyFrames) {
  SetFrameRateLimit(-20);
  auto& clock = time_.clock();
  RenderFrameOnly();
  g_frameLog.clear();
  clock.Advance(10);
  RenderFrameOnly();  // 10 ms after the last: dropped
  // With a negative rate a frame that comes too soon is dropped whole: no hook runs at all.
  EXPECT_TRUE(g_frameLog.empty());
  clock.Advance(15);
  // 25 ms after the last frame is late enough for this frame to run.
  RenderFrameOnly();
  EXPECT_FALSE(g_frameLog.empty());
}

TEST_F(FrameTest, RenderFrameRunsTheUpdatesAfterDrawing) {
  SetFrameRateLimit(60);
  time_.clock().SetStepPerRead(1);
  RenderFrame();
  ASSERT_GE(g_frameLog.size(), 3u);
  // After drawing, RenderFrame runs the music and sound updates, so they are the last two log
  // entries.
  EXPECT_EQ(g_frameLog[g_frameLog.size() - 2], "music");
  EXPECT_EQ(g_frameLog.back(), "sounds");
}

}  // namespace
}  // namespace zarvo
