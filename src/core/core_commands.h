// The core's own commands: timer, random numbers, date and time texts, the command line,
// degree trigonometry and angle helpers, and the waiting commands.
#pragma once

#include <cstdint>

#include "zarvo/core.h"

namespace zarvo::core {

int RandomDraw();  // 0 to 32767

constexpr float kDegreesToRadians = 0.0174532924f;  // pi / 180 in single precision
constexpr float kRadiansToDegrees = 57.2957764f;    // 180 / pi in single precision
constexpr float kMoveDegreesToRadians = 0.017453292f;

}  // namespace zarvo::core
