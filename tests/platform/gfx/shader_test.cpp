// Programmable shaders from GLSL and SPIR-V: constant registers, samplers, inputs by usage,
// pairing with the fixed-function halves, and clip planes in clip space.
#include <string>

#include "gfx_fixture.h"
#include "spirv/constant_colour_frag.h"
#include "spirv/constant_colour_vert.h"

namespace zarvo::gfx::test {
namespace {

// Twelve bytes per vertex, matching the D3DFVF_XYZ layout these tests set and the stride
// DrawSquare passes, so position arrives as the shader's vec3 at location 0.
struct PositionVertex {
  float x, y, z;
};

// The same as the SPIR-V of shaders/constant_colour.vert, as GLSL text.
const std::string kConstantColourVertex = std::string("#version 450 core\n") + kShaderInterfaceGlsl + R"(
layout(location = 0) in vec3 position;
layout(location = 0) out vec4 diffuse;
void main() {
  vec4 p = vec4(position, 1.0);
  gl_Position = vec4(dot(p, vsConst.c[0]), dot(p, vsConst.c[1]), dot(p, vsConst.c[2]), dot(p, vsConst.c[3]));
  diffuse = vsConst.c[4];
}
)";

// The output is register c0 times the stage-1 texel at texCoord0, then two overrides: bool
// register 3 forces green to 1, and blue becomes the y of integer register 2 over 255. With y = 51
// that is 51 / 255, read back as 0x33.
const std::string kConstantColourPixel = std::string("#version 450 core\n") + kShaderInterfaceGlsl + R"(
layout(location = 3) in vec4 texCoord0;
layout(location = 0) out vec4 colour;
layout(binding = 1) uniform sampler2D stage1;
void main() {
  colour = psConst.c[0] * texture(stage1, texCoord0.xy);
  if (psConst.b[3]) colour.g = 1.0;
  colour.b = float(psConst.i[2].y) / 255.0;
}
)";

// The result points into text's buffer, so the string must live until the create call has read it.
// A temporary works only inside the same full expression, as in the last test.
ShaderCode Glsl(const std::string& text) { return ShaderCode{ShaderLanguage::Glsl, text.data(), text.size()}; }
template <size_t N>
ShaderCode SpirV(const uint32_t (&words)[N]) {
  // sizeof on the array reference gives bytes, N words times 4, not the word count.
  return ShaderCode{ShaderLanguage::SpirV, words, sizeof words};
}

class ShaderTest : public GfxTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first so that dev() exists before the constants below are written.
    GfxTest::SetUp();
    // The pixel projection (x / 64 - 1, 1 - y / 48) as four column registers.
    const float columns[16] = {2.0f / kWidth, 0, 0, -1, 0, -2.0f / kHeight, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    // The shader dots (x, y, z, 1) with c0..c3. Pixel x = 64 gives 64 × 2 / 128 − 1 = 0, and y = 0
    // gives clip y 1, the top edge.
    ASSERT_EQ(dev().SetVertexShaderConstantF(0, columns, 4), D3D_OK);
  }

  // A square over pixels [l, r) x [t, b), as a triangle strip of positions.
  void DrawSquare(float l, float t, float r, float b) {
    // Direct3D samples at integer pixel centres. Moving each edge back by half a pixel puts it
    // between centres, so exactly columns l..r−1 and rows t..b−1 are covered. z = 0.5 keeps the
    // square inside the depth range.
    const PositionVertex v[4] = {{l - 0.5f, t - 0.5f, 0.5f}, {r - 0.5f, t - 0.5f, 0.5f},
                                 {l - 0.5f, b - 0.5f, 0.5f}, {r - 0.5f, b - 0.5f, 0.5f}};
    ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(PositionVertex)), D3D_OK);
  }

  // Returns the x of every pixel in row y with any non-zero RGB. This relies on the target having
  // been cleared to black before the draw.
  std::vector<uint32_t> LitRow(uint32_t y) {
    const auto pixels = ReadTarget();
    std::vector<uint32_t> lit;
    for (uint32_t x = 0; x < kWidth; ++x)
      if (Rgb(pixels[y * kWidth + x])) lit.push_back(x);
    return lit;
  }
};

