// The input module inside a running engine (hidden window under Xvfb), driven by real SDL
// events pushed onto SDL's queue and pumped through the engine's message loop.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "input/input_state.h"
#include "input/module.h"
#include "platform/inputdev/devices.h"
#include "support/engine_fixture.h"

namespace zarvo::input {
namespace {

using inputdev::RecordedForce;

// The engine with the input module alone: the other modules are not what these tests are
// about, and a stand-in display lets the engine start without a device.
void AddInputModule(ModuleHooks& hooks) {
  // Starts from empty hooks so nothing registered earlier stays. The display entry is marked
  // present with a constructor that only returns true, and Register then adds this module's own
  // entry.
  hooks = ModuleHooks{};
  hooks.present[int(ModuleId::Display)] = true;
  hooks.modules[int(ModuleId::Display)].Constructor = [] { return true; };
  Register(hooks);
}

// Each test gets a freshly started engine whose main window holds the focus. The helpers below
// each build one SDL event and pump it at once, so every query made after a helper call already
// sees that event.
class InputTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(StartEngine(0, 640, 480, "input test", AddInputModule), 0);
    // Cleared before any key is sent, because NamedKeysFollowPressAndRelease presses Escape and
    // expects to read it back like any other key.
    core().EscapeEndsProgram = 0;
    // Without this, the key and motion checks would read nothing: input that arrives while the
    // window is unfocused is dropped, as KeysReadUpWhileTheWindowLacksTheFocus shows.
    SetFocus(true);
  }

  // Every event is tagged with the main window's id so that it is routed to that window.
  uint32_t WindowId() { return window::WindowId(mainWindow()); }

  // SDL_PushEvent copies the event into SDL's queue, so passing a local by value is enough.
  // Pumping straight after makes each helper synchronous.
  void Push(SDL_Event e) {
    SDL_PushEvent(&e);
    Pump();
  }
  // A hidden window never gets the focus from the desktop; tell SDL it has it.
  void SetFocus(bool focused) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = WindowId();
    Push(e);
  }
  // Fills both the scancode and the keycode that SDL's current layout gives that scancode, so the
  // two fields of the event always match.
  void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = WindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    Push(e);
  }
  // The totals read by MouseMoveX and MouseMoveY add up xrel and yrel. For example, Motion(5, -3)
  // then Motion(2, 1) reads 7 for X, which is a sum of deltas and not a position.
  void Motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowId();
    e.motion.x = 100 + dx;
    e.motion.y = 100 + dy;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    Push(e);
  }
  // One notch counts as 120 in MouseZ; WheelTotalKeepsGrowingWhileMoveZResets reads 240 after two
  // notches.
  void Wheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = WindowId();
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(e);
  }
  // Presses or releases the button at window point (10, 10) through the shared fixture's
  // PushMouseButton.
  void Button(int sdlButton, bool down) { PushMouseButton(sdlButton, down, 10, 10); }
};

TEST_F(InputTest, NamedKeysFollowPressAndRelease) {
  // Each row pairs an SDL scancode with the engine scan code it must appear as, plus the named
  // query that must follow it, or null where the key has none. Left and right Control both drive
  // ControlKey, and both Shift keys drive ShiftKey.
  struct Case {
    SDL_Scancode key;
    int scanCode;
    int (*query)();
  } cases[] = {
      {SDL_SCANCODE_UP, 200, UpKey},          {SDL_SCANCODE_DOWN, 208, DownKey},
      {SDL_SCANCODE_LEFT, 203, LeftKey},      {SDL_SCANCODE_RIGHT, 205, RightKey},
      {SDL_SCANCODE_LCTRL, 29, ControlKey},   {SDL_SCANCODE_RCTRL, 157, ControlKey},
      {SDL_SCANCODE_LSHIFT, 42, ShiftKey},    {SDL_SCANCODE_RSHIFT, 54, ShiftKey},
      {SDL_SCANCODE_SPACE, 57, SpaceKey},     {SDL_SCANCODE_ESCAPE, 1, EscapeKey},
      {SDL_SCANCODE_RETURN, 28, ReturnKey},   {SDL_SCANCODE_A, 30, nullptr},
      {SDL_SCANCODE_KP_ENTER, 156, nullptr},  {SDL_SCANCODE_RGUI, 220, nullptr},
  };
  // Each key is released before the next is pressed. So while a key is down it is the only key
  // down, ScanCode must report exactly its code, and ScanCode must read 0 once it is up.
  for (const Case& c : cases) {
    // Labels any failure with the row's engine scan code.
    SCOPED_TRACE(c.scanCode);
    Key(c.key, true);
    EXPECT_EQ(KeyState(c.scanCode), 1);
    EXPECT_EQ(ScanCode(), c.scanCode);
    if (c.query) {
      EXPECT_EQ(c.query(), 1);
    }
    Key(c.key, false);
    EXPECT_EQ(KeyState(c.scanCode), 0);
    EXPECT_EQ(ScanCode(), 0);
    if (c.query) {
      EXPECT_EQ(c.query(), 0);
    }
  }
}

