// What the window shows, as the X server holds it, after display-mode changes: every size,
// windowed and full-screen, and after the device was lost and recovered.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "display/display_state.h"
#include "display/module.h"
#include "platform/gfx/device.h"
#include "support/engine_fixture.h"
#include "support/window_pixels.h"
#include "zarvo/display.h"

namespace zarvo {
namespace {

// PresentColour puts a known colour through the engine's real present path. ExpectWindowShows then
// reads the window back from the X server, so the checks see what was actually shown, not the back
// buffer.
class PresentedWindowTest : public test::EngineTest {
 protected:
  // Clears the back buffer to the colour and presents it, a few frames over.
  void PresentColour(uint32_t colour) {
    // Pump runs between frames, giving the window system a chance to take the presented picture
    // before it is read back.
    for (int frame = 0; frame < 3; ++frame) {
      // The colour is split into bytes, so 0x3060C0 clears to red 0x30, green 0x60 and blue 0xC0.
      display::ClearScreenToColour(int(colour >> 16) & 0xFF, int(colour >> 8) & 0xFF, int(colour) & 0xFF);
      display::EndFrameScene();
      display::PresentFrame();
      display::BeginFrameScene();
      Pump();
    }
  }
  // Every pixel of the window's client area as the X server holds it is the colour.
  void ExpectWindowShows(uint32_t colour, int width, int height) {
    const test::WindowPixels shown = test::ReadWindowPixels(mainWindow());
    ASSERT_TRUE(shown.ok()) << shown.error;
    EXPECT_EQ(shown.width, width);
    EXPECT_EQ(shown.height, height);
    // Every pixel must match. A failure reports the window's screen position and the corner and
    // centre colours in hex.
    EXPECT_EQ(shown.Count(colour, 0, 0, shown.width, shown.height), shown.width * shown.height)
        << "at " << shown.screenX << ", " << shown.screenY << std::hex << " corner " << shown.Pixel(0, 0) << " centre " << shown.Pixel(width / 2, height / 2);
  }
};

// The sizes grow and shrink, revisit 250 x 220 and end back at 640 x 480, so each change starts
// from a different earlier mode.
TEST_F(PresentedWindowTest, WindowShowsThePictureAfterEveryModeChange) {
  ASSERT_EQ(StartEngine(1, 640, 480, nullptr), 0);

  struct Case {
    int width, height;
    uint32_t colour;
  };
  const Case cases[] = {
      {640, 480, 0x3060C0}, {320, 240, 0xC03060}, {250, 220, 0x60C030}, {800, 600, 0x102030},
      {250, 220, 0x405060}, {512, 384, 0xA0B0C0}, {320, 200, 0x0080FF}, {640, 480, 0xFF8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ChangeDisplayMode(c.width, c.height, 32);
    ASSERT_EQ(errorCode(), 0);
    PresentColour(c.colour);
    ExpectWindowShows(c.colour, c.width, c.height);
  }
}

TEST_F(PresentedWindowTest, WindowShowsThePictureAfterDeviceLossAndRecovery) {
  ASSERT_EQ(StartEngine(1, 640, 480, nullptr), 0);
  ChangeDisplayMode(250, 220, 32);
  PresentColour(0x203040);
  ExpectWindowShows(0x203040, 250, 220);
  display::GetDisplayDevice()->SimulateDeviceLoss(true);
  // The colour presented while the device is lost is never checked; only the picture after
  // recovery has to be right.
  PresentColour(0x405060);
  display::GetDisplayDevice()->SimulateDeviceLoss(false);
  display::CheckDeviceLost();
  // CheckDeviceLost must clear deviceLost after the loss is lifted.
  EXPECT_FALSE(display::State().deviceLost);
  PresentColour(0x608040);
  ExpectWindowShows(0x608040, 250, 220);
}

TEST_F(PresentedWindowTest, FullScreenWindowShowsThePictureScaledOverIt) {
  ASSERT_EQ(StartEngine(1, 640, 480, nullptr), 0);
  ChangeDisplayMode(250, 220, 32);
  SwitchToFullScreen();
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(IsWindowed(), 0);
  for (const auto& [width, height, colour] : {std::tuple{320, 240, 0x30C060u}, std::tuple{250, 220, 0xC06030u},
                                              std::tuple{800, 600, 0x6030C0u}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ChangeDisplayMode(width, height, 32);
    ASSERT_EQ(errorCode(), 0);
    PresentColour(colour);
    const window::Rect client = window::GetClientRect(mainWindow());
    // In full screen the picture is scaled over the whole window, so the expected size is the
    // client area, not the mode's size.
    ExpectWindowShows(colour, client.right, client.bottom);
  }
  SwitchToWindowed();
  PresentColour(0x102030);
  // Going back to windowed keeps the last mode, 800 x 600.
  ExpectWindowShows(0x102030, 800, 600);
}

}  // namespace
}  // namespace zarvo