TEST_F(ShaderTest, VertexShaderWritesAConstantColour) {
  // Both shader languages go through the same draw and checks, so the GLSL text and the SPIR-V
  // words must stay equivalent.
  for (bool spirv : {false, true}) {
    SCOPED_TRACE(spirv ? "SPIR-V" : "GLSL");
    std::unique_ptr<VertexShader> vs;
    std::string log;
    ASSERT_EQ(dev().CreateVertexShader(spirv ? SpirV(kSpirv_constant_colour_vert) : Glsl(kConstantColourVertex), &vs,
                                       &log),
              D3D_OK)
        << log;
    dev().SetFVF(D3DFVF_XYZ);
    ASSERT_EQ(dev().SetVertexShader(vs.get()), D3D_OK);
    // The fixed-function pixel half passes the shader's colour on.
    dev().SetTexture(0, nullptr);
    // Colour comes straight from the diffuse input, which is the vertex shader's output at
    // location 0, so the drawn colour is register c4.
    dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    const float colour[4] = {0.25f, 0.5f, 1.0f, 1.0f};
    dev().SetVertexShaderConstantF(4, colour, 1);
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawSquare(8, 4, 24, 12);
    const auto pixels = ReadTarget();
    EXPECT_EQ(Rgb(pixels[8 * kWidth + 16]), 0x4080FFu);  // 0.25 x 255 = 63.75 -> 0x40
    // Direct3D's pixel centres: exactly columns 8..23 and rows 4..11.
    EXPECT_EQ(Rgb(pixels[4 * kWidth + 8]), 0x4080FFu);
    EXPECT_EQ(Rgb(pixels[11 * kWidth + 23]), 0x4080FFu);
    // These four reads lie one pixel outside each edge of the square and must stay black.
    EXPECT_EQ(Rgb(pixels[3 * kWidth + 8]), 0u);
    EXPECT_EQ(Rgb(pixels[4 * kWidth + 7]), 0u);
    EXPECT_EQ(Rgb(pixels[12 * kWidth + 23]), 0u);
    EXPECT_EQ(Rgb(pixels[11 * kWidth + 24]), 0u);
    // Clearing the shader lets the next pass, and the next test on this device, start from the
    // fixed-function vertex half.
    dev().SetVertexShader(nullptr);
  }
}