// With DOWN (208) and Q (0x10) both held, ScanCode returns the lower code, 0x10. Once Q is
// released, DOWN is the only key left, so ScanCode reads 208.
TEST_F(InputTest, ScanCodeIsTheLowestDownAndOutOfRangeCodesAreUp) {
  EXPECT_EQ(ScanCode(), 0);
  Key(SDL_SCANCODE_DOWN, true);
  Key(SDL_SCANCODE_Q, true);
  EXPECT_EQ(ScanCode(), 0x10);
  // Space is not pressed here, so both read 0; the named query and the raw key table must agree.
  EXPECT_EQ(SpaceKey(), KeyState(57));
  // Codes below 0 or from 256 up read 0 rather than reaching past the key table.
  for (int code : {-1, 256, 100000}) EXPECT_EQ(KeyState(code), 0);
  Key(SDL_SCANCODE_Q, false);
  EXPECT_EQ(ScanCode(), 208);
  Key(SDL_SCANCODE_DOWN, false);
}

TEST_F(InputTest, KeysReadUpWhileTheWindowLacksTheFocus) {
  Key(SDL_SCANCODE_SPACE, true);
  ASSERT_EQ(SpaceKey(), 1);
  // Losing the focus also clears keys that were already held: Space was down and now reads up,
  // both by name and by code.
  SetFocus(false);
  EXPECT_EQ(SpaceKey(), 0);
  EXPECT_EQ(KeyState(57), 0);
  // Regaining the focus brings no key event, so Space stays up instead of returning to its earlier
  // down state.
  SetFocus(true);
  EXPECT_EQ(SpaceKey(), 0) << "the release happened elsewhere";
}

TEST_F(InputTest, MouseButtonsAndMovementTotals) {
  // MouseClick is a bit mask with left 1, right 2, middle 4 and X1 8. Left and right give 3,
  // releasing left leaves 2, and adding middle and X1 gives 2 + 4 + 8 = 14.
  Button(SDL_BUTTON_LEFT, true);
  Button(SDL_BUTTON_RIGHT, true);
  EXPECT_EQ(MouseClick(), 3);
  Button(SDL_BUTTON_LEFT, false);
  EXPECT_EQ(MouseClick(), 2);
  Button(SDL_BUTTON_MIDDLE, true);
  Button(SDL_BUTTON_X1, true);
  EXPECT_EQ(MouseClick(), 14);
  Button(SDL_BUTTON_RIGHT, false);
  Button(SDL_BUTTON_MIDDLE, false);
  Button(SDL_BUTTON_X1, false);
  EXPECT_EQ(MouseClick(), 0);

  // X and Y keep separate totals that reset only when read. X is 5 + 2 = 7, then 0 after the read.
  // Y still holds -3 + 1 = -2, so after Motion(1, 1) it reads -1, and X reads 1.
  Motion(5, -3);
  Motion(2, 1);
  EXPECT_EQ(MouseMoveX(), 7);
  EXPECT_EQ(MouseMoveX(), 0);
  Motion(1, 1);
  EXPECT_EQ(MouseMoveY(), -1) << "each total runs since its own last read";
  EXPECT_EQ(MouseMoveY(), 0);
  EXPECT_EQ(MouseMoveX(), 1);
}

// MouseZ is a running wheel total and MouseMoveZ is the change since its own last read. Two
// notches give 240 for both; Wheel(3) brings MouseZ to 600; after Wheel(-1), MouseMoveZ reads 360
// - 120 = 240 while MouseZ reads 480.
TEST_F(InputTest, WheelTotalKeepsGrowingWhileMoveZResets) {
  EXPECT_EQ(MouseZ(), 0);
  Wheel(1);
  Wheel(1);
  EXPECT_EQ(MouseZ(), 240);
  EXPECT_EQ(MouseMoveZ(), 240);
  EXPECT_EQ(MouseMoveZ(), 0);
  Wheel(3);
  EXPECT_EQ(MouseZ(), 600);
  Wheel(-1);
  EXPECT_EQ(MouseMoveZ(), 240);
  EXPECT_EQ(MouseZ(), 480);
}

