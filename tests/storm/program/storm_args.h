// The storm's hostile arguments: a seeded generator, the values a careless or hostile program
// passes (absurd IDs, sizes at the integer limits, NaN, null and very long names), and the
// template that calls any public command with arguments made for its parameter types.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace storm {

// splitmix64: the same sequence on every machine and compiler, unlike the standard library's
// distributions.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(Next() % n) : 0; }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }

 private:
  uint64_t state_;
};

// Everything a call needs besides its arguments: the generator, the pool of file and folder
// names, and the handles the storm must hand back (icons).
struct Context {
  explicit Context(uint64_t seed) : rng(seed) {}
  Rng rng;
  std::vector<std::string> names;    // files and folders in the sandbox, damaged or not
  std::vector<std::string> folders;  // safe to enter: inside the sandbox
  std::vector<void*> icons;
  std::string longName;
};

inline int HostileInt(Rng& r) {
  static const int kSpecial[] = {INT_MIN,   INT_MAX,  INT_MIN + 1, INT_MAX - 1, 16384,     16385,    32767,
                                 32768,     65535,    65536,       1 << 20,     22000000,  22000001, 257,
                                 258,       255,      256,         -22000000,   -65536,    4096,     8192,
                                 1000000,   100000,   1 << 30,     -(1 << 30),  INT_MAX / 2, 10000, 2048};
  const uint32_t k = r.Below(100);
  if (k < 40) return static_cast<int>(r.Below(7));
  if (k < 50) return -static_cast<int>(r.Below(4));
  if (k < 65) return static_cast<int>(r.Below(700));
  if (k < 78) return kSpecial[r.Below(sizeof kSpecial / sizeof kSpecial[0])];
  if (k < 88) return r.Chance(50) ? INT_MAX - static_cast<int>(r.Below(1000)) : INT_MIN + static_cast<int>(r.Below(1000));
  return static_cast<int>(static_cast<uint32_t>(r.Next()));
}

