// Fonts over FreeType, measured and drawn the way GDI does it: integer pixel advances, no
// kerning, the cell from the face's Windows ascent and descent, bold and italic synthesized
// when the face has none.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/fonts/fonts.h"

namespace zarvo::fonts {

// Multiplies in 64 bits, so a * b cannot overflow before the division. Truncating division is then
// moved one step away from zero when twice the remainder reaches the divisor. For example,
// MulDiv(5, 3, 2) gives 15 / 2 = 7 remainder 1, and since 2 >= 2 the result is 8; MulDiv(-5, 3, 2)
// gives -8. A quotient outside the 32-bit range returns -1, the same value as a zero divisor.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t num = int64_t(a) * b;
  // C++ division truncates toward zero, and the sign test below picks the sign of the exact
  // quotient from the signs of num and c.
  int64_t q = num / c;
  const int64_t r = num % c;
  // Round half away from zero.
  if (std::llabs(r) * 2 >= std::llabs(int64_t(c))) q += ((num < 0) != (c < 0)) ? -1 : 1;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int(q);
}

// Only bytes 0x80 to 0x9F go through the table, indexed by c - 0x80. Every other byte is returned
// as its own code point, where Windows-1252 and Latin-1 agree.
uint32_t Cp1252ToUnicode(uint8_t c) {
  static constexpr uint16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
}

namespace {

// Largest cell we agree to build; far above anything readable on screen.
constexpr int kMaxHeight = 2048;

// One byte's rendering. Coverage is stored top row first with no row padding, so row y starts at y
// * width.
struct Glyph {
  int advance = 0;  // pixels
  int left = 0;     // from the pen to the bitmap's first column
  int top = 0;      // from the baseline up to the bitmap's first row
  int width = 0, rows = 0;
  std::vector<uint8_t> coverage;  // width * rows, 0..255
};

}  // namespace

// Each font owns its own FreeType library and face. The glyphs array has one lazily filled slot
// per byte value; it is mutable so that const measuring and drawing can fill it.
struct Font::Impl {
  LogFont request;
  TextMetrics metrics;
  std::string family;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool mono = false;
  bool synthBold = false;
  bool synthItalic = false;
  // Set only when Create managed to select the MS symbol charmap; it changes how GlyphIndex turns
  // bytes into glyph indices.
  bool symbolMap = false;
  FT_Pos boldStrength = 0;  // 26.6, a whole number of pixels
  mutable std::array<std::optional<Glyph>, 256> glyphs;

  // The face is released before the library that created it.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // Under the symbol charmap the byte is looked up at 0xF000 plus its value, then as itself. A
  // zero from FT_Get_Char_Index means not found, and FreeType then loads glyph 0, the face's
  // missing-glyph shape.
  FT_UInt GlyphIndex(uint8_t c) const {
    if (symbolMap) {
      if (FT_UInt g = FT_Get_Char_Index(face, 0xF000u + c)) return g;
      return FT_Get_Char_Index(face, c);
    }
    return FT_Get_Char_Index(face, Cp1252ToUnicode(c));
  }

