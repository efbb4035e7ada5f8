// Effects and shadows: a cartoon-shaded sphere, a bump-mapped wall and a rainbow-shaded cone
// stand on a floor; a turning box throws a stencil shadow from the sun. Halfway through, the
// wall becomes a mirror that shows the scene reflected. Escape or closing the window ends it;
// the space key switches between the shadow and the mirror.
//
// With a number as its argument the program ends by itself after that many frames and prints
// how many triangles the last frame drew (the test suite runs it that way, headless).
#include <cstdio>
#include <cstdlib>

#include "zarvo/zarvo.h"

namespace {

constexpr int kFloorImage = 1, kShadeImage = 2, kEdgeImage = 3, kBumpImage = 4, kRainbowImage = 5, kWallImage = 6;
constexpr int kFloor = 1, kBox = 2, kSphere = 3, kWall = 4, kCone = 5;

// Draws columns of colours left to right into an image of the given height.
void MakeStripImage(int image, const uint32_t* colours, int count, int width, int height) {
  zarvo::ClearSurface(0xFF000000);
  for (int i = 0; i < count; ++i) {
    zarvo::SetInk(colours[i], 0);
    zarvo::DrawBox(i * width, 0, i * width + width, height);
  }
  zarvo::GrabImage(image, 0, 0, count * width, height);
}

void MakeImages() {
  const uint32_t floor[] = {0xFF5A6E50};
  MakeStripImage(kFloorImage, floor, 1, 8, 8);
  const uint32_t shade[] = {0xFF203060, 0xFF4060B0, 0xFF80A0F0, 0xFFE0F0FF};
  MakeStripImage(kShadeImage, shade, 4, 1, 1);
  const uint32_t edge[] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  MakeStripImage(kEdgeImage, edge, 4, 1, 1);
  // Ridges: normals tilted left and right in turn (tangent-space normals as colours).
  const uint32_t ridges[] = {0xFF3380E5, 0xFF8080FF, 0xFFCC80E5, 0xFF8080FF};
  MakeStripImage(kBumpImage, ridges, 4, 4, 16);
  const uint32_t rainbow[] = {0xFFFF0000, 0xFFFF8000, 0xFFFFFF00, 0xFF00FF00, 0xFF0080FF, 0xFF8000FF};
  MakeStripImage(kRainbowImage, rainbow, 6, 4, 4);
  const uint32_t wall[] = {0xFFD0C8B0};
  MakeStripImage(kWallImage, wall, 1, 8, 8);
  zarvo::ClearSurface(0xFF000000);
}

void MakeScene() {
  zarvo::CreateBoxObject(kFloor, 40, 1, 40);
  zarvo::SetObjectPosition(kFloor, 0, -0.5f, 0);
  zarvo::TextureObject(kFloor, kFloorImage);

  zarvo::CreateBoxObject(kBox, 3, 3, 3);
  zarvo::SetObjectPosition(kBox, -4, 4, 0);
  zarvo::TextureObject(kBox, kWallImage);
  zarvo::SetObjectShadow(kBox);

  zarvo::CreateSphereObject(kSphere, 4, 32, 32);
  zarvo::SetObjectPosition(kSphere, 3, 2, 0);
  zarvo::SetCartoonShading(kSphere, kShadeImage, kEdgeImage);

  zarvo::CreateFacingPlaneObject(kWall, 16, 8);
  zarvo::SetObjectPosition(kWall, 0, 4, 8);
  zarvo::TextureObject(kWall, kWallImage);
  zarvo::SetBumpMapping(kWall, kBumpImage);

  zarvo::CreateConeObject(kCone, 3);
  zarvo::SetObjectPosition(kCone, 8, 1.5f, -3);
  zarvo::SetObjectCulling(kCone, 0);
  zarvo::SetRainbowShading(kCone, kRainbowImage);
}

void ShowMirror(bool on) {
  if (on) {
    zarvo::SetObjectReflection(kWall);
  } else {
    zarvo::SetObjectReflectionOff(kWall);
  }
}

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Effects and shadows");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);
  const int frameLimit = std::atoi(zarvo::GetCommandLineText());

  MakeImages();
  MakeScene();
  // Light 0 is the sun: it lights the effects and throws the shadow.
  zarvo::MakeLightDirectional(0, 0.5f, -1.0f, 0.4f);
  zarvo::SetShadowColor(0, 0, 20, 110);
  zarvo::SetCameraBackdropColor(0, 0xFF182030);
  zarvo::ShowCameraBackdrop(0);
  if (const char* problem = zarvo::GetEffectErrors(); problem && *problem) std::fprintf(stderr, "%s\n", problem);

  bool mirror = false, spaceWasDown = false;
  for (int frame = 0; zarvo::ShouldContinue(); ++frame) {
    const bool space = zarvo::SpaceKey() != 0;
    if ((space && !spaceWasDown) || (frameLimit > 0 && frame == frameLimit / 2)) ShowMirror(mirror = !mirror);
    spaceWasDown = space;
    zarvo::SetObjectRotation(kBox, float(frame % 360), float(frame * 2 % 360), 0);
    zarvo::SetObjectRotation(kSphere, 0, float(frame % 360), 0);
    zarvo::SetCameraPosition(0, 2, 9, -16);
    zarvo::AimCameraAt(0, 0, 2, 2);
    zarvo::RenderFrame();
    if (frameLimit > 0 && frame + 1 >= frameLimit) {
      std::printf("effects and shadows: drew %d triangles in %d draw calls\n", zarvo::GetPolygonsDrawn(),
                  zarvo::GetDrawCallCount());
      break;
    }
  }
  for (int id = kFloor; id <= kCone; ++id) zarvo::DeleteObject3D(id);
  for (int image = kFloorImage; image <= kWallImage; ++image) zarvo::DeleteImage(image);
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
