// Shader effects on objects: the semantic table, textures an effect cannot load, the effect
// table and its sharing, the built-in effects drawn and checked pixel by pixel against values
// worked out by hand, and what the window shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "display/module.h"
#include "object_fixture.h"
#include "objects/effect_objects.h"
#include "platform/effects/effect.h"
#include "platform/effects/effect_compiler.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texfile/texture_file.h"
#include "support/window_pixels.h"
#include "zarvo/camera.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

class EffectTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    folder_ = fs::temp_directory_path() / ("zarvo-effects-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    ObjectTest::TearDown();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // A directional light 0 shining along the direction.
  void SetLight(float x, float y, float z) {
    gfx::Light light;
    light.Type = gfx::D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {x, y, z};
    device()->SetLight(0, &light);
    device()->LightEnable(0, 1);
  }

  objects::cSpecialEffect* EffectOf(int object) { return firstMesh(object).effect.get(); }

  std::vector<float> Values(objects::cSpecialEffect* e, const char* parameter) {
    const int index = e->Effect()->Description().FindParameter(parameter);
    std::vector<float> values(16, -1.0f);
    values.resize(e->Effect()->GetFloats(index, values.data(), values.size()));
    return values;
  }

  fs::path folder_;
};

// Parameters bound by semantic and annotation, in any case, later ones winning; a texture that
// is named but missing sets its stage bit.
constexpr const char* kProbeEffect = R"(
float4x4 Wvp : WORLDVIEWPROJECTION;
float4x4 EarlyInverse : worldit = {7,7,7,7, 7,7,7,7, 7,7,7,7, 7,7,7,7};
float4x4 LateInverse : WorldInverse;
float4 Light < string UIDirectional = "light"; >;
float4 Eye : CameraPosition;
float Now : TIME;
texture Missing < string ResourceName = "no_such_texture.png"; >;
texture Unnamed;
sampler2D MissingSampler = sampler_state { Texture = <Missing>; };
sampler2D UnnamedSampler = sampler_state { Texture = <Unnamed>; };
struct Out { float4 position : POSITION; float4 colour : COLOR0; };
Out ProbeVS(float4 position : POSITION) {
  Out o;
  o.position = mul(position, Wvp);
  o.colour = float4(Light.xyz + Eye.xyz, 1) * Now + LateInverse[0] + EarlyInverse[0];
  return o;
}
float4 ProbePS(float4 colour : COLOR0) : COLOR {
  return float4(1, 1, 1, 1) + 0 * (tex2D(MissingSampler, float2(0, 0)) + tex2D(UnnamedSampler, float2(0, 0))) * colour;
}
technique Probe { pass P0 { VertexShader = compile vs_2_0 ProbeVS(); PixelShader = compile ps_2_0 ProbePS(); } }
)";

TEST_F(EffectTest, SemanticsReceiveTheirValuesAndTheLaterParameterWins) {
  const std::string file = WriteFile("probe.fx", kProbeEffect);
  UseOrthographicView();
  SetLight(0.0f, 0.0f, 2.0f);
  CreateBoxObject(1, 10, 10, 10);
  SetObjectPosition(1, 3, 4, 200);
  ApplyEffectFileToObject(1, file.c_str(), 1);
  ASSERT_EQ(errorCode(), 0) << GetEffectErrors();
  objects::cSpecialEffect* e = EffectOf(1);
  ASSERT_NE(e, nullptr);
  // Texture 0 is named but missing, texture 1 names nothing: both come from the mesh.
  EXPECT_EQ(e->stageMask, 0b11u);
  EXPECT_FALSE(e->transpose);
  DrawObjects();

  // W: translation (3, 4, 200); V: identity; P: orthographic 640 x 480, depth 1..1000.
  const float sx = 2.0f / 640.0f, sy = 2.0f / 480.0f, sz = 1.0f / 999.0f, tz = -1.0f / 999.0f;
  const std::vector<float> wvp = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 3 * sx, 4 * sy, 200 * sz + tz, 1};
  const std::vector<float> got = Values(e, "Wvp");
  ASSERT_EQ(got.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[size_t(i)], wvp[size_t(i)], 1e-6f) << "element " << i;
  const std::vector<float> inverse = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, -4, -200, 1};
  EXPECT_EQ(Values(e, "LateInverse"), inverse);
  EXPECT_EQ(Values(e, "EarlyInverse"), std::vector<float>(16, 7.0f));
  EXPECT_EQ(Values(e, "Light"), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(Values(e, "Eye"), (std::vector<float>{0, 0, 0, 1}));
  // Milliseconds since the engine started, taken from the engine's clock.
  const float before = Values(e, "Now").at(0);
  time_.clock().Advance(1500);
  DrawObjects();
  EXPECT_EQ(Values(e, "Now"), std::vector<float>{before + 1500.0f});
  // The effect's pixel shader drew the box white.
  EXPECT_TRUE(NearRgb(ReadPixel(320 + 3, 240 - 4), {255, 255, 255}, 0));
}

