// The font atlas: characters 32 to 255 of the current font drawn white on black into one
// S x S bitmap, with their texture rectangles, advances and heights.
#include <cmath>
#include <string>

#include "text/text_state.h"

namespace zarvo::text {
namespace {

bool IsDoubleByteSet(int charSet) {
  return charSet == fonts::SHIFTJIS_CHARSET || charSet == fonts::HANGUL_CHARSET ||
         charSet == fonts::GB2312_CHARSET || charSet == fonts::CHINESEBIG5_CHARSET;
}

fonts::LogFont TextFontRequest(TextState& s) {
  fonts::LogFont lf;
  lf.weight = s.bold ? fonts::FW_BOLD : fonts::FW_NORMAL;
  lf.italic = s.italic;
  lf.quality = fonts::NONANTIALIASED_QUALITY;
  lf.faceName = s.faceName;
  const float scale = s.atlas.scale;
  if (s.charSet != 0) {
    lf.height = s.size;
    lf.charSet = s.charSet;
    s.lastCharSet = s.charSet;
  } else if (s.lastCharSet == 0) {
    lf.height = int(float(s.size) * scale);
    lf.charSet = 0;
  } else {
    // Once a character set was chosen the size reads as points.
    const int pixelsPerInch = int(std::floor(float(fonts::LogicalPixelsPerInch()) * scale));
    lf.height = -fonts::MulDiv(s.size, pixelsPerInch, 72);
    lf.charSet = s.lastCharSet;
  }
  s.doubleByte = IsDoubleByteSet(s.lastCharSet);
  return lf;
}

std::string RequestKey(const fonts::LogFont& lf, int maxWidth) {
  return lf.faceName + '|' + std::to_string(lf.height) + '|' + std::to_string(lf.weight) + '|' +
         std::to_string(lf.italic) + '|' + std::to_string(lf.charSet) + '|' + std::to_string(maxWidth);
}

struct CharCell {
  int cw = 0, ch = 0, shift = 0, trim = 0;
};

CharCell MeasureCell(const fonts::Font& font, int code, bool italic, int size) {
  const char c = char(code);
  const fonts::Size extent = font.MeasureText(std::string_view(&c, 1));
  CharCell cell{extent.cx, extent.cy, 0, 0};
  if (italic) {
    // Room for the slant, which GDI's extents leave out.
    cell.shift = cell.ch / 8;
    cell.trim = cell.ch / 4;
    cell.cw += size / 3 + 5;
  }
  return cell;
}

// Lays the characters out in rows; returns the height the layout needs. With `atlas` set,
// also draws the characters and fills the tables.
int LayOut(const fonts::Font& font, const TextState& s, int atlasSize, int step, FontAtlas* atlas) {
  int x = 0, y = 0, bottom = 0;
  const float size = float(atlasSize);
  fonts::BitmapView view;
  if (atlas) view = fonts::BitmapView{atlas->bitmap.data(), atlasSize, atlasSize, atlasSize * 4};
  for (int k = 32; k <= 255; ++k) {
    const CharCell c = MeasureCell(font, k, s.italic, s.size);
    if (x + c.cw + 1 > atlasSize) {
      x = 0;
      y += c.ch + 2;
    }
    bottom = std::max(bottom, y + c.ch + 1);
    if (atlas) {
      const char ch = char(k);
      font.DrawText(view, x + c.shift, y, std::string_view(&ch, 1),
                    fonts::DrawOptions{fonts::Rgb(255, 255, 255), fonts::Rgb(0, 0, 0), fonts::OPAQUE});
      atlas->GlyphTable[size_t(k)] = GlyphRect{float(x) / size, float(y) / size, float(x + c.cw + 1) / size,
                                                float(y + c.ch + 1) / size};
      atlas->advance[size_t(k)] = int(float(c.cw - c.trim) / atlas->scale);
      atlas->height[size_t(k)] = c.ch;
    }
    x += c.cw + step;
  }
  return bottom;
}

}  // namespace

void BuildFontAtlas(TextState& s) {
  ++s.atlasBuilds;
  const fonts::LogFont request = TextFontRequest(s);
  const int maxWidth = MaxTextureWidth();
  const std::string key = RequestKey(request, maxWidth);
  if (key == s.atlasKey && s.font && !s.atlas.bitmap.empty()) return;  // same glyphs as before

  s.atlasKey.clear();
  s.font = fonts::Font::Create(request);
  FontAtlas& atlas = s.atlas;
  atlas.GlyphTable.fill(GlyphRect{});
  atlas.advance.fill(0);
  atlas.height.fill(0);
  atlas.bitmap.clear();
  atlas.size = 0;
  if (!s.font) return;

  const int gHeight = s.font->MeasureText("g").cy;
  int atlasSize = gHeight > 40 ? 1024 : (gHeight > 15 ? 512 : 256);
  atlas.scale = 1.0f;
  if (atlasSize > maxWidth) {
    atlas.scale = float(maxWidth) / float(atlasSize);
    atlasSize = maxWidth;
  }

  // Spacing is 16 pixels for ANSI fonts and 2 otherwise; when the wide spacing would run off the
  // bottom the characters are packed tightly, and only when that fails too does the atlas grow.
  int step = s.charSet != 0 ? 2 : 16;
  if (LayOut(*s.font, s, atlasSize, step, nullptr) > atlasSize) step = 2;
  while (LayOut(*s.font, s, atlasSize, step, nullptr) > atlasSize && atlasSize * 2 <= maxWidth) atlasSize *= 2;

  atlas.size = atlasSize;
  atlas.bitmap.assign(size_t(atlasSize) * size_t(atlasSize) * 4, 0);
  LayOut(*s.font, s, atlasSize, step, &atlas);
  s.atlasKey = key;
}

// Laying glyphs out loads the font machinery (fontconfig, FreeType, the face's file) and fills
// an atlas: about 2 MB that a program which never draws or measures text need not hold, and
// several font changes in a row lay out only the last.
void RebuildFont(TextState& s) {
  ReleaseDeviceObjects(s);
  s.fontPending = true;
}

void EnsureFont(TextState& s) {
  if (!s.fontPending) return;
  s.fontPending = false;
  BuildFontAtlas(s);
  CreateAtlasTexture(s);
  CreateTextDeviceObjects(s);
}

}  // namespace zarvo::text
