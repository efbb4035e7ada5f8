/// @file
/// The engine's start-up, message loop, frames, timer, random numbers, angles and waits.
///
/// A program is a function the entry point runs after starting the engine:
///
///     void Program() { while (zarvo::ShouldContinue()) { ... zarvo::RenderFrame(); } }
///     int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
///
/// Angles are degrees. Times are milliseconds.
#pragma once

#include <cstdint>

#include "zarvo/errors.h"

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)

namespace zarvo {

// ---- start-up ----------------------------------------------------------------------------

/// Stores the command line (the arguments after the program name, joined by spaces), starts
/// the engine in a centred 640 x 480 x 32 window, runs `program`, shuts the engine down and
/// returns the exit status for main: 0, or 1 when the engine cannot start (no display, no
/// OpenGL 4.5), in which case `program` is not run and one line on the standard error stream
/// says why. Ctrl+C and SIGTERM end the program as closing its window does (ShouldContinue
/// turns false).
int RunProgram(int argc, char** argv, void (*program)());
/// Stops every module and closes the window, freeing everything; the engine may be started
/// again afterwards.
void EngineShutdown();

// ---- message loop ------------------------------------------------------------------------

/// False once the window was closed or Escape pressed (the program's loop should then end).
bool ShouldContinue();
/// Handles the window's waiting messages; returns 1 once the program should end, else 0.
int ProcessMessages();
/// ProcessMessages, then the per-pump updates of music and sound.
int ProcessMessagesAndUpdate();
/// Shows mouse pointer `index` (0 arrow, 1 hourglass, 2 onwards the "pointer%d.cur" files).
void ChangeMouseCursor(int index);
/// Forgets the characters typed so far.
void ClearTypedText();
/// The last character typed into the window, as a one-character text ("" for none).
const char* GetLastKeyText();
/// Waits `ms` milliseconds while handling the window's messages (0 or less returns at once).
void WaitMilliseconds(int ms);
/// The same command as WaitMilliseconds.
inline void Wait(int ms) { WaitMilliseconds(ms); }
/// Waits until a key is pressed (after any held key is released), or the window closes.
void WaitForKey();
/// Waits until a mouse button is pressed, or the window closes.
void WaitForMouse();

// ---- frames ------------------------------------------------------------------------------

/// Frames are drawn only by RenderFrame (the usual choice for games).
void EnableManualRender();
/// Frames are also drawn from every message pump.
void DisableManualRender();
/// Waits for the frame-rate limit, draws and presents one frame (sprites, 2D, cameras), then
/// handles the window's messages and the per-frame updates.
void RenderFrame();
/// Draws and presents one frame without handling messages.
void RenderFrameOnly();
/// Frames at most `rate` per second (above 0); 0 as fast as possible; a negative value waits
/// at least that many milliseconds (as a positive number) between frames.
void SetFrameRateLimit(int rate);
/// Which cameras draw: bit n set for camera n.
void SetCameraMask(uint32_t mask);
/// 2D drawing goes on the screen before the cameras draw the 3D scene.
void SetTwoDBeforeCameras();
/// 2D drawing goes on the screen after the cameras (the default).
void SetTwoDAfterCameras();
/// Sprites are drawn before the 2D drawing of the frame.
void SetSpritesBeforeTwoD();
/// Sprites are drawn after the 2D drawing of the frame.
void SetSpritesAfterTwoD();

// ---- timer, random, date, command line ---------------------------------------------------

/// Milliseconds since the system started, wrapping at 2^32.
int GetTimerMs();
/// Starts the random sequence at `seed`; the same seed gives the same numbers.
void SeedRandom(int seed);
/// A random whole number from 0 to `n` inclusive; 0 for `n` of 0 or less.
int RandomInteger(int n);
/// Today's date as "MM/DD/YY".
const char* GetDateText();
/// The time of day as "HH:MM:SS".
const char* GetTimeText();
/// The program's command line, without the program's own name.
const char* GetCommandLineText();
/// Replaces the text GetCommandLineText returns.
void SetCommandLineText(const char* text);

// ---- maths in degrees --------------------------------------------------------------------

/// The sine of an angle in degrees.
float Sin(float degrees);
/// The cosine of an angle in degrees.
float Cos(float degrees);
/// The tangent of an angle in degrees.
float Tan(float degrees);
/// The angle in degrees (-90 to 90) whose sine is `value`.
float ASin(float value);
/// The angle in degrees (0 to 180) whose cosine is `value`.
float ACos(float value);
/// The angle in degrees (-90 to 90) whose tangent is `value`.
float ATan(float value);
/// The angle in degrees (-180 to 180) of the direction (`x`, `y`).
float ATan2(float y, float x);
/// The square root.
float Sqrt(float value);
/// The value without its sign.
float Abs(float value);
/// The value with its fraction dropped (towards 0); 0 for infinities and NaN.
int Int(float value);
/// e to the power `value`.
float Exp(float value);
/// The smallest whole number not below `value`.
float Ceil(float value);
/// The largest whole number not above `value`.
float Floor(float value);
/// The angle brought into 0 to 360 degrees (0 for infinities and NaN).
float WrapAngle(float angle);
/// `current` moved towards `target` by 1 / `speed` of the gap (`speed` 1 or more; 1 arrives).
float EaseValue(float target, float current, float speed);
/// As EaseValue for angles in degrees, the short way round; the result is wrapped to 0 to 360.
float EaseAngle(float target, float current, float speed);
/// `x` moved `distance` along the direction `angle` degrees (0 along +z, 90 along +x).
float MoveAlongX(float x, float angle, float distance);
/// `y` moved `distance` along the direction `angle` degrees, pitched (90 is straight down).
float MoveAlongY(float y, float angle, float distance);
/// `z` moved `distance` along the direction `angle` degrees (0 along +z).
float MoveAlongZ(float z, float angle, float distance);

}  // namespace zarvo
#pragma GCC visibility pop
