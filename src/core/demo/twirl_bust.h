// The "Twirl Bust(Sprite)" demo: a four-frame animation strip played as an animated sprite in
// the top-left corner of a 250 x 220 window until the window is closed or Escape is pressed.
#pragma once

namespace zarvo::demo {

// Runs the demo against a started engine (the program entry point starts it).
void RunTwirlBustDemo();

}  // namespace zarvo::demo