// Motion while unfocused never enters the total, so nothing is left to report when the focus
// returns.
TEST_F(InputTest, MovementWithoutTheFocusIsDropped) {
  SetFocus(false);
  Motion(9, 9);
  EXPECT_EQ(MouseMoveX(), 0);
  SetFocus(true);
  EXPECT_EQ(MouseMoveX(), 0);
}

// GetEntryBuffer(0) returns the typed text with each Backspace kept as a \b character, while
// GetEntryBuffer(1) applies them. So a, b, Backspace, c reads ab\bc raw and ac edited. At the
// start, the call with no argument reads an empty buffer.
TEST_F(InputTest, EntryBufferWithAndWithoutBackspaceEditing) {
  EXPECT_EQ(std::string(GetEntryBuffer()), "");
  PushText("a");
  PushText("b");
  // One Backspace press adds one \b: the raw text holds a single one although both the down and
  // the up event were sent.
  PushKey(SDLK_BACKSPACE, true);
  PushKey(SDLK_BACKSPACE, false);
  PushText("c");
  EXPECT_EQ(std::string(GetEntryBuffer(0)), std::string("ab\bc"));
  EXPECT_EQ(std::string(GetEntryBuffer(1)), "ac");
  // Clearing empties the text behind both views.
  ClearEntryBuffer();
  EXPECT_EQ(std::string(GetEntryBuffer(1)), "");
  // Backspaces with nothing before them remove nothing.
  PushKey(SDLK_BACKSPACE, true);
  PushText("x");
  EXPECT_EQ(std::string(GetEntryBuffer(1)), "x");
}

// mousePointerShown starts at 1. After the two hides, a single ShowMouse is enough to bring the
// pointer back. SDL_ShowCursor(SDL_QUERY) checks SDL's own cursor state against the flag each
// time.
TEST_F(InputTest, HideAndShowFollowTheVisibleFlag) {
  EXPECT_EQ(core().mousePointerShown, 1);
  HideMouse();
  HideMouse();  // already hidden: no second hide to undo
  EXPECT_EQ(core().mousePointerShown, 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ShowMouse();
  EXPECT_EQ(core().mousePointerShown, 1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(InputTest, MouseScreenPositionScalesAndAddsTheFrame) {
  using window::Rect;
  // x and y are in display pixels. outer and client are window rectangles given as left, top,
  // right, bottom, and wantX, wantY is the expected screen point.
  struct Case {
    int x, y, displayW, displayH;
    Rect outer, client;
    int wantX, wantY;
  } cases[] = {
      // Unframed window at (100, 50), display the size of the client area.
      {10, 20, 640, 480, {100, 50, 740, 530}, {0, 0, 640, 480}, 110, 70},
      // Display twice the client size: positions halve (truncated).
      {641, 481, 1280, 960, {0, 0, 640, 480}, {0, 0, 640, 480}, 320, 240},
      // Framed: 4-pixel borders and a 23-pixel caption; y from the bottom edge.
      {10, 20, 640, 480, {100, 50, 748, 557}, {0, 0, 640, 480}, 114, 93},
      // Unknown sizes do not scale (and do not divide by zero).
      {7, 9, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, 7, 9},
  };
  for (const Case& c : cases) {
    // Traced: unframed, 100 + 10 = 110 and 50 + 20 = 70. Halved, 641 / 2 = 320 and 481 / 2 = 240.
    // Framed, x = 100 + 4 + 10 = 114 and y = 557 - 4 - 480 + 20 = 93, with the client's top found
    // from the outer bottom. Zero sizes leave 7, 9 unchanged.
    const ScreenPoint p = MouseScreenPosition(c.x, c.y, c.displayW, c.displayH, c.outer, c.client);
    EXPECT_EQ(p.x, c.wantX);
    EXPECT_EQ(p.y, c.wantY);
  }
}

TEST_F(InputTest, PositionMousePlacesTheCursorAndReportsThePosition) {
  // The display size is set to the 640 x 480 client size, so the position is not scaled on its way
  // to the screen.
  core().displayWidth = 640;
  core().displayHeight = 480;
  const window::Rect r = window::GetWindowRect(mainWindow());
  PositionMouse(30, 40);
  // Lets SDL handle the cursor move before the global mouse state is read back.
  Pump();
  int gx = -1, gy = -1;
  SDL_GetGlobalMouseState(&gx, &gy);
  // The cursor lands at the window rectangle's corner plus the offsets, and MouseX and MouseY
  // report the same 30, 40 relative to the window.
  EXPECT_EQ(gx, r.left + 30);
  EXPECT_EQ(gy, r.top + 40);
  EXPECT_EQ(MouseX(), 30);
  EXPECT_EQ(MouseY(), 40);
}

TEST_F(InputTest, ClipboardRoundTrip) {
  WriteToClipboard("zarvo clipboard text");
  EXPECT_STREQ(GetClipboard(), "zarvo clipboard text");
  // A second write replaces the first text rather than adding to it.
  WriteToClipboard("second");
  EXPECT_STREQ(GetClipboard(), "second");
}

// Points XDG_CONFIG_HOME at a fresh temporary folder before the engine starts, so registry writes
// land under zarvo/registry in that folder. The variable is restored afterwards.
class RegistryTest : public InputTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/zarvo-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old;
    // hadOld_ tells an unset variable apart from one set to an empty string, so TearDown can
    // restore either case exactly.
    hadOld_ = old != nullptr;
    // Set before InputTest::SetUp starts the engine, so the engine sees the temporary folder from
    // the moment it starts.
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    InputTest::SetUp();
  }
  void TearDown() override {
    // The engine stops first, while the variable still names the temporary folder. Then the
    // variable is restored and the folder is removed with everything written in it.
    InputTest::TearDown();
    if (hadOld_)
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder_);
  }
  std::string folder_, saved_;
  bool hadOld_ = false;
};

