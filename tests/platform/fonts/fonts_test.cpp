/*
 * Tests the font layer: how Windows face names resolve to installed families, how the sign of a
 * height chooses between cell and character size, how text is measured, and how text is drawn into
 * a 32-bit bitmap. Make fills a LogFont and calls Font::Create. Canvas owns the pixel bytes, hands
 * them to DrawText as a BitmapView and reads them back as 0x00RRGGBB, so results compare directly
 * with Rgb values.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/fonts/fonts.h"

namespace zarvo::fonts {
namespace {

std::unique_ptr<Font> Make(const std::string& face, int height, int weight = FW_NORMAL, bool italic = false,
                           int quality = DEFAULT_QUALITY) {
  LogFont lf;
  lf.faceName = face;
  lf.height = height;
  lf.weight = weight;
  lf.italic = italic;
  lf.quality = quality;
  return Font::Create(lf);
}

struct Canvas {
  int width, height;
  std::vector<uint8_t> pixels;
  // The fill colour 0x00RRGGBB is stored as blue, green, red bytes; the fourth byte keeps the
  // vector's zero.
  Canvas(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h * 4) {
    for (size_t i = 0; i < pixels.size(); i += 4) {
      pixels[i] = uint8_t(fill);
      pixels[i + 1] = uint8_t(fill >> 8);
      pixels[i + 2] = uint8_t(fill >> 16);
    }
  }
  // The pitch is exactly width * 4, so rows are packed with no padding.
  BitmapView View() { return BitmapView{pixels.data(), width, height, width * 4}; }
  uint32_t At(int x, int y) const {  // 0x00RRGGBB
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }
};

TEST(FontMatch, WindowsNamesMapToInstalledFaces) {
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {
      {"Fixedsys", "DejaVu Sans Mono"}, {"fixedsys", "DejaVu Sans Mono"}, {"Arial", "Liberation Sans"},
      {"Courier New", "Liberation Mono"}, {"Times New Roman", "Liberation Serif"},
      {"DejaVu Serif", "DejaVu Serif"},
  };
  for (const Case& c : cases) {
    FaceMatch m;
    ASSERT_TRUE(MatchFace(c.name, false, false, ANSI_CHARSET, &m)) << c.name;
    EXPECT_EQ(m.family, c.family) << c.name;
    EXPECT_FALSE(m.file.empty());
  }
  FaceMatch fixedsys;
  ASSERT_TRUE(MatchFace("Fixedsys", false, false, ANSI_CHARSET, &fixedsys));
  // The request asks for no bold, yet the face chosen for Fixedsys is expected to report itself
  // bold and monospaced.
  EXPECT_TRUE(fixedsys.faceIsBold);
  EXPECT_TRUE(fixedsys.monospace);
}

TEST(FontMatch, UnknownAndEmptyNamesFallBackToAFace) {
  // An unknown name and the empty name must both still produce a font with a non-empty family.
  for (const char* name : {"No Such Font Zq", ""}) {
    auto font = Make(name, 16);
    ASSERT_NE(font, nullptr) << name;
    EXPECT_FALSE(font->FamilyName().empty());
  }
}

TEST(FontMatch, FamilyListHoldsInstalledFamiliesOnce) {
  const std::vector<std::string> names = ListFontFamilies();
  const std::set<std::string> unique(names.begin(), names.end());
  // The set drops repeats, so equal sizes prove that no family is listed twice.
  EXPECT_EQ(unique.size(), names.size());
  EXPECT_TRUE(unique.count("DejaVu Sans"));
  EXPECT_TRUE(unique.count("Liberation Mono"));
}

// A positive height is the whole cell (ascent + descent). A negative height is the character
// alone, so the cell grows by the internal leading. For -20, height - internalLeading is 20 and
// height is above 20.
TEST(Font, HeightSignRule) {
  for (int h : {8, 12, 20, 33}) {
    auto cell = Make("Arial", h);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Metrics().height, h) << "cell height " << h;
    EXPECT_EQ(cell->MeasureText("Ag").cy, h);

    auto character = Make("Arial", -h);
    ASSERT_NE(character, nullptr);
    const TextMetrics& m = character->Metrics();
    EXPECT_EQ(m.height - m.internalLeading, h) << "character height " << h;
    EXPECT_GT(m.height, h);
    EXPECT_EQ(m.ascent + m.descent, m.height);
  }
  // A height far beyond any usable size makes Create return null instead of a font.
  EXPECT_EQ(Make("Arial", 100000), nullptr);
}

TEST(Font, ExtentsOfAKnownString) {
  auto font = Make("Courier New", -20);  // monospaced: every advance is the same
  ASSERT_NE(font, nullptr);
  const int w = font->CharAdvance('M');
  EXPECT_GT(w, 5);
  EXPECT_EQ(font->CharAdvance('i'), w);
  const Size s = font->MeasureText("Hello");
  // Five letters at advance w each, so "Hello" measures 5 * w across and one cell high.
  EXPECT_EQ(s.cx, 5 * w);
  EXPECT_EQ(s.cy, font->Metrics().height);
  EXPECT_EQ(font->MeasureText("").cx, 0);
  const AbcWidths abc = font->CharAbcWidths('M');
  // b is unsigned, so it is cast before summing. The overhangs a and c plus the ink width b must
  // add up to the advance.
  EXPECT_EQ(abc.a + int(abc.b) + abc.c, w);
  EXPECT_GT(abc.b, 0u);
  // A space has no ink, so its black box is zero wide.
  EXPECT_EQ(font->CharAbcWidths(' ').b, 0u);
}

TEST(Font, OpaqueDrawingFillsTheCellAndInksTheText) {
  auto font = Make("Arial", 24);
  ASSERT_NE(font, nullptr);
  Canvas canvas(200, 60, 0x123456);
  const uint32_t text = Rgb(255, 0, 0), back = Rgb(0, 0, 255);
  const int x = 10, y = 8;
  font->DrawText(canvas.View(), x, y, "HH", DrawOptions{text, back, OPAQUE});
  const Size s = font->MeasureText("HH");
  int inked = 0;
  for (int py = 0; py < canvas.height; ++py) {
    for (int px = 0; px < canvas.width; ++px) {
      const uint32_t c = canvas.At(px, py);
      // Only the measured cell may change. Inside it a pixel is background, text or an antialiased
      // mix, and only pure text red is counted.
      const bool inCell = px >= x && px < x + s.cx && py >= y && py < y + s.cy;
      if (!inCell) {
        ASSERT_EQ(c, 0x123456u) << px << "," << py;  // untouched
      } else if (c == 0xFF0000u) {
        ++inked;
      }
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(canvas.At(x, y), 0x0000FFu);  // the cell's corner is background
}

TEST(Font, TransparentDrawingLeavesTheBackground) {
  auto font = Make("Arial", 24);
  ASSERT_NE(font, nullptr);
  Canvas canvas(100, 40, 0x00FF00);
  font->DrawText(canvas.View(), 2, 2, "I", DrawOptions{Rgb(255, 255, 255), Rgb(0, 0, 0), TRANSPARENT});
  // With TRANSPARENT, the cell's corner (2, 2) carries no ink and keeps the green fill.
  EXPECT_EQ(canvas.At(2, 2), 0x00FF00u);
  bool sawText = false;
  for (int py = 0; py < 40; ++py)
    for (int px = 0; px < 100; ++px) sawText |= canvas.At(px, py) == 0xFFFFFFu;
  EXPECT_TRUE(sawText);
}

TEST(Font, NonAntialiasedDrawingUsesOnlyTwoColours) {
  auto font = Make("DejaVu Serif", 30, FW_NORMAL, true, NONANTIALIASED_QUALITY);
  ASSERT_NE(font, nullptr);
  Canvas canvas(300, 40);
  font->DrawText(canvas.View(), 0, 0, "Wave @&%g", DrawOptions{Rgb(255, 255, 255), Rgb(0, 0, 0), OPAQUE});
  std::set<uint32_t> colours;
  for (int py = 0; py < 40; ++py)
    for (int px = 0; px < 300; ++px) colours.insert(canvas.At(px, py));
  // With NONANTIALIASED_QUALITY, even italic slopes and curves produce no blended shades, only the
  // two given colours.
  EXPECT_EQ(colours, (std::set<uint32_t>{0x000000u, 0xFFFFFFu}));
}

TEST(Font, DrawingIsClippedToTheBitmap) {
  auto font = Make("Arial", 40);
  ASSERT_NE(font, nullptr);
  Canvas canvas(16, 16);
  // The positions put the text partly or wholly outside the 16 x 16 bitmap. The test passes if
  // drawing clips without crashing.
  for (int pos : {-30, -5, 10, 1000000, -1000000}) {
    font->DrawText(canvas.View(), pos, pos, "Wide text", DrawOptions{Rgb(255, 255, 255), Rgb(9, 9, 9), OPAQUE});
  }
  SUCCEED();
}

TEST(Font, BoldIsAtLeastAsWideAndItalicIsSlanted) {
  for (const char* face : {"Arial", "Fixedsys", "DejaVu Sans Mono"}) {
    auto plain = Make(face, 20);
    auto bold = Make(face, 20, FW_BOLD);
    ASSERT_TRUE(plain && bold);
    EXPECT_GE(bold->MeasureText("Bold text").cx, plain->MeasureText("Bold text").cx) << face;
  }
  auto plain = Make("Liberation Sans", 40, FW_NORMAL, false, NONANTIALIASED_QUALITY);
  auto italic = Make("Liberation Sans", 40, FW_NORMAL, true, NONANTIALIASED_QUALITY);
  ASSERT_TRUE(plain && italic);
  EXPECT_TRUE(italic->Metrics().italic);
  // The stem of an upright "l" covers the same columns at its top and bottom; italic moves right.
  const auto stemColumns = [](Font& f) {
    Canvas c(60, 60);
    // Background 0 with TRANSPARENT leaves the canvas zero except for ink, so any non-zero pixel
    // is ink.
    f.DrawText(c.View(), 10, 0, "l", DrawOptions{Rgb(255, 255, 255), 0, TRANSPARENT});
    int top = -1, bottom = -1;
    // Text is drawn at y 0, so these rows lie 25 and 2 pixels above the baseline, both inside the
    // stem of a 40-pixel "l". The lambda returns the top row's first inked column minus the bottom
    // row's.
    const int rowTop = f.Metrics().ascent - 25, rowBottom = f.Metrics().ascent - 2;
    for (int px = 0; px < 60; ++px) {
      if (top < 0 && c.At(px, rowTop)) top = px;
      if (bottom < 0 && c.At(px, rowBottom)) bottom = px;
    }
    return top - bottom;
  };
  EXPECT_LE(std::abs(stemColumns(*plain)), 0);
  // An italic stem leans right, so its top starts at least three columns right of its bottom.
  EXPECT_GE(stemColumns(*italic), 3);
}

// 12 * 96 / 72 is exactly 16. 5 / 2 = 2.5 rounds to 3 and -2.5 to -3, and a zero divisor gives -1.
// In code page 1252, 0x80 is the euro sign U+20AC, while ASCII and 0xE9 map to themselves.
TEST(Font, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(12, 96, 72), 16);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(7, 1, 0), -1);
  EXPECT_EQ(Cp1252ToUnicode(0x80), 0x20ACu);
  EXPECT_EQ(Cp1252ToUnicode('A'), uint32_t('A'));
  EXPECT_EQ(Cp1252ToUnicode(0xE9), 0xE9u);
}

}  // namespace
}  // namespace zarvo::fonts
