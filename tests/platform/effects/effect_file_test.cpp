// The effect front end: what it reads from effect files, the HLSL it leaves for the compiler,
// its errors, the state names, the compiler's output for the device, and a mutation pass over
// the engine's own effect files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/effects/effect.h"
#include "platform/effects/effect_compiler.h"
#include "platform/effects/effect_file.h"

namespace zarvo::effects {
namespace {

// A sample effect: the comment holding "technique {" must be skipped, static const and the struct
// are not parameters, and the samplers name their textures once in parentheses and once in angle
// brackets.
constexpr const char* kEffect = R"(
// A comment with technique { in it
float4x4 WorldViewProj : WORLDVIEWPROJECTION < string UIName = "wvp"; float Scale = 2.5; >;
float3 LightDir < string UIDirectional = "Light"; > = {0.0, -1.0, 0.5};
float4x4 Bones[3] : BoneMatrixPalette;
static const float kHalf = 0.5;
bool Flag = true;
texture BaseTex < string ResourceName = "base.png"; >;
texture CubeTex < string ResourceType = "cube"; >;
sampler CubeSampler = sampler_state { Texture = (CubeTex); AddressU = Clamp; };
sampler2D BaseSampler = sampler_state { Texture = <BaseTex>; MinFilter = Point; };
string XFile = "model.x";
struct VSOut { float4 position : POSITION; float2 uv : TEXCOORD0; };
VSOut VS(float4 p : POSITION, float2 uv : TEXCOORD0) { VSOut o; o.position = mul(p, WorldViewProj); o.uv = uv * kHalf; return o; }
float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(BaseSampler, uv) * texCUBE(CubeSampler, float3(uv, 1)) * (Flag ? 1 : 0); }
VertexShader SharedVS = compile vs_2_0 VS();
technique First < string Note = "x"; > {
  pass P0 { VertexShader = (SharedVS); PixelShader = compile ps_2_0 PS(); CullMode = CW; ZEnable = false; ColorOp[1] = Disable; }
  pass P1 { VertexShader = null; }
}
technique Second { pass { } }
)";

TEST(EffectFile, ReadsParametersTexturesSamplersAndTechniques) {
  EffectDescription e;
  std::string error;
  ASSERT_TRUE(ParseEffect(kEffect, &e, &error)) << error;
  // Seven parameters: WorldViewProj, LightDir, Bones, Flag, BaseTex, CubeTex and XFile; the static
  // constant and the samplers are not among them.
  ASSERT_EQ(e.parameters.size(), 7u);
  const Parameter& wvp = e.parameters[0];
  EXPECT_EQ(wvp.name, "WorldViewProj");
  EXPECT_EQ(wvp.semantic, "WORLDVIEWPROJECTION");
  EXPECT_EQ(wvp.rows, 4);
  EXPECT_EQ(wvp.columns, 4);
  // "uiname" finds the annotation written UIName, so this lookup does not depend on case.
  ASSERT_NE(wvp.FindAnnotation("uiname"), nullptr);
  EXPECT_EQ(wvp.FindAnnotation("uiname")->text, "wvp");
  EXPECT_EQ(wvp.FindAnnotation("Scale")->number, 2.5f);
  const Parameter& light = e.parameters[1];
  EXPECT_EQ(light.defaults, (std::vector<float>{0.0f, -1.0f, 0.5f}));
  // Registers: the matrix takes 4, the vector 1, the palette 3 x 4, the bool 1.
  EXPECT_EQ(wvp.firstRegister, 0);
  EXPECT_EQ(light.firstRegister, 4);
  EXPECT_EQ(e.parameters[2].elements, 3);
  EXPECT_EQ(e.parameters[2].firstRegister, 5);
  EXPECT_EQ(e.parameters[2].registerCount, 12);
  EXPECT_EQ(e.parameters[3].name, "Flag");
  EXPECT_EQ(e.parameters[3].firstRegister, 17);
  EXPECT_EQ(e.registerCount, 18);
  // Textures are numbered in declaration order: BaseTex 0, CubeTex 1.
  EXPECT_EQ(e.parameters[4].textureIndex, 0);
  EXPECT_EQ(e.parameters[5].textureIndex, 1);
  EXPECT_EQ(e.parameters[6].stringValue, "model.x");
  // Samplers sample on the stage of their texture, of its kind.
  ASSERT_EQ(e.samplers.size(), 2u);
  EXPECT_EQ(e.samplers[0].name, "CubeSampler");
  // CubeSampler names CubeTex, so it gets stage 1 and a cube type, following CubeTex's
  // ResourceType.
  EXPECT_EQ(e.samplers[0].stage, 1);
  EXPECT_EQ(e.samplers[0].type, ValueType::SamplerCube);
  EXPECT_EQ(e.samplers[1].stage, 0);
  // The Texture assignment is not kept as a state; only MinFilter is.
  ASSERT_EQ(e.samplers[1].states.size(), 1u);
  EXPECT_EQ(e.samplers[1].states[0].name, "MinFilter");
  ASSERT_EQ(e.techniques.size(), 2u);
  const Technique& first = e.techniques[0];
  EXPECT_EQ(first.name, "First");
  ASSERT_EQ(first.passes.size(), 2u);
  // VertexShader = (SharedVS) resolves through the named shader variable to VS compiled for
  // vs_2_0.
  EXPECT_EQ(first.passes[0].vertexShader.entry, "VS");
  EXPECT_EQ(first.passes[0].vertexShader.profile, "vs_2_0");
  EXPECT_EQ(first.passes[0].pixelShader.entry, "PS");
  // The three states are CullMode, ZEnable and ColorOp; shader assignments are not counted, and
  // ColorOp[1] keeps its index.
  ASSERT_EQ(first.passes[0].states.size(), 3u);
  EXPECT_EQ(first.passes[0].states[2].name, "ColorOp");
  EXPECT_EQ(first.passes[0].states[2].index, 1);
  EXPECT_TRUE(first.passes[1].vertexShader.null);
  EXPECT_FALSE(e.usesAssembly);
}

