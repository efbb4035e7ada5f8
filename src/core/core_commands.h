// The core's own commands: timer, random numbers, date and time texts, the command line,
// degree trigonometry and angle helpers, and the waiting commands.
#pragma once

#include <cstdint>
#include <string>

namespace zarvo::core {

uint32_t GetTimerMs();
void SeedRandom(uint32_t seed);
int RandomDraw();  // 0 to 32767
int RandomInteger(int n);
std::string GetDateText();
std::string GetTimeText();
std::string GetCommandLineText();
void SetCommandLineText(const std::string& text);

constexpr float kDegreesToRadians = 0.0174532924f;  // pi / 180 in single precision
constexpr float kRadiansToDegrees = 57.2957764f;    // 180 / pi in single precision
constexpr float kMoveDegreesToRadians = 0.017453292f;

float Sin(float degrees);
float Cos(float degrees);
float Tan(float degrees);
float ASin(float value);
float ACos(float value);
float ATan(float value);
float ATan2(float y, float x);
float WrapAngle(float angle);
float EaseValue(float target, float current, float speed);
float EaseAngle(float target, float current, float speed);
float MoveAlongX(float x, float angle, float distance);
float MoveAlongY(float y, float angle, float distance);
float MoveAlongZ(float z, float angle, float distance);

void WaitMilliseconds(uint32_t ms);
void WaitForKey();
void WaitForMouse();
std::string GetLastKeyText();

}  // namespace zarvo::core
