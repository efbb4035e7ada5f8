// Generated texture coordinates of SetObjectTextureMapping, worked out from Direct3D's formulas.
// Sphere map (mode 1): the camera-space normal n gives u = nx / 2 + 0.5, v = -ny / 2 + 0.5.
// The image is 2 x 2 (red, green / blue, white), so u and v of 0.25 or 0.75 land on texel
// centres, where linear filtering returns the texel itself.
// Cube map (mode 2): the camera-space reflection of the eye ray, r = e - 2 (e . n) n, turned back
// into world space by the inverse view, picks the face it points at; the faces are solid colours.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/module.h"
#include "object_fixture.h"
#include "platform/gfx/device.h"
#include "platform/mathx/mathx.h"
#include "support/window_pixels.h"
#include "zarvo/camera.h"
#include "zarvo/images.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
// sin(35.2644 degrees) = 1 / sqrt(3), so cos(30 degrees) x sin(b) = 1 / 2.
const float kB = float(std::asin(1.0 / std::sqrt(3.0)) * 180.0 / 3.14159265358979);

constexpr uint32_t kYellow = 0xFFFFFF00u, kMagenta = 0xFFFF00FFu;
// Faces in the file's order: +X, -X, +Y, -Y, +Z, -Z.
constexpr uint32_t kFaces[6] = {kRed, kGreen, kBlue, kWhite, kYellow, kMagenta};

Rgb Split(uint32_t c) { return {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}; }

class TextureMappingTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    // A shown window, so that the presented frame can be read as the X server holds it.
    StopEngine();
    ASSERT_EQ(StartEngine(1, 640, 480, nullptr), 0);
    KeepWindowContents(mainWindow());
    DisableAutoCamera();
    MakeImage(2, 2, 2, {kRed, kGreen, kBlue, kWhite});
    // The plane's own normal is +z; unlit and unculled, it shows the texel times white.
    CreatePlaneObject(1, 6, 6);
    SetObjectLighting(1, 0);
    SetObjectCulling(1, 0);
    TextureObject(1, 2);
    SetObjectTextureMapping(1, 1);
    ASSERT_EQ(errorCode(), 0);
  }

  // Draws, checks the centre pixel in the back buffer, presents and checks it in the window.
  void ExpectCentre(uint32_t colour) {
    DrawObjects(0xFF000000u);
    EXPECT_TRUE(NearRgb(ReadPixel(320, 240), Split(colour), 3)) << "back buffer";
    display::EndFrameScene();
    display::PresentFrame();
    display::BeginFrameScene();
    const WindowPixels shown = ReadWindowPixels(mainWindow());
    ASSERT_TRUE(shown.ok()) << shown.error;
    EXPECT_TRUE(NearRgb(Split(shown.Pixel(320, 240)), Split(colour), 3)) << "window";
  }
};

// Turned by RotX(a) then RotY(b) (row vectors), the normal (0, 0, 1) becomes
// (cos a sin b, -sin a, cos a cos b); with a = -/+30 and b = -/+35.26 degrees that is
// (-/+0.5, +/-0.5, 0.71). The view is the identity, so that is the camera-space normal.
TEST_F(TextureMappingTest, SphereMapTakesTheCameraSpaceNormal) {
  UsePerspectiveView();
  SetObjectPosition(1, 0, 0, 10);
  struct Case {
    float ax, ay;
    uint32_t colour;
  };
  const Case cases[] = {
      {30, kB, kWhite},    // n (0.5, -0.5): u 0.75, v 0.75
      {-30, kB, kGreen},   // n (0.5, 0.5): u 0.75, v 0.25
      {30, -kB, kBlue},    // n (-0.5, -0.5): u 0.25, v 0.75
      {-30, -kB, kRed},    // n (-0.5, 0.5): u 0.25, v 0.25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ax) + ", " + std::to_string(c.ay));
    SetObjectRotation(1, c.ax, c.ay, 0);
    ExpectCentre(c.colour);
  }
}