// Matrices declared column_major are kept by columns: their registers get the transposed
// matrices and the "Transpose" entries the untransposed ones, so that the shader sees the
// values of the table either way. W is a translation by (3, 4, 200).
TEST_F(EffectTest, ColumnMajorMatricesAreUploadedTransposed) {
  const std::string file = WriteFile("columns.fx", R"(
column_major float4x4 Wvp : WORLDVIEWPROJECTION;
column_major float4x4 WorldT : WorldTranspose;
float4x4 World : World;
column_major float2x3 Initial = {1, 2, 3, 4, 5, 6};
struct Out { float4 position : POSITION; float4 colour : COLOR0; };
Out VS(float4 position : POSITION) {
  Out o;
  o.position = mul(position, Wvp);
  o.colour = float4(WorldT[0][3] / 10, WorldT[1][3] / 10, World[3][0] / 5, 1) + 0 * Initial[1][2];
  return o;
}
float4 PS(float4 colour : COLOR0) : COLOR { return colour; }
technique T { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
  UseOrthographicView();
  CreateBoxObject(1, 10, 10, 10);
  SetObjectPosition(1, 3, 4, 200);
  ApplyEffectFileToObject(1, file.c_str(), 0);
  ASSERT_EQ(errorCode(), 0) << GetEffectErrors();
  objects::cSpecialEffect* e = EffectOf(1);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->transpose);
  DrawObjects();
  const float sx = 2.0f / 640.0f, sy = 2.0f / 480.0f, sz = 1.0f / 999.0f, tz = -1.0f / 999.0f;
  // The registers hold the columns of W x V x P.
  const std::vector<float> columns = {sx, 0, 0, 3 * sx, 0, sy, 0, 4 * sy, 0, 0, sz, 200 * sz + tz, 0, 0, 0, 1};
  const std::vector<float> got = Values(e, "Wvp");
  ASSERT_EQ(got.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[size_t(i)], columns[size_t(i)], 1e-6f) << "element " << i;
  const std::vector<float> world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 200, 1};
  EXPECT_EQ(Values(e, "WorldT"), world);
  EXPECT_EQ(Values(e, "World"), world);
  EXPECT_EQ(Values(e, "Initial"), (std::vector<float>{1, 4, 2, 5, 3, 6}));
  // The shader placed the box by W x V x P and read W's transpose and W itself:
  // (3 / 10, 4 / 10, 3 / 5) of full scale.
  EXPECT_TRUE(NearRgb(ReadPixel(320 + 3, 240 - 4), {77, 102, 153}, 1));
  EXPECT_TRUE(NearRgb(ReadPixel(320 + 3 + 8, 240 - 4), {0, 0, 0}, 0));
}

