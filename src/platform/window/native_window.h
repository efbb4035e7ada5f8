// The SDL window behind a window of the stand-in, for the other platform stand-ins (the
// graphics device, input) that drive SDL themselves. Engine modules pass window::Window.
#pragma once

struct SDL_Window;

namespace zarvo::window {

struct Window;

SDL_Window* NativeWindow(Window* window);  // null for null or a destroyed window

}  // namespace zarvo::window