TEST_F(RegistryTest, ValuesRoundTripAndMissingOnesReadEmpty) {
  // Missing values read as 0 and as an empty string. Writes of either type are stored under a
  // folder and a value name.
  EXPECT_EQ(ReadFromRegistry("Software\\Zarvo", "Score"), 0);
  EXPECT_EQ(std::string(ReadStringFromRegistry("Software\\Zarvo", "Name")), "");
  WriteToRegistry("Software\\Zarvo", "Score", 1234);
  WriteToRegistry("Software\\Zarvo", "Negative", -5);
  // Tab, newline and percent in the text must come back unchanged.
  WriteStringToRegistry("Software\\Zarvo", "Name", "Ada\tLovelace\n100%");
  EXPECT_EQ(ReadFromRegistry("Software\\Zarvo", "Score"), 1234);
  EXPECT_EQ(ReadFromRegistry("software\\ZARVO", "score"), 1234) << "names ignore case";
  EXPECT_EQ(ReadFromRegistry("Software\\Zarvo", "Negative"), -5);
  EXPECT_EQ(std::string(ReadStringFromRegistry("Software\\Zarvo", "Name")), "Ada\tLovelace\n100%");
  // Writing the same name again replaces the stored number.
  WriteToRegistry("Software\\Zarvo", "Score", 99);
  EXPECT_EQ(ReadFromRegistry("Software\\Zarvo", "Score"), 99);
  // A value of the other type reads as missing.
  EXPECT_EQ(std::string(ReadStringFromRegistry("Software\\Zarvo", "Score")), "");
  EXPECT_EQ(ReadFromRegistry("Software\\Zarvo", "Name"), 0);
  // The same value name under another folder is a separate value.
  EXPECT_EQ(ReadFromRegistry("Software\\Other", "Score"), 0);
}

TEST_F(RegistryTest, NamesOf255CharactersOrMoreDoNothing) {
  // 254 characters is the longest name accepted, for either the folder or the value name. A
  // 255-character name rejects the whole write.
  const std::string longest(254, 'k'), tooLong(255, 'k');
  WriteToRegistry(tooLong.c_str(), "key", 1);
  WriteToRegistry("folder", tooLong.c_str(), 1);
  WriteStringToRegistry("folder", tooLong.c_str(), "x");
  // Every write so far was rejected, so none of them created the registry file.
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/zarvo/registry"));
  EXPECT_EQ(ReadFromRegistry("folder", tooLong.c_str()), 0);
  WriteToRegistry(longest.c_str(), longest.c_str(), 7);
  EXPECT_EQ(ReadFromRegistry(longest.c_str(), longest.c_str()), 7);
  // A null folder or value name is ignored on write and reads as 0.
  WriteToRegistry(nullptr, "key", 1);
  EXPECT_EQ(ReadFromRegistry(nullptr, nullptr), 0);
}

