// Animated model: a walker built in code from boxes. Its legs and arms are frames (limbs) of
// one object, swung by rotation keys and looped; the body bobs on position keys; a hat is glued
// to the body's frame and a second walker is an instance sharing the same frames. The walkers
// go round in a circle while the camera watches. Escape or closing the window ends it.
//
// With a number as its argument the program ends by itself after that many frames (as it does
// with ZARVO_EXIT_AFTER_FRAMES set) and prints what the last frame showed.
#include <cstdio>
#include <cstdlib>

#include "zarvo/zarvo.h"

namespace {

constexpr int kWalker = 1;
constexpr int kFollower = 2;
constexpr int kHat = 3;
constexpr int kLimbMesh = 1;
constexpr int kStride = 40;  // animation frames of one step cycle

// Frames of the walker: 0 the body, then the limbs in this order.
enum Limb { kLeftLeg = 1, kRightLeg, kLeftArm, kRightArm };

void MakeWalker() {
  zarvo::CreateBoxObject(kWalker, 1.6f, 2.0f, 0.8f);

  // One mesh for every limb, copied from a thin box.
  zarvo::CreateBoxObject(99, 0.5f, 1.6f, 0.5f);
  zarvo::MakeMeshFromObject(kLimbMesh, 99);
  zarvo::DeleteObject3D(99);
  for (int limb = kLeftLeg; limb <= kRightArm; ++limb) zarvo::AddFrameWithMesh(kWalker, limb, kLimbMesh);
  zarvo::SetObjectColor(kWalker, 70, 130, 220);

  // Each limb hangs from its joint: the mesh is moved down by half its length (the frame's
  // offset), turned by the rotation keys, then placed at the joint by the position keys.
  struct Joint {
    int limb;
    float x, y, swing;
  } joints[] = {{kLeftLeg, -0.45f, -1.0f, 30}, {kRightLeg, 0.45f, -1.0f, -30},
                {kLeftArm, -1.1f, 0.9f, -35}, {kRightArm, 1.1f, 0.9f, 35}};
  for (const Joint& j : joints) {
    zarvo::SetFrameOffset(kWalker, j.limb, 0, -0.8f, 0);
    zarvo::AddFramePositionKey(kWalker, j.limb, 0, j.x, j.y, 0);
    zarvo::AddFramePositionKey(kWalker, j.limb, kStride, j.x, j.y, 0);
    zarvo::AddFrameRotationKey(kWalker, j.limb, 0, j.swing, 0, 0);
    zarvo::AddFrameRotationKey(kWalker, j.limb, kStride / 2, -j.swing, 0, 0);
    zarvo::AddFrameRotationKey(kWalker, j.limb, kStride, j.swing, 0, 0);
  }
  // The body rises twice per cycle, on a smooth spline.
  for (int key = 0; key <= 4; ++key)
    zarvo::AddFramePositionKey(kWalker, 0, key * kStride / 4, 0, key % 2 ? 0.25f : 0.0f, 0);
  zarvo::SetFrameKeyInterpolation(kWalker, 0, 2);
  zarvo::LoopObject(kWalker);

  // A hat sits on the body's frame and bobs with it.
  zarvo::CreateConeObject(kHat, 1.2f);
  zarvo::SetObjectColor(kHat, 230, 60, 50);
  zarvo::SetObjectPosition(kHat, 0, 1.6f, 0);
  zarvo::GlueObjectToFrame(kHat, kWalker, 0, 0);

  // A second walker drawn from the same frames, half a circle behind.
  zarvo::InstanceObject(kFollower, kWalker);
}

void MakeLights() {
  zarvo::CreateLight(1);
  zarvo::MakeLightDirectional(1, 0.3f, -1.0f, 0.5f);
  zarvo::SetLightColorRGB(1, 255, 250, 235);
}

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Animated model");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);
  const int frameLimit = std::atoi(zarvo::GetCommandLineText());

  MakeWalker();
  MakeLights();
  zarvo::SetCameraBackdropColor(0, 0xFF203040);
  zarvo::ShowCameraBackdrop(0);
  zarvo::SetCameraPosition(0, 0, 9, -22);
  zarvo::AimCameraAt(0, 0, 0, 0);

  // Both walkers start on a circle of radius 6, facing along it.
  zarvo::SetObjectPosition(kWalker, -6, 0, 0);
  zarvo::SetObjectPosition(kFollower, 6, 0, 0);
  zarvo::SetObjectRotation(kFollower, 0, 180, 0);

  int frame = 0;
  for (; zarvo::ShouldContinue(); ++frame) {
    for (int id : {kWalker, kFollower}) {
      zarvo::MoveObjectForward(id, 0.05f);
      zarvo::TurnObjectRight(id, 0.48f);  // a full circle in 750 frames: 37.5 units around
    }
    zarvo::RenderFrame();
    if (frameLimit > 0 && frame + 1 >= frameLimit) break;
  }
  std::printf("animated model: animation frame %.0f of %d, hat at y %.2f, drew %d triangles\n",
              zarvo::GetObjectFrame(kWalker), zarvo::GetObjectTotalFrames(kWalker), zarvo::GetObjectPositionY(kHat),
              zarvo::GetPolygonsDrawn());
  zarvo::DeleteObject3D(kHat);
  zarvo::DeleteObject3D(kWalker);  // and its instance
  zarvo::DeleteMesh(kLimbMesh);
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
