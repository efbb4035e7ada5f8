// Model viewer: loads the model named on the command line (.x, .md2, .md3, .mdl, .3ds or
// .zvm), plays its animation in a loop, and turns it while the left mouse button is held and
// the mouse moves. The wheel moves the camera nearer or farther. Escape or closing the window
// ends it.
//
//   example_model_viewer /usr/share/assimp/models/MD2/sydney.md2
//
// Without a file name it shows media/crate.x, a turning textured box (run it from examples/).
//
// With ZARVO_EXIT_AFTER_FRAMES set the program ends by itself after that many frames and
// prints what it loaded and drew (the test suite runs it that way, headless).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "zarvo/zarvo.h"

namespace {

constexpr int kModel = 1;

void MakeLights() {
  zarvo::CreateLight(1);
  zarvo::MakeLightDirectional(1, 0.3f, -0.8f, 0.5f);
  zarvo::SetLightColorRGB(1, 255, 250, 235);
  zarvo::CreateLight(2);
  zarvo::MakeLightDirectional(2, -0.5f, 0.2f, -0.6f);
  zarvo::SetLightColorRGB(2, 90, 100, 130);
}

}  // namespace

void Program() {
  // Without a file it shows the crate that comes with the examples.
  std::string file = zarvo::GetCommandLineText();
  if (file.empty()) file = "media/crate.x";
  zarvo::SetWindowCaption(("Model viewer - " + file).c_str());
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);
  zarvo::SetCameraBackdropColor(0, 0xFF203040);
  zarvo::ShowCameraBackdrop(0);
  MakeLights();

  // The camera module aims its automatic camera at the model it is told of by the load.
  zarvo::LoadObject(file.c_str(), kModel);
  if (!zarvo::ObjectExists(kModel)) {
    std::fprintf(stderr, "model viewer: %s could not be loaded\n", file.c_str());
    return;
  }
  // Animations whose keys count in fine ticks (X files often use 4800 a second) would crawl at
  // one key tick per frame: the whole animation plays in about four seconds instead.
  const int total = zarvo::GetObjectTotalFrames(kModel);
  if (total > 0) {
    zarvo::SetObjectSpeed(kModel, std::max(10.0f, float(total) * 100.0f / 240.0f));
    zarvo::LoopObject(kModel);
  }

  float turnX = 0, turnY = 0;
  int frames = 0;
  while (zarvo::ShouldContinue()) {
    const int dx = zarvo::MouseMoveX(), dy = zarvo::MouseMoveY(), dz = zarvo::MouseMoveZ();
    if (zarvo::MouseClick() & 1) {
      turnY = std::fmod(turnY - float(dx) * 0.5f, 360.0f);
      turnX = std::clamp(turnX - float(dy) * 0.5f, -89.0f, 89.0f);
    }
    // The wheel moves the camera along its line of sight, a little per notch.
    if (dz) zarvo::AdvanceCamera(0, float(dz) * 0.05f);
    zarvo::SetObjectRotation(kModel, turnX, turnY, 0);
    zarvo::RenderFrame();
    ++frames;
  }
  std::printf("model viewer: %s with %d frames and %d animation frames; drew %d triangles in %d frames\n",
              file.c_str(), zarvo::GetFrameCount(kModel), total, zarvo::GetPolygonsDrawn(), frames);
  zarvo::DeleteObject3D(kModel);
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
