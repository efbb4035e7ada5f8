/*
 * Forwards the engine's public text commands to the text module's functions of the same names and
 * arguments, one call each with nothing added. Numbers, flags and void calls pass straight
 * through. Every command that returns a text hands the module's result to a function-local static
 * ReturnedText through Keep and returns what Keep gives back. Each such command therefore has its
 * own ReturnedText object, separate from every other command's.
 */
#include "zarvo/text.h"

#include "common/returned_text.h"
#include "text/module.h"

namespace zarvo {

void SelectTextFont(const char* name) { text::SelectTextFont(name); }
void SelectTextFontWithSet(const char* name, int characterSet) { text::SelectTextFontWithSet(name, characterSet); }
void ChooseTextSize(int size) { text::ChooseTextSize(size); }
void UsePlainText() { text::UsePlainText(); }
void UseItalicText() { text::UseItalicText(); }
void UseBoldText() { text::UseBoldText(); }
void UseBoldItalicText() { text::UseBoldItalicText(); }
void MakeTextBackgroundOpaque() { text::MakeTextBackgroundOpaque(); }
void MakeTextBackgroundClear() { text::MakeTextBackgroundClear(); }
void SetTextColour(int alpha, int red, int green, int blue) { text::SetTextColour(alpha, red, green, blue); }
const char* QueryTextFont() {
  // The object is static and local to this function, so only QueryTextFont's results go through
  // it. ReadLine and each string command below declare their own.
  static ReturnedText result;
  return result.Keep(text::QueryTextFont());
}
int QueryTextSize() { return text::QueryTextSize(); }
int QueryTextStyle() { return text::QueryTextStyle(); }
int QueryTextOpaque() { return text::QueryTextOpaque(); }
// Both measurements come from the module's current font. The module skips control characters when
// it measures.
int MeasureTextWidth(const char* t) { return text::MeasureTextWidth(t); }
int MeasureTextHeight(const char* t) { return text::MeasureTextHeight(t); }
void ListFonts() { text::ListFonts(); }

void DrawTextAt(int x, int y, const char* t) { text::DrawTextAt(x, y, t); }
void DrawCentredText(int x, int y, const char* t) { text::DrawCentredText(x, y, t); }
void ClearConsole() { text::ClearConsole(); }
void SetPrintCursor(int x, int y) { text::SetPrintCursor(x, y); }
// The value is 64-bit on the way in. PrintFloat takes a float, so a double printed through it is
// narrowed at the call.
void PrintInteger(int64_t value, bool lineFeed) { text::PrintInteger(value, lineFeed); }
void PrintFloat(float value, bool lineFeed) { text::PrintFloat(value, lineFeed); }
void PrintText(const char* t, bool lineFeed) { text::PrintText(t, lineFeed); }
void PrintNewLine() { text::PrintNewLine(); }
// ReadLine keeps its result in its own holder, apart from QueryTextFont's and the string
// commands'.
const char* ReadLine() {
  static ReturnedText result;
  return result.Keep(text::ReadLine());
}

const char* BinaryText(int n) {
  static ReturnedText result;
  return result.Keep(text::BinaryText(n));
}
const char* CharacterText(int code) {
  static ReturnedText result;
  return result.Keep(text::CharacterText(code));
}
const char* HexText(int n) {
  static ReturnedText result;
  return result.Keep(text::HexText(n));
}
const char* LeadingText(const char* t, int n) {
  static ReturnedText result;
  return result.Keep(text::LeadingText(t, n));
}
int TextLength(const char* t) { return text::TextLength(t); }
const char* LowerCaseText(const char* t) {
  static ReturnedText result;
  return result.Keep(text::LowerCaseText(t));
}
const char* UpperCaseText(const char* t) {
  static ReturnedText result;
  return result.Keep(text::UpperCaseText(t));
}
const char* CharacterAt(const char* t, int n) {
  static ReturnedText result;
  return result.Keep(text::CharacterAt(t, n));
}
const char* TrailingText(const char* t, int n) {
  static ReturnedText result;
  return result.Keep(text::TrailingText(t, n));
}
const char* NumberToText(float value) {
  static ReturnedText result;
  return result.Keep(text::NumberToText(value));
}
// Each of the three NumberToText overloads has its own static holder. An int result and a float or
// double result kept at the same time therefore do not share one object.
const char* NumberToText(int value) {
  static ReturnedText result;
  return result.Keep(text::NumberToText(value));
}
const char* NumberToText(double value) {
  static ReturnedText result;
  return result.Keep(text::NumberToText(value));
}
float TextToFloat(const char* t) { return text::TextToFloat(t); }
int64_t TextToInteger(const char* t) { return text::TextToInteger(t); }
const char* BlankText(int n) {
  static ReturnedText result;
  return result.Keep(text::BlankText(n));
}
const char* ReversedText(const char* t) {
  static ReturnedText result;
  return result.Keep(text::ReversedText(t));
}
int FindCharacter(const char* character, const char* t) { return text::FindCharacter(character, t); }
int FindLastCharacter(const char* character, const char* t) { return text::FindLastCharacter(character, t); }
int FindSubstring(const char* what, const char* t) { return text::FindSubstring(what, t); }
int TextsEqual(const char* a, const char* b) { return text::TextsEqual(a, b); }
const char* FirstToken(const char* t, const char* delimiters) {
  static ReturnedText result;
  return result.Keep(text::FirstToken(t, delimiters));
}
// NextToken takes no text. It continues the text last given to FirstToken, whose copy and scan
// position live in the module's state.
const char* NextToken(const char* delimiters) {
  static ReturnedText result;
  return result.Keep(text::NextToken(delimiters));
}
// Appends in place to the caller's string instead of returning a new text, so it needs no
// ReturnedText. The module's count is returned unchanged.
int AppendText(const char* source, std::string& target) { return text::AppendText(source, target); }

}  // namespace zarvo
