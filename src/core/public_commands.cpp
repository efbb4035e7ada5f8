// The public command layer of the core's own commands.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/returned_text.h"
#include "core/core_commands.h"
#include "core/core_state.h"
#include "core/engine.h"
#include "core/error_reports.h"
#include "core/frame_commands.h"
#include "zarvo/core.h"

namespace zarvo {

// Joins the arguments after the program name as the command-line text, starts the engine, runs
// program and shuts down. Returns 1 when start-up fails and 0 otherwise.
int RunProgram(int argc, char** argv, void (*program)()) {
  std::string commandLine;
  // Arguments are joined with single spaces: "game -w 2" stores "-w 2". Arguments containing
  // spaces are not quoted, so they cannot be told apart afterwards.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  core::SetCommandLineText(commandLine);
  // Reports raised during start-up are held. On failure they are dropped in favour of the one line
  // below; on success they are shown before program runs.
  HoldErrorReports();
  if (StartEngineForProgram() != 0) {
    // A program that cannot have its window and display would only run blind: say why once,
    // and let the exit status tell scripts.
    const char* name = argc > 0 && argv && argv[0] ? argv[0] : "zarvo";
    // Only the part after the last slash is printed, so "bin/run" prints as "run".
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    DropHeldErrorReports();
    std::fprintf(stderr, "%s: cannot start: %s\n", name, StartupFailure().c_str());
    // Shutdown still runs on failure, to undo whatever start-up did make.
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

bool ShouldContinue() { return core::ShouldContinue(); }
int ProcessMessages() { return core::ProcessMessages(); }
int ProcessMessagesAndUpdate() { return core::ProcessMessagesAndUpdate(); }
void ChangeMouseCursor(int index) { core::ChangeMouseCursor(index); }
void ClearTypedText() { core::ClearTypedText(); }

const char* GetLastKeyText() {
  // Each text getter has its own static ReturnedText holder, and the returned pointer comes from
  // it.
  static ReturnedText text;
  return text.Keep(core::GetLastKeyText());
}

// Negative waits clamp to 0 rather than wrapping to a huge unsigned count.
void WaitMilliseconds(int ms) { core::WaitMilliseconds(ms > 0 ? static_cast<uint32_t>(ms) : 0); }
void Wait(int ms) { WaitMilliseconds(ms); }
void WaitForKey() { core::WaitForKey(); }
void WaitForMouse() { core::WaitForMouse(); }

void EnableManualRender() { core::EnableManualRender(); }
void DisableManualRender() { core::DisableManualRender(); }
void RenderFrame() { core::RenderFrame(); }
void RenderFrameOnly() { core::RenderFrameOnly(); }
void SetFrameRateLimit(int rate) { core::SetFrameRateLimit(rate); }
void SetCameraMask(uint32_t mask) { core::SetCameraMask(mask); }
void SetTwoDBeforeCameras() { core::SetTwoDBeforeCameras(); }
void SetTwoDAfterCameras() { core::SetTwoDAfterCameras(); }
void SetSpritesBeforeTwoD() { core::SetSpritesBeforeTwoD(); }
void SetSpritesAfterTwoD() { core::SetSpritesAfterTwoD(); }

int GetTimerMs() { return static_cast<int>(core::GetTimerMs()); }
// The seed's bits are reinterpreted, so -1 becomes 4294967295.
void SeedRandom(int seed) { core::SeedRandom(static_cast<uint32_t>(seed)); }
int RandomInteger(int n) { return core::RandomInteger(n); }

const char* GetDateText() {
  static ReturnedText text;
  return text.Keep(core::GetDateText());
}

const char* GetTimeText() {
  static ReturnedText text;
  return text.Keep(core::GetTimeText());
}

const char* GetCommandLineText() {
  static ReturnedText text;
  return text.Keep(core::GetCommandLineText());
}

// Null is stored as empty text.
void SetCommandLineText(const char* text) { core::SetCommandLineText(text ? text : ""); }

float Sin(float degrees) { return core::Sin(degrees); }
float Cos(float degrees) { return core::Cos(degrees); }
float Tan(float degrees) { return core::Tan(degrees); }
float ASin(float value) { return core::ASin(value); }
float ACos(float value) { return core::ACos(value); }
float ATan(float value) { return core::ATan(value); }
float ATan2(float y, float x) { return core::ATan2(y, x); }
// A negative value gives NaN, as std::sqrt does.
float Sqrt(float value) { return std::sqrt(value); }
float Abs(float value) { return std::fabs(value); }
// Truncates toward zero (-2.7 gives -2, 2.7 gives 2); NaN and infinities give 0.
int Int(float value) { return std::isfinite(value) ? static_cast<int>(std::trunc(value)) : 0; }
float Exp(float value) { return std::exp(value); }
float Ceil(float value) { return std::ceil(value); }
float Floor(float value) { return std::floor(value); }
float WrapAngle(float angle) { return core::WrapAngle(angle); }
float EaseValue(float target, float current, float speed) { return core::EaseValue(target, current, speed); }
float EaseAngle(float target, float current, float speed) { return core::EaseAngle(target, current, speed); }
float MoveAlongX(float x, float angle, float distance) { return core::MoveAlongX(x, angle, distance); }
float MoveAlongY(float y, float angle, float distance) { return core::MoveAlongY(y, angle, distance); }
float MoveAlongZ(float z, float angle, float distance) { return core::MoveAlongZ(z, angle, distance); }

}  // namespace zarvo
