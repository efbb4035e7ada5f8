// The core's own commands: timer, random numbers, date and time texts, the command line,
// degree trigonometry and angle helpers, and the waiting commands.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/returned_text.h"
#include "core/core_state.h"
#include "core/engine.h"
#include "core/error_reports.h"
#include "platform/timing/clock.h"
#include "zarvo/core.h"

namespace zarvo::core {
namespace {

// The classic C library generator: programs that seed it get the same sequence everywhere.
uint32_t g_randomState = 1;
// SetCommandLineText fills this before the engine starts. GetCommandLineText hands out a kept
// copy, so later changes never alter text already returned.
std::string g_commandLine;

int RandomDraw() {  // 0 to 32767
  // One linear congruential step, with wraparound modulo 2^32 from unsigned arithmetic. From state
  // 1: 1 × 214013 + 2531011 = 2745024.
  g_randomState = g_randomState * 214013u + 2531011u;
  // Keeps bits 16 to 30 of the state. For 2745024, shifting by 16 gives 41, so the first draw
  // after seeding with 1 is 41.
  return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}

constexpr float kDegreesToRadians = 0.0174532924f;  // pi / 180 in single precision
constexpr float kRadiansToDegrees = 57.2957764f;    // 180 / pi in single precision
constexpr float kMoveDegreesToRadians = 0.017453292f;

}  // namespace
}  // namespace zarvo::core

namespace zarvo {
using namespace core;

// Joins the arguments after the program name with single spaces, so "demo -a b" becomes "-a b".
int RunProgram(int argc, char** argv, void (*program)()) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  SetCommandLineText(commandLine.c_str());
  // Startup error reports are held, so they are dropped on failure in favour of one stderr line,
  // or shown once startup succeeds.
  HoldErrorReports();
  if (StartEngineForProgram() != 0) {
    // A program that cannot have its window and display would only run blind: say why once,
    // and let the exit status tell scripts.
    const char* name = argc > 0 && argv && argv[0] ? argv[0] : "zarvo";
    // Keeps only the last path component, so "/usr/bin/demo" prints as "demo".
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    DropHeldErrorReports();
    std::fprintf(stderr, "%s: cannot start: %s\n", name, StartupFailure().c_str());
    EngineShutdown();
    return 1;
  }
  ShowHeldErrorReports();
  if (program) program();
  // Everything the engine made outside the process (shared memory, temporary files) goes
  // with it.
  EngineShutdown();
  return 0;
}

int GetTimerMs() { return static_cast<int>(timing::TimeGetTime()); }

// Negative seeds are reinterpreted as unsigned. SeedRandom(1) restores the starting state, so the
// same seed always replays the same sequence.
void SeedRandom(int seed) { g_randomState = static_cast<uint32_t>(seed); }

// Returns a value from 0 to n inclusive, because the modulus is n + 1.
int RandomInteger(int n) {
  // Zero or negative n returns before any draw, so the sequence does not advance.
  if (n <= 0) return 0;
  int64_t value = 0;
  // Larger n takes more draws, scaled to widen the range. n = 50 uses two draws and n = 5000 uses
  // four, so the count of numbers consumed depends on n.
  if (n > 1000) value += int64_t(RandomDraw()) * 1000;
  if (n > 100) value += int64_t(RandomDraw()) * 100;
  if (n > 10) value += int64_t(RandomDraw()) * 10;
  value += RandomDraw();
  // The 64-bit arithmetic keeps n + 1 from overflowing when n is the largest int.
  return static_cast<int>(value % (int64_t(n) + 1));
}

const char* GetDateText() {
  // The returned pointer stays valid until the next call of this same command.
  static ReturnedText returned;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  // POSIX reentrant form, giving local time in the process's time zone.
  localtime_r(&now, &t);
  char text[32];
  // tm_mon counts from 0 and tm_year from 1900, hence the + 1 and the % 100 that leaves two year
  // digits.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
  return returned.Keep(text);
}

const char* GetTimeText() {
  static ReturnedText returned;
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return returned.Keep(text);
}

const char* GetCommandLineText() {
  static ReturnedText returned;
  return returned.Keep(g_commandLine);
}

// Null is stored as empty text.
void SetCommandLineText(const char* text) { g_commandLine = text ? text : ""; }