// The same unturned plane seen by a turned camera: the view V = RotY(30) x RotX(-35.26) takes the
// normal (0, 0, 1) to (0.5, 0.5, 0.71) in camera space (u 0.75, v 0.25: green), although in
// world space it faces straight down +z. The plane sits where the camera looks.
TEST_F(TextureMappingTest, SphereMapFollowsTheView) {
  UsePerspectiveView();
  const mathx::Matrix view =
      mathx::MatrixMultiply(mathx::MatrixRotationY(30.0f * 0.017453292f), mathx::MatrixRotationX(-kB * 0.017453292f));
  gfx::Matrix v;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) v.m[r][c] = view.m[r][c];
  device()->SetTransform(gfx::D3DTS_VIEW, &v);
  // The camera looks along the third column of the view (its look axis in world space). A new
  // plane is turned 180 degrees about y; unturned, its normal is +z.
  SetObjectPosition(1, 10 * view.m[0][2], 10 * view.m[1][2], 10 * view.m[2][2]);
  SetObjectRotation(1, 0, 0, 0);
  ExpectCentre(kGreen);
}

// A cube DDS of 4 x 4 faces, one level, A8R8G8B8 (B, G, R, A bytes), each face one colour.
std::string WriteCubeFile() {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("zarvo_cube_" + std::to_string(getpid()) + ".dds")).string();
  std::vector<uint32_t> words(32, 0u);
  words[0] = 0x20534444u;                 // "DDS "
  words[1] = 124;                         // header size
  words[2] = 0x1u | 0x2u | 0x4u | 0x1000u;  // caps, height, width, pixel format
  words[3] = 4, words[4] = 4, words[5] = 16;
  words[19] = 32;                         // pixel format size
  words[20] = 0x40u | 0x1u;               // RGB with alpha
  words[22] = 32;
  words[23] = 0x00FF0000u, words[24] = 0x0000FF00u, words[25] = 0x000000FFu, words[26] = 0xFF000000u;
  words[27] = 0x1000u | 0x8u;             // texture, complex
  words[28] = 0x200u | 0xFC00u;           // cube map with all six faces
  for (uint32_t colour : kFaces) words.insert(words.end(), 16, colour);
  std::ofstream out(path, std::ios::binary);
  for (uint32_t w : words) {
    const char bytes[4] = {char(w & 255), char(w >> 8 & 255), char(w >> 16 & 255), char(w >> 24 & 255)};
    out.write(bytes, 4);
  }
  return path;
}

// The plane's normal (0, 0, 1) turned by RotY(b) is (sin b, 0, cos b), by RotX(a) (0, -sin a,
// cos a). Seen from the origin down +z (e = (0, 0, 1) at the centre pixel): unturned, r = (0, 0, -1);
// turned 45 degrees about y, r = (0, 0, 1) - 2 (0.71) (0.71, 0, 0.71) = (-1, 0, 0); about x,
// r = (0, 1, 0). The last case turns the camera to look down +x (view RotY(-90)) at a plane
// turned to face +x: r = (0, 0, -1) in camera space, which the inverse view makes (-1, 0, 0).
TEST_F(TextureMappingTest, CubeMapTakesTheReflectionInWorldSpace) {
  const std::string path = WriteCubeFile();
  LoadImage(path.c_str(), 3, 2);
  std::filesystem::remove(path);
  ASSERT_EQ(errorCode(), 0);
  TextureObject(1, 3);
  SetObjectTextureMapping(1, 2);
  struct Case {
    float ax, ay;
    bool turnedView;
    uint32_t colour;
  };
  const Case cases[] = {
      {0, 0, false, kMagenta},  // -z
      {0, 45, false, kGreen},   // -x
      {0, -45, false, kRed},    // +x
      {45, 0, false, kBlue},    // +y
      {-45, 0, false, kWhite},  // -y
      {0, 90, true, kGreen},    // -x in world space, -z in camera space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ax) + ", " + std::to_string(c.ay) + (c.turnedView ? ", turned view" : ""));
    UsePerspectiveView();
    if (c.turnedView) {
      const mathx::Matrix view = mathx::MatrixRotationY(-90.0f * 0.017453292f);
      gfx::Matrix v;
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) v.m[r][k] = view.m[r][k];
      device()->SetTransform(gfx::D3DTS_VIEW, &v);
      SetObjectPosition(1, 10, 0, 0);
    } else {
      SetObjectPosition(1, 0, 0, 10);
    }
    SetObjectRotation(1, c.ax, c.ay, 0);
    ExpectCentre(c.colour);
  }
}

}  // namespace
}  // namespace zarvo::test
