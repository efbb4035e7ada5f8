// The display module on a real device under Xvfb: creation checks and codes, the excess-size
// mode, device loss and recovery with RefreshD3D reaching the modules in order, gamma, the
// frame counter, queries and the back-buffer lock.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/engine.h"
#include "display/display_state.h"
#include "display/module.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texfile/image_file.h"
#include "support/engine_fixture.h"
#include "zarvo/core.h"
#include "zarvo/display.h"
#include "zarvo/drawing.h"
#include "zarvo/text.h"

namespace zarvo {
namespace {

// Each fake RefreshD3D call appends "id:mode" here. SetUp empties it, and the loss test empties it
// again after startup, so only the calls it provokes remain.
std::vector<std::string> g_refreshLog;

// The module id is a template argument, so each module gets its own plain function that needs no
// captured state. With Text installed, a call with mode 1 appends "<Text id>:1".
template <int Id>
void FakeRefresh(int mode) {
  g_refreshLog.push_back(std::to_string(Id) + ":" + std::to_string(mode));
}

// Overwrites the module's whole entry with an empty ModuleEntry that only has a Constructor
// returning true and the fake refresh, then marks the slot present. This puts the module in the
// table even when the build has none.
template <int Id>
void InstallRefreshFake(ModuleHooks& hooks) {
  hooks.modules[Id] = ModuleEntry{};
  hooks.modules[Id].Constructor = [] { return true; };
  hooks.modules[Id].RefreshD3D = FakeRefresh<Id>;
  hooks.present[Id] = true;
}

// Every test starts the engine through EngineTest and reads the device back through the display
// module, so what is checked is the device the engine holds.
class DisplayTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // This runs after the base SetUp, so refresh calls logged by an earlier test in the same
    // process cannot reach this one.
    g_refreshLog.clear();
  }
  void Start(int mode = 1) { ASSERT_EQ(StartEngine(mode, 640, 480, nullptr), 0); }
  gfx::Device* device() { return display::GetDisplayDevice(); }
  // Reads the description of back buffer 0 of swap chain 0. If GetBackBuffer leaves the pointer
  // null, a default-constructed description comes back instead.
  gfx::SurfaceDesc BackBufferDesc() {
    gfx::Surface* back = nullptr;
    device()->GetBackBuffer(0, 0, gfx::D3DBACKBUFFER_TYPE_MONO, &back);
    gfx::SurfaceDesc desc;
    if (back) back->GetDesc(&desc);
    return desc;
  }
};

// The default start is 640 x 480 at 32 bits, windowed, on a hardware device. Drawing goes straight
// to the back buffer, which has a depth surface beside it.
TEST_F(DisplayTest, StartsWithA640By480Device) {
  Start();
  ASSERT_NE(device(), nullptr);
  EXPECT_EQ(BackBufferDesc().Width, 640u);
  EXPECT_EQ(BackBufferDesc().Height, 480u);
  EXPECT_EQ(GetDisplayWidth(), 640);
  EXPECT_EQ(GetDisplayHeight(), 480);
  EXPECT_EQ(GetDisplayDepth(), 32);
  EXPECT_EQ(IsWindowed(), 1);
  EXPECT_EQ(IsHardwareDevice(), 1);
  EXPECT_NE(core().backBufferSurface, nullptr);
  EXPECT_EQ(core().renderSurface, core().backBufferSurface);
  EXPECT_NE(core().depthSurface, nullptr);
  EXPECT_EQ(errorCode(), 0);
}