  // Fills the byte's cache slot on first use and returns a reference to it; the fixed array never
  // moves, so references stay valid. Embedded bitmaps are refused, so glyphs come as outlines that
  // emboldening and shearing can change. If loading fails, an empty glyph with zero advance is
  // cached. If rendering fails, the advance is kept but there is no bitmap. Either way the failure
  // is not retried.
  const Glyph& GetGlyph(uint8_t c) const {
    std::optional<Glyph>& slotEntry = glyphs[c];
    if (slotEntry) return *slotEntry;
    Glyph g;
    FT_Int32 flags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, GlyphIndex(c), flags) == 0) {
      FT_GlyphSlot slot = face->glyph;
      FT_Pos advance = slot->advance.x;
      if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (synthBold) {
          // The pen advance grows by the same strength as the outline, and the half-strength shift
          // moves the thickened ink right inside the wider advance.
          FT_Outline_Embolden(&slot->outline, boldStrength);
          FT_Outline_Translate(&slot->outline, boldStrength / 2, 0);
          advance += boldStrength;
        }
        if (synthItalic) {
          // Applied after emboldening, so synthetic bold leans too. y is unchanged and x moves by
          // a fraction of y, so ink above the baseline moves right and ink below it moves left;
          // the advance is not widened.
          FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
          FT_Outline_Transform(&slot->outline, &shear);
        }
      }
      // Adding 32 (half a pixel in 26.6) before shifting rounds to nearest. For example, 600
      // (9.375 px) becomes 9, and 608 (9.5 px) becomes 10.
      g.advance = int((advance + 32) >> 6);
      if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(bm.width);
        g.rows = int(bm.rows);
        g.coverage.assign(size_t(g.width) * size_t(g.rows), 0);
        for (int y = 0; y < g.rows; ++y) {
          // With a negative pitch, row y is read at offset (rows - 1 - y) * |pitch|, treating the
          // stored rows as bottom-up so that coverage stays top-down.
          const uint8_t* src = bm.buffer + (bm.pitch >= 0 ? y * bm.pitch : (g.rows - 1 - y) * -bm.pitch);
          uint8_t* dst = g.coverage.data() + size_t(y) * g.width;
          for (int x = 0; x < g.width; ++x) {
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
              // Mono rows pack eight pixels per byte, most significant bit first. A set bit
              // becomes full coverage.
              dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
              // Gray levels are rescaled from 0..num_grays-1 to 0..255; with 256 levels this
              // leaves values unchanged. Other pixel modes leave coverage at zero.
              const unsigned levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
              dst[x] = uint8_t(std::min(255u, src[x] * 255u / levels));
            }
          }
        }
      }
    }
    slotEntry = std::move(g);
    return *slotEntry;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

