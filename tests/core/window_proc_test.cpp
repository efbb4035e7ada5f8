// The window procedure's message table, driven both by injected messages and by real SDL
// events under Xvfb, and the pump and waiting commands on the injectable clock.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "core/core_state.h"
#include "core/engine.h"
#include "support/engine_fixture.h"
#include "zarvo/core.h"

namespace zarvo {
namespace {

using namespace window;

class WindowProcTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Mode 0 without a display is enough for the window and its message handling.
    StartEngine(0, 640, 480, nullptr, test::WithoutDisplay);  // the window and pump work without a display
    ASSERT_NE(mainWindow(), nullptr);
  }
  intptr_t Send(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) {
    // SendMessage runs the window procedure directly and returns its result, so each test reads
    // the result and the state right after the call.
    return SendMessage(mainWindow(), msg, wParam, lParam);
  }
  core::CoreState& state() { return core::State(); }
};

TEST_F(WindowProcTest, CloseAndDestroyRequestQuit) {
  for (uint32_t msg : {WM_CLOSE, WM_DESTROY}) {
    SCOPED_TRACE(msg);
    // Quit is reset between the two messages so that each one is shown to end the loop by itself.
    state().quitRequested = false;
    EXPECT_TRUE(ShouldContinue());
    const intptr_t result = Send(msg);
    if (msg == WM_CLOSE) {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(IsWindow(mainWindow()));  // closing does not destroy the window
    }
    EXPECT_FALSE(ShouldContinue());
  }
}

TEST_F(WindowProcTest, EscapeEndsTheLoopOnlyWhenAllowed) {
  core().EscapeEndsProgram = 0;
  // Escape is still recorded as the key code when EscapeEndsProgram is 0; the loop ends only once
  // it is nonzero.
  EXPECT_EQ(Send(WM_KEYDOWN, VK_ESCAPE), 1);
  EXPECT_TRUE(ShouldContinue());
  EXPECT_EQ(state().keyCode, VK_ESCAPE);
  core().EscapeEndsProgram = 1;
  Send(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_FALSE(ShouldContinue());
}

TEST_F(WindowProcTest, KeyAndCharacterState) {
  Send(WM_KEYDOWN, 'A');
  EXPECT_EQ(state().keyCode, 'A');
  EXPECT_EQ(Send(WM_CHAR, 'a'), 1);
  EXPECT_STREQ(GetLastKeyText(), "a");
  // Key up clears both the key code and the last key text, and the system-key messages below
  // behave the same way.
  EXPECT_EQ(Send(WM_KEYUP, 'A'), 1);
  EXPECT_EQ(state().keyCode, 0);
  EXPECT_STREQ(GetLastKeyText(), "");
  Send(WM_SYSKEYDOWN, VK_MENU);
  EXPECT_EQ(state().keyCode, VK_MENU);
  EXPECT_EQ(Send(WM_SYSKEYUP, VK_MENU), 1);
  EXPECT_EQ(state().keyCode, 0);
}

TEST_F(WindowProcTest, TypedTextGrowsAndClears) {
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    Send(WM_CHAR, static_cast<uint8_t>(c));
    expected += c;
  }
  ASSERT_NE(core().typedText, nullptr);
  EXPECT_EQ(std::string(core().typedText), expected);
  // After 100 characters the capacity is at least 104, so the buffer holds more than the text it
  // stores.
  EXPECT_GE(state().typedCapacity, 104u);
  ClearTypedText();
  EXPECT_STREQ(core().typedText, "");
  // ClearTypedText empties the text and also zeroes the last typed character, so the next WM_CHAR
  // starts a new string.
  EXPECT_EQ(state().typedCharacter, 0);
  Send(WM_CHAR, 'z');
  EXPECT_STREQ(core().typedText, "z");
}

TEST_F(WindowProcTest, MouseButtonsSetAndToggle) {
  // Left is bit 1 and right is bit 2; a button-up message toggles its bit rather than clearing it,
  // so 3 becomes 2 after left up and back to 3 after a second left up.
  Send(WM_LBUTTONDOWN);
  Send(WM_RBUTTONDOWN);
  EXPECT_EQ(core().mouseButtons, 3);
  Send(WM_LBUTTONUP);
  EXPECT_EQ(core().mouseButtons, 2);
  Send(WM_LBUTTONUP);  // no matching down: the bit is toggled on
  EXPECT_EQ(core().mouseButtons, 3);
  Send(WM_LBUTTONUP);
  Send(WM_RBUTTONUP);
  EXPECT_EQ(core().mouseButtons, 0);
}