// Names built from .. and / stay plain text inside the single registry file. The value reads back,
// yet afterwards the folder holds only zarvo and zarvo/registry.
TEST_F(RegistryTest, NamesNeverBecomePaths) {
  WriteStringToRegistry("../../..", "../../x", "inside");
  WriteToRegistry("/etc", "passwd", 1);
  EXPECT_EQ(std::string(ReadStringFromRegistry("../../..", "../../x")), "inside");
  std::vector<std::string> files;
  // Lists every file and folder under folder_, at any depth, as paths relative to folder_.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
    files.push_back(std::filesystem::relative(entry.path(), folder_).string());
  EXPECT_THAT(files, ::testing::UnorderedElementsAre("zarvo", "zarvo/registry"));
}

// Attaches two virtual game controllers before the engine starts so the engine sees them from its
// start. Pad opens SDL handles on demand to drive their axes, buttons and hats.
class ControllerTest : public InputTest {
 protected:
  void SetUp() override {
    // Keeps the joystick subsystem, and so the virtual devices, across the engine's start.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // Attached in this order, Pad One is device 0 and Pad Two is device 1. Each has 8 axes, 40
    // buttons and 2 hats.
    for (const char* name : {"Pad One", "Pad Two"}) {
      SDL_VirtualJoystickDesc desc{};
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = 8;
      desc.nbuttons = 40;
      desc.nhats = 2;
      desc.name = name;
      // SDL_JoystickAttachVirtualEx returns the new device index, or a negative value with
      // SDL_GetError set.
      ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
    }
    InputTest::SetUp();
    // Clears any error left from the engine's start, so each test checks only the codes its own
    // commands set.
    clearError();
  }
  void TearDown() override {
    // The engine stops first and the opened handles close next. The virtual devices are then
    // detached from the last index down, so the remaining indices stay valid, and the subsystem
    // reference taken in SetUp is released.
    InputTest::TearDown();
    for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    // ForceTest and ListControlDevicesFillsTheChecklist switch force-feedback emulation on;
    // turning it off here means the next test starts with it off, whatever this one set.
    inputdev::SetForceFeedbackEmulation(false);
  }
  // Opens the device at index so its virtual inputs can be set; the handle is kept so TearDown can
  // close it.
  SDL_Joystick* Pad(int index) {
    SDL_Joystick* j = SDL_JoystickOpen(index);
    handles_.push_back(j);
    return j;
  }
  std::vector<SDL_Joystick*> handles_;
};

TEST_F(ControllerTest, SelectionByNameAndIndex) {
  EXPECT_EQ(std::string(ControlDeviceName()), "Pad One") << "the first controller is taken at start";
  // SetControlDevice selects a device when both the name and the index match, or when the name is
  // empty and the index is valid.
  SetControlDevice("Pad Two", 1);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(std::string(ControlDeviceName()), "Pad Two");
  SetControlDevice("", 0);
  EXPECT_EQ(std::string(ControlDeviceName()), "Pad One");

  struct Miss {
    const char* name;
    int index;
  } misses[] = {{"Pad Two", 0}, {"Pad One", 1}, {"Wheel", 0}, {"", 2}, {"", -1}};
  // The misses cover a name at the wrong index, an unknown name, and indices past the end or below
  // zero. Each one sets 4001 and drops the current selection, so the name reads empty and
  // JoystickX reads 0.
  for (const Miss& m : misses) {
    clearError();
    SetControlDevice(m.name, m.index);
    EXPECT_EQ(errorCode(), 4001) << m.name << " " << m.index;
    EXPECT_EQ(std::string(ControlDeviceName()), "");
    EXPECT_EQ(JoystickX(), 0);
  }
}

TEST_F(ControllerTest, ListControlDevicesFillsTheChecklist) {
  // Fills core().queryList with one row per device in index order. Each row's text is the device
  // name, and values[0] is 0 while the pads report no force feedback.
  ListControlDevices();
  const QueryList& list = core().queryList;
  ASSERT_EQ(list.count, 2);
  EXPECT_TRUE(list.hasEntries);
  EXPECT_EQ(list.rows[0].text, "Pad One");
  EXPECT_EQ(list.rows[1].text, "Pad Two");
  EXPECT_EQ(list.rows[0].values[0], 0);
  EXPECT_EQ(list.rows[1].values[0], 0);

  // With emulation on, Pad Two's row shows 1 in values[0]. list is a reference, so it reads the
  // refilled rows.
  inputdev::SetForceFeedbackEmulation(true);
  ListControlDevices();
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.rows[1].values[0], 1);
}