// Steps run in order: check the height, choose a face through fontconfig, start FreeType, open the
// face, pick a charmap, derive the cell, set the size, and compute metrics. Any early return drops
// the partial Impl, whose destructor frees whatever was already created.
std::unique_ptr<Font> Font::Create(const LogFont& request) {
  if (request.height < -kMaxHeight || request.height > kMaxHeight) return nullptr;
  // Requests of 600 and up count as bold, so FW_SEMIBOLD and FW_BOLD both ask fontconfig for a
  // bold face.
  const bool wantBold = request.weight >= FW_SEMIBOLD;
  FaceMatch match;
  if (!MatchFace(request.faceName, wantBold, request.italic, request.charSet, &match)) return nullptr;

  auto impl = std::make_unique<Impl>();
  impl->request = request;
  if (FT_Init_FreeType(&impl->library) != 0) {
    // Cleared so that the destructor does not hand a failed handle back to FreeType.
    impl->library = nullptr;
    return nullptr;
  }
  if (FT_New_Face(impl->library, match.file.c_str(), match.index, &impl->face) != 0) {
    impl->face = nullptr;
    return nullptr;
  }
  FT_Face face = impl->face;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
  // fontconfig's family name wins; the face's own name is used only when fontconfig reported none.
  impl->family = match.family.empty() && face->family_name ? face->family_name : match.family;

  // Synthesis happens only when neither fontconfig's weight or slant nor the face's style flags
  // report the style, so a real bold or italic face is never altered.
  impl->synthBold = wantBold && !match.faceIsBold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  impl->synthItalic = request.italic && !match.faceIsItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  impl->mono = request.quality == NONANTIALIASED_QUALITY;
  // If the symbol map is wanted but the face lacks it, Unicode is selected instead. Its result is
  // not checked, so the face keeps its opening charmap if that call fails too.
  if (request.charSet == SYMBOL_CHARSET && FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
    impl->symbolMap = true;
  } else {
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  }

  // The Windows cell: usWinAscent + usWinDescent, else the horizontal header's.
  double asc = face->ascender, desc = -face->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      asc = os2->usWinAscent;
      desc = os2->usWinDescent;
    }
  }
  // Faces that give neither usable pair get a cell of the em split 0.8 above and 0.2 below the
  // baseline.
  if (asc + desc <= 0) {
    asc = face->units_per_EM * 0.8;
    desc = face->units_per_EM * 0.2;
  }
  const double upem = face->units_per_EM;
  int height = request.height;
  if (height == 0) height = -12;
  // A positive height is the whole cell, so the em is scaled by the cell ratio; a negative one is
  // the em itself. For example, height 20 with upem 2048, asc 1900 and desc 500 gives ppem = 20 *
  // 2048 / 2400 ≈ 17.07, while -12 gives 12. A height of 0 behaves as -12.
  double ppem = height > 0 ? height * upem / (asc + desc) : -height;
  // 26.6 units at 72 dpi make points equal pixels: 17.07 * 64 rounds to 1092.
  if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(ppem * 64.0)), 72, 72) != 0) return nullptr;

  TextMetrics& m = impl->metrics;
  // With a positive height, the ascent is capped at the request and the descent takes the rest, so
  // the cell matches exactly. In the example, the ascent is round(1900 * 17.07 / 2048) = 16 and
  // the descent is 4.
  m.ascent = int(std::lround(asc * ppem / upem));
  if (height > 0) {
    m.ascent = std::min(m.ascent, height);
    m.descent = height - m.ascent;
  } else {
    m.descent = int(std::lround(desc * ppem / upem));
  }
  m.height = m.ascent + m.descent;
  // Leading is the cell minus the em, for example 20 - 17 = 3. It is clamped to 0 when the cell is
  // smaller than the em.
  m.internalLeading = std::max(0, m.height - int(std::lround(ppem)));
  m.externalLeading = 0;
  // Whole pixels only: 36 ppem gives 1.5, which rounds to 2 px (128 in 26.6); 12 ppem gives 0.5,
  // which rounds up to 1. The minimum is 1 px.
  if (impl->synthBold) impl->boldStrength = std::max<FT_Pos>(1, std::lround(ppem / 24.0)) * 64;
  const int boldExtra = int(impl->boldStrength >> 6);
  // The whole-pixel bold extra matches the growth that GetGlyph adds to each advance.
  m.maxCharWidth = int(std::lround(face->max_advance_width * ppem / upem)) + boldExtra;
  m.aveCharWidth = 0;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->xAvgCharWidth > 0) m.aveCharWidth = int(std::lround(os2->xAvgCharWidth * ppem / upem)) + boldExtra;
  }
  // Bold requests report at least FW_SEMIBOLD, and a weight of 0 reports as FW_NORMAL.
  m.weight = wantBold ? std::max(request.weight, FW_SEMIBOLD) : (request.weight ? request.weight : FW_NORMAL);
  m.italic = request.italic;
  m.charSet = request.charSet == DEFAULT_CHARSET ? ANSI_CHARSET : request.charSet;
  m.overhang = 0;

  std::unique_ptr<Font> font(new Font(std::move(impl)));
  // Without an OS/2 average, the advance of 'x' stands in. It needs the finished Font, so it runs
  // after construction and fills that glyph's cache slot.
  if (font->impl_->metrics.aveCharWidth == 0) font->impl_->metrics.aveCharWidth = font->CharAdvance('x');
  return font;
}

const LogFont& Font::Request() const { return impl_->request; }
const TextMetrics& Font::Metrics() const { return impl_->metrics; }
const std::string& Font::FamilyName() const { return impl_->family; }

int Font::CharAdvance(uint8_t c) const { return impl_->GetGlyph(c).advance; }