TEST(EffectFile, LeavesOnlyHlslForTheCompiler) {
  EffectDescription e;
  std::string error;
  ASSERT_TRUE(ParseEffect(kEffect, &e, &error)) << error;
  // true asks for the vertex stage source, false for the pixel stage.
  const std::string vs = StageSource(e, true), ps = StageSource(e, false);
  for (const char* effectOnly : {"technique", "sampler_state", "texture ", "XFile", "compile", "UIName"})
    EXPECT_EQ(vs.find(effectOnly), std::string::npos) << effectOnly;
  // Constants sit in b1 for the vertex stage and b2 for the pixel stage; matrices are row_major
  // and packed at the registers counted above, c0 and c5.
  EXPECT_NE(vs.find("register(b1)"), std::string::npos);
  EXPECT_NE(ps.find("register(b2)"), std::string::npos);
  EXPECT_NE(vs.find("row_major float4x4 WorldViewProj : packoffset(c0);"), std::string::npos);
  EXPECT_NE(vs.find("float4x4 Bones[3] : packoffset(c5);"), std::string::npos);
  // A sampler's register is its stage, 1 for CubeSampler.
  EXPECT_NE(vs.find("samplerCUBE CubeSampler : register(s1);"), std::string::npos);
  EXPECT_NE(vs.find("static const float kHalf"), std::string::npos);
}

