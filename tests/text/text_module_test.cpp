// The text module driven without a window: font state, the atlas layout, measurement, the
// font list and the console's cursor bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/coredata.h"
#include "core/errors.h"
#include "text/module.h"
#include "zarvo/text.h"

namespace zarvo::text {
namespace {

// Fixture that constructs the module without a window, with its own CoreData. Teardown also resets
// the console services, so callbacks installed by one test are not left for the next.
class TextModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Constructor());
    zarvo::SetErrorHandler(&errors_);
    PassCoreData(&core_, 0);
  }
  void TearDown() override {
    Destructor();
    SetConsoleServices(ConsoleServices{});
  }

  CoreData core_;
  ErrorRecord errors_;
};

TEST_F(TextModuleTest, DefaultsAndTheStartUpFont) {
  // The default name is lower-case, unlike the name the engine passes at start-up.
  EXPECT_EQ(std::string(QueryTextFont()), "fixedsys");
  EXPECT_EQ(QueryTextSize(), 12);
  EXPECT_EQ(QueryTextStyle(), 0);
  EXPECT_EQ(QueryTextOpaque(), 0);
  // Default ink is opaque white on opaque black.
  EXPECT_EQ(TextColour(), 0xFFFFFFFFu);
  EXPECT_EQ(BackgroundColour(), 0xFF000000u);

  SelectTextFontWithSet("Fixedsys", 0);  // what the engine does at start-up
  const FontAtlas* atlas = Atlas();
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->size, 256);
  EXPECT_FLOAT_EQ(atlas->scale, 1.0f);
  // The bitmap holds four bytes per texel for a square of the atlas size: 256 by 256 by 4.
  EXPECT_EQ(atlas->bitmap.size(), size_t(256) * 256 * 4);
  EXPECT_LE(MeasureTextHeight("g"), 15);
  // A fixed-pitch face: every printable character advances alike.
  EXPECT_GT(atlas->advance['W'], 0);
  EXPECT_EQ(atlas->advance['i'], atlas->advance['W']);
}

// For each font, size and style, every glyph from 32 to 255 must have a positive area and lie
// within the texture's left, right and bottom edges.
TEST_F(TextModuleTest, AtlasLayoutStaysInsideTheTextureAndHoldsItsGlyphs) {
  struct Case {
    const char* face;
    int size;
    bool bold, italic;
    int charSet;
    int expectedSize;
  } cases[] = {
      {"Fixedsys", 12, false, false, 0, 256}, {"Arial", 30, false, false, 0, 512},
      {"Arial", 100, true, true, 0, 2048},  // 224 glyphs this large do not fit in 1024 x 1024    {"Times New Roman", 20, false, true, 0, 512},
      {"Courier New", 14, true, false, 1, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face + std::string(" ") + std::to_string(c.size));
    SelectTextFontWithSet(c.face, c.charSet);
    ChooseTextSize(c.size);
    // Exactly one style command runs per case, so each case also replaces the style left by the
    // previous one.
    if (c.bold && c.italic) UseBoldItalicText();
    else if (c.bold) UseBoldText();
    else if (c.italic) UseItalicText();
    else UsePlainText();
    const FontAtlas& a = *Atlas();
    EXPECT_EQ(a.size, c.expectedSize);
    for (int k = 32; k <= 255; ++k) {
      const GlyphRect& g = a.GlyphTable[size_t(k)];
      ASSERT_GE(g.left, 0.0f) << k;
      ASSERT_LE(g.right, 1.0f) << k;
      ASSERT_LE(g.bottom, 1.0f) << k;
      ASSERT_LT(g.left, g.right) << k;
      ASSERT_LT(g.top, g.bottom) << k;
      // Cell height plus the one pixel of the bottom edge.
      ASSERT_NEAR((g.bottom - g.top) * float(a.size), float(a.height[size_t(k)] + 1), 0.01f) << k;
    }
    // Italic cells are widened by size / 3 + 5 and advance by the width less the trim.
    const GlyphRect& m = a.GlyphTable['M'];
    // The texture width is converted back to pixels and rounded, and the edge pixel is removed by
    // subtracting 1.
    const int cellWidth = int((m.right - m.left) * float(a.size) + 0.5f) - 1;
    // The trim applies only to italic faces and is a quarter of the glyph height: for a height of
    // 40, the advance is the cell width less 10.
    const int trim = c.italic ? a.height['M'] / 4 : 0;
    EXPECT_EQ(a.advance['M'], cellWidth - trim);
    // "A" was drawn white into its cell.
    const GlyphRect& ga = a.GlyphTable['A'];
    int white = 0;
    for (int y = int(ga.top * a.size); y < int(ga.bottom * a.size); ++y)
      for (int x = int(ga.left * a.size); x < int(ga.right * a.size); ++x)
        white += a.bitmap[(size_t(y) * a.size + x) * 4] == 255;
    EXPECT_GT(white, 3);
  }
}

