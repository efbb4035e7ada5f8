// The "Twirl Bust(Sprite)" demo from start to end under Xvfb, with time on the injectable
// clock: what it presents, frame by frame, and how it ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/demo/frame_recorder.h"
#include "core/demo/twirl_bust.h"
#include "platform/gfx/texfile/image_file.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"
#include "support/window_pixels.h"
#include "zarvo/zarvo.h"

namespace zarvo {
namespace {

constexpr int kFrameWidth = 62, kFrameHeight = 104;

// The four pictures of the strip as 0xAARRGGBB, green where the demo keys them out.
std::vector<std::vector<uint32_t>> StripFrames() {
  std::vector<uint8_t> bytes;
  gfx::ImageData image;
  EXPECT_EQ(gfx::ReadFileBytes("media/twirlBust.bmp", bytes), gfx::ImageResult::Ok);
  EXPECT_EQ(gfx::DecodeImage(bytes, image, nullptr, gfx::FMT_A8R8G8B8), gfx::ImageResult::Ok);
  std::vector<std::vector<uint32_t>> frames(4);
  const gfx::ImageLevel& level = image.Level(0);
  for (int f = 0; f < 4; ++f)
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x) {
        const uint8_t* p = level.bytes.data() + size_t(y) * level.pitch + size_t(f * kFrameWidth + x) * 4;
        frames[f].push_back(0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
      }
  return frames;
}

// Which strip picture (1 to 4) the top-left corner of a presented frame shows, 0 for none.
// Green must show the backdrop and every other pixel must be the strip's own.
int ShownFrame(const demo::RecordedFrame& shot, const std::vector<std::vector<uint32_t>>& strip,
               uint32_t backdrop) {
  for (int f = 0; f < 4; ++f) {
    bool same = true;
    for (int y = 0; y < kFrameHeight && same; ++y)
      for (int x = 0; x < kFrameWidth && same; ++x) {
        uint32_t want = strip[f][size_t(y) * kFrameWidth + x];
        if (want == 0xFF00FF00u) want = backdrop;
        same = (shot.Pixel(x, y) | 0xFF000000u) == (want | 0xFF000000u);
      }
    if (same) return f + 1;
  }
  return 0;
}

class DemoTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(getcwd(savedDir_, sizeof savedDir_), savedDir_);
    ASSERT_EQ(chdir(ZARVO_DEMO_DIR), 0);
    ASSERT_EQ(StartEngine(1, 640, 480, ""), 0);  // as the program entry point starts it
    time_.clock().SetStepPerRead(1);
  }
  void TearDown() override {
    demo::StopRecording();
    EngineTest::TearDown();
    ASSERT_EQ(chdir(savedDir_), 0);
  }
  char savedDir_[4096] = {};
};

TEST_F(DemoTest, PlaysTheStripInOrderAndEndsOnEscape) {
  demo::StartRecording(64, 1500);  // Escape after 1.5 s of engine time
  demo::RunTwirlBustDemo();

  EXPECT_EQ(window::GetWindowText(mainWindow()), "Twirl Bust(Sprite)");
  const window::Rect client = window::GetClientRect(mainWindow());
  EXPECT_EQ(client.right, 250);
  EXPECT_EQ(client.bottom, 220);

  const auto& frames = demo::RecordedFrames();
  if (const char* keep = std::getenv("ZARVO_KEEP_DEMO_FRAMES")) demo::SaveFrameStripPng(keep);
  ASSERT_GE(frames.size(), 6u);
  const uint32_t backdrop = frames.back().Pixel(200, 200) | 0xFF000000u;
  const auto strip = StripFrames();
  // The screen cleared by the mode change may be presented once before the first sprite frame.
  size_t first = 0;
  while (first < frames.size() && ShownFrame(frames[first], strip, backdrop) == 0) ++first;
  ASSERT_LE(first, 1u);
  // A window message may present the scene once more while it holds only the backdrop (the
  // window procedure re-presents on paint); such frames show no picture and are passed over.
  std::vector<int> shown;
  std::vector<uint32_t> times;
  for (size_t i = first; i < frames.size(); ++i) {
    const demo::RecordedFrame& frame = frames[i];
    ASSERT_EQ(frame.width, 250);
    ASSERT_EQ(frame.height, 220);
    // One frame in size at 0, 0: the backdrop right of and below the picture.
    EXPECT_EQ(frame.Pixel(kFrameWidth, 10) | 0xFF000000u, backdrop);
    EXPECT_EQ(frame.Pixel(10, kFrameHeight) | 0xFF000000u, backdrop);
    const int picture = ShownFrame(frame, strip, backdrop);
    if (picture == 0 || (!shown.empty() && shown.back() == picture)) continue;
    shown.push_back(picture);
    times.push_back(frame.timeMs);
  }
  ASSERT_GE(shown.size(), 6u);
  const std::vector<int> expected = {1, 2, 3, 4, 1, 2};
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 6), expected);
  for (size_t i = 1; i < 5; ++i) EXPECT_GT(times[i] - times[i - 1], 200u) << i;

  // The window itself, as the X server holds it, shows the last presented picture: a strip
  // picture on the backdrop at 250 x 220, and the key colour nowhere.
  const test::WindowPixels window = test::ReadWindowPixels(mainWindow());
  ASSERT_TRUE(window.ok()) << window.error;
  ASSERT_EQ(window.width, 250);
  ASSERT_EQ(window.height, 220);
  demo::RecordedFrame shownByWindow{0, window.width, window.height, window.pixels};
  EXPECT_NE(ShownFrame(shownByWindow, strip, backdrop), 0);
  EXPECT_EQ(shownByWindow.pixels, frames.back().pixels);
  EXPECT_EQ(window.Count(0xFF00FF00u, 0, 0, 250, 220), 0);
  EXPECT_EQ(window.Count(backdrop, kFrameWidth, 0, 250, 220), (250 - kFrameWidth) * 220);

  // The loop ended on Escape and the teardown deleted the sprite and the image.
  EXPECT_FALSE(ShouldContinue());
  EXPECT_EQ(SpriteExists(1), 0);
  EXPECT_EQ(ImageExists(1), 0);
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(DemoTest, ClosingTheWindowEndsTheLoop) {
  window::PostMessage(mainWindow(), window::WM_CLOSE, 0, 0);
  demo::RunTwirlBustDemo();
  EXPECT_FALSE(ShouldContinue());
  EXPECT_EQ(SpriteExists(1), 0);
  EXPECT_EQ(ImageExists(1), 0);
}

}  // namespace
}  // namespace zarvo