TEST_F(WindowProcTest, MousePositionIsScaledToTheWindowSize) {
  // Coordinates are scaled by 640 / client width: 640, 480 in a 1280 x 960 client gives 320, 240.
  MoveWindow(mainWindow(), 0, 0, 1280, 960);  // the user made the client area twice as large
  Send(WM_MOUSEMOVE, 0, static_cast<intptr_t>(MakeLParam(640, 480)));
  EXPECT_EQ(core().mouseX, 320);
  EXPECT_EQ(core().mouseY, 240);
  MoveWindow(mainWindow(), 0, 0, 640, 480);
  Send(WM_MOUSEMOVE, 0, static_cast<intptr_t>(MakeLParam(17, 33)));
  EXPECT_EQ(core().mouseX, 17);
  EXPECT_EQ(core().mouseY, 33);
}

TEST_F(WindowProcTest, ParentTextIsTakenOnce) {
  SetWindowText(mainWindow(), "title");
  const char* parent = "PARENT|1234";
  // Text of the form "PARENT|" followed by digits sets parentWindowId, returns 0 and leaves the
  // title unchanged; once an id is set, the same form is stored as ordinary title text.
  EXPECT_EQ(Send(WM_SETTEXT, 0, reinterpret_cast<intptr_t>(parent)), 0);
  EXPECT_EQ(core().parentWindowId, 1234);
  EXPECT_EQ(GetWindowText(mainWindow()), "title");
  const char* second = "parent|99";
  Send(WM_SETTEXT, 0, reinterpret_cast<intptr_t>(second));
  EXPECT_EQ(core().parentWindowId, 1234);
  EXPECT_EQ(GetWindowText(mainWindow()), "parent|99");
}

TEST_F(WindowProcTest, ParentPrefixIsCaseInsensitiveAndNeedsADigitAfterIt) {
  const char* shortText = "PARENT|";
  // Without a digit after the bar the text becomes the title and no id is set; the prefix match
  // ignores case.
  Send(WM_SETTEXT, 0, reinterpret_cast<intptr_t>(shortText));
  EXPECT_EQ(core().parentWindowId, 0);
  EXPECT_EQ(GetWindowText(mainWindow()), "PARENT|");
  const char* lower = "parent|77";
  EXPECT_EQ(Send(WM_SETTEXT, 0, reinterpret_cast<intptr_t>(lower)), 0);
  EXPECT_EQ(core().parentWindowId, 77);
}

TEST_F(WindowProcTest, ActivationAndPaintMessages) {
  Send(WM_ACTIVATE, WA_INACTIVE);
  EXPECT_EQ(core().activated, 0);
  Send(WM_ACTIVATE, WA_CLICKACTIVE);
  EXPECT_EQ(core().activated, 1);
  for (uint32_t msg : {WM_PAINT, WM_MOVE, WM_SIZE, WM_SIZING, WM_MOVING, WM_ERASEBKGND}) EXPECT_EQ(Send(msg), 1);
}

TEST_F(WindowProcTest, UserMessageShowsAndHidesThePointer) {
  // ShowCursor returns the counter after changing it, so base is the counter as it was before, and
  // the call after it restores that value.
  const int base = ShowCursor(false) + 1;
  ShowCursor(true);
  // wParam 0 lowers the counter by one and wParam 1 raises it by one, and each following
  // ShowCursor call moves it back to base.
  EXPECT_EQ(Send(WM_USER + 1, 0), 1);  // hide: one below the base
  EXPECT_EQ(ShowCursor(true), base);
  EXPECT_EQ(Send(WM_USER + 1, 1), 1);  // show: one above
  EXPECT_EQ(ShowCursor(false), base);
}

TEST_F(WindowProcTest, CursorSelection) {
  // Cursor 1 falls back to the system wait cursor, 40 is out of range and keeps the current
  // cursor, 5 gives no cursor at all, and 0 gives the system arrow.
  ChangeMouseCursor(1);
  EXPECT_EQ(GetCursor(), SystemWaitCursor());  // no hourglass.cur here: the system one
  ChangeMouseCursor(40);                       // out of range keeps the current cursor
  EXPECT_EQ(GetCursor(), SystemWaitCursor());
  ChangeMouseCursor(5);  // no pointer5.cur: a null entry, no cursor shown
  EXPECT_EQ(GetCursor(), nullptr);
  ChangeMouseCursor(0);
  EXPECT_EQ(GetCursor(), SystemArrowCursor());
}

