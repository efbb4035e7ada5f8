// The DirectInput stand-in and the registry store, below the engine: a real SDL window under
// Xvfb, SDL's virtual joysticks, and a registry in a temporary configuration folder.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/inputdev/devices.h"
#include "platform/sys/registry.h"

namespace zarvo::inputdev {
namespace {

TEST(ScanCodes, SdlKeysMapToDirectInputCodes) {
  // Each case pairs an SDL scancode with its expected DirectInput code. 0 stands for no code,
  // including an out-of-range 9999.
  struct Case {
    int sdl;
    int dik;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_1, 0x02},          {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},        {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_P, 0x19},         {SDL_SCANCODE_RETURN, 0x1C},     {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_A, 0x1E},         {SDL_SCANCODE_L, 0x26},          {SDL_SCANCODE_GRAVE, 0x29},
      {SDL_SCANCODE_LSHIFT, 0x2A},    {SDL_SCANCODE_Z, 0x2C},          {SDL_SCANCODE_M, 0x32},
      {SDL_SCANCODE_SLASH, 0x35},     {SDL_SCANCODE_RSHIFT, 0x36},     {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_LALT, 0x38},      {SDL_SCANCODE_SPACE, 0x39},      {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_F1, 0x3B},        {SDL_SCANCODE_F10, 0x44},        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
      {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},      {SDL_SCANCODE_KP_MINUS, 0x4A},
      {SDL_SCANCODE_KP_5, 0x4C},      {SDL_SCANCODE_KP_PLUS, 0x4E},    {SDL_SCANCODE_KP_0, 0x52},
      {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58},       {SDL_SCANCODE_F13, 0x64},        {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_RCTRL, 0x9D},     {SDL_SCANCODE_KP_DIVIDE, 0xB5},  {SDL_SCANCODE_PRINTSCREEN, 0xB7},
      {SDL_SCANCODE_RALT, 0xB8},      {SDL_SCANCODE_PAUSE, 0xC5},      {SDL_SCANCODE_HOME, 0xC7},
      {SDL_SCANCODE_UP, 0xC8},        {SDL_SCANCODE_PAGEUP, 0xC9},     {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD},     {SDL_SCANCODE_END, 0xCF},        {SDL_SCANCODE_DOWN, 0xD0},
      {SDL_SCANCODE_PAGEDOWN, 0xD1},  {SDL_SCANCODE_INSERT, 0xD2},     {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_LGUI, 0xDB},      {SDL_SCANCODE_RGUI, 0xDC},       {SDL_SCANCODE_APPLICATION, 0xDD},
      {SDL_SCANCODE_UNKNOWN, 0},      {SDL_SCANCODE_F24, 0},           {9999, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanCodeFromSdl(c.sdl), c.dik) << c.sdl;

  // Every key with a code has its own (modifier aliases aside).
  int mapped = 0;
  // The scan covers every SDL scancode, so a mapping table that loses entries drops below 120.
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) mapped += ScanCodeFromSdl(s) != 0;
  EXPECT_GE(mapped, 120);
}

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The window sits at desktop (50, 60) and is 200 × 150. The cursor test depends on that
    // offset.
    window_ = SDL_CreateWindow("pointer test", 50, 60, 200, 150, SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr);
    // Wait until the desktop shows it, so that pointer placements land on it.
    bool exposed = false;
    // Polls for up to about a second (500 rounds of 2 ms) until SDL reports the window exposed.
    for (int i = 0; i < 500 && !exposed; ++i) {
      SDL_Event e;
      while (SDL_PollEvent(&e))
        exposed |= e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED;
      if (!exposed) SDL_Delay(2);
    }
  }
  void TearDown() override {
    // Both devices are released before their window is destroyed.
    ReleaseKeyboard();
    ReleaseMouse();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  static void Pump() {
    SDL_Event e;
    // Drains and discards every queued event.
    while (SDL_PollEvent(&e)) {
    }
  }
  void Push(SDL_Event e) { SDL_PushEvent(&e); }
  // Whether and when a desktop without a window manager focuses a window is its own affair.
  void Focus() {
    // Zeroing the event leaves each field not set below at 0.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    // The window ID ties the event to this window. Events for another window's ID are ignored, as
    // the mouse test checks.
    e.window.windowID = SDL_GetWindowID(window_);
    Push(e);
  }
  void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window_);
    e.key.keysym.scancode = code;
    Push(e);
  }
  SDL_Window* window_ = nullptr;
};