TEST_F(EffectTest, EffectTableErrors) {
  const std::string file = WriteFile("probe.fx", kProbeEffect);
  struct Case {
    int id;
    const char* file;
    int error;
  };
  const Case cases[] = {{0, file.c_str(), 7721}, {65536, file.c_str(), 7721}, {5, "no_such_effect.fx", 105}};
  for (const Case& c : cases) {
    clearError();
    LoadEffect(c.file, c.id, 0);
    EXPECT_EQ(errorCode(), c.error) << c.id;
  }
  clearError();
  LoadEffect(file.c_str(), 5, 0);
  EXPECT_EQ(errorCode(), 0) << GetEffectErrors();
  EXPECT_EQ(EffectExists(5), 1);
  LoadEffect(file.c_str(), 5, 0);
  EXPECT_EQ(errorCode(), 7723);
  clearError();
  DeleteEffect(6);
  EXPECT_EQ(errorCode(), 7722);
  clearError();
  DeleteEffect(5);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(EffectExists(5), 0);
}

TEST_F(EffectTest, AssemblyShadersAreRefusedWithTheCompilersText) {
  const std::string file = WriteFile("asm.fx", R"(
float4x4 Wvp : WORLDVIEWPROJECTION;
technique Old { pass P0 { VertexShader = asm { vs_1_1
  dcl_position v0
  m4x4 oPos, v0, c0 }; } }
)");
  LoadEffect(file.c_str(), 3, 0);
  EXPECT_EQ(EffectExists(3), 0);
  EXPECT_NE(std::string(GetEffectErrors()).find("assembly"), std::string::npos) << GetEffectErrors();
  CreateBoxObject(1, 10, 10, 10);
  clearError();
  ApplyEffectFileToObject(1, file.c_str(), 0);
  EXPECT_EQ(errorCode(), 7703);
  EXPECT_EQ(firstMesh(1).effect, nullptr);
  // A missing object made for the effect is taken away again.
  clearError();
  ApplyEffectFileToObject(2, file.c_str(), 0);
  EXPECT_EQ(errorCode(), 7703);
  EXPECT_EQ(ObjectExists(2), 0);
}

constexpr const char* kWhiteEffect = R"(
float4x4 Wvp : WORLDVIEWPROJECTION;
float4 VS(float4 position : POSITION) : POSITION { return mul(position, Wvp); }
float4 PS() : COLOR { return float4(1, 1, 1, 1); }
technique White { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

TEST_F(EffectTest, DeletingAnEffectThreeMeshesUseLeavesThemDrawable) {
  const std::string file = WriteFile("white.fx", kWhiteEffect);
  UseOrthographicView();
  LoadEffect(file.c_str(), 9, 0);
  ASSERT_EQ(errorCode(), 0) << GetEffectErrors();
  MakeSolidImage(20, 4, 4, 0xFF0000FFu);
  for (int id = 1; id <= 3; ++id) {
    CreateBoxObject(id, 20, 20, 20);
    SetObjectPosition(id, float(id * 60 - 120), 0, 100);
    TextureObject(id, 20);
    SetObjectLighting(id, 0);
    SetObjectEffect(id, 9);
    ASSERT_NE(EffectOf(id), nullptr);
  }
  DrawObjects();
  for (int id = 1; id <= 3; ++id) EXPECT_TRUE(NearRgb(ReadPixel(320 + id * 60 - 120, 240), {255, 255, 255}, 0));
  DeleteEffect(9);
  EXPECT_EQ(errorCode(), 0);
  DrawObjects();
  for (int id = 1; id <= 3; ++id) {
    EXPECT_EQ(EffectOf(id), nullptr);
    EXPECT_EQ(firstMesh(id).usesEffectFile, 0);
    // Drawn again by the fixed-function stages with their own texture.
    EXPECT_TRUE(NearRgb(ReadPixel(320 + id * 60 - 120, 240), {0, 0, 255}, 1));
  }
}

TEST_F(EffectTest, AnEffectSharedByAnObjectsMeshesLivesUntilItsLastMeshGoes) {
  const std::string file = WriteFile("white.fx", kWhiteEffect);
  UseOrthographicView();
  // Three frames, each with a box of its own, side by side.
  objects::ObjectRecord* o = objects::CreateObjectWithFrames(1, "three", 3);
  ASSERT_NE(o, nullptr);
  int i = 0;
  for (objects::FrameRecord* frame : o->frameList) {
    const float x = float(i++ * 60 - 60);
    ASSERT_TRUE(objects::BuildBoxMesh(*frame->mesh, true, x - 10, -10, -10, x + 10, 10, 10, 274, 0xFFFFFFFFu));
  }
  ASSERT_TRUE(objects::FinaliseObject(1, *o, -1));
  SetObjectPosition(1, 0, 0, 100);
  ApplyEffectFileToObject(1, file.c_str(), 0);
  ASSERT_EQ(errorCode(), 0) << GetEffectErrors();
  const objects::cSpecialEffect* shared = o->meshList[0]->effect.get();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(o->meshList[1]->effect.get(), shared);
  EXPECT_EQ(o->meshList[2]->effect.get(), shared);
  // The mesh that loaded the effect goes first; the others keep drawing through it.
  o->frameList[0]->mesh.reset();
  objects::RebuildObjectLists(*o);
  o->bufferRefresh = 1;
  ASSERT_EQ(o->meshList.size(), 2u);
  EXPECT_EQ(o->meshList[0]->effect.use_count(), 2);
  DrawObjects(0xFF000000u);
  EXPECT_TRUE(NearRgb(ReadPixel(320 - 60, 240), {0, 0, 0}, 0));
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {255, 255, 255}, 0));
  EXPECT_TRUE(NearRgb(ReadPixel(320 + 60, 240), {255, 255, 255}, 0));
}

