/// @file
/// Text: one font drawn from a texture atlas, text at a position or at the console's text
/// cursor, the font list, and the string functions.
///
/// Text is drawn in the ink colours of zarvo/drawing.h (SetInk): the foreground for the
/// letters and, with an opaque background, the background behind them. Texts returned by these
/// commands stay valid until the same command is called again. A text argument may be null
/// (read as ""). Positions are pixels from the top-left corner. The only error is 101: a text
/// could not be allocated.
#pragma once

#include <cstdint>
#include <string>

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

// ---- font and style ----------------------------------------------------------------------

/// Draws text with the font family `name` ("DejaVu Sans", "Liberation Serif", ...; the
/// closest installed family when there is none of that name). At most 79 characters are used.
void SelectTextFont(const char* name);
/// SelectTextFont with a Windows character set number (0 ANSI, 2 symbol, ...).
void SelectTextFontWithSet(const char* name, int characterSet);
/// The font's height in points, limited to 1 to 100.
void ChooseTextSize(int size);
/// Neither bold nor italic.
void UsePlainText();
/// Italic, not bold.
void UseItalicText();
/// Bold, not italic.
void UseBoldText();
/// Bold and italic.
void UseBoldItalicText();
/// Fills the box behind each letter with the ink background colour.
void MakeTextBackgroundOpaque();
/// Leaves what is behind the letters showing (the default).
void MakeTextBackgroundClear();
/// Sets the text colour (each value 0 to 255) until text is next drawn, which takes the ink
/// colours again.
void SetTextColour(int alpha, int red, int green, int blue);
/// The font family in use.
const char* QueryTextFont();
/// The font size in points.
int QueryTextSize();
/// The style: bold * 2 + italic (0 plain, 1 italic, 2 bold, 3 both).
int QueryTextStyle();
/// 1 when the text background is opaque, else 0.
int QueryTextOpaque();
/// The width of `text` in pixels in the current font.
int MeasureTextWidth(const char* text);
/// The height of the tallest character of `text` in pixels.
int MeasureTextHeight(const char* text);
/// Fills the shared query list (GetQueryCount, GetQueryText) with the installed font families.
void ListFonts();

// ---- drawing and the console -------------------------------------------------------------

/// Draws `text` with its top-left corner at (`x`, `y`) on the current bitmap or the screen.
void DrawTextAt(int x, int y, const char* text);
/// Draws `text` centred across `x`, its top at `y`.
void DrawCentredText(int x, int y, const char* text);
/// Clears the screen to black and puts the text cursor at 0, 0.
void ClearConsole();
/// Puts the text cursor, where the Print commands write, at (`x`, `y`).
void SetPrintCursor(int x, int y);
/// Prints a whole number at the text cursor; with `lineFeed` the cursor goes to the start of
/// the next line (the screen scrolls up at the bottom), else it moves past the text.
void PrintInteger(int64_t value, bool lineFeed = true);
/// Prints a number at the text cursor, as PrintInteger.
void PrintFloat(float value, bool lineFeed = true);
/// Prints `text` at the text cursor, as PrintInteger.
void PrintText(const char* text, bool lineFeed = true);
/// Moves the text cursor to the start of the next line.
void PrintNewLine();
/// Reads a line typed into the window, echoing it at the text cursor, until Return or Escape;
/// Backspace deletes. Returns the line without its ending.
const char* ReadLine();

// ---- string functions --------------------------------------------------------------------

/// `n` as "%" and 32 binary digits.
const char* BinaryText(int n);
/// The one-character text of character code `code` (0 to 255; 0 gives "").
const char* CharacterText(int code);
/// `n` in upper-case hexadecimal digits, as an unsigned 32-bit value.
const char* HexText(int n);
/// The first `n` characters of `text` (all of it when shorter, "" for `n` below 1).
const char* LeadingText(const char* text, int n);
/// The number of characters (bytes) in `text`.
int TextLength(const char* text);
/// `text` with A to Z made lower case.
const char* LowerCaseText(const char* text);
/// `text` with a to z made upper case.
const char* UpperCaseText(const char* text);
/// The character at position `n` (from 1) of `text`; "" outside it.
const char* CharacterAt(const char* text, int n);
/// The last `n` characters of `text` (all of it when shorter, "" for `n` below 1).
const char* TrailingText(const char* text, int n);
/// `value` as text with up to 12 significant digits.
const char* NumberToText(float value);
/// `value` as text.
const char* NumberToText(int value);
/// `value` as text with up to 16 significant digits.
const char* NumberToText(double value);
/// The number at the start of `text` (0 when there is none).
float TextToFloat(const char* text);
/// The whole number at the start of `text` (0 when there is none).
int64_t TextToInteger(const char* text);
/// `n` spaces ("" for `n` below 1). Errors: 101 beyond 16,777,216.
const char* BlankText(int n);
/// `text` backwards.
const char* ReversedText(const char* text);
/// The position (from 1) of the first occurrence of the first character of `character` in
/// `text`; 0 when absent.
int FindCharacter(const char* character, const char* text);
/// As FindCharacter, for the last occurrence.
int FindLastCharacter(const char* character, const char* text);
/// The position (from 1) of the first occurrence of `what` in `text`; 0 when absent.
int FindSubstring(const char* what, const char* text);
/// 1 when the two texts are equal (case matters), else 0.
int TextsEqual(const char* a, const char* b);
/// Starts splitting `text` at any of the characters in `delimiters` and returns the first
/// piece ("" when there is none); NextToken returns the rest one by one.
const char* FirstToken(const char* text, const char* delimiters);
/// The next piece of the text given to FirstToken; "" when there are no more.
const char* NextToken(const char* delimiters);
/// Appends `source` to `target` and returns the length of `source` + 1. Errors: 101.
int AppendText(const char* source, std::string& target);

}  // namespace zarvo
#pragma GCC visibility pop