TEST_F(ControllerTest, AxesButtonsAndHats) {
  // The virtual inputs are set on Pad Two's own handle after it is selected, and the readers below
  // see them without an explicit pump.
  SetControlDevice("Pad Two", 1);
  SDL_Joystick* pad = Pad(1);
  SDL_JoystickSetVirtualAxis(pad, 0, -32768);
  SDL_JoystickSetVirtualAxis(pad, 1, 32767);
  SDL_JoystickSetVirtualAxis(pad, 2, 0);
  SDL_JoystickSetVirtualAxis(pad, 3, -32768);
  SDL_JoystickSetVirtualAxis(pad, 4, 0);  // a trigger, which starts released at -32768
  SDL_JoystickSetVirtualAxis(pad, 6, 32767);
  SDL_JoystickSetVirtualButton(pad, 0, 1);
  SDL_JoystickSetVirtualButton(pad, 3, 1);
  SDL_JoystickSetVirtualButton(pad, 31, 1);
  SDL_JoystickSetVirtualButton(pad, 32, 1);
  SDL_JoystickSetVirtualHat(pad, 1, SDL_HAT_RIGHTUP);

  // Axes 0 to 2 map -32768..32767 onto -1000..1000 for X, Y and Z. X at -1000 also reads as Left,
  // and Y at 1000 as Down.
  EXPECT_EQ(JoystickX(), -1000);
  EXPECT_EQ(JoystickY(), 1000);
  EXPECT_EQ(JoystickZ(), 0);
  EXPECT_EQ(JoystickLeft(), 1);
  EXPECT_EQ(JoystickRight(), 0);
  EXPECT_EQ(JoystickDown(), 1);
  EXPECT_EQ(JoystickUp(), 0);
  // Rotations and sliders keep the default range 0 to 65535.
  EXPECT_EQ(JoystickTwistX(), 0);
  // By the values set, axis 3 at -32768 gives TwistX 0, axis 4 at 0 gives TwistY 32768, and axis 6
  // at the top gives SliderA 65535.
  EXPECT_EQ(JoystickTwistY(), 32768);
  EXPECT_EQ(JoystickSliderA(), 65535);
  EXPECT_EQ(JoystickSliderC(), 0);
  // Buttons 0 and 3 read as FireA and FireD, while FireB stays up.
  EXPECT_EQ(JoystickFireA(), 1);
  EXPECT_EQ(JoystickFireB(), 0);
  EXPECT_EQ(JoystickFireD(), 1);
  // Button 31 reads down, but button 32 reads 0 although it is set on the device, and -1 reads 0;
  // only indices 0 to 31 are read.
  EXPECT_EQ(JoystickButton(31), 1);
  EXPECT_EQ(JoystickButton(32), 0);
  EXPECT_EQ(JoystickButton(-1), 0);
  // A centred hat reads -1, and so do hat numbers 4 and -1. Right-up on hat 1 reads 4500, in the
  // same hundredths of a degree that turn ForceAngle's 90 into 9000.
  EXPECT_EQ(JoystickHatAngle(0), -1);
  EXPECT_EQ(JoystickHatAngle(1), 4500);
  EXPECT_EQ(JoystickHatAngle(4), -1);
  EXPECT_EQ(JoystickHatAngle(-1), -1);

  SDL_JoystickSetVirtualAxis(pad, 0, 32767);
  // The ControlDevice readers read the same axes of the selected device: after axis 0 moves to
  // 32767, X reads 1000.
  EXPECT_EQ(ControlDeviceX(), 1000);
  EXPECT_EQ(ControlDeviceY(), 1000);
  EXPECT_EQ(ControlDeviceZ(), 0);
  // The other pad's values are not this one's.
  SetControlDevice("Pad One", 0);
  EXPECT_EQ(JoystickX(), 0);
  EXPECT_EQ(JoystickHatAngle(1), -1);
}

TEST_F(ControllerTest, ForceCommandsNeedAForceFeedbackDevice) {
  // Captureless lambdas convert to plain function pointers, which lets the commands sit in one
  // array. Without emulation the pads offer no force feedback, so every command here sets 4101,
  // including stop and the auto-centre pair.
  void (*commands[])() = {
      [] { ForceUp(10); },          [] { ForceDown(10); },          [] { ForceLeft(10); },
      [] { ForceRight(10); },       [] { ForceAngle(10, 90, 100); }, [] { ForcePeriodicShort(10, 100); },
      [] { ForcePulse(10, 100); },  [] { ForcePeriodicLong(10, 100); }, [] { ForceDamper(10, 100); },
      [] { ForceStop(); },          [] { ForceAutoCenterOn(); },    [] { ForceAutoCenterOff(); },
  };
  for (auto command : commands) {
    clearError();
    command();
    EXPECT_EQ(errorCode(), 4101);
  }
}

