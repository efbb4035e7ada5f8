// Vertex lighting and fog of the fixed-function emulation.
#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

struct LitVertex {  // XYZ | NORMAL
  float x, y, z;
  float nx, ny, nz;
};

class LightingTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    SetPixelProjection();  // the camera looks along +z
    dev().SetRenderState(D3DRS_LIGHTING, 1);
    dev().SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    dev().SetTexture(0, nullptr);
    dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Material m;
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {1, 1, 1, 1};
    dev().SetMaterial(&m);
  }

  // A 20 x 20 square at depth z facing the camera; returns the colour at (x, y).
  uint32_t DrawAndRead(uint32_t x, uint32_t y, float z = 0.5f) {
    const LitVertex v[6] = {{-0.5f, -0.5f, z, 0, 0, -1}, {19.5f, -0.5f, z, 0, 0, -1}, {-0.5f, 19.5f, z, 0, 0, -1},
                            {19.5f, -0.5f, z, 0, 0, -1}, {19.5f, 19.5f, z, 0, 0, -1}, {-0.5f, 19.5f, z, 0, 0, -1}};
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(LitVertex)), D3D_OK);
    return Rgb(ReadTarget()[y * kWidth + x]);
  }
};

void ExpectColor(uint32_t actual, uint32_t expected) {
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(int((actual >> shift) & 0xFF), int((expected >> shift) & 0xFF), 2)
        << std::hex << actual << " vs " << expected;
}

TEST_F(LightingTest, AmbientAndDirectionalLight) {
  dev().SetRenderState(D3DRS_AMBIENT, 0xFF202020u);
  ExpectColor(DrawAndRead(5, 5), 0x202020);  // no lights: emissive + ambient only
  Light sun;
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
  sun.Direction = {0.0f, 0.0f, 1.0f};
  ASSERT_EQ(dev().SetLight(3, &sun), D3D_OK);
  ExpectColor(DrawAndRead(5, 5), 0x202020);  // set but not enabled
  ASSERT_EQ(dev().LightEnable(3, 1), D3D_OK);
  ExpectColor(DrawAndRead(5, 5), 0x9F60FF);  // 0x20 + diffuse * N.L
  sun.Direction = {0.0f, 0.0f, -1.0f};       // lit from behind
  dev().SetLight(3, &sun);
  ExpectColor(DrawAndRead(5, 5), 0x202020);
  int32_t enabled = 0;
  EXPECT_EQ(dev().GetLightEnable(3, &enabled), D3D_OK);
  EXPECT_EQ(enabled, 1);
  for (uint32_t i = 10; i < 17; ++i) EXPECT_EQ(dev().LightEnable(i, 1), D3D_OK);
  EXPECT_EQ(dev().LightEnable(17, 1), D3DERR_INVALIDCALL);  // eight at most
}

// Specular light comes and goes with the material's specular colour (the program drops the term
// while it is black). Facing the light and a distant viewer, N.H = 1: colour = diffuse + specular.
TEST_F(LightingTest, SpecularFollowsTheMaterial) {
  Light sun;
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Diffuse = {1, 1, 1, 1};
  sun.Specular = {1, 1, 1, 1};
  sun.Direction = {0.0f, 0.0f, 1.0f};
  ASSERT_EQ(dev().SetLight(0, &sun), D3D_OK);
  ASSERT_EQ(dev().LightEnable(0, 1), D3D_OK);
  dev().SetRenderState(D3DRS_SPECULARENABLE, 1);
  dev().SetRenderState(D3DRS_LOCALVIEWER, 0);  // the viewer along -z everywhere
  Material m;
  m.Diffuse = {0.25f, 0.25f, 0.25f, 1};
  m.Power = 8;
  ASSERT_EQ(dev().SetMaterial(&m), D3D_OK);
  ExpectColor(DrawAndRead(5, 5), 0x404040);  // black specular
  m.Specular = {0.5f, 0.25f, 0, 1};
  ASSERT_EQ(dev().SetMaterial(&m), D3D_OK);
  ExpectColor(DrawAndRead(5, 5), 0xBF8040);  // 0x40 + (127.5, 63.75, 0)
  dev().SetRenderState(D3DRS_SPECULARENABLE, 0);
  ExpectColor(DrawAndRead(5, 5), 0x404040);
  dev().SetRenderState(D3DRS_SPECULARENABLE, 1);
  m.Specular = {0, 0, 0, 1};
  ASSERT_EQ(dev().SetMaterial(&m), D3D_OK);
  ExpectColor(DrawAndRead(5, 5), 0x404040);
}

