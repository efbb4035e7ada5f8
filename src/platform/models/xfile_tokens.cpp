/*
 * Splits an X file body into tokens for a parser, one per call to Next. Text bodies are scanned
 * byte by byte: whitespace and '#' or '//' comments are skipped, punctuation maps to fixed kinds,
 * and any other run of bytes up to a delimiter becomes a number, the template keyword or a name.
 * Binary bodies are read as 2-byte little-endian codes with length-prefixed payloads, and an
 * integer or float list is handed out one number per call through listLeft_. A text body streamed
 * through a reader is held in window_, which Refill tops up while keeping the unread bytes, and
 * Ensure keeps enough lookahead that each token lies whole in data_.
 */
#include "platform/models/xfile_tokens.h"

#include <charconv>
#include <cstring>

namespace zarvo::models::xfile {

namespace {

// Binary token codes of the published X file format.
enum : uint16_t {
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntegerList = 6,
  kFloatList = 7,
  kOBrace = 10,
  kCBrace = 11,
  kOParen = 12,
  kCParen = 13,
  kOBracket = 14,
  kCBracket = 15,
  kOAngle = 16,
  kCAngle = 17,
  kDot = 18,
  kComma = 19,
  kSemicolon = 20,
  kTemplate = 31,
  kWord = 40,
  kArray = 52,
};

// Names and strings longer than this are refused: nothing legitimate comes close.
constexpr uint32_t kMaxTextLength = 1u << 16;
// A body read in pieces: how much is read at a time, and how much is kept unread ahead of each
// token (the longest token and the delimiter after it).
constexpr size_t kPieceBytes = size_t(1) << 20;
constexpr size_t kLookahead = kMaxTextLength + 2;

// Little-endian 32-bit read: the bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// NUL counts as whitespace here, along with the usual blanks.
bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == 0; }
// Bytes that end a name or number. '.', '-' and '#' are not among them, so "1.5", "-1.#IND00" and
// "a.b" each stay one run.
bool IsDelimiter(uint8_t c) {
  return IsSpace(c) || c == ';' || c == ',' || c == '{' || c == '}' || c == '"' || c == '<' || c == '>' || c == '[' ||
         c == ']' || c == '(' || c == ')';
}

}  // namespace

// Only the first reason is kept. pos_ moves to the end of the bytes in hand, so the rest of the
// current window is not scanned.
Token Lexer::Fail(const char* why) {
  if (error_.empty()) error_ = why;
  pos_ = data_.size();
  return Token{Tok::Error, {}, 0};
}

Token Lexer::Next() { return binary_ ? NextBinary() : NextText(); }

// Consumed bytes are dropped and the new piece is appended after the unread ones. data_ is pointed
// at window_ again because resizing may move its storage. A lexer built on a whole body starts
// with ended_ set, so this returns false at once without calling reader_.
bool Lexer::Refill() {
  if (ended_) return false;
  window_.erase(window_.begin(), window_.begin() + ptrdiff_t(pos_));
  pos_ = 0;
  const size_t kept = window_.size();
  window_.resize(kept + kPieceBytes);
  const size_t got = reader_(window_.data() + kept, kPieceBytes);
  window_.resize(kept + got);
  data_ = window_;
  ended_ = got == 0;
  return !ended_;
}

// Loops because one read may return fewer bytes than asked, and stops early once the reader is
// exhausted.
void Lexer::Ensure(size_t bytes) {
  while (data_.size() - pos_ < bytes && Refill()) {
  }
}

Token Lexer::NextText() {
  for (;;) {
    while (pos_ < data_.size() && IsSpace(data_[pos_])) ++pos_;
    if (pos_ >= data_.size()) {
      if (Refill()) continue;
      return Token{};
    }
    // With the longest allowed token and its delimiter already in the window, the scans below work
    // on a fixed n and never need to refill mid-token. A Refill here may reset pos_ to 0, which is
    // why c is read only after it.
    Ensure(kLookahead);
    const uint8_t c = data_[pos_];
    // A comment runs to the newline, refilling when it crosses the end of the window. The loop
    // then goes back to skip the whitespace after it.
    if (c == '#' || (c == '/' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '/')) {
      for (;;) {
        while (pos_ < data_.size() && data_[pos_] != '\n') ++pos_;
        if (pos_ < data_.size() || !Refill()) break;
      }
      continue;
    }
    break;
  }
  const size_t n = data_.size();
  const uint8_t c = data_[pos_];
  switch (c) {
    case '{':
      ++pos_;
      return Token{Tok::OBrace, {}, 0};
    case '}':
      ++pos_;
      return Token{Tok::CBrace, {}, 0};
    case ';':
    case ',':
      ++pos_;
      return Token{Tok::Separator, {}, 0};
    case '[':
    case ']':
    case '(':
    case ')':
    case '>':
      ++pos_;
      return Token{Tok::Other, {}, 0};
    // The GUID's text is skipped, not kept. The scan stops at '>' or at a brace, and it fails if a
    // brace comes first or no '>' is in the window.
    case '<': {
      const size_t close = pos_ + 1;
      size_t e = close;
      while (e < n && data_[e] != '>' && data_[e] != '{' && data_[e] != '}') ++e;
      if (e >= n || data_[e] != '>') return Fail("unterminated GUID");
      pos_ = e + 1;
      return Token{Tok::Guid, {}, 0};
    }
    case '"': {
      size_t e = pos_ + 1;
      while (e < n && data_[e] != '"') ++e;
      // Not closed within the bytes ahead of a body read in pieces: longer than any string may be.
      if (e >= n) return Fail(ended_ ? "unterminated string" : "string too long");
      // e - pos_ - 1 is the length between the quotes: for "ab" at pos_ 0, e is 3 and the length
      // is 2.
      if (e - pos_ - 1 > kMaxTextLength) return Fail("string too long");
      Token t{Tok::String, std::string(reinterpret_cast<const char*>(&data_[pos_ + 1]), e - pos_ - 1), 0};
      pos_ = e + 1;
      return t;
    }
    default:
      break;
  }
  // A run ends at the first delimiter or at the end of the window. Because Ensure left
  // kMaxTextLength + 2 bytes ahead, a run longer than the limit still reaches past it and is
  // refused below.
  size_t e = pos_;
  while (e < n && !IsDelimiter(data_[e])) ++e;
  const char* first = reinterpret_cast<const char*>(&data_[pos_]);
  const char* last = reinterpret_cast<const char*>(&data_[0]) + e;
  pos_ = e;
  if (size_t(last - first) > kMaxTextLength) return Fail("name too long");
  if ((*first >= '0' && *first <= '9') || *first == '-' || *first == '+' || *first == '.') {
    // from_chars takes no leading '+', so "+2.5" is parsed from "2.5".
    const char* p = *first == '+' ? first + 1 : first;
    double v = 0;
    const std::from_chars_result r = std::from_chars(p, last, v);
    // A whole number, or one that some exporters write for not-a-number ("-1.#IND00") and
    // that keeps the value of its numeric start; anything else ("3DSMesh") is a name.
    if (r.ec == std::errc() && (r.ptr == last || *r.ptr == '#')) return Token{Tok::Number, {}, v};
    // A number too large for a double, such as "1e999", still counts as a number, with the value
    // 0.
    if (r.ec == std::errc::result_out_of_range) return Token{Tok::Number, {}, 0};
  }
  std::string word(first, last);
  // Only the exact word "template" is the keyword; any other run keeps its text as a name.
  if (word == "template") return Token{Tok::Template, {}, 0};
  return Token{Tok::Name, std::move(word), 0};
}