TEST(ForceDurationTest, FromTheDelay) {
  // ForceDuration turns a delay in milliseconds into microseconds plus 50000. For ForceAngle the
  // delay is first cut to whole seconds, so 1500 gives 1000000 + 50000 and 999 gives 50000. For
  // the others, 1500 gives 1500000 + 50000 and 1 gives 1000 + 50000. A delay of 0 means no end,
  // and a product too big is held just under the no-end value.
  EXPECT_EQ(ForceDuration(1500, true), 1050000u);   // ForceAngle: whole seconds
  EXPECT_EQ(ForceDuration(1500, false), 1550000u);  // the others
  EXPECT_EQ(ForceDuration(999, true), 50000u);
  EXPECT_EQ(ForceDuration(1, false), 51000u);
  EXPECT_EQ(ForceDuration(0, false), inputdev::INFINITE_DURATION);
  EXPECT_EQ(ForceDuration(0, true), inputdev::INFINITE_DURATION);
  EXPECT_EQ(ForceDuration(2000000000, false), inputdev::INFINITE_DURATION - 1);
}

class ForceTest : public ControllerTest {
 protected:
  void SetUp() override {
    // Turns emulation on before selecting Pad One, so the selected device accepts force commands.
    // Anything recorded so far is then drained, so each test sees only its own effects.
    ControllerTest::SetUp();
    inputdev::SetForceFeedbackEmulation(true);
    SetControlDevice("Pad One", 0);
    ASSERT_EQ(errorCode(), 0);
    inputdev::TakeRecordedForces();
  }
  // Expects exactly one recorded force and returns it, or returns a default value so the test can
  // go on after a wrong count.
  RecordedForce Only() {
    auto forces = inputdev::TakeRecordedForces();
    EXPECT_EQ(forces.size(), 1u);
    return forces.empty() ? RecordedForce{} : forces[0];
  }
};