TEST_F(PointerTest, KeyboardNeedsAWindowAndFollowsEvents) {
  uint8_t keys[256];
  // Acquiring needs a window, and reading needs an acquisition.
  EXPECT_FALSE(AcquireKeyboard(nullptr));
  EXPECT_FALSE(ReadKeyboard(keys)) << "not acquired";
  ASSERT_TRUE(AcquireKeyboard(window_));
  Focus();
  Key(SDL_SCANCODE_LEFT, true);
  // A press and release of A before the read must leave A up, while LEFT, still held, reads 0x80.
  Key(SDL_SCANCODE_A, true);
  Key(SDL_SCANCODE_A, false);
  ASSERT_TRUE(ReadKeyboard(keys));
  EXPECT_EQ(keys[DIK_LEFT], 0x80);
  EXPECT_EQ(keys[DIK_A], 0);
  // Events are seen as they are queued, whoever pumps them later.
  Pump();
  ASSERT_TRUE(ReadKeyboard(keys));
  EXPECT_EQ(keys[DIK_LEFT], 0x80);
  // Release must drop the key state. The next acquisition starts from all keys up, even though
  // LEFT was never released.
  ReleaseKeyboard();
  EXPECT_FALSE(ReadKeyboard(keys));
  ASSERT_TRUE(AcquireKeyboard(window_));
  ASSERT_TRUE(ReadKeyboard(keys));
  EXPECT_EQ(keys[DIK_LEFT], 0) << "a fresh acquisition starts with every key up";
}

TEST_F(PointerTest, MouseEventsOfOtherWindowsAreIgnored) {
  ASSERT_TRUE(AcquireMouse(window_));
  Focus();
  MouseState m;
  // This first read takes any movement queued before the pushed events.
  ASSERT_TRUE(ReadMouse(m));
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // Motion tagged with another window's ID (here + 100) must not add its 5 to the sum.
  e.motion.windowID = SDL_GetWindowID(window_) + 100;
  e.motion.xrel = 5;
  Push(e);
  e.motion.windowID = SDL_GetWindowID(window_);
  e.motion.xrel = 3;
  e.motion.yrel = 4;
  Push(e);
  ASSERT_TRUE(ReadMouse(m));
  EXPECT_EQ(m.lX, 3);
  EXPECT_EQ(m.lY, 4);
  ASSERT_TRUE(ReadMouse(m));
  EXPECT_EQ(m.lX, 0) << "a read takes the movement";
}

TEST_F(PointerTest, PlacingTheCursorIsNotMouseMovement) {
  ASSERT_TRUE(AcquireMouse(window_));
  Focus();
  // Both placements land inside the window, so SDL reports them as motion.
  PlaceSystemCursor(60, 70);
  MouseState m;
  // This read discards the motion from the first placement.
  ReadMouse(m);
  // (150, 160) on the desktop is window point (100, 100), which the loop below waits for.
  PlaceSystemCursor(150, 160);
  int x = 0, y = 0;
  for (int i = 0; i < 500 && (x != 100 || y != 100); ++i) {
    SDL_Delay(2);
    Pump();
    SDL_GetMouseState(&x, &y);
  }
  // A desktop without a window manager sometimes maps the window late, and then the
  // placements land on the root window instead: nothing to check then.
  if (x != 100 || y != 100) GTEST_SKIP() << "the pointer never reached the window";
  // Without a window manager the focus can also move away while the pointer is warped.
  if (!ReadMouse(m)) GTEST_SKIP() << "the window lost the focus";
  // The jump from (10, 10) to (100, 100) would be motion of 90, 90 if placements counted as
  // movement.
  EXPECT_EQ(m.lX, 0);
  EXPECT_EQ(m.lY, 0);
}

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The input system must exist before the virtual stick is attached, and it is released last in
    // TearDown.
    ASSERT_TRUE(CreateInputSystem());
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 3;
    // 130 buttons and 5 hats, so that button 127 and hat 3 exist.
    desc.nbuttons = 130;
    desc.nhats = 5;
    desc.name = "Stick";
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
  }
  void TearDown() override {
    // Emulation is switched off so it does not carry into the next test.
    SetForceFeedbackEmulation(false);
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
    ReleaseInputSystem();
  }
};

