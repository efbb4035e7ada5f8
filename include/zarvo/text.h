// Text: one font drawn from a texture atlas, text at a position or at the console's text
// cursor, the font list, and the string functions. Texts returned by these commands stay
// valid until the same command is called again. A text argument may be null (read as "").
#pragma once

#include <cstdint>
#include <string>

namespace zarvo {

// ---- font and style ----------------------------------------------------------------------
void SelectTextFont(const char* name);
void SelectTextFontWithSet(const char* name, int characterSet);
void ChooseTextSize(int size);  // 1 to 100
void UsePlainText();
void UseItalicText();
void UseBoldText();
void UseBoldItalicText();
void MakeTextBackgroundOpaque();
void MakeTextBackgroundClear();
void SetTextColour(int alpha, int red, int green, int blue);
const char* QueryTextFont();
int QueryTextSize();
int QueryTextStyle();  // bold * 2 + italic
int QueryTextOpaque();
int MeasureTextWidth(const char* text);
int MeasureTextHeight(const char* text);
// Fills the shared query list with the installed font families.
void ListFonts();

// ---- drawing and the console -------------------------------------------------------------
void DrawTextAt(int x, int y, const char* text);
void DrawCentredText(int x, int y, const char* text);
void ClearConsole();
void SetPrintCursor(int x, int y);
void PrintInteger(int64_t value, bool lineFeed = true);
void PrintFloat(float value, bool lineFeed = true);
void PrintText(const char* text, bool lineFeed = true);
void PrintNewLine();
// Reads a line typed into the window (Enter or Escape ends it), echoing it at the cursor.
const char* ReadLine();

// ---- string functions --------------------------------------------------------------------
const char* BinaryText(int n);
const char* CharacterText(int code);
const char* HexText(int n);
const char* LeadingText(const char* text, int n);
int TextLength(const char* text);
const char* LowerCaseText(const char* text);
const char* UpperCaseText(const char* text);
const char* CharacterAt(const char* text, int n);  // n counts from 1
const char* TrailingText(const char* text, int n);
const char* NumberToText(float value);
const char* NumberToText(int value);
const char* NumberToText(double value);
float TextToFloat(const char* text);
int64_t TextToInteger(const char* text);
const char* BlankText(int n);
const char* ReversedText(const char* text);
int FindCharacter(const char* character, const char* text);  // 1-based, 0 when absent
int FindLastCharacter(const char* character, const char* text);
int FindSubstring(const char* what, const char* text);
int TextsEqual(const char* a, const char* b);
const char* FirstToken(const char* text, const char* delimiters);
const char* NextToken(const char* delimiters);
// Appends source to target; returns the length of source + 1.
int AppendText(const char* source, std::string& target);

}  // namespace zarvo