TEST_F(LightingTest, PointLightRangeAttenuationAndSpotCone) {
  Light lamp;
  lamp.Type = D3DLIGHT_POINT;
  lamp.Diffuse = {1, 1, 1, 1};
  lamp.Position = {10.0f, 10.0f, -100.0f};
  lamp.Range = 1000.0f;
  lamp.Attenuation0 = 2.0f;
  dev().SetLight(0, &lamp);
  dev().LightEnable(0, 1);
  ExpectColor(DrawAndRead(10, 10), 0x808080);
  lamp.Range = 50.0f;  // the square is out of reach
  dev().SetLight(0, &lamp);
  ExpectColor(DrawAndRead(10, 10), 0x000000);
  Light spot;
  spot.Type = D3DLIGHT_SPOT;
  spot.Diffuse = {1, 1, 1, 1};
  spot.Position = {10.0f, 10.0f, -10.0f};
  spot.Direction = {0.0f, 0.0f, 1.0f};
  spot.Range = 1000.0f;
  spot.Attenuation0 = 1.0f;
  spot.Theta = 2.6f;  // lighting is per vertex: the cone must hold the square's corners
  spot.Phi = 2.8f;
  spot.Falloff = 1.0f;
  dev().SetLight(0, &spot);
  EXPECT_NEAR(int(DrawAndRead(10, 10) & 0xFF), 150, 6);  // inside the cone: N.L at the corners is 0.58
  spot.Theta = 0.2f;
  spot.Phi = 0.4f;
  dev().SetLight(0, &spot);
  EXPECT_EQ(DrawAndRead(10, 10), 0u);  // the corners are outside a narrow cone
}

TEST_F(LightingTest, FogFromVertexAlphaAndFromDepth) {
  dev().SetRenderState(D3DRS_LIGHTING, 0);
  dev().SetRenderState(D3DRS_FOGENABLE, 1);
  dev().SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FFu);
  // Pre-transformed vertices carry their fog factor in the specular alpha.
  struct FogVertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
  };
  auto quad = [](uint32_t specular) {
    return std::array<FogVertex, 4>{{{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000u, specular},
                                     {3.5f, -0.5f, 0.5f, 1, 0xFFFF0000u, specular},
                                     {-0.5f, 3.5f, 0.5f, 1, 0xFFFF0000u, specular},
                                     {3.5f, 3.5f, 0.5f, 1, 0xFFFF0000u, specular}}};
  };
  dev().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
  for (auto [specular, expected] : {std::pair{0xFF000000u, 0xFF0000u}, std::pair{0x00000000u, 0x0000FFu}}) {
    auto q = quad(specular);
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q.data(), sizeof(FogVertex));
    ExpectColor(Rgb(ReadTarget()[kWidth + 1]), expected);
  }
  // Linear table fog by depth: z 0.5 between start 0 and end 1 is half fogged.
  const float start = 0.0f, end = 1.0f;
  uint32_t bits;
  std::memcpy(&bits, &start, 4);
  dev().SetRenderState(D3DRS_FOGSTART, bits);
  std::memcpy(&bits, &end, 4);
  dev().SetRenderState(D3DRS_FOGEND, bits);
  dev().SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  dev().SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  dev().SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0000u);
  ExpectColor(DrawAndRead(5, 5, 0.5f), 0x800080);
}

}  // namespace
}  // namespace zarvo::gfx::test