// A blank glyph puts its whole advance in c. Otherwise c is what is left after the bearing and the
// ink, and it goes negative when ink overhangs: advance 10, left 1 and width 11 give c = -2.
AbcWidths Font::CharAbcWidths(uint8_t c) const {
  const Glyph& g = impl_->GetGlyph(c);
  AbcWidths abc;
  if (g.width == 0) {
    abc.a = 0;
    abc.b = 0;
    abc.c = g.advance;
  } else {
    abc.a = g.left;
    abc.b = unsigned(g.width);
    abc.c = g.advance - g.left - g.width;
  }
  return abc;
}

// Sums whole-pixel advances with no kerning, in 64 bits and clamped to int. The height is always
// the cell, so empty text measures 0 wide but full height.
Size Font::MeasureText(std::string_view text) const {
  Size s;
  s.cy = impl_->metrics.height;
  int64_t width = 0;
  for (char ch : text) width += CharAdvance(static_cast<uint8_t>(ch));
  s.cx = int(std::min<int64_t>(width, INT32_MAX));
  return s;
}

// Needs 4 bytes per pixel with a pitch of at least width * 4; otherwise nothing is drawn. The
// opaque background is filled first over the measured extent, then glyphs are blended on top of
// it.
void Font::DrawText(const BitmapView& target, int x, int y, std::string_view text, const DrawOptions& options) const {
  if (!target.bits || target.width <= 0 || target.height <= 0 || target.pitch < target.width * 4) return;
  // Colour references are 0x00BBGGRR and are written as B, G, R bytes. Partial coverage blends
  // with rounding: cover 128 of 255 over 0 gives (255 * 128 + 127) / 255 = 128. The fourth byte is
  // always set to 0.
  const auto put = [&](int px, int py, uint32_t colourRef, unsigned cover) {
    if (px < 0 || py < 0 || px >= target.width || py >= target.height || cover == 0) return;
    uint8_t* p = target.bits + size_t(py) * size_t(target.pitch) + size_t(px) * 4;
    const unsigned r = colourRef & 0xFF, g = (colourRef >> 8) & 0xFF, b = (colourRef >> 16) & 0xFF;
    if (cover >= 255) {
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
    } else {
      p[0] = uint8_t((p[0] * (255 - cover) + b * cover + 127) / 255);
      p[1] = uint8_t((p[1] * (255 - cover) + g * cover + 127) / 255);
      p[2] = uint8_t((p[2] * (255 - cover) + r * cover + 127) / 255);
    }
    p[3] = 0;
  };

  const Size extent = MeasureText(text);
  if (options.backgroundMode == OPAQUE) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    // Computed in 64 bits so that x plus the extent cannot overflow before clamping to the bitmap.
    const int x1 = int(std::min<int64_t>(target.width, int64_t(x) + extent.cx));
    const int y1 = int(std::min<int64_t>(target.height, int64_t(y) + extent.cy));
    for (int py = y0; py < y1; ++py) {
      for (int px = x0; px < x1; ++px) put(px, py, options.backColour, 255);
    }
  }
  // (x, y) is the cell's top-left, so the baseline lies one ascent lower, and each glyph's first
  // row sits g.top above it.
  const int baseline = y + impl_->metrics.ascent;
  int64_t pen = x;
  for (char ch : text) {
    if (pen >= target.width) break;
    const Glyph& g = impl_->GetGlyph(static_cast<uint8_t>(ch));
    const int64_t gx = pen + g.left;
    const int gy = baseline - g.top;
    for (int row = 0; row < g.rows; ++row) {
      const int py = gy + row;
      if (py < 0 || py >= target.height) continue;
      for (int col = 0; col < g.width; ++col) {
        const int64_t px = gx + col;
        if (px < 0 || px >= target.width) continue;
        put(int(px), py, options.textColour, g.coverage[size_t(row) * g.width + col]);
      }
    }
    pen += g.advance;
  }
}

}  // namespace zarvo::fonts
