// Spinning shapes: the seven built-in shapes in a ring, textured with a checker drawn by the 2D
// commands, lit by a sun and a warm fill light, each turning on its own axes while the camera
// circles them. Escape or closing the window ends it.
//
// With a number as its argument the program ends by itself after that many frames and prints
// how many triangles the last frame drew (the test suite runs it that way, headless).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "zarvo/zarvo.h"

namespace {

constexpr int kChecker = 1;
constexpr int kShapeCount = 7;
constexpr float kRingRadius = 9.0f;

void MakeCheckerImage() {
  zarvo::ClearSurface(0xFF000000);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      zarvo::SetInk((x + y) % 2 ? zarvo::MakeColor(250, 200, 60) : zarvo::MakeColor(40, 90, 200), 0);
      zarvo::DrawBox(x * 8, y * 8, x * 8 + 8, y * 8 + 8);
    }
  zarvo::GrabImage(kChecker, 0, 0, 64, 64);
  zarvo::ClearSurface(0xFF000000);
}

void MakeShapes() {
  zarvo::CreateBoxObject(1, 3, 3, 3);
  zarvo::CreateSphereObject(2, 3.5f, 16, 24);
  zarvo::CreateCylinderObject(3, 3);
  zarvo::CreateConeObject(4, 3.5f);
  zarvo::CreatePlaneObject(5, 3.5f, 3.5f);
  zarvo::CreateTriangleObject(6, -2, -1.5f, 0, 0, 2, 0, 2, -1.5f, 0);
  zarvo::CreatePyramidObject(7, 3.5f);
  for (int id = 1; id <= kShapeCount; ++id) {
    const float angle = float(id - 1) * 6.2831853f / kShapeCount;
    zarvo::SetObjectPosition(id, std::sin(angle) * kRingRadius, 0, std::cos(angle) * kRingRadius);
    zarvo::TextureObject(id, kChecker);
  }
  // The open shapes show their insides too.
  zarvo::SetObjectCulling(3, 0);
  zarvo::SetObjectCulling(4, 0);
}

void MakeLights() {
  zarvo::CreateLight(1);
  zarvo::MakeLightDirectional(1, 0.4f, -1.0f, 0.6f);
  zarvo::SetLightColorRGB(1, 255, 255, 240);
  zarvo::CreateLight(2);
  zarvo::MakeLightPoint(2, 0, 6, 0);
  zarvo::SetLightRange(2, 30);
  zarvo::SetLightColorRGB(2, 255, 150, 90);
}

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Spinning shapes");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);
  const int frameLimit = std::atoi(zarvo::GetCommandLineText());

  MakeCheckerImage();
  MakeShapes();
  MakeLights();
  zarvo::SetCameraBackdropColor(0, 0xFF101828);
  zarvo::ShowCameraBackdrop(0);

  for (int frame = 0; zarvo::ShouldContinue(); ++frame) {
    for (int id = 1; id <= kShapeCount; ++id)
      zarvo::SetObjectRotation(id, float(frame * id % 360), float(frame * 2 % 360), 0);
    const float orbit = float(frame) * 0.01f;
    zarvo::SetCameraPosition(0, std::sin(orbit) * 22, 8, std::cos(orbit) * 22);
    zarvo::AimCameraAt(0, 0, 0, 0);
    zarvo::RenderFrame();
    if (frameLimit > 0 && frame + 1 >= frameLimit) {
      std::printf("spinning shapes: drew %d triangles in %d draw calls\n", zarvo::GetPolygonsDrawn(),
                  zarvo::GetDrawCallCount());
      break;
    }
  }
  for (int id = 1; id <= kShapeCount; ++id) zarvo::DeleteObject3D(id);
  zarvo::DeleteImage(kChecker);
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
