// The engine's string functions. Every result is a new text; a copy that cannot be allocated
// raises runtime error 101 and gives "".
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "core/errors.h"
#include "common/returned_text.h"
#include "text/text_state.h"
#include "zarvo/text.h"

namespace zarvo::text {
namespace {

// Longest text BlankText makes; a count beyond it is treated as an allocation failure.
constexpr int kMaxBlankText = 16 * 1024 * 1024;

// A null pointer reads as an empty view, so every function below treats null and "" alike.
std::string_view View(const char* text) { return text ? std::string_view(text) : std::string_view(); }

template <typename Fn>
std::string Guarded(Fn&& fn) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(kTextOutOfMemory);
    return std::string();
  } catch (const std::length_error&) {
    RaiseRuntimeError(kTextOutOfMemory);
    return std::string();
  }
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[64];
  // Formats into a 64-byte stack buffer. snprintf returns the length it wanted, so longer output
  // is cut to 63 characters. A negative or zero count gives an empty text.
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  return n > 0 ? std::string(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1)) : std::string();
}

}  // namespace

}  // namespace zarvo::text

namespace zarvo {
using namespace text;

const char* BinaryText(int32_t n) {
  static ReturnedText returned;
  // The result has 33 characters: a '%' and then 32 bits, most significant first, since bit i
  // lands at index 32 - i. Example: n = 5 gives '%', 29 zeros, then 101. n = -1 gives '%' and 32
  // ones.
  std::string out(33, '0');
  out[0] = '%';
  const uint32_t bits = uint32_t(n);
  for (int i = 0; i < 32; ++i) out[size_t(32 - i)] = ((bits >> i) & 1) ? '1' : '0';
  return returned.Keep(out);
}

const char* CharacterText(int code) {
  static ReturnedText returned;
  // Only the low 8 bits of code count, so 321 gives "A" just as 65 does. A code whose low byte is
  // 0 gives an empty text.
  const char c = char(uint8_t(code));
  return returned.Keep(c ? std::string(1, c) : std::string());
}

const char* HexText(int32_t n) {
  static ReturnedText returned;
  // Gives upper-case hex of the 32-bit pattern, with no prefix or leading zeros. Negatives show
  // their two's complement, e.g. -1 gives FFFFFFFF.
  return returned.Keep(Format("%X", unsigned(uint32_t(n))));
}

const char* LeadingText(const char* text, int n) {
  static ReturnedText returned;
  const std::string_view v = View(text);
  // A count below 1 gives "". substr cuts a count past the end, so ("abc", 10) gives "abc".
  if (n < 1) return returned.Keep(std::string());
  return returned.Keep(Guarded([&] { return std::string(v.substr(0, size_t(n))); }));
}

// Clamped to INT32_MAX, so a text longer than an int can count does not wrap negative.
int TextLength(const char* text) { return int(std::min<size_t>(View(text).size(), INT32_MAX)); }

const char* LowerCaseText(const char* text) {
  static ReturnedText returned;
  return returned.Keep(Guarded([&] {
    std::string out(View(text));
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which the C library does not accept. The same holds for toupper below.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }));
}

const char* UpperCaseText(const char* text) {
  static ReturnedText returned;
  return returned.Keep(Guarded([&] {
    std::string out(View(text));
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }));
}

const char* CharacterAt(const char* text, int n) {
  static ReturnedText returned;
  const std::string_view v = View(text);
  // Positions are 1-based, so n = 1 is the first character. 0, negatives and positions past the
  // end give "".
  if (n < 1 || size_t(n) > v.size()) return returned.Keep(std::string());
  return returned.Keep(std::string(1, v[size_t(n) - 1]));
}

const char* TrailingText(const char* text, int n) {
  static ReturnedText returned;
  const std::string_view v = View(text);
  if (n < 1) return returned.Keep(std::string());
  // When n covers the whole text, the text is copied whole. Otherwise the last n characters are
  // kept: ("hello", 3) starts at offset 2 and gives "llo".
  if (size_t(n) >= v.size()) return returned.Keep(Guarded([&] { return std::string(v); }));
  return returned.Keep(Guarded([&] { return std::string(v.substr(v.size() - size_t(n))); }));
}

const char* NumberToText(float value) {
  static ReturnedText returned;
  // %g drops trailing zeros and picks fixed or exponent form, with up to 12 significant digits
  // here and 16 for double. For example, 1.5 gives "1.5" and 1e20 gives "1e+20".
  return returned.Keep(Format("%.12g", double(value)));
}
const char* NumberToText(int value) {
  static ReturnedText returned;
  return returned.Keep(Format("%d", value));
}
const char* NumberToText(double value) {
  static ReturnedText returned;
  return returned.Keep(Format("%.16g", value));
}

// atof reads only the leading number, so "3.5kg" gives 3.5. Text with no leading number gives 0.
float TextToFloat(const char* text) { return text ? float(std::atof(text)) : 0.0f; }

// Reads base 10 only. strtoll stops at the first non-digit and saturates at the int64 limits on
// overflow.
int64_t TextToInteger(const char* text) { return text ? int64_t(std::strtoll(text, nullptr, 10)) : 0; }

const char* BlankText(int n) {
  static ReturnedText returned;
  if (n < 1) return returned.Keep(std::string());
  // Checked before any allocation, so a huge count raises the error at once instead of trying to
  // allocate the memory.
  if (n > kMaxBlankText) {
    RaiseRuntimeError(kTextOutOfMemory);
    return returned.Keep(std::string());
  }
  return returned.Keep(Guarded([&] { return std::string(size_t(n), ' '); }));
}

const char* ReversedText(const char* text) {
  static ReturnedText returned;
  return returned.Keep(Guarded([&] {
    std::string out(View(text));
    std::reverse(out.begin(), out.end());
    return out;
  }));
}

int FindCharacter(const char* character, const char* text) {
  const std::string_view c = View(character), v = View(text);
  // Only the first character of character is looked for. An empty or null one gives 0, which is
  // also the not-found result, since positions are 1-based.
  if (c.empty()) return 0;
  const size_t at = v.find(c[0]);
  return at == std::string_view::npos ? 0 : int(at + 1);
}

int FindLastCharacter(const char* character, const char* text) {
  const std::string_view c = View(character), v = View(text);
  if (c.empty()) return 0;
  const size_t at = v.rfind(c[0]);
  return at == std::string_view::npos ? 0 : int(at + 1);
}

int FindSubstring(const char* what, const char* text) {
  // An empty what is found at offset 0 and gives 1, even in an empty text.
  const size_t at = View(text).find(View(what));
  return at == std::string_view::npos ? 0 : int(at + 1);
}

// Null and "" compare equal, since both read as empty views.
int TextsEqual(const char* a, const char* b) { return View(a) == View(b) ? 1 : 0; }

}  // namespace zarvo

