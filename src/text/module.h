// The text module: a font rendered into a texture atlas, text drawing, console printing at
// the text cursor, and the engine's string functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/module.h"

namespace zarvo {
struct CoreData;
struct ErrorRecord;
namespace gfx {
class Device;
}
}  // namespace zarvo

namespace zarvo::text {

// Entry points.
bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);

// The device text is drawn with: the one set directly, else the one the accessor gives (the
// constructor binds the display module's accessor when none was given).
void SetDevice(gfx::Device* device);
void SetDeviceAccessor(gfx::Device* (*accessor)());
gfx::Device* GetDevice();

// Functions of other modules the console uses; any may be null. The constructor fills the
// empty ones with the core's and the display's.
struct ConsoleServices {
  void (*ClearScreenToColour)(uint32_t colour) = nullptr;
  void (*CopyArea)(int dx, int dy, int width, int height, int sx, int sy) = nullptr;
  void (*DrawBox)(int left, int top, int right, int bottom) = nullptr;  // fills with the ink foreground
  void (*ClearTypedText)() = nullptr;
  bool (*DisplayConstructed)() = nullptr;
  void (*DrawFrame)() = nullptr;
  int (*ProcessMessagesAndUpdate)() = nullptr;  // 1 when a quit was seen
};
void SetConsoleServices(const ConsoleServices& services);

// The atlas as laid out by the last build (exposed for tests and diagnostics).
struct GlyphRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};
struct FontAtlas {
  int size = 0;        // S: the atlas is S x S
  float scale = 1.0f;  // below 1 when S had to be reduced to the device's limit
  std::array<GlyphRect, 256> GlyphTable{};
  std::array<int, 256> advance{};
  std::array<int, 256> height{};
  std::vector<uint8_t> bitmap;  // S x S, 32-bit B, G, R, X, top-down, white glyphs on black
};
const FontAtlas* Atlas();
// Test hook: use this atlas format when the device accepts it (0: the usual choice).
void ForceTextFormat(uint32_t format);
uint32_t TextFormat();
int AtlasBuildCount();
uint32_t TextColour();
uint32_t BackgroundColour();

// Font and style.
void SelectTextFont(const char* name);
void SelectTextFontWithSet(const char* name, int characterSet);
void ChooseTextSize(int size);
void UsePlainText();
void UseItalicText();
void UseBoldText();
void UseBoldItalicText();
void MakeTextBackgroundOpaque();
void MakeTextBackgroundClear();
void SetTextColour(int alpha, int red, int green, int blue);
std::string QueryTextFont();
int QueryTextSize();
int QueryTextStyle();
int QueryTextOpaque();
int MeasureTextWidth(const char* text);
int MeasureTextHeight(const char* text);
void ListFonts();

// Drawing and the console.
void DrawTextAt(int x, int y, const char* text);
void DrawCentredText(int x, int y, const char* text);
void PrintAtCursor(const char* text, bool lineFeed);
void ClearConsole();
void SetPrintCursor(int x, int y);
void PrintInteger(int64_t value, bool lineFeed);
void PrintFloat(double value, bool lineFeed);
void PrintText(const char* text, bool lineFeed);
void PrintNewLine();
std::string ReadLine();

// String functions (null texts read as "").
std::string BinaryText(int32_t n);
std::string CharacterText(int code);
std::string HexText(int32_t n);
std::string LeadingText(const char* text, int n);
int TextLength(const char* text);
std::string LowerCaseText(const char* text);
std::string UpperCaseText(const char* text);
std::string CharacterAt(const char* text, int n);
std::string TrailingText(const char* text, int n);
std::string NumberToText(float value);
std::string NumberToText(int value);
std::string NumberToText(double value);
float TextToFloat(const char* text);
int64_t TextToInteger(const char* text);
std::string BlankText(int n);
std::string ReversedText(const char* text);
int FindCharacter(const char* character, const char* text);
int FindLastCharacter(const char* character, const char* text);
int FindSubstring(const char* what, const char* text);
int TextsEqual(const char* a, const char* b);
std::string FirstToken(const char* text, const char* delimiters);
std::string NextToken(const char* delimiters);
int AppendText(const char* source, std::string& target);

}  // namespace zarvo::text
