// An engine started headless with the 3D object module, and helpers that draw the object passes
// with a view and projection chosen by the test and read the back buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/module.h"
#include "support/engine_fixture.h"

namespace zarvo::gfx {
class Device;
}

namespace zarvo::test {

struct Rgb {
  int r, g, b;
};

class ObjectTest : public EngineTest {
 protected:
  void SetUp() override;

  gfx::Device* device();
  objects::ObjectsState& state() { return objects::State(); }
  objects::ObjectRecord* object(int id) { return objects::FindObject(id); }
  objects::MeshRecord& firstMesh(int id) { return *object(id)->Frames().meshList.at(0); }

  // A view from the origin down +z, and a perspective lens with a 90 degree vertical field of
  // view on the 640 x 480 target (x scale 0.75, y scale 1), depth 1 to 1000.
  void UsePerspectiveView();
  // One world unit per pixel, the origin at the target's centre, y up.
  void UseOrthographicView();
  // Clears the target and depth, then runs one frame of the object passes for camera 0.
  void DrawObjects(uint32_t clearColour = 0xFF000000u);
  void MakeSolidImage(int image, int width, int height, uint32_t colour);
  // An image of width x height whose texel (x, y) is colours[y * width + x] (0xAARRGGBB).
  void MakeImage(int image, int width, int height, const std::vector<uint32_t>& colours);
  Rgb ReadPixel(int x, int y);
  // Which objects the last passes drew, in order.
  std::vector<int> DrawnIds();
};

// Each channel within the tolerance of the expected value.
::testing::AssertionResult NearRgb(const Rgb& actual, const Rgb& expected, int tolerance);

}  // namespace zarvo::test