// The cartoon sphere under a light along the view: the lit share at a pixel at distance d
// from the centre of a sphere of radius r seen straight on is sqrt(1 - (d / r)^2), and the
// shade image's four texels cover a quarter of it each.
TEST_F(EffectTest, CartoonSphereShowsTheBandOfEachNormal) {
  UseOrthographicView();
  SetLight(0, 0, 1);
  MakeImage(1, 4, 1, {0xFF141414u, 0xFF505050u, 0xFFA0A0A0u, 0xFFF0F0F0u});
  MakeSolidImage(2, 4, 1, 0xFFFFFFFFu);
  CreateSphereObject(1, 200, 48, 48);
  SetObjectPosition(1, 0, 0, 300);
  SetCartoonShading(1, 1, 2);
  ASSERT_EQ(errorCode(), 0);
  ASSERT_NE(EffectOf(1), nullptr) << GetEffectErrors();
  DrawObjects();
  struct Case {
    int dx, dy;
    int band;
  };
  // d / r = 0, 0.48, 0.78, 0.927 give lit shares 1, 0.877, 0.626, 0.375.
  const Case cases[] = {{0, 0, 3}, {48, 0, 3}, {0, -48, 3}, {78, 0, 2}, {-78, 0, 2}, {0, 78, 2}, {93, 0, 1}, {0, -93, 1}};
  const int bands[4] = {0x14, 0x50, 0xA0, 0xF0};
  for (const Case& c : cases) {
    const int v = bands[c.band];
    EXPECT_TRUE(NearRgb(ReadPixel(320 + c.dx, 240 - c.dy), {v, v, v}, 0)) << c.dx << ", " << c.dy;
  }
  EXPECT_TRUE(NearRgb(ReadPixel(320 + 150, 240), {0, 0, 0}, 0));
}