namespace zarvo::text {

namespace {

// Skips delimiters from tokenPos, then takes characters up to the next delimiter. When only
// delimiters remain, tokenActive goes false, and every NextToken gives "" until FirstToken starts
// again. Example: "a,,b" with "," gives "a" and leaves tokenPos at 2. The next call skips the
// second comma, gives "b" and leaves tokenPos at 4. The call after that ends the scan.
std::string TakeToken(TextState& s, std::string_view delimiters) {
  if (!s.tokenActive) return std::string();
  const std::string& t = s.tokenText;
  size_t start = s.tokenPos;
  while (start < t.size() && delimiters.find(t[start]) != std::string_view::npos) ++start;
  if (start >= t.size()) {
    s.tokenActive = false;
    s.tokenPos = t.size();
    return std::string();
  }
  size_t end = start;
  while (end < t.size() && delimiters.find(t[end]) == std::string_view::npos) ++end;
  // As strtok: the delimiter that ends a token is consumed with it.
  s.tokenPos = end < t.size() ? end + 1 : end;
  return Guarded([&] { return t.substr(start, end - start); });
}

}  // namespace

}  // namespace zarvo::text

namespace zarvo {
using namespace text;

const char* FirstToken(const char* text, const char* delimiters) {
  static ReturnedText returned;
  TextState& s = State();
  // Outside a run the token state is left untouched.
  if (!s.constructed) return returned.Keep(std::string());
  try {
    // The text is copied into the state, so the caller's buffer may change after this call. If the
    // copy fails, tokenActive goes false, and later NextToken calls give "".
    s.tokenText.assign(View(text));
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(kTextOutOfMemory);
    s.tokenActive = false;
    return returned.Keep(std::string());
  }
  s.tokenPos = 0;
  s.tokenActive = true;
  return returned.Keep(TakeToken(s, View(delimiters)));
}

const char* NextToken(const char* delimiters) {
  static ReturnedText returned;
  TextState& s = State();
  // Outside a run this gives "" and does not advance the scan.
  return returned.Keep(s.constructed ? TakeToken(s, View(delimiters)) : std::string());
}

int AppendText(const char* source, std::string& target) {
  const std::string_view v = View(source);
  try {
    target.append(v);
  } catch (const std::exception&) {
    RaiseRuntimeError(kTextOutOfMemory);
    return 0;
  }
  // Returns the appended length plus one, so appending "" gives 1 and a failure gives 0. The
  // length is capped at INT32_MAX - 1 so that the + 1 cannot overflow.
  return int(std::min<size_t>(v.size(), INT32_MAX - 1)) + 1;
}

}  // namespace zarvo