// Binary bodies are never read in pieces, so n covers the whole body and no refill is attempted.
Token Lexer::NextBinary() {
  const size_t n = data_.size();
  for (;;) {
    // Items of a list whose size was checked when it began, so no bounds check is needed per item.
    // Floats are copied in host byte order, 4 or 8 bytes each as floatBytes_ says.
    if (listLeft_ > 0) {
      --listLeft_;
      if (listFloats_) {
        double v;
        if (floatBytes_ == 8) {
          std::memcpy(&v, &data_[pos_], 8);
        } else {
          float f;
          std::memcpy(&f, &data_[pos_], 4);
          v = f;
        }
        pos_ += size_t(floatBytes_);
        return Token{Tok::Number, {}, v};
      }
      const uint32_t v = Le32(&data_[pos_]);
      pos_ += 4;
      return Token{Tok::Number, {}, double(v)};
    }
    if (pos_ >= n) return Token{};
    // A single byte left over cannot hold a code.
    if (n - pos_ < 2) return Fail("truncated token");
    const uint16_t code = uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    auto need = [&](size_t bytes) { return n - pos_ >= bytes; };
    switch (code) {
      case kName:
      case kString: {
        if (!need(4)) return Fail("truncated name");
        const uint32_t len = Le32(&data_[pos_]);
        pos_ += 4;
        // The limit is tested before the bytes are looked for, so a huge length fails as too long
        // rather than as truncated.
        if (len > kMaxTextLength) return Fail("name too long");
        if (!need(len)) return Fail("truncated name");
        Token t{code == kName ? Tok::Name : Tok::String, std::string(reinterpret_cast<const char*>(&data_[pos_]), len),
                0};
        pos_ += len;
        // The terminator that follows a string is a separator token of its own; the parser
        // skips it like any other.
        return t;
      }
      case kInteger: {
        if (!need(4)) return Fail("truncated integer");
        const uint32_t v = Le32(&data_[pos_]);
        pos_ += 4;
        return Token{Tok::Number, {}, double(v)};
      }
      // The 16 GUID bytes are skipped; only the kind is reported.
      case kGuid:
        if (!need(16)) return Fail("truncated GUID");
        pos_ += 16;
        return Token{Tok::Guid, {}, 0};
      case kIntegerList:
      case kFloatList: {
        if (!need(4)) return Fail("truncated list");
        const uint32_t count = Le32(&data_[pos_]);
        pos_ += 4;
        const size_t each = code == kFloatList ? size_t(floatBytes_) : 4;
        // The product is taken in 64 bits so that a huge count cannot wrap: a count of 0x40000000
        // floats of 8 bytes asks for 8 GiB and fails.
        if (uint64_t(count) * each > n - pos_) return Fail("list longer than the file");
        listLeft_ = count;
        listFloats_ = code == kFloatList;
        // continue returns the list's first item in this same call, and an empty list falls
        // through to the next code.
        continue;
      }
      case kOBrace:
        return Token{Tok::OBrace, {}, 0};
      case kCBrace:
        return Token{Tok::CBrace, {}, 0};
      case kComma:
      case kSemicolon:
        return Token{Tok::Separator, {}, 0};
      case kTemplate:
        return Token{Tok::Template, {}, 0};
      case kOParen:
      case kCParen:
      case kOBracket:
      case kCBracket:
      case kOAngle:
      case kCAngle:
      case kDot:
        return Token{Tok::Other, {}, 0};
      default:
        // Codes 40 to 52 are template type words. Codes that are neither in the enum nor in that
        // range, such as 4 or 21, fail.
        if (code >= kWord && code <= kArray) return Token{Tok::Other, {}, 0};
        return Fail("unknown binary token");
    }
  }
}

}  // namespace zarvo::models::xfile
