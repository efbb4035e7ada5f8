// The effect-file front end: what an ".fx" file declares (parameters with their semantics,
// annotations and defaults, textures, sampler blocks, techniques and passes with their
// states), and the HLSL that is left for the shader compiler once the effect-only syntax is
// taken out. Pure text work, no graphics: the fuzz target and the tests run it alone.
//
// Conventions the rest of the engine relies on:
// - every numeric parameter that is not static gets constant registers of its own, in
//   declaration order, one register per matrix row (matrices are laid out row-major) or per
//   scalar or vector, per array element; a matrix declared column_major takes one register
//   per column instead; both shader stages see the same registers;
// - the n-th texture parameter is sampled on texture stage n (so a mesh's texture slot for
//   stage n fills it), samplers follow the texture they name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::effects {

enum class ValueType { Void, Bool, Int, Float, String, Texture, Texture1D, Texture2D, Texture3D, TextureCube,
                       Sampler, Sampler1D, Sampler2D, Sampler3D, SamplerCube, VertexShader, PixelShader };

struct Annotation {
  std::string type;   // "string", "float", "int", "bool", ...
  std::string name;
  std::string text;   // a string's contents, or the value as written
  float number = 0.0f;
};

struct Parameter {
  std::string name;
  std::string semantic;  // empty when none
  ValueType type = ValueType::Void;
  int rows = 1, columns = 1;  // float4x4: 4, 4; float3: 1, 3
  int elements = 0;           // array length, 0 for a single value
  std::vector<Annotation> annotations;
  std::vector<float> defaults;  // numeric initialiser, as written (may be shorter than the value)
  std::string stringValue;
  int firstRegister = -1;  // numeric parameters
  int registerCount = 0;
  int textureIndex = -1;   // texture parameters: their number among the texture parameters
  bool columnMajor = false;  // a matrix declared column_major: its registers hold its columns

  // Registers one element takes, and the values each of them holds.
  int RegistersPerElement() const { return columnMajor ? columns : rows; }
  int RegisterWidth() const { return columnMajor ? rows : columns; }

  bool IsTexture() const { return type >= ValueType::Texture && type <= ValueType::TextureCube; }
  bool IsNumeric() const { return type == ValueType::Bool || type == ValueType::Int || type == ValueType::Float; }
  bool IsMatrix() const { return IsNumeric() && rows > 1; }
  // Finds an annotation by name, ignoring case; null when absent.
  const Annotation* FindAnnotation(std::string_view annotationName) const;
};

struct StateAssignment {
  std::string name;   // as written, e.g. "ZWriteEnable", "AddressU"
  int index = -1;     // the [n] after the name, -1 when none
  std::string value;  // the value's tokens joined by single spaces
  int line = 0;
};

// A shader of a pass: compiled from an HLSL function, or assembly (not supported here).
struct ShaderReference {
  bool present = false;   // the pass sets this shader (null counts as set)
  bool null = false;      // "= NULL": the fixed-function half
  bool assembly = false;  // "= asm { ... }"
  std::string profile;    // "vs_2_0", ...
  std::string entry;
  int line = 0;
};

struct Sampler {
  std::string name;
  ValueType type = ValueType::Sampler2D;  // from the declaration or the texture's kind
  std::string texture;                    // the texture parameter named in the block
  int stage = 0;
  std::vector<StateAssignment> states;    // other sampler states
};

struct Pass {
  std::string name;
  std::vector<Annotation> annotations;
  std::vector<StateAssignment> states;  // render states, in order
  ShaderReference vertexShader, pixelShader;
};

struct Technique {
  std::string name;
  std::vector<Annotation> annotations;
  std::vector<Pass> passes;
};

struct EffectDescription {
  std::vector<Parameter> parameters;
  std::vector<Sampler> samplers;
  std::vector<Technique> techniques;
  // The HLSL left over (types, functions, static variables, preprocessor lines), with #line
  // directives so that compiler messages name the effect file's own lines.
  std::string hlslBody;
  int registerCount = 0;      // constant registers used by the parameters
  bool usesAssembly = false;  // some pass or shader variable holds assembly

  int FindParameter(std::string_view name) const;  // exact name; -1 when absent
};

constexpr int kMaxEffectRegisters = 224;  // the pixel stage has the fewer
constexpr int kMaxEffectTextureStages = 8;
constexpr size_t kMaxEffectFileSize = 4u << 20;
constexpr int kMaxIncludeDepth = 16;

// Reads an included file by name; returns false when it cannot. The name is as written in the
// #include line (the reader resolves it against the including file's folder).
using IncludeReader = std::function<bool(const std::string& name, std::string* contents)>;

// Parses an effect. On failure returns false and a message "line N: ..." in *error.
bool ParseEffect(std::string_view text, EffectDescription* out, std::string* error,
                 const IncludeReader& includes = {});

// The HLSL text for one stage: the parameters as one constant buffer (register b1 for the
// vertex stage, b2 for the pixel stage, each parameter at its registers), the samplers at
// their stages, then the body.
std::string StageSource(const EffectDescription& effect, bool vertexStage);

// Case-insensitive comparison of ASCII names.
bool SameName(std::string_view a, std::string_view b);

}  // namespace zarvo::effects
