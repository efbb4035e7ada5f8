// Effects across a new display device: a mode change makes a new device, and every effect
// must move to it (the old one took the effect's shaders with it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "object_fixture.h"
#include "zarvo/display.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWhiteEffect = R"(
float4x4 Wvp : WORLDVIEWPROJECTION;
float4 VS(float4 position : POSITION) : POSITION { return mul(position, Wvp); }
float4 PS() : COLOR { return float4(1, 1, 1, 1); }
technique White { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// Also run under the sanitizers, where a stale device is a reported use after free.
class EffectDeviceRobustness : public ObjectTest {};

TEST_F(EffectDeviceRobustness, AnEffectStillDrawsAfterTheDisplayMadeANewDevice) {
  const fs::path file = fs::temp_directory_path() / ("zarvo-effect-device-" + std::to_string(::getpid()) + ".fx");
  std::ofstream(file) << kWhiteEffect;
  LoadEffect(file.c_str(), 1, 0);
  ASSERT_EQ(errorCode(), 0) << GetEffectErrors();
  CreateBoxObject(1, 20, 20, 20);
  SetObjectPosition(1, 0, 0, 100);
  SetObjectLighting(1, 0);
  SetObjectEffect(1, 1);
  UseOrthographicView();
  DrawObjects();
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {255, 255, 255}, 0));
  // Each of these makes a new device.
  ChangeDisplayMode(640, 480, 32);
  ASSERT_EQ(errorCode(), 0);
  SwitchToFullScreen();
  SwitchToWindowed();
  UseOrthographicView();
  DrawObjects();
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {255, 255, 255}, 0));
  fs::remove(file);
}

}  // namespace
}  // namespace zarvo::test