// 250 x 220 has no exact mode, so the back buffer becomes 320 x 240 and the excess is stored as
// 320 - 250 = 70 and 240 - 220 = 20. The display size, the client area and the caption all keep
// what the caller asked for.
TEST_F(DisplayTest, ModeWithoutAnExactMatchUsesTheNextLargerOne) {
  Start();
  SetWindowCaption("caption stays");
  ChangeDisplayMode(250, 220, 32);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(BackBufferDesc().Width, 320u);
  EXPECT_EQ(BackBufferDesc().Height, 240u);
  EXPECT_EQ(display::State().excessWidth, 70);
  EXPECT_EQ(display::State().excessHeight, 20);
  EXPECT_EQ(GetDisplayWidth(), 250);
  EXPECT_EQ(GetDisplayHeight(), 220);
  const window::Rect client = window::GetClientRect(mainWindow());
  EXPECT_EQ(client.right, 250);
  EXPECT_EQ(client.bottom, 220);
  EXPECT_EQ(window::GetWindowText(mainWindow()), "caption stays");
  // The scene is closed before presenting and reopened afterwards, the order each frame follows,
  // so that the cropped present runs through the normal path.
  display::EndFrameScene();
  display::PresentFrame();  // presents the top-left 250 x 220
  display::BeginFrameScene();
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(DisplayTest, CreationChecksStoreTheirCodes) {
  Start();
  struct Case {
    const char* name;
    int vertex, width, height, depth, windowed, lockable;
    int code;
    const char* message;
  };
  // 24-bit and 8-bit depths share a message but store different codes (1514 and 1502). An
  // oversized mode stores 1507 at 32 bits and 1505 at 16 bits.
  const Case cases[] = {
      {"zero width", 0, 0, 480, 32, 1, 0, 1501, "Invalid display resolution"},
      {"24 bits", 0, 800, 600, 24, 1, 0, 1514, "Invalid bit depth specified"},
      {"8 bits", 0, 800, 600, 8, 1, 0, 1502, "Invalid bit depth specified"},
      {"windowed 2", 0, 800, 600, 32, 2, 0, 1503, "Invalid display mode specified"},
      {"no 32-bit mode that large", 0, 9000, 9000, 32, 1, 0, 1507, "Display mode not supported"},
      {"no 16-bit mode that large", 0, 9000, 9000, 16, 1, 0, 1505, "Display mode not supported"},
      {"vertex mode 3", 3, 640, 480, 32, 1, 0, 1508, "Unknown vertex processing mode"},
      {"lockable 2", 0, 640, 480, 32, 1, 2, 1509, "Invalid lockable flag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The error is cleared before each case so that errorCode reflects only the case being run.
    clearError();
    EXPECT_FALSE(display::CreateDisplay(c.vertex, c.width, c.height, c.depth, c.windowed, c.lockable));
    EXPECT_EQ(errorCode(), c.code);
    EXPECT_EQ(window::LastMessageBoxText(), c.message);
  }
  EXPECT_NE(device(), nullptr);  // checks fail before the device is touched
}

// Five modules get fake refresh hooks, installed in the order Music, Sprites, Text, Images, Maths.
TEST_F(DisplayTest, DeviceLossIsRecoveredWithRefreshInTheFixedOrder) {
  ASSERT_EQ(StartEngine(1, 640, 480, nullptr, [](ModuleHooks& hooks) {
              InstallRefreshFake<static_cast<int>(ModuleId::Music)>(hooks);
              InstallRefreshFake<static_cast<int>(ModuleId::Sprites)>(hooks);
              InstallRefreshFake<static_cast<int>(ModuleId::Text)>(hooks);
              InstallRefreshFake<static_cast<int>(ModuleId::Images)>(hooks);
              InstallRefreshFake<static_cast<int>(ModuleId::Maths)>(hooks);
            }),
            0);
  // Startup may already have logged calls, so the log is emptied here to count only what the loss
  // and recovery cause.
  g_refreshLog.clear();
  device()->SimulateDeviceLoss(true);
  display::EndFrameScene();
  display::PresentFrame();
  // While the device still reports loss, presenting only sets deviceLost and no module is
  // refreshed.
  EXPECT_TRUE(display::State().deviceLost);
  EXPECT_TRUE(g_refreshLog.empty());  // still lost: wait

  device()->SimulateDeviceLoss(false);
  // Once the loss is lifted, CheckDeviceLost calls every module's RefreshD3D in two passes, first
  // with mode 0 and then with mode 1.
  display::CheckDeviceLost();
  const std::string text = std::to_string(static_cast<int>(ModuleId::Text)),
                    sprites = std::to_string(static_cast<int>(ModuleId::Sprites)),
                    images = std::to_string(static_cast<int>(ModuleId::Images)),
                    maths = std::to_string(static_cast<int>(ModuleId::Maths)),
                    music = std::to_string(static_cast<int>(ModuleId::Music));
  // The order is Text, Sprites, Images, Maths, Music in both passes, not the order of
  // installation, so the display module fixes the order itself.
  const std::vector<std::string> expected = {text + ":0", sprites + ":0", images + ":0", maths + ":0", music + ":0",
                                             text + ":1", sprites + ":1", images + ":1", maths + ":1", music + ":1"};
  EXPECT_EQ(g_refreshLog, expected);
  ASSERT_NE(device(), nullptr);
  EXPECT_EQ(device()->TestCooperativeLevel(), gfx::D3D_OK);
  EXPECT_NE(core().backBufferSurface, nullptr);
}

TEST_F(DisplayTest, RefusedModeChangeLeavesTheDisplayAsItWas) {
  Start();
  struct Case {
    const char* name;
    int width, height, depth, code;
  };
  // Extreme values such as INT_MIN height and INT_MAX at 16 bits must store the same codes as
  // ordinary bad values, with no overflow reaching the mode search.
  const Case cases[] = {
      {"height INT_MIN", 640, INT_MIN, 32, 1501}, {"zero width", 0, 480, 32, 1501},
      {"24 bits", 640, 480, 24, 1514},          {"8 bits", 640, 480, 8, 1502},
      {"no mode that large", 9000, 9000, 32, 1507}, {"INT_MAX at 16 bits", INT_MAX, INT_MAX, 16, 1505},
  };
  g_refreshLog.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearError();
    gfx::Device* before = device();
    ChangeDisplayMode(c.width, c.height, c.depth);
    EXPECT_EQ(errorCode(), c.code);
    // The device pointer must stay the same, so a refused change must return before the device is
    // released or re-created.
    EXPECT_EQ(device(), before);  // not re-created
    EXPECT_EQ(GetDisplayWidth(), 640);
    EXPECT_EQ(GetDisplayHeight(), 480);
    EXPECT_EQ(GetDisplayDepth(), 32);
    EXPECT_EQ(core().windowWidth, 640);
    EXPECT_EQ(core().windowHeight, 480);
    EXPECT_NE(core().backBufferSurface, nullptr);
    EXPECT_EQ(BackBufferDesc().Height, 480u);
  }
  // The display still works: a frame is presented and the console prints and scrolls.
  clearError();
  display::ClearScreenToColour(0x20, 0x40, 0x60);
  display::EndFrameScene();
  display::PresentFrame();
  display::BeginFrameScene();
  for (int line = 0; line < 60; ++line) PrintNewLine();
  EXPECT_EQ(errorCode(), 0);
  const window::Rect client = window::GetClientRect(mainWindow());
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
}

TEST_F(DisplayTest, WindowPositionsAreHeldToWhatTheWindowSystemCarries) {
  Start();
  // The pairs cover both ends of int and a point just under INT_MAX, each followed by an INT_MAX
  // width.
  for (const auto& [x, y] : {std::pair{INT_MAX, INT_MAX}, std::pair{INT_MIN, INT_MIN}, std::pair{INT_MAX - 5, 40}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    SetWindowPosition(x, y);
    SetWindowSize(INT_MAX, 300);
    const window::Rect outer = window::GetWindowRect(mainWindow());
    // X window coordinates are signed 16-bit, so the position must end up within -32768..32767
    // whatever was asked.
    EXPECT_LE(outer.left, 32767);
    EXPECT_GE(outer.left, -32768);
    EXPECT_LE(outer.top, 32767);
    EXPECT_GT(outer.right, outer.left);
    EXPECT_GT(outer.bottom, outer.top);
    // The width is computed in 64 bits so that the subtraction cannot overflow even if the
    // coordinates reach the ends of int.
    EXPECT_LE(int64_t(outer.right) - outer.left, 16384);
  }
  // No larger than twice the screen (1280 x 1024 under the test's Xvfb), however large the
  // request: every frame is presented at the window's size.
  SetWindowSize(16384, 16384);
  const window::Rect huge = window::GetClientRect(mainWindow());
  EXPECT_LE(huge.right, 2 * 1280);
  EXPECT_LE(huge.bottom, 2 * 1280);
  EXPECT_GE(huge.right, 1280);
  // Rendering a frame at the capped size must still succeed.
  RenderFrame();
  EXPECT_EQ(errorCode(), 0);
  // Ordinary values afterwards are taken exactly, so the clamping leaves no lasting state behind.
  SetWindowPosition(10, 20);
  SetWindowSize(300, 200);
  const window::Rect client = window::GetClientRect(mainWindow());
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);
}

// Each ramp entry is the index times the channel's value, kept to 16 bits. Red 255 gives 2 * 255 =
// 510 at index 2 and 65025 at 255, and green 128 gives 10 * 128 = 1280 at index 10.
TEST_F(DisplayTest, GammaRampFollowsTheValues) {
  Start();
  SetGamma(255, 128, 257);
  gfx::GammaRamp ramp;
  device()->GetGammaRamp(0, &ramp);
  EXPECT_EQ(ramp.red[0], 0);
  EXPECT_EQ(ramp.red[1], 255);
  EXPECT_EQ(ramp.red[2], 510);
  EXPECT_EQ(ramp.red[255], 255 * 255);
  EXPECT_EQ(ramp.green[10], 1280);
  EXPECT_EQ(ramp.blue[255], static_cast<uint16_t>(255 * 257));  // wraps to 16 bits
  int r = 0, g = 0, b = 0;
  // GetGamma returns the values as they were given, 257 included, not values read back from the
  // ramp.
  GetGamma(&r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 128);
  EXPECT_EQ(b, 257);
  // One null pointer is enough to make GetGamma refuse and show its message.
  GetGamma(nullptr, &g, &b);
  EXPECT_EQ(window::LastMessageBoxText(), "Invalid pointers passed to GetGamma");
}

// The fps value is read just after BeginFrameScene, before the clock moves. For the first 60
// frames it reads 0.
TEST_F(DisplayTest, ScreenFpsAtASteady66) {
  Start();
  auto& clock = time_.clock();
  int fps = 0;
  for (int frame = 0; frame < 140; ++frame) {
    display::BeginFrameScene();
    fps = GetScreenFps();
    if (frame < 60) {
      EXPECT_EQ(fps, 0);
    }
    // Alternating 15151 and 15152 microseconds averages 15151.5, close to 1000000 / 66 = 15151.5…,
    // so the steady rate reads 66 by frame 139.
    clock.AdvanceMicroseconds(frame % 2 ? 15152 : 15151);  // 1/66 s
    display::EndFrameScene();
  }
  EXPECT_EQ(fps, 66);
}

TEST_F(DisplayTest, QueriesAndLists) {
  Start();
  // Both 32-bit and 16-bit depths accept 640 x 480, while a width of 641 matches no mode.
  EXPECT_EQ(CheckDisplayMode(640, 480, 32), 1);
  EXPECT_EQ(CheckDisplayMode(640, 480, 16), 1);
  EXPECT_EQ(CheckDisplayMode(641, 480, 32), 0);
  EXPECT_GE(GetAdapterCount(), 1);
  EXPECT_STRNE(GetAdapterName(), "");
  // ListDisplayModes fills the query rows. Each row's text is "WxHxD", with value column 0 holding
  // the width and column 2 the depth.
  ListDisplayModes();
  int rows640x480x32 = 0;
  for (int i = 0; i < GetQueryCount(); ++i)
    if (std::string(GetQueryText(i)) == "640x480x32") {
      ++rows640x480x32;
      EXPECT_EQ(GetQueryValue(i, 0), 640);
      EXPECT_EQ(GetQueryValue(i, 2), 32);
    }
  EXPECT_EQ(rows640x480x32, 1);  // X8R8G8B8 and A8R8G8B8 list it once
  char text[64] = "";
  // Mode text uses " x " between its numbers, unlike the query rows, which have no spaces.
  GetDisplayModeText(0, text);
  EXPECT_NE(std::string(text).find(" x "), std::string::npos);
  // A null buffer is passed; the test only needs the call to return.
  GetDisplayModeText(0, nullptr);
}

// Without a lock, the back-buffer queries read -1. Once locked, they give the surface's size,
// depth and pitch, and unlocking sets them back to -1.
TEST_F(DisplayTest, BackBufferLock) {
  Start();
  EXPECT_EQ(GetBackBufferWidth(), -1);
  EXPECT_EQ(GetBackBufferPitch(), -1);
  LockBackBuffer();
  EXPECT_EQ(GetBackBufferWidth(), 640);
  EXPECT_EQ(GetBackBufferHeight(), 480);
  EXPECT_EQ(GetBackBufferDepth(), 32);
  // The pitch may include padding, so only a lower bound of 640 pixels at 4 bytes each is checked.
  EXPECT_GE(GetBackBufferPitch(), 640 * 4);
  EXPECT_NE(GetBackBufferPointer(), nullptr);
  UnlockBackBuffer();
  EXPECT_EQ(GetBackBufferHeight(), -1);
}

TEST_F(DisplayTest, MessagesAndUnsupportedCommands) {
  Start();
  display::OverrideHWND(nullptr);
  EXPECT_EQ(window::LastMessageBoxText(), "Invalid window handle passed to OverrideHWND");
  SetDisplayDebug();
  EXPECT_EQ(window::LastMessageBoxText(), "SetDisplayDebug mode disabled");
  // Each of these unsupported commands stores error 116. The error is cleared before each one, so
  // each command must store the code on its own.
  for (void (*command)() : {SetDisplayPalette, SetDisplayRefreshRate, SetTripleBuffering, SetMultiMonitorMode}) {
    clearError();
    command();
    EXPECT_EQ(errorCode(), 116);
  }
}

// The caption set by SetWindowCaption is what WindowExists searches for.
TEST_F(DisplayTest, WindowCommands) {
  Start();
  EXPECT_EQ(WindowExists("Zarvo Application"), 1);
  EXPECT_EQ(WindowExists("no such window"), 0);
  SetWindowCaption("Renamed");
  EXPECT_EQ(WindowExists("Renamed"), 1);
  // WasActivated returns the flag and then clears it, so a second call reads 0.
  core().activated = 1;
  EXPECT_EQ(WasActivated(), 1);
  EXPECT_EQ(WasActivated(), 0);
  SetWindowPosition(10, 20);
  EXPECT_EQ(core().windowX, 10);
  HideWindow();
  EXPECT_FALSE(window::IsWindowVisible(mainWindow()));
  ShowWindowNormal();
  EXPECT_TRUE(window::IsWindowVisible(mainWindow()));
}

// Manual rendering with no frame-rate limit makes RenderFrame present at once. The left half of
// the back buffer is cleared red and the right half boxed blue.
TEST_F(DisplayTest, ScreenshotIsWhatTheWindowShowsAtTheWindowsSize) {
  Start();
  EnableManualRender();
  SetFrameRateLimit(0);
  // The 640 x 480 back buffer is presented scaled into a 320 x 240 window.
  SetWindowSize(320, 240);
  const window::Rect client = window::GetClientRect(mainWindow());
  ASSERT_EQ(client.right, 320);
  ASSERT_EQ(client.bottom, 240);
  ClearSurface(0xFFFF0000u);
  SetInk(0xFF0000FFu, 0);
  DrawBox(320, 0, 640, 480);
  RenderFrame();
  // Any old file at the path is removed first, so a stale screenshot cannot make the checks pass.
  const std::string path = testing::TempDir() + "zarvo_screenshot.png";
  std::remove(path.c_str());
  SaveScreenshot(path.c_str());
  ASSERT_EQ(errorCode(), 0);

  std::vector<uint8_t> bytes;
  ASSERT_EQ(gfx::ReadFileBytes(path, bytes), gfx::ImageResult::Ok);
  gfx::ImageData image;
  gfx::ImageInfo info;
  ASSERT_EQ(gfx::DecodeImage(bytes, image, &info, gfx::FMT_A8R8G8B8), gfx::ImageResult::Ok);
  EXPECT_EQ(info.width, 320u);
  EXPECT_EQ(info.height, 240u);
  // The decoded pixel's bytes are read as B, G, R, A in memory and packed as 0xAARRGGBB, to
  // compare with the colour constants.
  auto pixel = [&](int x, int y) {
    const uint8_t* p = image.levels[0].bytes.data() + size_t(y) * size_t(image.levels[0].pitch) + size_t(x) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  // Each half of the back buffer fills half of the window.
  for (auto [x, y] : {std::pair{2, 2}, std::pair{157, 120}, std::pair{2, 237}}) EXPECT_EQ(pixel(x, y), 0xFFFF0000u);
  for (auto [x, y] : {std::pair{162, 2}, std::pair{317, 120}, std::pair{317, 237}}) EXPECT_EQ(pixel(x, y), 0xFF0000FFu);
  std::remove(path.c_str());
}

// A null name, an empty name and a folder that does not exist each store 1515.
TEST_F(DisplayTest, ScreenshotFailuresStore1515) {
  Start();
  for (const char* file : {static_cast<const char*>(nullptr), "", "/nonexistent-folder/shot.png"}) {
    clearError();
    SaveScreenshot(file);
    EXPECT_EQ(errorCode(), 1515) << (file ? file : "null");
  }
}

}  // namespace
}  // namespace zarvo