// Registers set again to the values they hold (an effect committing its parameters before
// every mesh) do not write and bind the constant block again; a change does, once.
TEST_F(ShaderTest, ConstantBlocksAreWrittenOncePerChange) {
  std::unique_ptr<VertexShader> vs;
  std::string log;
  ASSERT_EQ(dev().CreateVertexShader(Glsl(kConstantColourVertex), &vs, &log), D3D_OK) << log;
  dev().SetFVF(D3DFVF_XYZ);
  ASSERT_EQ(dev().SetVertexShader(vs.get()), D3D_OK);
  dev().SetTexture(0, nullptr);
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
  const int32_t flag[1] = {1};
  dev().SetVertexShaderConstantF(4, red, 1);
  DrawSquare(0, 0, 4, 4);
  dev().Flush();  // merged draws send their state when they go to GL
  // This is the baseline after the first square's state has gone to GL, so the counts below cover
  // only what follows.
  const uint64_t first = dev().Stats().constantUploads;
  // Each pass writes the projection and red again with equal values. Only bool register 3 differs,
  // and only on the first pass, so the whole loop may cost at most one upload.
  for (int i = 1; i < 6; ++i) {
    const float columns[16] = {2.0f / kWidth, 0, 0, -1, 0, -2.0f / kHeight, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    dev().SetVertexShaderConstantF(0, columns, 4);
    dev().SetVertexShaderConstantF(4, red, 1);
    dev().SetVertexShaderConstantB(3, flag, 1);
    // Skipping the draw leaves the bool change pending, and it must still be uploaded with the
    // squares drawn in passes 2 to 5.
    if (i == 1) continue;  // the bool changed once: one upload, below
    DrawSquare(float(i * 4), 0, float(i * 4 + 4), 4);
  }
  dev().Flush();
  EXPECT_EQ(dev().Stats().constantUploads, first + 1);
  // A real change to c4 must cost exactly one more upload, at the next flushed draw.
  dev().SetVertexShaderConstantF(4, blue, 1);
  DrawSquare(0, 8, 4, 12);
  dev().Flush();
  EXPECT_EQ(dev().Stats().constantUploads, first + 2);
  const auto pixels = ReadTarget();
  // Row 1 at x = 1, 9 and 21 samples the first square and the squares of passes 2 and 5; all were
  // drawn with red.
  for (int i : {0, 2, 5}) EXPECT_EQ(Rgb(pixels[size_t(i * 4 + 1) + kWidth]), 0xFF0000u) << i;
  EXPECT_EQ(Rgb(pixels[1 + 9 * kWidth]), 0x0000FFu);
  dev().SetVertexShader(nullptr);
}

TEST_F(ShaderTest, PixelShaderReadsRegistersAndSamplers) {
  // Every texel has red 0x80, green 0x40 and blue 0xC0, so the sampled colour is the same at any
  // coordinate.
  auto texture = MakeTexture(2, 2, [](uint32_t, uint32_t) { return 0xFF8040C0u; });
  for (bool spirv : {false, true}) {
    SCOPED_TRACE(spirv ? "SPIR-V" : "GLSL");
    std::unique_ptr<PixelShader> ps;
    std::string log;
    ASSERT_EQ(dev().CreatePixelShader(spirv ? SpirV(kSpirv_constant_colour_frag) : Glsl(kConstantColourPixel), &ps,
                                      &log),
              D3D_OK)
        << log;
    // The fixed-function vertex half feeds it.
    SetPixelProjection();
    // Stage 1 matches the shader's sampler at binding 1.
    dev().SetTexture(1, texture.get());
    ASSERT_EQ(dev().SetPixelShader(ps.get()), D3D_OK);
    const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    dev().SetPixelShaderConstantF(0, half, 1);
    // The bool starts false so that green keeps the product. 51 in the y of integer register 2
    // gives blue 0x33.
    const int32_t noGreen = 0, two[4] = {0, 51, 0, 0};
    dev().SetPixelShaderConstantB(3, &noGreen, 1);
    dev().SetPixelShaderConstantI(2, two, 1);
    auto draw = [&] {
      dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
      DrawQuad(Quad(-0.5f, -0.5f, 7.5f, 7.5f));
      // Pixel (3, 3) lies well inside the quad covering pixels 0..7.
      return Rgb(ReadTarget()[3 * kWidth + 3]);
    };
    dev().SetFVF(kScreenFvf);
    EXPECT_EQ(draw(), 0x402033u);  // 0x80 / 2, 0x40 / 2, blue 51
    const int32_t yes = 1;
    dev().SetPixelShaderConstantB(3, &yes, 1);
    EXPECT_EQ(draw(), 0x40FF33u);
    dev().SetPixelShader(nullptr);
    dev().SetTexture(1, nullptr);
  }
}

TEST_F(ShaderTest, BothStagesFromShadersAndInputsByUsage) {
  // The tangent of a declaration reaches location 15 and gives the colour.
  const std::string vsText = std::string("#version 450 core\n") + kShaderInterfaceGlsl + R"(
layout(location = 0) in vec3 position;
layout(location = 15) in vec3 tangent;
layout(location = 0) out vec4 diffuse;
void main() {
  vec4 p = vec4(position, 1.0);
  gl_Position = vec4(dot(p, vsConst.c[0]), dot(p, vsConst.c[1]), dot(p, vsConst.c[2]), dot(p, vsConst.c[3]));
  diffuse = vec4(tangent, 1.0);
}
)";
  // This shader reads no registers, so it needs no interface block.
  const std::string psText = R"(#version 450 core
layout(location = 0) in vec4 diffuse;
layout(location = 0) out vec4 colour;
void main() { colour = diffuse.bgra; }
)";
  std::unique_ptr<VertexShader> vs;
  std::unique_ptr<PixelShader> ps;
  std::string log;
  ASSERT_EQ(dev().CreateVertexShader(Glsl(vsText), &vs, &log), D3D_OK) << log;
  ASSERT_EQ(dev().CreatePixelShader(Glsl(psText), &ps, &log), D3D_OK) << log;
  // Stream 0 holds position at byte 0 and the tangent at byte 12, which matches the layout of V
  // (12 bytes of floats, then 4 bytes).
  const VertexElement elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                    {0, 12, D3DDECLTYPE_UBYTE4N, 0, D3DDECLUSAGE_TANGENT, 0},
                                    D3DDECL_END()};
  std::unique_ptr<VertexDeclaration> declaration;
  ASSERT_EQ(dev().CreateVertexDeclaration(elements, &declaration), D3D_OK);
  dev().SetVertexDeclaration(declaration.get());
  dev().SetVertexShader(vs.get());
  dev().SetPixelShader(ps.get());
  struct V {
    float x, y, z;
    uint8_t t[4];
  };
  // UBYTE4N turns 255 and 128 into 1.0 and about 0.502. The pixel shader's bgra swizzle moves them
  // to blue and green: 0x0080FF.
  const V v[4] = {{-0.5f, -0.5f, 0.5f, {255, 128, 0, 0}},
                  {7.5f, -0.5f, 0.5f, {255, 128, 0, 0}},
                  {-0.5f, 7.5f, 0.5f, {255, 128, 0, 0}},
                  {7.5f, 7.5f, 0.5f, {255, 128, 0, 0}}};
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V)), D3D_OK);
  EXPECT_EQ(Rgb(ReadTarget()[3 * kWidth + 3]), 0x0080FFu);  // tangent (1, 0.5, 0) read back as b, g, r
  // Back to the fixed-function pipeline.
  dev().SetVertexShader(nullptr);
  dev().SetPixelShader(nullptr);
  dev().SetFVF(kScreenFvf);
  dev().SetTexture(0, nullptr);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  DrawQuad(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF00FF00u));
  EXPECT_EQ(Rgb(ReadTarget()[3 * kWidth + 3]), 0x00FF00u);
}