float Sin(float degrees) { return std::sin(degrees * kDegreesToRadians); }
float Cos(float degrees) { return std::cos(degrees * kDegreesToRadians); }
float Tan(float degrees) { return std::tan(degrees * kDegreesToRadians); }
float ASin(float value) { return std::asin(value) * kRadiansToDegrees; }
float ACos(float value) { return std::acos(value) * kRadiansToDegrees; }
float ATan(float value) { return std::atan(value) * kRadiansToDegrees; }
float ATan2(float y, float x) { return std::atan2(y, x) * kRadiansToDegrees; }

float WrapAngle(float angle) {
  if (!std::isfinite(angle)) return 0.0f;
  // Removes whole turns in one step: 725 becomes 5. -30 is left as is, because trunc gives 0, and
  // the loop below lifts it to 330.
  angle -= std::trunc(angle / 360.0f) * 360.0f;
  // Catches results that rounding leaves just outside 0 to 360. The bound stops the loop from
  // running without end.
  for (int i = 0; i < 10000 && (angle < 0.0f || angle >= 360.0f); ++i) angle += angle < 0.0f ? 360.0f : -360.0f;
  // The result is always in [0, 360); non-finite input gives 0.
  return (angle < 0.0f || angle >= 360.0f) ? 0.0f : angle;
}

// Moves 1/speed of the way towards the target: target 10, current 0, speed 4 gives 2.5. Speeds
// below 1 count as 1, which jumps straight to the target.
float EaseValue(float target, float current, float speed) {
  return current + (target - current) / std::max(speed, 1.0f);
}

float EaseAngle(float target, float current, float speed) {
  target = WrapAngle(target);
  current = WrapAngle(current);
  float difference = target - current;
  // Picks the shorter way round. Target 10 and current 350 give -340, corrected to 20; with speed
  // 2 the sum is 360, which wraps to 0.
  if (difference < -180.0f) difference += 360.0f;
  if (difference > 180.0f) difference -= 360.0f;
  return WrapAngle(current + difference / std::max(speed, 1.0f));
}

// X adds and Y subtracts the sine of the same angle, and Z adds the cosine. Angle 90 and distance
// 10 move x by +10, y by -10 and z by about 0.
float MoveAlongX(float x, float angle, float distance) { return x + std::sin(angle * kMoveDegreesToRadians) * distance; }
float MoveAlongY(float y, float angle, float distance) { return y - std::sin(angle * kMoveDegreesToRadians) * distance; }
float MoveAlongZ(float z, float angle, float distance) { return z + std::cos(angle * kMoveDegreesToRadians) * distance; }

float Sqrt(float value) { return std::sqrt(value); }
float Abs(float value) { return std::fabs(value); }
// Truncates toward zero (-2.7 gives -2); NaN and infinities give 0.
int Int(float value) { return std::isfinite(value) ? static_cast<int>(std::trunc(value)) : 0; }
float Exp(float value) { return std::exp(value); }
float Ceil(float value) { return std::ceil(value); }
float Floor(float value) { return std::floor(value); }

void WaitMilliseconds(int milliseconds) {
  // Negative waits count as 0.
  const uint32_t ms = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0;
  const uint32_t start = timing::TimeGetTime();
  // The unsigned difference stays correct when the timer wraps. Because the test is <=, the loop
  // pumps at least once even for 0. Any pump result of 1 ends the wait early.
  while (timing::TimeGetTime() - start <= ms)
    if (ProcessMessagesAndUpdate() == 1) return;
}

void WaitForKey() {
  CoreState& s = State();
  // First waits for a held key to be released, so a key already down at the call cannot end the
  // wait; then it waits for a fresh press.
  while (s.keyCode != 0)
    if (ProcessMessagesAndUpdate() == 1) return;
  while (s.keyCode == 0)
    if (ProcessMessagesAndUpdate() == 1) return;
}

// The same release-then-press order, for any mouse button.
void WaitForMouse() {
  CoreData& core = Core();
  while (core.mouseButtons != 0)
    if (ProcessMessagesAndUpdate() == 1) return;
  while (core.mouseButtons == 0)
    if (ProcessMessagesAndUpdate() == 1) return;
}

const char* GetLastKeyText() {
  static ReturnedText returned;
  // Character 0 gives empty text; any other byte gives a one-character text.
  const char c = static_cast<char>(State().lastCharacter);
  return returned.Keep(c ? std::string(1, c) : std::string());
}

}  // namespace zarvo