inline float HostileFloat(Rng& r) {
  static const float kSpecial[] = {NAN,     INFINITY, -INFINITY, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-40f, 1e30f,
                                   -1e30f, 1e-30f,   0.0f,      -0.0f,   360.0f,   720.0f,  1e9f,   -1e9f,
                                   100.0f, 16384.0f, 2147483648.0f, -2147483904.0f, 90.0f, 180.0f};
  const uint32_t k = r.Below(100);
  if (k < 30) return static_cast<float>(r.Below(7));
  if (k < 50) return (r.Unit() - 0.5f) * 2000.0f;
  if (k < 60) return (r.Unit() - 0.5f) * 2.0f;
  if (k < 78) return kSpecial[r.Below(sizeof kSpecial / sizeof kSpecial[0])];
  const uint32_t bits = static_cast<uint32_t>(r.Next());
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

inline uint32_t HostileColour(Rng& r) {
  const uint32_t k = r.Below(100);
  if (k < 40) return static_cast<uint32_t>(r.Next());
  if (k < 60) return 0xFF000000u | static_cast<uint32_t>(r.Below(1u << 24));
  if (k < 75) return r.Chance(50) ? 0u : 0xFFFFFFFFu;
  return static_cast<uint32_t>(HostileInt(r));
}

inline const char* HostileName(Context& c) {
  const uint32_t k = c.rng.Below(100);
  if (k < 4) return nullptr;
  if (k < 7) return "";
  if (k < 10) return c.longName.c_str();
  if (c.names.empty()) return "none";
  return c.names[c.rng.Below(static_cast<uint32_t>(c.names.size()))].c_str();
}

// How one argument is made, kept alive for the call and written into the log.
template <class T>
struct Arg;

template <>
struct Arg<int> {
  int v;
  explicit Arg(Context& c) : v(HostileInt(c.rng)) {}
  int get() { return v; }
  std::string text() const { return std::to_string(v); }
};

template <>
struct Arg<bool> {
  bool v;
  explicit Arg(Context& c) : v(c.rng.Chance(50)) {}
  bool get() { return v; }
  std::string text() const { return v ? "true" : "false"; }
};

template <>
struct Arg<uint32_t> {
  uint32_t v;
  explicit Arg(Context& c) : v(HostileColour(c.rng)) {}
  uint32_t get() { return v; }
  std::string text() const {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
  }
};

template <>
struct Arg<int64_t> {
  int64_t v;
  explicit Arg(Context& c)
      : v(c.rng.Chance(10) ? (c.rng.Chance(50) ? INT64_MIN : INT64_MAX) : static_cast<int64_t>(HostileInt(c.rng))) {}
  int64_t get() { return v; }
  std::string text() const { return std::to_string(v); }
};

inline std::string FloatText(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

template <>
struct Arg<float> {
  float v;
  explicit Arg(Context& c) : v(HostileFloat(c.rng)) {}
  float get() { return v; }
  std::string text() const { return FloatText(v); }
};

template <>
struct Arg<double> {
  double v;
  explicit Arg(Context& c) : v(c.rng.Chance(5) ? (c.rng.Chance(50) ? DBL_MAX : -DBL_MAX) : HostileFloat(c.rng)) {}
  double get() { return v; }
  std::string text() const { return FloatText(v); }
};

template <>
struct Arg<const char*> {
  const char* v;
  explicit Arg(Context& c) : v(HostileName(c)) {}
  const char* get() { return v; }
  std::string text() const { return Text(v); }
  static std::string Text(const char* v) {
    if (!v) return "null";
    const size_t n = std::strlen(v);
    if (n > 60) return "\"" + std::string(v, 24) + "...\" (" + std::to_string(n) + " chars)";
    return "\"" + std::string(v) + "\"";
  }
};

// Out-parameters get room of their own; a null pointer where the command's documentation
// allows none would be the program's fault, not the engine's.
template <>
struct Arg<int*> {
  int v = 0;
  explicit Arg(Context&) {}
  int* get() { return &v; }
  std::string text() const { return "&int"; }
};

template <>
struct Arg<char*> {
  char v[256] = {};
  explicit Arg(Context&) {}
  char* get() { return v; }
  std::string text() const { return "char[256]"; }
};

template <>
struct Arg<std::string&> {
  std::string v;
  explicit Arg(Context& c) : v(c.rng.Chance(50) ? std::string() : std::string(c.rng.Below(300), 'q')) {}
  std::string& get() { return v; }
  std::string text() const { return "string(" + std::to_string(v.size()) + ")"; }
};

void DeletionCallback(int object, int userValue);

template <>
struct Arg<void (*)(int, int)> {
  explicit Arg(Context&) {}
  void (*get())(int, int) { return &DeletionCallback; }
  std::string text() const { return "callback"; }
};

template <>
struct Arg<void*> {
  void* v = nullptr;
  explicit Arg(Context& c) {
    // The same numbers are drawn whatever the storm holds, so that a replay of some of the
    // calls makes the same arguments for the rest.
    const bool take = c.rng.Chance(70);
    const uint64_t pick = c.rng.Next();
    if (take && !c.icons.empty()) {
      const size_t i = pick % c.icons.size();
      v = c.icons[i];
      c.icons.erase(c.icons.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  void* get() { return v; }
  std::string text() const { return v ? "icon" : "null"; }
};

// Notes the call about to be made (name and arguments) in the storm's ring of recent calls;
// false when a replay leaves this call out.
bool NoteCall(const char* name, const std::string& arguments);

// Returned texts are read to their end, as a program would.
inline void Consume(const char* text) {
  if (text) {
    volatile size_t n = std::strlen(text);
    (void)n;
  }
}
template <class R>
void Consume(const R&) {}

template <auto F, class R, class... A>
void InvokeWith(Context& c, const char* name, R (*)(A...)) {
  // Braced initialisation makes the arguments in a fixed order, so a seed replays exactly.
  std::tuple<Arg<A>...> args{Arg<A>(c)...};
  std::string text;
  std::apply([&](auto&... a) { ((text += (text.empty() ? "" : ", ") + a.text()), ...); }, args);
  if (!NoteCall(name, text)) return;
  if constexpr (std::is_void_v<R>) {
    std::apply([](auto&... a) { F(a.get()...); }, args);
  } else {
    Consume(std::apply([](auto&... a) { return F(a.get()...); }, args));
  }
}

template <auto F>
void Invoke(Context& c, const char* name) {
  InvokeWith<F>(c, name, F);
}

struct Command {
  const char* header;
  const char* name;
  void (*call)(Context&, const char*);
};

// Every public command the storm calls, by header.
const std::vector<Command>& Commands();

}  // namespace storm
