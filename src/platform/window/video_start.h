// How the video system starts. Without a display (DISPLAY and WAYLAND_DISPLAY unset, no
// SDL_VIDEODRIVER named) InitVideo starts it only in headless mode, on SDL's off-screen driver
// with the dummy audio driver. The system's quit request (SIGINT, SIGTERM) arrives as WM_CLOSE
// to every window.
#pragma once

#include <string>

namespace zarvo::window {

// Why the last InitVideo failed, as one sentence ("" when it did not).
std::string VideoFailureText();

}  // namespace zarvo::window