TEST_F(JoystickTest, RangesAndMissingParts) {
  auto device = ControlDevice::Open(0);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Name(), "Stick");
  EXPECT_FALSE(device->HasForceFeedback());
  // A range with equal ends, or an axis index of Count, is refused.
  EXPECT_FALSE(device->SetAxisRange(Axis::X, 5, 5));
  EXPECT_FALSE(device->SetAxisRange(Axis::Count, 0, 1));
  ASSERT_TRUE(device->SetAxisRange(Axis::X, -1000, 1000));
  ASSERT_TRUE(device->SetAxisRange(Axis::Y, 0, 100));
  SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(0));
  ASSERT_NE(j, nullptr);
  // Axis 0 at its top maps to 1000 in −1000..1000. Axis 1 at its bottom maps to 0 in 0..100.
  SDL_JoystickSetVirtualAxis(j, 0, 32767);
  SDL_JoystickSetVirtualAxis(j, 1, -32768);
  SDL_JoystickSetVirtualButton(j, 127, 1);
  SDL_JoystickSetVirtualButton(j, 129, 1);
  SDL_JoystickSetVirtualHat(j, 3, SDL_HAT_LEFT);
  SDL_JoystickSetVirtualHat(j, 4, SDL_HAT_LEFT);
  ASSERT_TRUE(device->Poll());
  JoyState2 s;
  device->Read(s);
  EXPECT_EQ(s.lX, 1000);
  EXPECT_EQ(s.lY, 0);
  EXPECT_EQ(s.lZ, 32768);
  EXPECT_EQ(s.lRx, 0) << "axes the device lacks read 0";
  EXPECT_EQ(s.rgbButtons[127], 0x80);
  // Hat 3 held left reads 27000. Hat 0 was never set, so it reads as centred.
  EXPECT_EQ(s.rgdwPOV[3], 27000u);
  EXPECT_EQ(s.rgdwPOV[0], kPovCentred);

  // Only index 0 exists, so both 1 and a negative index fail.
  EXPECT_TRUE(ControlDevice::Open(1) == nullptr);
  EXPECT_TRUE(ControlDevice::Open(-1) == nullptr);
  // Detaching the stick under an open device must make Poll fail rather than return stale state.
  SDL_JoystickDetachVirtual(0);
  EXPECT_FALSE(device->Poll()) << "an unplugged device";
}

TEST_F(JoystickTest, ForceFeedbackEnumerationAndEmulation) {
  // Without emulation the stick has no force feedback, so only the unfiltered enumeration lists
  // it.
  EXPECT_TRUE(EnumerateControllers(true).empty());
  ASSERT_EQ(EnumerateControllers(false).size(), 1u);
  SetForceFeedbackEmulation(true);
  const auto force = EnumerateControllers(true);
  ASSERT_EQ(force.size(), 1u);
  EXPECT_EQ(force[0].name, "Stick");
  auto device = ControlDevice::Open(0);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->HasForceFeedback());
  ForceEffect e;
  e.magnitude = 1234;
  EXPECT_TRUE(device->StartEffect(3, e));
  device->StopEffect(3);
  // The start and the stop are each recorded, in that order, with slot and magnitude.
  const auto recorded = TakeRecordedForces();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].slot, 3);
  EXPECT_EQ(recorded[0].effect.magnitude, 1234);
  EXPECT_EQ(recorded[1].op, RecordedForce::Stop);
}

}  // namespace
}  // namespace zarvo::inputdev