// ---- real SDL events -------------------------------------------------------------------------

TEST_F(WindowProcTest, RealKeyEventsReachTheProcedure) {
  PushKey(SDLK_q, true);
  // An SDL key event for q arrives as the upper-case key code 'Q'.
  EXPECT_EQ(state().keyCode, 'Q');
  PushText("q");
  EXPECT_STREQ(core().typedText, "q");
  PushKey(SDLK_BACKSPACE, true);  // translated into a character, as typed text editing needs
  EXPECT_EQ(std::string(core().typedText), std::string("q\b"));
  PushKey(SDLK_q, false);
  EXPECT_EQ(state().keyCode, 0);
  PushKey(SDLK_ESCAPE, true);
  EXPECT_FALSE(ShouldContinue());
}

TEST_F(WindowProcTest, RealCloseRequestEndsTheLoop) {
  EXPECT_TRUE(ShouldContinue());
  PushCloseRequest();
  EXPECT_FALSE(ShouldContinue());
  // Once the close request is handled, ProcessMessages keeps returning 1 on every later call.
  EXPECT_EQ(ProcessMessages(), 1);  // the posted quit message is seen
  EXPECT_EQ(ProcessMessages(), 1);
}

TEST_F(WindowProcTest, RealMouseEventsInALargerWindow) {
  MoveWindow(mainWindow(), 0, 0, 1280, 960);
  PushMouseMotion(640, 480);
  EXPECT_EQ(core().mouseX, 320);
  EXPECT_EQ(core().mouseY, 240);
  PushMouseButton(SDL_BUTTON_LEFT, true, 10, 10);
  PushMouseButton(SDL_BUTTON_RIGHT, true, 10, 10);
  EXPECT_EQ(core().mouseButtons, 3);
  PushMouseButton(SDL_BUTTON_LEFT, false, 10, 10);
  EXPECT_EQ(core().mouseButtons, 2);
}

// ---- pump and waits --------------------------------------------------------------------------

TEST_F(WindowProcTest, WaitMillisecondsRunsOnTheClock) {
  auto& clock = time_.clock();
  // Each clock read advances time by 1 ms, so the wait's own polling moves time forward and ends
  // it between 100 and 110 ms later.
  clock.SetStepPerRead(1);
  const uint32_t start = clock.Now();
  WaitMilliseconds(100);
  EXPECT_GT(clock.Now() - start, 100u);
  EXPECT_LT(clock.Now() - start, 110u);
}

TEST_F(WindowProcTest, WaitsEndAtOnceAfterTheWindowIsClosed) {
  Send(WM_CLOSE);
  EXPECT_FALSE(ShouldContinue());
  auto& clock = time_.clock();
  // The waits below can only return because the quit has already been seen; with the clock frozen,
  // any of them would otherwise never return.
  clock.SetStepPerRead(0);  // time stands still: only the quit can end the waits
  WaitMilliseconds(100000);
  WaitForKey();
  WaitForMouse();
  EXPECT_TRUE(state().quitSeen);
}

// The captureless lambda given to MusicUpdate cannot capture the window, so it reaches it through
// this global.
Window* g_window = nullptr;

TEST_F(WindowProcTest, WaitForKeyWaitsForReleaseThenPress) {
  state().keyCode = 'A';  // held
  // WaitForKey first waits for the held 'A' to be released; the hook then posts 'B' only once
  // keyCode has returned to 0.
  PostMessage(mainWindow(), WM_KEYUP, 'A', 0);
  // Once the held key is up, the next per-pump update presses another one.
  g_window = mainWindow();
  GetModuleHooks().MusicUpdate = [] {
    if (core::State().keyCode == 0) PostMessage(g_window, WM_KEYDOWN, 'B', 0);
  };
  WaitForKey();
  // The hook is cleared so that later tests do not keep posting key presses.
  GetModuleHooks().MusicUpdate = nullptr;
  EXPECT_EQ(state().keyCode, 'B');
}

TEST_F(WindowProcTest, WaitForMouseWaitsForAButton) {
  // The posted right-button press is what ends the wait, leaving only bit 2 set.
  PostMessage(mainWindow(), WM_RBUTTONDOWN, 0, 0);
  WaitForMouse();
  EXPECT_EQ(core().mouseButtons, 2);
}

}  // namespace
}  // namespace zarvo
