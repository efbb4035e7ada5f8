// Light commands against a started engine: start-up state, the stated formulas, errors, reset.
#include <gtest/gtest.h>

#include <bit>

#include "core/engine.h"
#include "display/module.h"
#include "light/light_services.h"
#include "platform/gfx/device.h"
#include "support/engine_fixture.h"
#include "zarvo/light.h"
#include "zarvo/maths.h"

namespace zarvo::test {
namespace {

// Starts the engine with its default modules, so a display device exists. The helpers read values
// back from that device to compare what the commands store with what reaches the device.
class LightTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(StartEngine(0, 640, 480), 0);
  }
  gfx::Device& device() { return *display::GetDisplayDevice(); }
  uint32_t RenderState(gfx::RenderStateType state) {
    // value starts at 0, so a state the device does not fill reads as 0.
    uint32_t value = 0;
    device().GetRenderState(state, &value);
    return value;
  }
  gfx::Light DeviceLight(int id) {
    gfx::Light l;
    device().GetLight(uint32_t(id), &l);
    return l;
  }
};

TEST_F(LightTest, StartUpStateOfLightZeroAmbientAndFog) {
  // Light 0 exists from the start as kind 1, a directional device light. Its own range reads 1000
  // while the device holds 5000, as for any directional light. The ambient 0xFF3F3F3F is what
  // level 25 of white gives.
  EXPECT_EQ(GetLightKind(0), 1);
  EXPECT_FLOAT_EQ(GetLightDirectionX(0), 0.1f);
  EXPECT_FLOAT_EQ(GetLightDirectionY(0), -0.7f);
  EXPECT_FLOAT_EQ(GetLightDirectionZ(0), 0.2f);
  EXPECT_FLOAT_EQ(GetLightRange(0), 1000.0f);
  EXPECT_EQ(GetLightEnabled(0), 1);
  const gfx::Light l = DeviceLight(0);
  EXPECT_EQ(l.Type, gfx::D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(l.Diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(l.Specular.r, 0.0f);
  EXPECT_FLOAT_EQ(l.Range, 5000.0f);
  int32_t on = 0;
  device().GetLightEnable(0, &on);
  EXPECT_NE(on, 0);
  EXPECT_EQ(RenderState(gfx::D3DRS_AMBIENT), 0xFF3F3F3Fu);
  EXPECT_EQ(RenderState(gfx::D3DRS_FOGENABLE), 0u);
  EXPECT_EQ(core().fogFlag, 0);
  EXPECT_FLOAT_EQ(light::GetFogStart(), 0.0f);
  EXPECT_FLOAT_EQ(light::GetFogEnd(), 3000.0f);
}

TEST_F(LightTest, AmbientLevelTruncatesEachChannel) {
  struct Case {
    int level;
    uint32_t colour;
    uint32_t state;
  };
  // Each channel becomes channel × level / 100, truncated. 255 × 25 / 100 = 63.75 gives 0x3F, 0x0A
  // × 33 / 100 = 3.3 gives 3, and 0x80, 0x40, 0x20 at level 50 give 0x40, 0x20, 0x10. Alpha is
  // 0xFF in every case here.
  const Case cases[] = {
      {100, 0xFFFFFF, 0xFFFFFFFFu}, {0, 0xFFFFFF, 0xFF000000u}, {25, 0xFFFFFF, 0xFF3F3F3Fu},
      {200, 0xFFFFFF, 0xFFFEFEFEu},  // 510 wraps to 254
      {50, 0x804020, 0xFF402010u},   {33, 0x0A0A0A, 0xFF030303u},
  };
  for (const Case& c : cases) {
    // The colour is set before the level each time, and the level applies to that colour.
    SetAmbientColor(c.colour);
    SetAmbientLevel(c.level);
    EXPECT_EQ(RenderState(gfx::D3DRS_AMBIENT), c.state) << c.level;
  }
}

TEST_F(LightTest, ANewLightIsAPointLightWhoseRangeSetsItsAttenuation) {
  // A new light is a point light whose quadratic attenuation is 1 / (range / 3)². Range 1000 gives
  // 1 / 333.33², and range 30 gives 1 / 10² = 0.01.
  CreateLight(4);
  EXPECT_EQ(GetLightKind(4), 2);
  EXPECT_FLOAT_EQ(GetLightRange(4), 1000.0f);
  gfx::Light l = DeviceLight(4);
  EXPECT_EQ(l.Type, gfx::D3DLIGHT_POINT);
  EXPECT_FLOAT_EQ(l.Attenuation0, 1.0f);
  EXPECT_FLOAT_EQ(l.Attenuation2, 1.0f / (333.33334f * 333.33334f));
  SetLightRange(4, 30);
  l = DeviceLight(4);
  EXPECT_FLOAT_EQ(l.Range, 30.0f);
  EXPECT_FLOAT_EQ(l.Attenuation2, 0.01f);  // 1 / (1 + 0.01 * 30^2) = a tenth at the range
  // Range 0: no light rather than an infinite attenuation.
  SetLightRange(4, 0);
  l = DeviceLight(4);
  EXPECT_FLOAT_EQ(l.Range, 0.0f);
  EXPECT_FLOAT_EQ(l.Attenuation2, 0.0f);
}

TEST_F(LightTest, KindsKeepTheRangeApartFromTheDeviceRange) {
  // Directional lights send 5000 to the device but keep the light's own range, so going back to a
  // point light restores 60. Spot angles reach the device in radians, degrees × 0.017453292, and
  // the -1 on Y comes from MakeLightDirectional.
  CreateLight(2);
  SetLightRange(2, 60);
  MakeLightDirectional(2, 0, -1, 0);
  EXPECT_FLOAT_EQ(DeviceLight(2).Range, 5000.0f);
  EXPECT_FLOAT_EQ(GetLightRange(2), 60.0f);
  MakeLightPoint(2, 1, 2, 3);
  EXPECT_FLOAT_EQ(DeviceLight(2).Range, 60.0f);
  SetLightPosition(2, 5, 5, 5);
  MakeLightSpot(2, 20, 40);
  const gfx::Light l = DeviceLight(2);
  EXPECT_EQ(l.Type, gfx::D3DLIGHT_SPOT);
  EXPECT_FLOAT_EQ(GetLightPositionX(2), 0.0f);
  EXPECT_FLOAT_EQ(l.Direction.y, -1.0f);
  EXPECT_FLOAT_EQ(l.Theta, 20 * 0.017453292f);
  EXPECT_FLOAT_EQ(l.Phi, 40 * 0.017453292f);
}

TEST_F(LightTest, StoredOnlySettersWaitForApplyLight) {
  CreateLight(3);
  // SetLightSpecular only stores the value: the device keeps 1.0 in green until ApplyLight sends
  // the stored 0.25.
  SetLightSpecular(3, 1, 0.5f, 0.25f, 0.125f);
  EXPECT_FLOAT_EQ(DeviceLight(3).Specular.g, 1.0f);
  ApplyLight(3);
  EXPECT_FLOAT_EQ(DeviceLight(3).Specular.g, 0.25f);
}

TEST_F(LightTest, AnglesAndAimSetTheDirection) {
  SetLightAngles(0, 0, 90, 0);  // +Z turned a quarter about Y is +X
  EXPECT_NEAR(GetLightDirectionX(0), 1.0f, 1e-6f);
  EXPECT_NEAR(GetLightDirectionZ(0), 0.0f, 1e-6f);
  SetLightPosition(0, 0, 10, 0);
  // Aiming from (0, 10, 0) at the origin points straight down, (0, -1, 0).
  AimLightAt(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(GetLightDirectionY(0), -1.0f);
  // 0x00FF8000 is split into bytes, and its green 0x80 = 128 reaches the device as 128 / 255.
  SetLightColor(0, 0x00FF8000);
  EXPECT_FLOAT_EQ(DeviceLight(0).Diffuse.g, 128.0f / 255.0f);
}

TEST_F(LightTest, FogColourRangeAndEnable) {
  SetFogColorRGB(255, 0, 0);
  EXPECT_EQ(RenderState(gfx::D3DRS_FOGCOLOR), 0x00FF0000u);
  SetFogColor(0xFF00FF00u);
  EXPECT_EQ(RenderState(gfx::D3DRS_FOGCOLOR), 0xFF00FF00u);
  // EnableFog writes the colour again as 0x00FF0000, the value from SetFogColorRGB rather than the
  // later SetFogColor, and sets linear vertex fog. SetFogEnd then replaces only the end that
  // SetFogRange set.
  EnableFog();
  EXPECT_EQ(RenderState(gfx::D3DRS_FOGCOLOR), 0x00FF0000u);
  EXPECT_EQ(RenderState(gfx::D3DRS_FOGENABLE), 1u);
  EXPECT_EQ(RenderState(gfx::D3DRS_FOGVERTEXMODE), uint32_t(gfx::D3DFOG_LINEAR));
  EXPECT_EQ(core().fogFlag, 1);
  SetFogRange(10, 20);
  SetFogEnd(500);
  // Render states hold the fog distances as float bits, hence the bit_cast.
  EXPECT_EQ(std::bit_cast<float>(RenderState(gfx::D3DRS_FOGSTART)), 10.0f);
  EXPECT_EQ(std::bit_cast<float>(RenderState(gfx::D3DRS_FOGEND)), 500.0f);
  DisableFog();
  EXPECT_EQ(RenderState(gfx::D3DRS_FOGENABLE), 0u);
  EXPECT_EQ(core().fogFlag, 0);
  EnableSpecular();
  EXPECT_EQ(RenderState(gfx::D3DRS_SPECULARENABLE), 1u);
  EnableNormalization();
  EXPECT_EQ(RenderState(gfx::D3DRS_NORMALIZENORMALS), 1u);
}

TEST_F(LightTest, Errors) {
  struct Case {
    void (*run)();
    int code;
  };
  // Creating or destroying light 0 sets 7305. Numbers out of range, such as 22000001 and -3, set
  // 7301, and commands on a light never created set 7303.
  const Case cases[] = {
      {[] { CreateLight(0); }, 7305},
      {[] { DestroyLight(0); }, 7305},
      {[] { CreateLight(22000001); }, 7301},
      {[] { CreateLight(-3); }, 7301},
      {[] { MakeLightPoint(-1, 0, 0, 0); }, 7301},
      {[] { MakeLightPoint(9, 0, 0, 0); }, 7303},
      {[] { SetLightSpecular(-1, 0, 0, 0, 0); }, 7303},
      {[] { LightExists(22000001); }, 7301},
      {[] { StoreLightPositionInVector(55, 0); }, 7801},
      {[] { DestroyLight(8); }, 7303},
  };
  for (const Case& c : cases) {
    clearError();
    c.run();
    EXPECT_EQ(errorCode(), c.code);
  }
  clearError();
  CreateLight(1);
  CreateLight(1);
  // Creating a number that already exists sets 7302.
  EXPECT_EQ(errorCode(), 7302);
  clearError();
  MakeLightPoint(0, 1, 2, 3);  // light 0 takes every other command
  EXPECT_EQ(errorCode(), 0);
  // A missing light reads as kind -1.
  EXPECT_EQ(GetLightKind(77), -1);
}

TEST_F(LightTest, VectorBridge) {
  // Vector 1 is made with maths commands, and -0.7 is light 0's start-up Y direction stored back
  // into it.
  CreateVector3(1);
  SetVector3(1, 4, 5, 6);
  SetLightPositionFromVector(0, 1);
  EXPECT_FLOAT_EQ(GetLightPositionY(0), 5.0f);
  StoreLightDirectionInVector(1, 0);
  EXPECT_FLOAT_EQ(GetYVector3(1), -0.7f);
}

TEST_F(LightTest, ADeviceResetLeavesOnlyLightZeroWithItsStartUpSettings) {
  CreateLight(7);
  SetAmbientLevel(80);
  EnableFog();
  auto& hooks = GetModuleHooks();
  // RefreshD3D(0) followed by RefreshD3D(1) runs a device reset. Created lights are gone, and
  // ambient, fog and light 0 return to their start-up values.
  hooks.Module(ModuleId::Lights).RefreshD3D(0);
  hooks.Module(ModuleId::Lights).RefreshD3D(1);
  EXPECT_EQ(LightExists(7), 0);
  MakeLightPoint(7, 0, 0, 0);
  EXPECT_EQ(errorCode(), 7303);
  EXPECT_EQ(GetLightKind(0), 1);
  EXPECT_EQ(RenderState(gfx::D3DRS_AMBIENT), 0xFF3F3F3Fu);
  EXPECT_EQ(core().fogFlag, 0);
}

}  // namespace
}  // namespace zarvo::test
