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
#include "text/text_state.h"

namespace zarvo::text {
namespace {

// Longest text BlankText makes; a count beyond it is treated as an allocation failure.
constexpr int kMaxBlankText = 16 * 1024 * 1024;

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
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  return n > 0 ? std::string(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1)) : std::string();
}

}  // namespace

std::string BinaryText(int32_t n) {
  std::string out(33, '0');
  out[0] = '%';
  const uint32_t bits = uint32_t(n);
  for (int i = 0; i < 32; ++i) out[size_t(32 - i)] = ((bits >> i) & 1) ? '1' : '0';
  return out;
}

std::string CharacterText(int code) {
  const char c = char(uint8_t(code));
  return c ? std::string(1, c) : std::string();
}

std::string HexText(int32_t n) { return Format("%X", unsigned(uint32_t(n))); }

std::string LeadingText(const char* text, int n) {
  const std::string_view v = View(text);
  if (n < 1) return std::string();
  return Guarded([&] { return std::string(v.substr(0, size_t(n))); });
}

int TextLength(const char* text) { return int(std::min<size_t>(View(text).size(), INT32_MAX)); }

std::string LowerCaseText(const char* text) {
  return Guarded([&] {
    std::string out(View(text));
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
  });
}

std::string UpperCaseText(const char* text) {
  return Guarded([&] {
    std::string out(View(text));
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
  });
}

std::string CharacterAt(const char* text, int n) {
  const std::string_view v = View(text);
  if (n < 1 || size_t(n) > v.size()) return std::string();
  return std::string(1, v[size_t(n) - 1]);
}

std::string TrailingText(const char* text, int n) {
  const std::string_view v = View(text);
  if (n < 1) return std::string();
  if (size_t(n) >= v.size()) return Guarded([&] { return std::string(v); });
  return Guarded([&] { return std::string(v.substr(v.size() - size_t(n))); });
}

std::string NumberToText(float value) { return Format("%.12g", double(value)); }
std::string NumberToText(int value) { return Format("%d", value); }
std::string NumberToText(double value) { return Format("%.16g", value); }

float TextToFloat(const char* text) { return text ? float(std::atof(text)) : 0.0f; }

int64_t TextToInteger(const char* text) { return text ? int64_t(std::strtoll(text, nullptr, 10)) : 0; }

std::string BlankText(int n) {
  if (n < 1) return std::string();
  if (n > kMaxBlankText) {
    RaiseRuntimeError(kTextOutOfMemory);
    return std::string();
  }
  return Guarded([&] { return std::string(size_t(n), ' '); });
}

std::string ReversedText(const char* text) {
  return Guarded([&] {
    std::string out(View(text));
    std::reverse(out.begin(), out.end());
    return out;
  });
}

int FindCharacter(const char* character, const char* text) {
  const std::string_view c = View(character), v = View(text);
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
  const size_t at = View(text).find(View(what));
  return at == std::string_view::npos ? 0 : int(at + 1);
}

int TextsEqual(const char* a, const char* b) { return View(a) == View(b) ? 1 : 0; }

namespace {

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

std::string FirstToken(const char* text, const char* delimiters) {
  TextState* s = State();
  if (!s) return std::string();
  try {
    s->tokenText.assign(View(text));
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(kTextOutOfMemory);
    s->tokenActive = false;
    return std::string();
  }
  s->tokenPos = 0;
  s->tokenActive = true;
  return TakeToken(*s, View(delimiters));
}

std::string NextToken(const char* delimiters) {
  TextState* s = State();
  return s ? TakeToken(*s, View(delimiters)) : std::string();
}

int AppendText(const char* source, std::string& target) {
  const std::string_view v = View(source);
  try {
    target.append(v);
  } catch (const std::exception&) {
    RaiseRuntimeError(kTextOutOfMemory);
    return 0;
  }
  return int(std::min<size_t>(v.size(), INT32_MAX - 1)) + 1;
}

}  // namespace zarvo::text
