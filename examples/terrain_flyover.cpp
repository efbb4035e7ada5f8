// Terrain flyover: rolling hills built on a terrain grid, textured from a four-cell atlas drawn
// with the 2D commands, lit by a low sun and fading into fog. The camera glides forward over the
// ground; the arrow keys speed it up, slow it down and turn it. Escape or closing the window ends it.
//
// When it ends it prints how many triangles the last frame drew; the test suite runs it headless
// with ZARVO_EXIT_AFTER_FRAMES, which makes the engine end it after that many frames.
#include <cmath>
#include <cstdio>

#include "zarvo/zarvo.h"

namespace {

constexpr int kTerrain = 1;
constexpr int kAtlas = 1;
constexpr int kTiles = 64;
constexpr float kSize = 1280.0f;
constexpr float kTile = kSize / kTiles;
constexpr float kHover = 12.0f;

float HillHeight(int x, int z) {
  const float fx = float(x), fz = float(z);
  return 30.0f * std::sin(fx * 0.21f) * std::cos(fz * 0.17f) + 18.0f * std::sin((fx + fz) * 0.09f) + 40.0f;
}

// Four 64 x 64 cells: sand, grass, rock and snow, each speckled so that the texture shows.
void DrawAtlas() {
  const uint32_t base[4] = {zarvo::MakeColor(200, 180, 120), zarvo::MakeColor(60, 140, 50),
                            zarvo::MakeColor(120, 110, 100), zarvo::MakeColor(235, 235, 245)};
  zarvo::ClearSurface(0xFF000000);
  for (int cell = 0; cell < 4; ++cell) {
    const int left = (cell % 2) * 64, top = (cell / 2) * 64;
    zarvo::SetInk(base[cell], 0);
    zarvo::DrawBox(left, top, left + 64, top + 64);
    for (int i = 0; i < 120; ++i) {
      const int x = left + zarvo::RandomInteger(62), y = top + zarvo::RandomInteger(62);
      const int shade = 20 + zarvo::RandomInteger(40);
      zarvo::SetInk(zarvo::MakeColor(shade, shade, shade), 0);
      zarvo::DrawBox(x, y, x + 2, y + 2);
    }
  }
  zarvo::GrabImage(kAtlas, 0, 0, 128, 128);
}

void BuildTerrain() {
  zarvo::CreateTerrain(kTerrain, kSize, kSize, kTiles, kTiles);
  zarvo::SetTerrainTexture(kTerrain, kAtlas, 2, 2);
  zarvo::SetTerrainTileInset(kTerrain, 1.0f / 128, 1.0f / 128);  // keeps filtering inside each cell
  for (int z = 0; z <= kTiles; ++z)
    for (int x = 0; x <= kTiles; ++x) {
      zarvo::SetTerrainPointHeight(kTerrain, x, z, HillHeight(x, z));
      // The normal from the slopes towards the neighbouring points.
      const float sx = (HillHeight(x + 1, z) - HillHeight(x - 1, z)) / (2 * kTile);
      const float sz = (HillHeight(x, z + 1) - HillHeight(x, z - 1)) / (2 * kTile);
      const float length = std::sqrt(sx * sx + 1 + sz * sz);
      zarvo::SetTerrainPointNormal(kTerrain, x, z, -sx / length, 1 / length, -sz / length);
    }
  for (int z = 0; z < kTiles; ++z)
    for (int x = 0; x < kTiles; ++x) {
      const float h = HillHeight(x, z);
      zarvo::SetTerrainTileImage(kTerrain, x, z, h < 20 ? 1 : h < 55 ? 2 : h < 75 ? 3 : 4);
    }
  zarvo::RefreshTerrain(kTerrain);
}

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Terrain flyover");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);
  DrawAtlas();
  BuildTerrain();

  zarvo::MakeLightDirectional(0, -0.5f, -0.6f, 0.6f);
  zarvo::SetLightColorRGB(0, 255, 240, 210);
  zarvo::SetAmbientLevel(35);
  zarvo::SetFogColorRGB(170, 190, 220);
  zarvo::SetFogRange(200, 700);
  zarvo::EnableFog();
  zarvo::ShowCameraBackdrop();
  zarvo::SetCameraBackdropColor(0xFFAABEDC);  // the sky, in the fog's colour
  zarvo::SetCameraDepthRange(1, 800);
  zarvo::SetCameraPosition(kSize / 2, 0, 40);
  zarvo::SetCameraAngles(8, 0, 0);

  float speed = 1.5f;
  while (zarvo::ShouldContinue()) {
    if (zarvo::UpKey()) speed = std::fmin(speed + 0.05f, 6.0f);
    if (zarvo::DownKey()) speed = std::fmax(speed - 0.05f, 0.0f);
    float heading = zarvo::GetCameraAngleY();
    if (zarvo::LeftKey()) heading -= 1.5f;
    if (zarvo::RightKey()) heading += 1.5f;
    zarvo::SetCameraAngles(8, heading, 0);
    zarvo::AdvanceCamera(speed);
    // Hover over the ground; leaving the grid brings the camera back in on the other side.
    float x = zarvo::GetCameraPositionX(), z = zarvo::GetCameraPositionZ();
    x = std::fmod(std::fmod(x, kSize) + kSize, kSize);
    z = std::fmod(std::fmod(z, kSize) + kSize, kSize);
    zarvo::SetCameraPosition(x, zarvo::GetTerrainGroundHeight(kTerrain, x, z) + kHover, z);
    zarvo::RenderFrame();
  }
  std::printf("terrain flyover: drew %d triangles\n", zarvo::GetPolygonsDrawn());
  zarvo::DestroyTerrain(kTerrain);
  zarvo::DeleteImage(kAtlas);
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