// A flat quad facing the camera, its normal map tilting every normal toward +x by
// (0.6, 0, 0.8): lit by a light travelling along -x, the flat surface would be black, the
// bumped one shows 0.6 / |n| of its white texture (n as stored in 8 bits).
TEST_F(EffectTest, BumpMappingLightsAFlatQuadThroughItsNormalMap) {
  UseOrthographicView();
  SetLight(-1, 0, 0);
  MakeSolidImage(1, 8, 8, 0xFFFFFFFFu);
  MakeSolidImage(2, 8, 8, 0xFFCC80E5u);  // (204, 128, 229) = (0.6, 0.0039, 0.796)
  CreateFacingPlaneObject(1, 200, 200);
  SetObjectPosition(1, 0, 0, 100);
  TextureObject(1, 1);
  SetBumpMapping(1, 2);
  ASSERT_NE(EffectOf(1), nullptr) << GetEffectErrors();
  DrawObjects();
  const float x = 204 / 255.0f * 2 - 1, y = 128 / 255.0f * 2 - 1, z = 229 / 255.0f * 2 - 1;
  const int expected = int(std::lround(255.0f * x / std::sqrt(x * x + y * y + z * z)));
  for (const auto& [px, py] : {std::pair{320, 240}, {260, 200}, {390, 300}})
    EXPECT_TRUE(NearRgb(ReadPixel(px, py), {expected, expected, expected}, 2)) << px << ", " << py;
  // A flat normal map: the light grazes the surface and leaves it black.
  MakeSolidImage(2, 8, 8, 0xFF8080FFu);
  DrawObjects();
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {0, 0, 0}, 1));
}

// The effect cannot load its texture: the mesh's texture on that stage is sampled instead.
TEST_F(EffectTest, AMissingEffectTextureIsTakenFromTheMesh) {
  const std::string file = WriteFile("missing.fx", R"(
float4x4 Wvp : WORLDVIEWPROJECTION;
texture Missing < string ResourceName = "no_such_texture.png"; >;
sampler2D MissingSampler = sampler_state { Texture = <Missing>; MinFilter = Point; MagFilter = Point; };
float4 VS(float4 position : POSITION) : POSITION { return mul(position, Wvp); }
float4 PS() : COLOR { return tex2D(MissingSampler, float2(0.5, 0.5)); }
technique T { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
  UseOrthographicView();
  MakeSolidImage(3, 4, 4, 0xFFE0C020u);
  CreateBoxObject(1, 40, 40, 40);
  SetObjectPosition(1, 0, 0, 100);
  TextureObject(1, 3);
  ApplyEffectFileToObject(1, file.c_str(), 1);
  ASSERT_NE(EffectOf(1), nullptr) << GetEffectErrors();
  EXPECT_EQ(EffectOf(1)->stageMask, 1u);
  DrawObjects();
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {0xE0, 0xC0, 0x20}, 0));
}

