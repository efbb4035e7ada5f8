// Text drawing at a position and the console: printing at the text cursor, scrolling, and the
// core's print commands.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/coredata.h"
#include "common/returned_text.h"
#include "platform/window/window.h"
#include "text/text_state.h"
#include "zarvo/text.h"

namespace zarvo::text {
namespace {

// Takes the 2D ink colours as the text colours; a change of a colour baked into the atlas
// rebuilds it.
void TrackInkColours(TextState& s) {
  const CoreData* core = Core();
  if (!core) return;
  bool rebuild = false;
  if (core->inkForeground != s.textColour) {
    s.textColour = core->inkForeground;
    if (s.backColour != 0) rebuild = true;
  }
  if (core->inkBackground != s.backColour) {
    s.backColour = core->inkBackground;
    rebuild = true;
  }
  if (rebuild) RebuildFont(s);
}

int SpaceHeight() { return MeasureTextHeight(" "); }

// Fills a rectangle with the ink background (the 2D box fill draws with the ink foreground).
void FillWithInkBackground(int left, int top, int right, int bottom) {
  CoreData* core = Core();
  const ConsoleServices& sv = Services();
  if (!core || !sv.DrawBox) return;
  std::swap(core->inkForeground, core->inkBackground);
  sv.DrawBox(left, top, right, bottom);
  std::swap(core->inkForeground, core->inkBackground);
}

int ScreenWidth() {
  const CoreData* core = Core();
  return core ? core->displayWidth : 0;
}

int ScreenHeight() {
  const CoreData* core = Core();
  return core ? core->displayHeight : 0;
}

// The cursor may stand wherever the program put it; moving it on stops at the integer limits.
int MovedBy(int position, int64_t step) {
  return static_cast<int>(std::clamp<int64_t>(int64_t(position) + step, INT_MIN, INT_MAX));
}

// The console's bottom: the client height plus the window height less the outer height.
int BottomLimit() {
  const CoreData* core = Core();
  if (!core) return 0;
  if (!core->mainWindow || !window::IsWindow(core->mainWindow)) return core->windowHeight;
  const window::Rect client = window::GetClientRect(core->mainWindow);
  const window::Rect outer = window::GetWindowRect(core->mainWindow);
  return (client.bottom - client.top) + core->windowHeight - (outer.bottom - outer.top);
}

std::string FormatInteger(int64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
  return buffer;
}

std::string FormatFloat(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", double(float(value)));
  return buffer;
}

bool DisplayConstructed() {
  const ConsoleServices& sv = Services();
  return sv.DisplayConstructed && sv.DisplayConstructed();
}

}  // namespace

}  // namespace zarvo::text

namespace zarvo {
using namespace text;

void DrawTextAt(int x, int y, const char* text) {
  TextState& s = State();
  if (!s.constructed) return;
  TrackInkColours(s);
  RenderTextString(s, x, y, text);
}

void DrawCentredText(int x, int y, const char* text) {
  TextState& s = State();
  if (!s.constructed) return;
  TrackInkColours(s);
  RenderTextString(s, MovedBy(x, -(MeasureTextWidth(text) / 2)), y, text);
}

}  // namespace zarvo

namespace zarvo::text {

void PrintAtCursor(const char* text, bool lineFeed) {
  CoreData* core = Core();
  if (!text || !core || !State().constructed) return;
  const int w = MeasureTextWidth(text);
  int h = MeasureTextHeight(text);
  if (h == 0) h = SpaceHeight();
  DrawTextAt(core->textCursorX, core->textCursorY, text);
  if (!lineFeed) {
    core->textCursorX = MovedBy(core->textCursorX, w);
    return;
  }
  core->textCursorY = MovedBy(core->textCursorY, h);
  core->textCursorX = 0;
  const ConsoleServices& sv = Services();
  const int limit = BottomLimit();
  if (core->textCursorY > limit - h && sv.CopyArea) {
    const int excess = MovedBy(core->textCursorY, -(int64_t(limit) - h));
    sv.CopyArea(0, 0, ScreenWidth(), ScreenHeight(), 0, excess);
    FillWithInkBackground(0, limit - h, ScreenWidth(), ScreenHeight());
    core->textCursorY = limit - h;
  }
}

}  // namespace zarvo::text

namespace zarvo {
using namespace text;

void ClearConsole() {
  const ConsoleServices& sv = Services();
  if (sv.ClearScreenToColour) sv.ClearScreenToColour(0xFF000000);
  if (CoreData* core = Core()) core->textCursorX = core->textCursorY = 0;
}

void SetPrintCursor(int x, int y) {
  if (CoreData* core = Core()) {
    core->textCursorX = x;
    core->textCursorY = y;
  }
}

void PrintInteger(int64_t value, bool lineFeed) { PrintAtCursor(FormatInteger(value).c_str(), lineFeed); }
void PrintFloat(float value, bool lineFeed) { PrintAtCursor(FormatFloat(value).c_str(), lineFeed); }
void PrintText(const char* text, bool lineFeed) { PrintAtCursor(text, lineFeed); }
void PrintNewLine() { PrintAtCursor("", true); }

}  // namespace zarvo

namespace zarvo::text {
namespace {

// Echoes what is typed at the text cursor until Return or Escape (or the window closes).
std::string TypedLine() {
  CoreData* core = Core();
  if (!core || !State().constructed) return std::string();
  const ConsoleServices& sv = Services();
  if (sv.ClearTypedText) sv.ClearTypedText();
  int (*pump)() = sv.ProcessMessagesAndUpdate ? sv.ProcessMessagesAndUpdate : core->ProcessMessages;
  // Without a message pump no character can ever arrive.
  if (!pump) return std::string();
  const int startX = core->textCursorX, startY = core->textCursorY;
  size_t consumed = core->typedText ? std::strlen(core->typedText) : 0;
  std::string line;
  int printedWidth = 0;
  bool done = false;
  while (!done) {
    if (core->typedText && std::strlen(core->typedText) > consumed) {
      const char c = core->typedText[consumed++];
      if (c == 13 || c == 27) {
        done = true;
      } else if (c == 8) {
        if (!line.empty()) line.pop_back();
      } else {
        line.push_back(c);
      }
    } else if (core->typedText && std::strlen(core->typedText) < consumed) {
      consumed = std::strlen(core->typedText);  // someone cleared the typed text
    }
    core->textCursorX = startX;
    core->textCursorY = startY;
    PrintAtCursor(line.c_str(), false);
    const int width = MeasureTextWidth(line.c_str());
    if (width < printedWidth) {
      FillWithInkBackground(MovedBy(startX, width), startY, MovedBy(startX, printedWidth), MovedBy(startY, SpaceHeight()));
    }
    printedWidth = width;
    if (DisplayConstructed() && sv.DrawFrame) sv.DrawFrame();
    if (pump() == 1) done = true;
  }
  core->textCursorX = 0;
  core->textCursorY = MovedBy(startY, SpaceHeight());
  return line;
}

}  // namespace
}  // namespace zarvo::text

namespace zarvo {
using namespace text;

const char* ReadLine() {
  static ReturnedText returned;
  return returned.Keep(TypedLine());
}

}  // namespace zarvo