TEST_F(TextModuleTest, SizeIsCappedAndAnUnchangedSizeDoesNotRebuild) {
  ChooseTextSize(150);
  // Sizes above 100 are capped at 100, and sizes below 1 are raised to 1.
  EXPECT_EQ(QueryTextSize(), 100);
  const int builds = AtlasBuildCount();
  ChooseTextSize(100);
  ChooseTextSize(150);
  // Both 100 and 150 resolve to the current size, 100, so neither triggers a build; 20 does.
  EXPECT_EQ(AtlasBuildCount(), builds);
  ChooseTextSize(20);
  EXPECT_EQ(AtlasBuildCount(), builds + 1);
  ChooseTextSize(-4);
  EXPECT_EQ(QueryTextSize(), 1);
}

TEST_F(TextModuleTest, StyleOpacityAndColourCommands) {
  UseBoldItalicText();
  EXPECT_EQ(QueryTextStyle(), 3);
  UseItalicText();
  EXPECT_EQ(QueryTextStyle(), 1);
  UseBoldText();
  EXPECT_EQ(QueryTextStyle(), 2);
  MakeTextBackgroundOpaque();
  EXPECT_EQ(QueryTextOpaque(), 1);
  MakeTextBackgroundClear();
  EXPECT_EQ(QueryTextOpaque(), 0);
  // Arguments run alpha, red, green, blue, each masked to its low byte: 0x180 gives alpha 0x80 and
  // 0x112 gives red 0x12.
  SetTextColour(0x180, 0x112, 0x34, 0x56);  // each component as a byte
  EXPECT_EQ(TextColour(), 0x80123456u);
  const std::string longName(200, 'x');
  SelectTextFont(longName.c_str());
  // Long names are cut to 79 characters.
  EXPECT_EQ(std::string(QueryTextFont()).size(), 79u);
  SelectTextFont(nullptr);
  // A null name is stored as empty text.
  EXPECT_EQ(std::string(QueryTextFont()), "");
  EXPECT_GT(MeasureTextWidth("abc"), 0);  // a fallback face was found
}

TEST_F(TextModuleTest, Measurement) {
  SelectTextFontWithSet("Arial", 0);
  ChooseTextSize(20);
  EXPECT_EQ(MeasureTextWidth(""), 0);
  EXPECT_EQ(MeasureTextWidth(nullptr), 0);
  EXPECT_EQ(MeasureTextHeight(""), 0);
  EXPECT_EQ(MeasureTextHeight(nullptr), 0);
  const FontAtlas& a = *Atlas();
  EXPECT_EQ(MeasureTextWidth("AB"), a.advance['A'] + a.advance['B']);
  EXPECT_EQ(MeasureTextWidth("A\nB\t\x01"), a.advance['A'] + a.advance['B']);  // controls add nothing
  // MeasureTextHeight gives the cell height, 20 at size 20 here, and 0 for text made only of
  // control characters.
  EXPECT_EQ(MeasureTextHeight("Ag"), 20);
  EXPECT_EQ(MeasureTextHeight("\n"), 0);
  EXPECT_GT(MeasureTextWidth("\xE9\xFF"), 0);  // bytes above 127
}

// The size is read as a cell height after ChooseTextSize and after selecting a non-zero set, but
// as points when set 0 is selected again.
TEST_F(TextModuleTest, CharacterSetsReadSizesAsPoints) {
  SelectTextFontWithSet("Arial", 0);
  ChooseTextSize(20);
  const int cellHeight = MeasureTextHeight("A");
  EXPECT_EQ(cellHeight, 20);
  SelectTextFontWithSet("Arial", 1);  // a non-zero set: height 20 still a cell height
  EXPECT_EQ(MeasureTextHeight("A"), 20);
  SelectTextFontWithSet("Arial", 0);  // now 20 points: a character height of 27 pixels
  EXPECT_GT(MeasureTextHeight("A"), 27);
}

TEST_F(TextModuleTest, ListFontsFillsTheQueryList) {
  // ListFonts fills the core data's query list; the test needs DejaVu Sans Mono to be installed.
  ListFonts();
  EXPECT_TRUE(core_.queryList.hasEntries);
  ASSERT_GT(core_.queryList.count, 1);
  std::vector<std::string> names;
  for (int i = 0; i < core_.queryList.count; ++i) names.push_back(core_.queryList.rows[size_t(i)].text);
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans Mono"), names.end());
}