// A mesh keeps its effect through a clone and through its object file: the clone draws
// through the source's own effect, the loaded object loads the effect the file names, and a
// file naming an effect of the effect table shares that entry.
TEST_F(EffectTest, ClonesAndObjectFilesKeepTheirEffect) {
  const std::string file = WriteFile("white.fx", kWhiteEffect);
  UseOrthographicView();
  MakeSolidImage(20, 4, 4, 0xFF0000FFu);
  CreateBoxObject(1, 20, 20, 20);
  SetObjectPosition(1, 0, 0, 100);
  TextureObject(1, 20);
  SetObjectLighting(1, 0);
  ApplyEffectFileToObject(1, file.c_str(), 0);
  ASSERT_NE(EffectOf(1), nullptr) << GetEffectErrors();
  CloneObject(2, 1, 0);
  SetObjectPosition(2, 60, 0, 100);
  const std::string saved = (folder_ / "white_box.zvm").string();
  SaveObject(saved.c_str(), 1);
  LoadObject(saved.c_str(), 3);
  ASSERT_EQ(errorCode(), 0);
  SetObjectPosition(3, -60, 0, 100);
  // Without the effect the boxes would show their blue texture.
  CreateBoxObject(4, 20, 20, 20);
  SetObjectPosition(4, 0, 60, 100);
  TextureObject(4, 20);
  SetObjectLighting(4, 0);
  EXPECT_EQ(EffectOf(2), EffectOf(1));
  ASSERT_NE(EffectOf(3), nullptr);
  EXPECT_NE(EffectOf(3), EffectOf(1));
  EXPECT_EQ(firstMesh(3).effectFileName, file);
  DrawObjects();
  for (const int x : {0, 60, -60}) EXPECT_TRUE(NearRgb(ReadPixel(320 + x, 240), {255, 255, 255}, 0)) << x;
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240 - 60), {0, 0, 255}, 1));

  // An effect of the table with the file's effect name is shared, not loaded again.
  const std::string tableFile = WriteFile("table_white.fx", kWhiteEffect);
  LoadEffect(tableFile.c_str(), 7, 0);
  SetObjectEffect(4, 7);
  const std::string tableSaved = (folder_ / "table_box.zvm").string();
  SaveObject(tableSaved.c_str(), 4);
  LoadObject(tableSaved.c_str(), 5);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(EffectOf(5), objects::Effects().table.at(7).get());
  EXPECT_EQ(firstMesh(5).effectShared, 1);
  // A file whose effect cannot be loaded still gives a drawable object that keeps the name.
  fs::remove(file);
  LoadObject(saved.c_str(), 6);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(EffectOf(6), nullptr);
  EXPECT_EQ(firstMesh(6).effectFileName, file);
  SetObjectPosition(6, 0, -60, 100);
  TextureObject(6, 20);
  SetObjectLighting(6, 0);
  DrawObjects();
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240 + 60), {0, 0, 255}, 1));
}