TEST_F(ShaderTest, ClipPlanesAreInClipSpaceForShaders) {
  std::unique_ptr<VertexShader> vs;
  ASSERT_EQ(dev().CreateVertexShader(Glsl(kConstantColourVertex), &vs), D3D_OK);
  dev().SetFVF(D3DFVF_XYZ);
  dev().SetVertexShader(vs.get());
  dev().SetTexture(0, nullptr);
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  const float white[4] = {1, 1, 1, 1};
  dev().SetVertexShaderConstantF(4, white, 1);
  // x >= 0 in clip space keeps the right half of the target: of columns 48..79, 64..79.
  const float plane[4] = {1, 0, 0, 0};
  dev().SetClipPlane(2, plane);
  // D3DCLIPPLANE2 enables plane index 2, the one set just above.
  dev().SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE2);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  DrawSquare(48, 0, 80, 8);
  const auto lit = LitRow(4);
  ASSERT_EQ(lit.size(), 16u);
  EXPECT_EQ(lit.front(), 64u);
}

TEST_F(GfxTest, ShaderRegistersAndCodeAreChecked) {
  float f[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // There are 256 vertex float registers, so 254 + 2 just fits and 255 + 2 runs one past the end.
  // Pixel float registers stop at 224.
  EXPECT_EQ(dev().SetVertexShaderConstantF(254, f, 2), D3D_OK);
  EXPECT_EQ(dev().SetVertexShaderConstantF(255, f, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().SetPixelShaderConstantF(223, f, 1), D3D_OK);
  EXPECT_EQ(dev().SetPixelShaderConstantF(224, f, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().SetVertexShaderConstantI(15, nullptr, 1), D3DERR_INVALIDCALL);
  float back[8] = {};
  // back[7] is the w of register 255, the last float written above.
  ASSERT_EQ(dev().GetVertexShaderConstantF(254, back, 2), D3D_OK);
  EXPECT_EQ(back[7], 8.0f);
  const int32_t bools[2] = {7, 0};
  int32_t boolsBack[2] = {5, 5};
  // A non-zero bool such as 7 is stored as 1.
  dev().SetPixelShaderConstantB(14, bools, 2);
  dev().GetPixelShaderConstantB(14, boolsBack, 2);
  EXPECT_EQ(boolsBack[0], 1);
  EXPECT_EQ(boolsBack[1], 0);

  std::unique_ptr<VertexShader> vs;
  std::string log;
  const std::string broken = "#version 450 core\nvoid main() { gl_Position = undefinedThing; }\n";
  // A failed compile must leave the output null and put the compiler's messages in log.
  EXPECT_EQ(dev().CreateVertexShader(Glsl(broken), &vs, &log), D3DERR_INVALIDCALL);
  EXPECT_EQ(vs, nullptr);
  EXPECT_FALSE(log.empty());
  const uint32_t notSpirv[4] = {1, 2, 3, 4};
  EXPECT_EQ(dev().CreateVertexShader(ShaderCode{ShaderLanguage::SpirV, notSpirv, sizeof notSpirv}, &vs),
            D3DERR_INVALIDCALL);
  // Six bytes is not a whole number of 32-bit words.
  EXPECT_EQ(dev().CreateVertexShader(ShaderCode{ShaderLanguage::SpirV, notSpirv, 6}, &vs), D3DERR_INVALIDCALL);
  DeviceCaps caps;
  dev().GetDeviceCaps(&caps);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
  // This matches the 256-register bound checked at the top.
  EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
  // A shader that goes away while set leaves the fixed-function pipeline.
  ASSERT_EQ(dev().CreateVertexShader(Glsl(std::string("#version 450 core\nlayout(location = 0) in vec3 p;\n"
                                                      "void main() { gl_Position = vec4(p, 1.0); }\n")),
                                     &vs, &log),
            D3D_OK)
      << log;
  dev().SetVertexShader(vs.get());
  // Destroying the shader while it is set must clear the device's current vertex shader instead of
  // leaving a dangling pointer.
  vs.reset();
  VertexShader* current = nullptr;
  dev().GetVertexShader(&current);
  EXPECT_EQ(current, nullptr);
}

}  // namespace
}  // namespace zarvo::gfx::test