TEST(EffectFile, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"float4 A\n: POSITION", "line 2"},
      {"technique T {\n pass P {\n CullMode = CW;\n", "line 4"},
      {"\n\nsampler S = sampler_state { Texture = <Nothing>; };", "which is no texture"},
      {"float A[0];", "array sizes"},
      {"float A; float A;", "declared twice"},
      {"cbuffer B { float x; };", "not supported"},
      {"MyType Value;", "not supported"},
      {"technique T { pass P { VertexShader = compile vs_2_0 F(true); } }", "arguments"},
      {"technique T { pass P { VertexShader = Missing; } }", "not a shader"},
      {"/* open", "comment"},
      {"string S = \"open", "string"},
      {"float x = 1; float y[1000000];", "array sizes"},
  };
  for (const Case& c : cases) {
    EffectDescription e;
    std::string error;
    EXPECT_FALSE(ParseEffect(c.text, &e, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    // A failed parse leaves no parameters, even when earlier declarations such as float x = 1 were
    // read.
    EXPECT_TRUE(e.parameters.empty());
  }
}

TEST(EffectFile, TooManyRegistersAreRefused) {
  EffectDescription e;
  std::string error;
  // 57 * 4 = 228 registers is over the limit of 224; 56 * 4 = 224 is accepted, so the limit itself
  // is allowed.
  EXPECT_FALSE(ParseEffect("float4x4 Many[57];", &e, &error));
  EXPECT_NE(error.find("224"), std::string::npos) << error;
  EXPECT_TRUE(ParseEffect("float4x4 Many[56];", &e, &error)) << error;
}

TEST(EffectFile, IncludesAreReadThroughTheReaderAndStopWhenTheyNest) {
  int reads = 0;
  const IncludeReader reader = [&reads](const std::string& name, std::string* contents) {
    ++reads;
    // The reader returns false for every other name; an include it cannot supply must give an
    // error naming the file.
    if (name == "common.fxh") *contents = "float Shared : TIME;\n";
    else if (name == "self.fxh") *contents = "#include \"self.fxh\"\n";
    else return false;
    return true;
  };
  EffectDescription e;
  std::string error;
  ASSERT_TRUE(ParseEffect("#include \"common.fxh\"\nfloat Own;", &e, &error, reader)) << error;
  ASSERT_EQ(e.parameters.size(), 2u);
  EXPECT_EQ(e.parameters[0].semantic, "TIME");
  // self.fxh includes itself, and the parse must stop with an error.
  EXPECT_FALSE(ParseEffect("#include \"self.fxh\"", &e, &error, reader));
  EXPECT_NE(error.find("nests"), std::string::npos);
  EXPECT_FALSE(ParseEffect("#include \"absent.fxh\"", &e, &error, reader));
  EXPECT_NE(error.find("absent.fxh"), std::string::npos);
}

TEST(EffectFile, AssemblyIsNoted) {
  EffectDescription e;
  std::string error;
  ASSERT_TRUE(ParseEffect("technique T { pass P { PixelShader = asm { ps_1_1 tex t0 mov r0, t0 }; } }", &e, &error))
      << error;
  EXPECT_TRUE(e.usesAssembly);
  // Create gives no Effect for a description that uses assembly, here with a null first argument.
  EXPECT_EQ(Effect::Create(nullptr, e, &error), nullptr);
}

TEST(EffectStates, NamesAndValuesTakeThePlatformsNumbers) {
  struct Case {
    const char* name;
    const char* value;
    bool sampler;
    uint32_t kind, type, result;
  };
  // kind 0 is used for render states, 1 for sampler states and 2 for ColorOp and ColorArg1. Names
  // match in any case, values may be parenthesized, prefixed with D3DBLEND_ or written in hex, and
  // DepthBias 0.5 is passed as the IEEE float bit pattern 0x3F000000.
  const Case cases[] = {
      {"CullMode", "CCW", false, 0, 22, 3},          {"cullmode", "(None)", false, 0, 22, 1},
      {"SrcBlend", "SrcAlpha", false, 0, 19, 5},     {"SrcBlend", "Zero", false, 0, 19, 1},
      {"StencilPass", "Zero", false, 0, 55, 2},      {"StencilZFail", "Incr", false, 0, 54, 7},
      {"ZEnable", "false", false, 0, 7, 0},          {"ZWriteEnable", "TRUE", false, 0, 14, 1},
      {"AlphaRef", "0x80", false, 0, 24, 128},       {"ZFunc", "LessEqual", false, 0, 23, 4},
      {"DestBlend", "D3DBLEND_INVSRCALPHA", false, 0, 20, 6},
      {"DepthBias", "0.5", false, 0, 195, 0x3F000000u},
      {"ColorOp", "Modulate", false, 2, 1, 4},       {"ColorArg1", "Texture", false, 2, 2, 2},
      {"AddressU", "Clamp", true, 1, 1, 3},          {"MinFilter", "Linear", true, 1, 6, 2},
  };
  for (const Case& c : cases) {
    StateAssignment s;
    s.name = c.name;
    s.value = c.value;
    // kind starts at 9, so a call that never sets it fails the check.
    uint32_t kind = 9, type = 0, value = 0;
    std::string error;
    ASSERT_TRUE(ResolveState(s, c.sampler, &kind, &type, &value, &error)) << c.name << " " << error;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(value, c.result) << c.name << " = " << c.value;
  }
  // An unknown value, an unknown state and a non-numeric number must each fail with a message.
  for (const auto& [name, value] : {std::pair{"CullMode", "Sideways"}, {"NoSuchState", "1"}, {"AlphaRef", "x"}}) {
    StateAssignment s;
    s.name = name;
    s.value = value;
    uint32_t kind, type, result;
    std::string error;
    EXPECT_FALSE(ResolveState(s, false, &kind, &type, &result, &error)) << name;
    EXPECT_FALSE(error.empty());
  }
}

// What the device gets: GLSL with the inputs, outputs, constants and samplers at its places.
TEST(EffectCompiler, PlacesInputsOutputsConstantsAndSamplersForTheDevice) {
  EffectDescription e;
  std::string error;
  ASSERT_TRUE(ParseEffect(kEffect, &e, &error)) << error;
  const CompiledShader vs = CompileHlsl(StageSource(e, true), "VS", true);
  ASSERT_TRUE(vs.ok) << vs.log;
  EXPECT_NE(vs.glsl.find("layout(binding = 1, std140) uniform"), std::string::npos) << vs.glsl;
  // TEXCOORD0 is location 5 as a vertex input but 3 as a vertex output, and the pixel stage reads
  // it at 3, so the two stages match.
  EXPECT_NE(vs.glsl.find("layout(location = 0) in vec4"), std::string::npos) << vs.glsl;   // POSITION
  EXPECT_NE(vs.glsl.find("layout(location = 5) in vec2"), std::string::npos) << vs.glsl;   // TEXCOORD0 in
  EXPECT_NE(vs.glsl.find("layout(location = 3) out vec2"), std::string::npos) << vs.glsl;  // TEXCOORD0 out
  EXPECT_NE(vs.glsl.find("gl_Position"), std::string::npos);
  const CompiledShader ps = CompileHlsl(StageSource(e, false), "PS", false);
  ASSERT_TRUE(ps.ok) << ps.log;
  // Sampler bindings equal their stages: BaseSampler 0, CubeSampler 1.
  EXPECT_NE(ps.glsl.find("layout(binding = 0) uniform sampler2D"), std::string::npos) << ps.glsl;
  EXPECT_NE(ps.glsl.find("layout(binding = 1) uniform samplerCube"), std::string::npos) << ps.glsl;
  EXPECT_NE(ps.glsl.find("layout(location = 3) in vec2"), std::string::npos) << ps.glsl;
  const CompiledShader broken = CompileHlsl("float4 PS() : COLOR { return undefinedThing; }", "PS", false);
  EXPECT_FALSE(broken.ok);
  EXPECT_NE(broken.log.find("undefinedThing"), std::string::npos) << broken.log;
  // VFACE2 is a semantic with no place, so the compile must fail.
  const CompiledShader noPlace = CompileHlsl("float4 PS(float4 x : VFACE2) : COLOR { return x; }", "PS", false);
  EXPECT_FALSE(noPlace.ok);
}

// Mutations of the engine's own effect files (characters dropped, repeated, changed, cut): the
// front end answers every one with an effect or an error, never a crash.
TEST(EffectFile, MutatedBuiltInEffectsAreReadOrRefused) {
  // A fixed seed; std::mt19937's output sequence is set by the standard, so the same mutations run
  // on every platform.
  std::mt19937 random(1234);
  int parsed = 0, refused = 0;
  for (const char* name : {"bump.fx", "cartoon.fx", "rainbow.fx"}) {
    std::ifstream in(std::string(ZARVO_EFFECTS_DIR) + "/" + name);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string original = buffer.str();
    ASSERT_FALSE(original.empty()) << name;
    EffectDescription e;
    std::string error;
    // The unedited file must parse first, so the mutation counts start from a valid effect.
    ASSERT_TRUE(ParseEffect(original, &e, &error)) << name << ": " << error;
    for (int round = 0; round < 400; ++round) {
      std::string text = original;
      // One to four edits per round; the loop stops if cuts empty the text.
      for (int edits = 1 + int(random() % 4); edits > 0 && !text.empty(); --edits) {
        const size_t at = random() % text.size();
        switch (random() % 5) {
          case 0: text.erase(at, 1 + random() % 8); break;
          // Repeats up to 39 characters in place; substr clamps at the end of the text.
          case 1: text.insert(at, text.substr(at, random() % 40)); break;
          // The literal holds 18 characters before its terminator, so % 18 never picks the
          // terminating zero.
          case 2: text[at] = "{}<>();=\"/*#[]x1 \n"[random() % 18]; break;
          case 3: text.resize(at); break;
          // Any byte value, including zero and bytes above 127.
          default: text[at] = char(random() % 256); break;
        }
      }
      if (ParseEffect(text, &e, &error)) {
        ++parsed;
        // StageSource must also run on every accepted description without crashing.
        StageSource(e, true);
      } else {
        ++refused;
        EXPECT_FALSE(error.empty());
      }
    }
  }
  // Over 100 refusals and 10 successes show the edits both break files and leave some readable.
  EXPECT_GT(refused, 100);
  EXPECT_GT(parsed, 10);
}

}  // namespace
}  // namespace zarvo::effects