TEST_F(ForceTest, ArgumentsAreCheckedInOrder) {
  // Arguments are checked magnitude first (4102 outside 0 to 100), then delay (4103 when
  // negative), then angle (4104 outside 0 to 360). A call with every argument wrong therefore
  // reports only the magnitude. Failed calls record nothing, and the limits 100, 360 and 0 are
  // accepted.
  struct Case {
    void (*command)();
    int code;
  } cases[] = {
      {[] { ForceUp(101); }, 4102},
      {[] { ForceUp(-1); }, 4102},
      {[] { ForcePulse(50, -1); }, 4103},
      {[] { ForceAngle(101, 400, -1); }, 4102},
      {[] { ForceAngle(50, 400, -1); }, 4103},
      {[] { ForceAngle(50, 361, 0); }, 4104},
      {[] { ForceAngle(50, -1, 0); }, 4104},
      {[] { ForceDamper(200, 0); }, 4102},
  };
  for (const Case& c : cases) {
    clearError();
    c.command();
    EXPECT_EQ(errorCode(), c.code);
  }
  EXPECT_TRUE(inputdev::TakeRecordedForces().empty());
  clearError();
  ForceAngle(100, 360, 0);
  ForceUp(0);
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(ForceTest, EffectsCarryDirectionMagnitudeAndDuration) {
  // Percent magnitudes and degrees are scaled by 100: 50 gives 5000, 90 gives 9000, and gain is
  // 10000. ForceAngle's 1500 ms keeps one whole second, 1050000 us, while ForcePulse keeps all of
  // it, 1550000 us.
  ForceAngle(50, 90, 1500);
  RecordedForce f = Only();
  EXPECT_EQ(f.slot, kSlotAngle);
  EXPECT_EQ(f.effect.kind, inputdev::EffectKind::Constant);
  EXPECT_EQ(f.effect.direction, 9000);
  EXPECT_EQ(f.effect.magnitude, 5000);
  EXPECT_EQ(f.effect.duration, 1050000u);
  EXPECT_EQ(f.effect.gain, 10000u);

  ForcePulse(50, 1500);
  f = Only();
  EXPECT_EQ(f.effect.duration, 1550000u);
  EXPECT_EQ(f.effect.direction, 0);

  // The direction commands take no delay and each last 100000 us. They point Up at 18000, Down at
  // 0, Left at 9000 and Right at 27000, each in its own slot.
  struct Direction {
    void (*command)(int);
    int slot, direction;
  } directions[] = {{ForceUp, kSlotUp, 18000},
                    {ForceDown, kSlotDown, 0},
                    {ForceLeft, kSlotLeft, 9000},
                    {ForceRight, kSlotRight, 27000}};
  for (const Direction& d : directions) {
    d.command(30);
    f = Only();
    EXPECT_EQ(f.slot, d.slot);
    EXPECT_EQ(f.effect.direction, d.direction);
    EXPECT_EQ(f.effect.magnitude, 3000);
    EXPECT_EQ(f.effect.duration, 100000u);
  }

  // Short and long periodic effects differ in period, 50000 against 100000 us. A delay of 0 plays
  // without end, and 250 gives 250000 + 50000.
  ForcePeriodicShort(20, 0);
  f = Only();
  EXPECT_EQ(f.effect.kind, inputdev::EffectKind::Periodic);
  EXPECT_EQ(f.effect.period, 50000u);
  EXPECT_EQ(f.effect.duration, inputdev::INFINITE_DURATION);
  ForcePeriodicLong(20, 250);
  f = Only();
  EXPECT_EQ(f.effect.period, 100000u);
  EXPECT_EQ(f.effect.duration, 300000u);

  // A damper records two effects with different directions, each with magnitude 40 scaled to a
  // coefficient of 2000.
  ForceDamper(40, 0);
  auto dampers = inputdev::TakeRecordedForces();
  ASSERT_EQ(dampers.size(), 2u);
  for (const RecordedForce& d : dampers) {
    EXPECT_EQ(d.effect.kind, inputdev::EffectKind::Damper);
    EXPECT_EQ(d.effect.positiveCoefficient, 2000);
  }
  EXPECT_NE(dampers[0].effect.direction, dampers[1].effect.direction);
}

TEST_F(ForceTest, StopAndAutoCentre) {
  ForcePulse(10, 0);
  ForceUp(10);
  inputdev::TakeRecordedForces();
  // ForceStop records one Stop for each effect started: the up effect's slot comes first and the
  // pulse's second, though the pulse started first. Each auto-centre command records one
  // operation.
  ForceStop();
  auto stops = inputdev::TakeRecordedForces();
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].op, RecordedForce::Stop);
  EXPECT_EQ(stops[0].slot, kSlotUp);
  EXPECT_EQ(stops[1].slot, kSlotPulse);
  ForceAutoCenterOn();
  EXPECT_EQ(Only().op, RecordedForce::AutoCenterOn);
  ForceAutoCenterOff();
  EXPECT_EQ(Only().op, RecordedForce::AutoCenterOff);
}

// Before the engine starts and after it stops, the commands read nothing (a centred hat reads
// -1) and the controller commands still report what they miss.
using InputOutsideARunTest = test::EngineTest;

TEST_F(InputOutsideARunTest, CommandsReadNothing) {
  auto expectIdle = [](const char* when) {
    EXPECT_EQ(EscapeKey(), 0) << when;
    EXPECT_EQ(ScanCode(), 0) << when;
    EXPECT_EQ(MouseX(), 0) << when;
    EXPECT_EQ(MouseZ(), 0) << when;
    EXPECT_EQ(MouseClick(), 0) << when;
    EXPECT_EQ(MouseMoveX(), 0) << when;
    EXPECT_EQ(JoystickX(), 0) << when;
    EXPECT_EQ(JoystickHatAngle(0), -1) << when;
    EXPECT_EQ(ControlDeviceX(), 0) << when;
    EXPECT_STREQ(ControlDeviceName(), "") << when;
    EXPECT_STREQ(GetEntryBuffer(0), "") << when;
  };
  expectIdle("before the start");
  // Starting and stopping inside the test leaves no engine running, which is what lets the second
  // check see the state after a stop.
  ASSERT_EQ(StartEngine(0, 640, 480, "input test", AddInputModule), 0);
  StopEngine();
  expectIdle("after the stop");
  // Cleared so that each command's code is checked on its own.
  clearError();
  SetControlDevice("Pad One", 0);
  EXPECT_EQ(errorCode(), 4001);
  clearError();
  ForceUp(10);
  EXPECT_EQ(errorCode(), 4101);
}

}  // namespace
}  // namespace zarvo::input
