// Why the last device creation found no usable OpenGL, as one sentence naming the version
// needed and the one the system offers ("" after a device was created).
#pragma once

#include <string>

namespace zarvo::gfx {

std::string LastDeviceFailure();

}  // namespace zarvo::gfx
