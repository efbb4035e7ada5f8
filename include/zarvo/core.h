// Zarvo: the engine's start-up, message loop, frames, timer, random numbers, angles and waits.
//
// A program is a function the entry point runs after starting the engine:
//
//   void Program() { while (zarvo::ShouldContinue()) { ... zarvo::RenderFrame(); } }
//   int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
#pragma once

#include <cstdint>

#include "zarvo/errors.h"

namespace zarvo {

// ---- start-up ----------------------------------------------------------------------------
// Stores the command line (the arguments after the program name, joined by spaces), starts
// the engine in a centred 640 x 480 x 32 window, runs the program, shuts the engine down and
// returns 0. When the engine cannot start (no display, no OpenGL 4.5) the program is not run:
// one line on the standard error stream says why and the result is 1.
// Ctrl+C and SIGTERM end the program as closing its window does (ShouldContinue turns false).
int RunProgram(int argc, char** argv, void (*program)());
// Frees every module and the window, so that the engine can be started again.
void EngineShutdown();

// ---- message loop ------------------------------------------------------------------------
bool ShouldContinue();
int ProcessMessages();
int ProcessMessagesAndUpdate();
void ChangeMouseCursor(int index);
void ClearTypedText();
const char* GetLastKeyText();
void WaitMilliseconds(int ms);
void Wait(int ms);  // the same command as WaitMilliseconds
void WaitForKey();
void WaitForMouse();

// ---- frames ------------------------------------------------------------------------------
void EnableManualRender();
void DisableManualRender();
void RenderFrame();
void RenderFrameOnly();
void SetFrameRateLimit(int rate);
void SetCameraMask(uint32_t mask);
void SetTwoDBeforeCameras();
void SetTwoDAfterCameras();
void SetSpritesBeforeTwoD();
void SetSpritesAfterTwoD();

// ---- timer, random, date, command line ---------------------------------------------------
int GetTimerMs();
void SeedRandom(int seed);
int RandomInteger(int n);
const char* GetDateText();
const char* GetTimeText();
const char* GetCommandLineText();
void SetCommandLineText(const char* text);

// ---- maths in degrees --------------------------------------------------------------------
float Sin(float degrees);
float Cos(float degrees);
float Tan(float degrees);
float ASin(float value);
float ACos(float value);
float ATan(float value);
float ATan2(float y, float x);
float Sqrt(float value);
float Abs(float value);
int Int(float value);
float Exp(float value);
float Ceil(float value);
float Floor(float value);
float WrapAngle(float angle);
float EaseValue(float target, float current, float speed);
float EaseAngle(float target, float current, float speed);
float MoveAlongX(float x, float angle, float distance);
float MoveAlongY(float y, float angle, float distance);
float MoveAlongZ(float z, float angle, float distance);

}  // namespace zarvo