namespace zarvo::sys {
namespace {

class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's path.
    char pattern[] = "/tmp/zarvo-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The old value, if any, is kept so that TearDown can restore the environment exactly.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    // This is the path the store is expected to use under the redirected configuration folder.
    file_ = folder_ + "/zarvo/registry";
  }
  void TearDown() override {
    // Restores or unsets the variable before deleting the folder it pointed at.
    if (saved_)
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder_);
  }
  std::string Contents() {
    // Binary mode returns the bytes exactly as written. A missing file gives an empty string.
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Replace(const std::string& text) {
    // The folder is created first, because the store may not have made it yet.
    std::filesystem::create_directories(folder_ + "/zarvo");
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
  }
  std::string folder_, file_;
  std::optional<std::string> saved_;
};

TEST_F(RegistryStoreTest, LivesInTheConfigurationFolder) {
  EXPECT_EQ(RegistryFilePath(), file_);
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // The HOME fallback is checked only when HOME is an absolute path.
  if (home && *home == '/') {
    EXPECT_EQ(RegistryFilePath(), std::string(home) + "/.config/zarvo/registry");
  }
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  // rfind from 0 tests for a prefix, so any path starting with the relative value fails.
  EXPECT_NE(RegistryFilePath().rfind("relative", 0), 0u) << "a relative XDG_CONFIG_HOME is ignored";
}

TEST_F(RegistryStoreTest, NamesAndTextsAreEscapedOneValuePerLine) {
  // Tab, newline, percent, DEL and a control byte, used at once as folder, name and value.
  const std::string odd = "a\tb\nc%d\x7f\x01";
  ASSERT_TRUE(RegistryWriteString(odd, odd, odd));
  // 4000000000 exceeds the signed 32-bit range, so the value must be stored unsigned.
  ASSERT_TRUE(RegistryWriteDword("f", "k", 4000000000u));
  const std::string text = Contents();
  // Three newlines: the header line plus one line per stored value, so the newline inside odd must
  // be escaped.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(text.find('\x7f'), std::string::npos);
  EXPECT_EQ(RegistryReadString(odd, odd).value_or("<none>"), odd);
  EXPECT_EQ(RegistryReadDword("f", "k").value_or(0), 4000000000u);
}

TEST_F(RegistryStoreTest, DamagedStoresAreReadAroundOrLeftAlone) {
  // Lines that do not parse are skipped; the rest still reads.
  Replace("zarvo-registry 1\nD\tf\tbad\t12x\nS\tf\tbad2\t%G0\nD\tf\thuge\t99999999999\nD\tf\tgood\t5\nS\tf\n");
  EXPECT_FALSE(RegistryReadDword("f", "bad"));
  EXPECT_FALSE(RegistryReadString("f", "bad2"));
  EXPECT_FALSE(RegistryReadDword("f", "huge"));
  // The valid line after the bad ones still reads, so parsing goes on past each failure.
  EXPECT_EQ(RegistryReadDword("f", "good").value_or(0), 5u);

  // A file that is not a store is never overwritten.
  Replace("something else\n");
  // A file without the store's header refuses writes and must keep its text byte for byte.
  EXPECT_FALSE(RegistryWriteDword("f", "k", 1));
  EXPECT_EQ(Contents(), "something else\n");
  EXPECT_FALSE(RegistryReadDword("f", "k"));

  // Nor is one too large to be ours.
  Replace("zarvo-registry 1\n" + std::string(5u << 20, 'x'));
  EXPECT_FALSE(RegistryWriteDword("f", "k", 1));
  EXPECT_FALSE(RegistryReadDword("f", "k"));
}

}  // namespace
}  // namespace zarvo::sys
