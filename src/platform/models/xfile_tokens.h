// Tokens of an X file's body, the same for the text and the binary encoding: the binary
// integer and float lists come out one number at a time, and the separators that text files
// write between values come out as separator tokens that the parser skips.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zarvo::models::xfile {

enum class Tok {
  End,
  Error,
  Name,
  String,
  Number,
  Guid,
  OBrace,
  CBrace,
  Separator,  // ; and ,
  Template,
  Other,  // brackets, angles, type words: only meaningful inside templates
};

struct Token {
  Tok kind = Tok::End;
  std::string text;  // names and strings
  double number = 0;
};

// Reads up to `max` more bytes of a text body into `to`; 0 at its end.
using TextReader = std::function<size_t(uint8_t* to, size_t max)>;

class Lexer {
 public:
  // body: the bytes after the 16-byte header (decompressed). floatBytes: 4 or 8.
  Lexer(std::span<const uint8_t> body, bool binary, int floatBytes)
      : data_(body), binary_(binary), floatBytes_(floatBytes) {}
  // A text body read a piece at a time, never held whole.
  explicit Lexer(TextReader reader) : binary_(false), floatBytes_(4), reader_(std::move(reader)), ended_(false) {}
  Token Next();
  const std::string& error() const { return error_; }

 private:
  Token NextText();
  Token NextBinary();
  Token Fail(const char* why);
  // Keeps the unread bytes and reads more after them; false at the end of the body.
  bool Refill();
  // At least `bytes` unread bytes, or all there are.
  void Ensure(size_t bytes);

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool binary_;
  int floatBytes_;
  TextReader reader_;
  std::vector<uint8_t> window_;  // what data_ shows of a body read in pieces
  bool ended_ = true;
  // A binary integer or float list being handed out.
  uint32_t listLeft_ = 0;
  bool listFloats_ = false;
  std::string error_;
};

}  // namespace zarvo::models::xfile