TEST_F(TextModuleTest, PrintingMovesTheTextCursor) {
  SelectTextFontWithSet("Courier New", 0);
  ChooseTextSize(16);
  // A tall window keeps the cursor well clear of the bottom edge.
  core_.windowHeight = 1000;
  const int w = MeasureTextWidth("abc");
  SetPrintCursor(5, 7);
  PrintText("abc", false);
  EXPECT_EQ(core_.textCursorX, 5 + w);
  EXPECT_EQ(core_.textCursorY, 7);
  PrintText("abc", true);
  EXPECT_EQ(core_.textCursorX, 0);
  // A new line returns x to 0 and moves y by the height, 16 pixels for Courier New at size 16.
  EXPECT_EQ(core_.textCursorY, 7 + 16);
  PrintNewLine();  // "" measures 0 high: the space's height is used
  EXPECT_EQ(core_.textCursorY, 7 + 32);
  PrintInteger(-12345678901LL, false);
  // The integer is formatted as 64-bit, so the full eleven-digit value is measured.
  EXPECT_EQ(core_.textCursorX, MeasureTextWidth("-12345678901"));
  PrintText(nullptr, true);  // nothing at all
  EXPECT_EQ(core_.textCursorY, 7 + 32);
  PrintFloat(0.1, false);
  // PrintFloat continues on the same line from where the integer left x.
  EXPECT_EQ(core_.textCursorX, MeasureTextWidth("-12345678901") + MeasureTextWidth("0.1"));
}

TEST_F(TextModuleTest, TheCursorStopsAtTheIntegerLimits) {
  SelectTextFontWithSet("Courier New", 0);
  ChooseTextSize(16);
  core_.windowHeight = 1000;
  const int w = MeasureTextWidth("abc");
  // Cursor arithmetic saturates: INT_MAX - 3 plus the width of abc stops at INT_MAX, and a new
  // line from INT_MAX stays there, while from INT_MIN the cursor moves normally.
  SetPrintCursor(INT_MAX - 3, INT_MAX - 3);
  PrintText("abc", false);
  EXPECT_EQ(core_.textCursorX, INT_MAX);
  PrintNewLine();
  EXPECT_EQ(core_.textCursorX, 0);
  EXPECT_EQ(core_.textCursorY, INT_MAX);
  SetPrintCursor(INT_MIN, INT_MIN);
  PrintText("abc", false);
  EXPECT_EQ(core_.textCursorX, INT_MIN + w);
  PrintNewLine();
  EXPECT_EQ(core_.textCursorY, INT_MIN + 16);
}

// Records each console callback as a vector whose first element is 0 for CopyArea or 1 for
// DrawBox, followed by its arguments; DrawBox also captures the ink colour in force when it is
// called.
struct ScrollLog {
  static inline std::vector<std::vector<int>> calls;
  static inline uint32_t boxColour = 0;
  static inline CoreData* core = nullptr;
  static void CopyArea(int dx, int dy, int w, int h, int sx, int sy) { calls.push_back({0, dx, dy, w, h, sx, sy}); }
  static void DrawBox(int l, int t, int r, int b) {
    calls.push_back({1, l, t, r, b});
    boxColour = core->inkForeground;
  }
};

TEST_F(TextModuleTest, ConsoleScrollsOnlyWithTheTwoDModule) {
  SelectTextFontWithSet("Courier New", 0);
  ChooseTextSize(20);
  core_.windowHeight = 100;
  core_.displayWidth = 320;
  core_.displayHeight = 100;
  core_.inkForeground = 0xFFFFFFFF;
  core_.inkBackground = 0xFF0000FF;
  SetPrintCursor(0, 70);
  PrintText("x", true);  // 90 > 100 - 20: no 2D module, no scrolling
  EXPECT_EQ(core_.textCursorY, 90);

  ScrollLog::calls.clear();
  ScrollLog::core = &core_;
  ConsoleServices services;
  services.CopyArea = &ScrollLog::CopyArea;
  services.DrawBox = &ScrollLog::DrawBox;
  SetConsoleServices(services);
  SetPrintCursor(0, 70);
  // With both services set, a new line from 70 would reach 90, below 100 - 20, so the display
  // scrolls up 10 pixels and the cursor stops at 80.
  PrintText("x", true);
  EXPECT_EQ(core_.textCursorY, 80);
  ASSERT_EQ(ScrollLog::calls.size(), 2u);
  EXPECT_EQ(ScrollLog::calls[0], (std::vector<int>{0, 0, 0, 320, 100, 0, 10}));
  // The box covers the freed band, from the cursor's new y to the display's right and bottom
  // edges.
  EXPECT_EQ(ScrollLog::calls[1], (std::vector<int>{1, 0, 80, 320, 100}));
  EXPECT_EQ(ScrollLog::boxColour, 0xFF0000FFu);  // the band is filled with the ink background
  EXPECT_EQ(core_.inkForeground, 0xFFFFFFFFu);   // and the ink is put back
}