// An effect that names its own model in an "XFile" parameter gives the object that model's
// mesh: a square of 80 x 80 in place of the pyramid of size 1 made for the effect.
TEST_F(EffectTest, AnEffectsXFileParameterGivesTheObjectItsMesh) {
  WriteFile("square.x", R"(xof 0303txt 0032
Mesh Square {
 4; -40;40;0;, 40;40;0;, 40;-40;0;, -40;-40;0;;
 1; 4;0,1,2,3;;
 MeshNormals { 1; 0;0;-1;; 1; 4;0,0,0,0;; }
}
)");
  const std::string file = WriteFile("with_model.fx", std::string(R"(
string XFile = "square.x";
)") + kWhiteEffect);
  UseOrthographicView();
  ApplyEffectFileToObject(1, file.c_str(), 0);
  ASSERT_EQ(errorCode(), 0) << GetEffectErrors();
  ASSERT_NE(EffectOf(1), nullptr);
  ASSERT_NE(EffectOf(1)->ownMesh, nullptr);
  EXPECT_EQ(firstMesh(1).vertexCount, 4);
  SetObjectPosition(1, 0, 0, 100);
  DrawObjects();
  struct Case {
    int x, y, grey;
  };
  const Case cases[] = {{0, 0, 255}, {35, 35, 255}, {-35, -35, 255}, {45, 0, 0}, {0, -45, 0}};
  for (const Case& c : cases)
    EXPECT_TRUE(NearRgb(ReadPixel(320 + c.x, 240 - c.y), {c.grey, c.grey, c.grey}, 0)) << c.x << ", " << c.y;
  // A model that cannot be read leaves the object's own mesh in place.
  const std::string broken = WriteFile("broken_model.fx", std::string("string XFile = \"missing.x\";\n") + kWhiteEffect);
  CreateBoxObject(2, 10, 10, 10);
  ApplyEffectFileToObject(2, broken.c_str(), 0);
  EXPECT_EQ(errorCode(), 0);
  ASSERT_NE(EffectOf(2), nullptr);
  EXPECT_EQ(EffectOf(2)->ownMesh, nullptr);
  EXPECT_EQ(firstMesh(2).vertexCount, 24);
}

// A cube texture named by the effect is loaded as a cube from its DDS file and sampled by the
// sphere's normal. Seen straight on, orthographically, a pixel at (dx, dy) from the centre of a
// sphere of radius 100 has the normal (dx, dy, -sqrt(100^2 - dx^2 - dy^2)) / 100: its largest
// component picks the face, -z at the centre, +x / -x / +y / -y at 90 pixels out (0.9 against
// 0.44).
TEST_F(EffectTest, ACubeTextureNamedByTheEffectIsSampledByDirection) {
  const uint32_t faces[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  {
    std::unique_ptr<gfx::CubeTexture> cube;
    ASSERT_EQ(device()->CreateCubeTexture(4, 1, 0, gfx::FMT_A8R8G8B8, gfx::D3DPOOL_MANAGED, &cube), gfx::D3D_OK);
    for (uint32_t face = 0; face < 6; ++face) {
      gfx::LockedRect locked;
      ASSERT_EQ(cube->LockRect(gfx::CubeMapFace(face), 0, &locked, nullptr, 0), gfx::D3D_OK);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &faces[face], 4);
      cube->UnlockRect(gfx::CubeMapFace(face), 0);
    }
    ASSERT_EQ(gfx::SaveTextureToFile((folder_ / "sky.dds").string().c_str(), gfx::IFF_DDS, cube.get()), gfx::D3D_OK);
  }
  const std::string file = WriteFile("sky.fx", R"(
float4x4 Wvp : WORLDVIEWPROJECTION;
texture Sky < string ResourceName = "sky.dds"; string ResourceType = "cube"; >;
sampler SkySampler = sampler_state { Texture = <Sky>; MinFilter = Point; MagFilter = Point; MipFilter = None; };
struct Out { float4 position : POSITION; float3 normal : TEXCOORD0; };
Out VS(float4 position : POSITION, float3 normal : NORMAL) {
  Out o;
  o.position = mul(position, Wvp);
  o.normal = normal;
  return o;
}
float4 PS(float3 normal : TEXCOORD0) : COLOR { return texCUBE(SkySampler, normal); }
technique T { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
  UseOrthographicView();
  CreateSphereObject(1, 200, 48, 48);
  SetObjectPosition(1, 0, 0, 300);
  ApplyEffectFileToObject(1, file.c_str(), 1);
  ASSERT_EQ(errorCode(), 0) << GetEffectErrors();
  ASSERT_NE(EffectOf(1), nullptr);
  EXPECT_EQ(EffectOf(1)->stageMask, 0u);
  ASSERT_NE(EffectOf(1)->ownTextures.at(0), nullptr);
  EXPECT_EQ(EffectOf(1)->ownTextures[0]->GetType(), gfx::D3DRTYPE_CUBETEXTURE);
  DrawObjects();
  struct Case {
    int dx, dy;
    uint32_t face;
  };
  const Case cases[] = {{0, 0, 5}, {20, -15, 5}, {90, 0, 0}, {-90, 0, 1}, {0, 90, 2}, {0, -90, 3}};
  for (const Case& c : cases) {
    const uint32_t v = faces[c.face];
    EXPECT_TRUE(NearRgb(ReadPixel(320 + c.dx, 240 - c.dy), {int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255}, 0))
        << c.dx << ", " << c.dy;
  }
}

// A volume texture named by the effect is loaded from its DDS file (2 x 2 texels, 4 slices,
// each slice one colour) and sampled in depth by x across a box 200 wide: x = -75, -25, 25, 75
// reads depth 0.125, 0.375, 0.625, 0.875, the middle of slices 0 to 3.
TEST_F(EffectTest, AVolumeTextureNamedByTheEffectIsSampledInDepth) {
  const uint32_t slices[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  // A DDS file as its published layout has it: magic, 124-byte header, pixels slice by slice.
  std::vector<uint32_t> dds(32, 0);
  dds[0] = 0x20534444u;                                   // "DDS "
  dds[1] = 124;                                           // header size
  dds[2] = 0x1u | 0x2u | 0x4u | 0x8u | 0x1000u | 0x800000u;  // caps, height, width, pitch, format, depth
  dds[3] = 2, dds[4] = 2, dds[5] = 8, dds[6] = 4, dds[7] = 1;
  dds[19] = 32, dds[20] = 0x41u, dds[22] = 32;            // pixel format: RGB with alpha, 32 bits
  dds[23] = 0x00FF0000u, dds[24] = 0x0000FF00u, dds[25] = 0x000000FFu, dds[26] = 0xFF000000u;
  dds[27] = 0x1000u | 0x8u;                               // texture, complex
  dds[28] = 0x200000u;                                    // volume
  for (const uint32_t colour : slices) dds.insert(dds.end(), 4, colour);
  std::ofstream(folder_ / "layers.dds", std::ios::binary)
      .write(reinterpret_cast<const char*>(dds.data()), std::streamsize(dds.size() * 4));
  const std::string file = WriteFile("layers.fx", R"(
float4x4 Wvp : WORLDVIEWPROJECTION;
texture Layers < string ResourceName = "layers.dds"; string ResourceType = "volume"; >;
sampler3D LayerSampler = sampler_state {
  Texture = <Layers>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressW = Clamp;
};
struct Out { float4 position : POSITION; float depth : TEXCOORD0; };
Out VS(float4 position : POSITION) {
  Out o;
  o.position = mul(position, Wvp);
  o.depth = (position.x + 100) / 200;
  return o;
}
float4 PS(float depth : TEXCOORD0) : COLOR { return tex3D(LayerSampler, float3(0.5, 0.5, depth)); }
technique T { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
  UseOrthographicView();
  CreateBoxObject(1, 200, 40, 40);
  SetObjectPosition(1, 0, 0, 100);
  ApplyEffectFileToObject(1, file.c_str(), 1);
  ASSERT_EQ(errorCode(), 0) << GetEffectErrors();
  ASSERT_NE(EffectOf(1), nullptr);
  EXPECT_EQ(EffectOf(1)->stageMask, 0u);
  ASSERT_NE(EffectOf(1)->ownTextures.at(0), nullptr);
  EXPECT_EQ(EffectOf(1)->ownTextures[0]->GetType(), gfx::D3DRTYPE_VOLUMETEXTURE);
  DrawObjects();
  const int xs[4] = {-75, -25, 25, 75};
  for (int i = 0; i < 4; ++i) {
    const uint32_t v = slices[i];
    EXPECT_TRUE(NearRgb(ReadPixel(320 + xs[i], 240), {int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255}, 0))
        << xs[i];
  }
  // A volume file that is missing leaves the stage to the mesh.
  const std::string missing = WriteFile("no_layers.fx", R"(
texture Layers < string ResourceName = "no_such_layers.dds"; string ResourceType = "volume"; >;
sampler3D LayerSampler = sampler_state { Texture = <Layers>; };
float4x4 Wvp : WORLDVIEWPROJECTION;
float4 VS(float4 position : POSITION) : POSITION { return mul(position, Wvp); }
float4 PS() : COLOR { return tex3D(LayerSampler, float3(0.5, 0.5, 0.5)); }
technique T { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
  CreateBoxObject(2, 10, 10, 10);
  ApplyEffectFileToObject(2, missing.c_str(), 1);
  ASSERT_NE(EffectOf(2), nullptr) << GetEffectErrors();
  EXPECT_EQ(EffectOf(2)->stageMask, 1u);
}

// Effects are compiled once: a second effect from the same file compiles nothing.
TEST_F(EffectTest, EachEffectIsCompiledOnce) {
  const std::string file = WriteFile("white.fx", kWhiteEffect);
  LoadEffect(file.c_str(), 1, 0);
  const size_t hits = effects::CompileCacheHits();
  LoadEffect(file.c_str(), 2, 0);
  EXPECT_EQ(effects::CompileCacheHits(), hits + 2);
}

}  // namespace
}  // namespace zarvo::test
