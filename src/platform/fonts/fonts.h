// GDI font stand-in: fonts created by face name, height, weight, italic and character set,
// their metrics and text extents, and text drawn into 32-bit bitmaps, over FreeType and
// fontconfig. Text is single-byte (Windows-1252, or the font's symbol map).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::fonts {

// Weights (FW_ values).
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;

// Character sets (published values).
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int SHIFTJIS_CHARSET = 128;
constexpr int HANGUL_CHARSET = 129;
constexpr int GB2312_CHARSET = 134;
constexpr int CHINESEBIG5_CHARSET = 136;
constexpr int GREEK_CHARSET = 161;
constexpr int TURKISH_CHARSET = 162;
constexpr int HEBREW_CHARSET = 177;
constexpr int ARABIC_CHARSET = 178;
constexpr int BALTIC_CHARSET = 186;
constexpr int RUSSIAN_CHARSET = 204;
constexpr int THAI_CHARSET = 222;
constexpr int EASTEUROPE_CHARSET = 238;
constexpr int OEM_CHARSET = 255;

// Output quality.
constexpr int DEFAULT_QUALITY = 0;
constexpr int DRAFT_QUALITY = 1;
constexpr int PROOF_QUALITY = 2;
constexpr int NONANTIALIASED_QUALITY = 3;
constexpr int ANTIALIASED_QUALITY = 4;

// Background modes (SetBkMode).
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Logical pixels per inch of the screen, both directions.
constexpr int kLogPixelsPerInch = 96;
inline int LogicalPixelsPerInch() { return kLogPixelsPerInch; }

// a * b / c rounded half away from zero; -1 when c is 0 (as the Win32 helper).
int MulDiv(int a, int b, int c);

// GDI colour reference: 0x00BBGGRR.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
// 0xAARRGGBB to a colour reference (alpha dropped).
constexpr uint32_t ColourRefFromArgb(uint32_t argb) {
  return Rgb(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
}

// Unicode code point of a Windows-1252 byte (undefined bytes map to themselves).
uint32_t Cp1252ToUnicode(uint8_t c);

struct LogFont {
  int height = 0;  // > 0: cell height in pixels; < 0: character (em) height; 0: default
  int weight = FW_NORMAL;
  bool italic = false;
  int charSet = ANSI_CHARSET;
  int quality = DEFAULT_QUALITY;
  std::string faceName;
};

struct TextMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int overhang = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  int charSet = ANSI_CHARSET;
};

struct Size {
  int cx = 0, cy = 0;
};

struct AbcWidths {
  int a = 0;       // space before the ink
  unsigned b = 0;  // ink width
  int c = 0;       // space after the ink
};

// A 32-bit top-down bitmap the caller owns: B, G, R, X bytes per pixel.
struct BitmapView {
  uint8_t* bits = nullptr;
  int width = 0, height = 0;
  int pitch = 0;  // bytes per row
};

struct DrawOptions {
  uint32_t textColour = 0x000000;   // colour reference
  uint32_t backColour = 0xFFFFFF;   // colour reference
  int backgroundMode = OPAQUE;      // OPAQUE fills the text's cell with the background colour
};

// What fontconfig chose for a request.
struct FaceMatch {
  std::string file;
  int index = 0;
  std::string family;
  bool faceIsBold = false;
  bool faceIsItalic = false;
  bool monospace = false;
};

// Finds the face for a name and style ("Fixedsys" and other Windows names map to faces from
// the Debian font packages). Returns false only when no font is installed at all.
bool MatchFace(const std::string& name, bool bold, bool italic, int charSet, FaceMatch* out);

// Family names of the installed fonts, sorted, without duplicates.
std::vector<std::string> ListFontFamilies();

class Font {
 public:
  // Null when no face could be found or loaded, or the height is out of range.
  static std::unique_ptr<Font> Create(const LogFont& request);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const LogFont& Request() const;
  const TextMetrics& Metrics() const;
  const std::string& FamilyName() const;  // the family actually used

  // Width and height of the text's cell (GetTextExtentPoint32).
  Size MeasureText(std::string_view text) const;
  int CharAdvance(uint8_t c) const;
  AbcWidths CharAbcWidths(uint8_t c) const;

  // Draws with the cell's top-left at (x, y) (TA_LEFT | TA_TOP), clipped to the bitmap.
  void DrawText(const BitmapView& target, int x, int y, std::string_view text, const DrawOptions& options) const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo::fonts