// Feeds scripted input: each pump types the next character into the 64-byte buffer the core points
// at, and after 100 pumps it reports a quit; Clear zeroes the buffer and points typedText at it
// again.
struct TypedInput {
  static inline std::string script;  // one character typed per pump
  static inline size_t next = 0;
  static inline CoreData* core = nullptr;
  static inline std::vector<char> buffer;
  static inline int pumps = 0;
  static void Clear() {
    buffer.assign(64, 0);
    core->typedText = buffer.data();
  }
  static int Pump() {
    ++pumps;
    if (next < script.size()) {
      const size_t len = std::strlen(buffer.data());
      // A character is added only while one byte remains for the terminator.
      if (len + 1 < buffer.size()) buffer[len] = script[next++];
    }
    // Returning 1 after 100 pumps ends ReadLine even when no Enter is typed.
    return pumps > 100 ? 1 : 0;
  }
  static bool NoDisplay() { return false; }
};

TEST_F(TextModuleTest, ReadLineEditsUntilEnter) {
  ChooseTextSize(16);
  TypedInput::core = &core_;
  TypedInput::buffer.assign(64, 0);
  core_.typedText = TypedInput::buffer.data();
  // No case returns old, so ReadLine is expected to clear the earlier content first.
  std::strcpy(core_.typedText, "old");
  ConsoleServices services;
  services.ClearTypedText = &TypedInput::Clear;
  services.ProcessMessagesAndUpdate = &TypedInput::Pump;
  services.DisplayConstructed = &TypedInput::NoDisplay;
  SetConsoleServices(services);

  struct Case {
    std::string typed;
    std::string line;
  } cases[] = {
      {"abc\r", "abc"}, {"ab\bc\r", "ac"}, {"\b\bx\x1b", "x"}, {"hi\rignored", "hi"}, {"", ""},
  };
  for (const Case& c : cases) {
    TypedInput::script = c.typed;
    TypedInput::next = 0;
    TypedInput::pumps = 0;
    SetPrintCursor(30, 40);
    EXPECT_EQ(std::string(ReadLine()), c.line);  // "" ends on the quit seen after 100 pumps
    // Every case ends with a new line: x goes back to 0 and y moves down by one space height.
    EXPECT_EQ(core_.textCursorX, 0);
    EXPECT_EQ(core_.textCursorY, 40 + MeasureTextHeight(" "));
  }
  // typedText is cleared so the core does not keep pointing into the static buffer.
  core_.typedText = nullptr;
}

TEST(TextModuleLifecycle, CommandsBeforeConstructionDoNothing) {
  // Before Constructor, queries return zero and commands do nothing, without crashing.
  EXPECT_EQ(QueryTextSize(), 0);
  ChooseTextSize(10);
  DrawTextAt(0, 0, "x");
  PrintText("x", true);
  EXPECT_EQ(MeasureTextWidth("x"), 0);
  EXPECT_EQ(Atlas(), nullptr);
  // Constructed again after a destructor: defaults again.
  CoreData core;
  ASSERT_TRUE(Constructor());
  PassCoreData(&core, 0);
  ChooseTextSize(30);
  Destructor();
  ASSERT_TRUE(Constructor());
  PassCoreData(&core, 0);
  // A new construction resets the size to its default of 12 rather than keeping 30.
  EXPECT_EQ(QueryTextSize(), 12);
  Destructor();
  // Shared data first, construction second: the atlas is there all the same.
  PassCoreData(&core, 0);
  ASSERT_TRUE(Constructor());
  ASSERT_NE(Atlas(), nullptr);
  EXPECT_EQ(Atlas()->size, 256);
  Destructor();
}

TEST(TextPublicLayer, ReturnedTextsStayUntilTheNextCall) {
  // These zarvo versions return plain C pointers rather than the text objects used above, and each
  // pointer stays readable after further calls to other commands.
  const char* a = zarvo::HexText(255);
  EXPECT_STREQ(a, "FF");
  const char* b = zarvo::BinaryText(1);
  EXPECT_STREQ(a, "FF");  // another command's text does not disturb it
  EXPECT_STREQ(b, "%00000000000000000000000000000001");
  EXPECT_STREQ(zarvo::HexText(-1), "FFFFFFFF");
}

}  // namespace
}  // namespace zarvo::text
