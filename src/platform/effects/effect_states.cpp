// State names and values of effect passes and sampler blocks, with the platform's published
// numbers (render states, sampler states, texture-stage states and their value names).
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/effects/effect.h"

namespace zarvo::effects {

namespace {

// Picks how a state's value text is read: Convert either parses a number or looks the text up in
// the name table that matches this kind.
enum class Values { Bool, Number, Float, Blend, Cmp, Cull, Fill, Shade, StencilOp, BlendOp, Fog, Source, ZEnable,
                    Address, Filter, TextureOp, TextureArg, Colour };

// One known state: type is the number ResolveState reports through *type, and values picks how the
// assignment's text is converted.
struct StateName {
  std::string_view name;
  uint32_t type;
  Values values;
};

// Render states of a pass. Outside a sampler block ResolveState searches this table first and
// reports kind 0. Names match ignoring case, so "zwriteenable" finds ZWriteEnable.
constexpr StateName kRenderStates[] = {
    {"ZEnable", 7, Values::ZEnable},           {"FillMode", 8, Values::Fill},
    {"ShadeMode", 9, Values::Shade},           {"ZWriteEnable", 14, Values::Bool},
    {"AlphaTestEnable", 15, Values::Bool},     {"LastPixel", 16, Values::Bool},
    {"SrcBlend", 19, Values::Blend},           {"DestBlend", 20, Values::Blend},
    {"CullMode", 22, Values::Cull},            {"ZFunc", 23, Values::Cmp},
    {"AlphaRef", 24, Values::Number},          {"AlphaFunc", 25, Values::Cmp},
    {"DitherEnable", 26, Values::Bool},        {"AlphaBlendEnable", 27, Values::Bool},
    {"FogEnable", 28, Values::Bool},           {"SpecularEnable", 29, Values::Bool},
    {"FogColor", 34, Values::Colour},          {"FogTableMode", 35, Values::Fog},
    {"FogStart", 36, Values::Float},           {"FogEnd", 37, Values::Float},
    {"FogDensity", 38, Values::Float},         {"RangeFogEnable", 48, Values::Bool},
    {"StencilEnable", 52, Values::Bool},       {"StencilFail", 53, Values::StencilOp},
    {"StencilZFail", 54, Values::StencilOp},   {"StencilPass", 55, Values::StencilOp},
    {"StencilFunc", 56, Values::Cmp},          {"StencilRef", 57, Values::Number},
    {"StencilMask", 58, Values::Number},       {"StencilWriteMask", 59, Values::Number},
    {"TextureFactor", 60, Values::Colour},     {"Clipping", 136, Values::Bool},
    {"Lighting", 137, Values::Bool},           {"Ambient", 139, Values::Colour},
    {"FogVertexMode", 140, Values::Fog},       {"ColorVertex", 141, Values::Bool},
    {"LocalViewer", 142, Values::Bool},        {"NormalizeNormals", 143, Values::Bool},
    {"DiffuseMaterialSource", 145, Values::Source}, {"SpecularMaterialSource", 146, Values::Source},
    {"AmbientMaterialSource", 147, Values::Source}, {"EmissiveMaterialSource", 148, Values::Source},
    {"ClipPlaneEnable", 152, Values::Number},  {"PointSize", 154, Values::Float},
    {"PointSize_Min", 155, Values::Float},     {"PointSpriteEnable", 156, Values::Bool},
    {"PointScaleEnable", 157, Values::Bool},   {"PointScale_A", 158, Values::Float},
    {"PointScale_B", 159, Values::Float},      {"PointScale_C", 160, Values::Float},
    {"PointSize_Max", 166, Values::Float},     {"ColorWriteEnable", 168, Values::Number},
    {"BlendOp", 171, Values::BlendOp},         {"ScissorTestEnable", 174, Values::Bool},
    {"SlopeScaleDepthBias", 175, Values::Float}, {"TwoSidedStencilMode", 185, Values::Bool},
    {"CCW_StencilFail", 186, Values::StencilOp}, {"CCW_StencilZFail", 187, Values::StencilOp},
    {"CCW_StencilPass", 188, Values::StencilOp}, {"CCW_StencilFunc", 189, Values::Cmp},
    {"DepthBias", 195, Values::Float},         {"SeparateAlphaBlendEnable", 206, Values::Bool},
    {"SrcBlendAlpha", 207, Values::Blend},     {"DestBlendAlpha", 208, Values::Blend},
    {"BlendOpAlpha", 209, Values::BlendOp}};

// Sampler states. Inside a sampler block this is the only table searched, and ResolveState reports
// kind 1.
constexpr StateName kSamplerStates[] = {
    {"AddressU", 1, Values::Address},    {"AddressV", 2, Values::Address},  {"AddressW", 3, Values::Address},
    {"BorderColor", 4, Values::Colour},  {"MagFilter", 5, Values::Filter},  {"MinFilter", 6, Values::Filter},
    {"MipFilter", 7, Values::Filter},    {"MipMapLodBias", 8, Values::Float}, {"MaxMipLevel", 9, Values::Number},
    {"MaxAnisotropy", 10, Values::Number}, {"SRGBTexture", 11, Values::Bool}};

// Texture-stage states. ResolveState searches them only after the render-state table has no match,
// and reports kind 2.
constexpr StateName kStageStates[] = {
    {"ColorOp", 1, Values::TextureOp},   {"ColorArg1", 2, Values::TextureArg}, {"ColorArg2", 3, Values::TextureArg},
    {"AlphaOp", 4, Values::TextureOp},   {"AlphaArg1", 5, Values::TextureArg}, {"AlphaArg2", 6, Values::TextureArg},
    {"TexCoordIndex", 11, Values::Number}, {"TextureTransformFlags", 24, Values::Number}};

// A value name and its number. The same name can carry different numbers in different tables:
// "Zero" is 1 in kBlend but 2 in kStencilOp. That is why the table is chosen from the state's
// Values kind.
struct ValueName {
  std::string_view name;
  uint32_t value;
};

constexpr ValueName kBlend[] = {{"Zero", 1},         {"One", 2},          {"SrcColor", 3},     {"InvSrcColor", 4},
                                {"SrcAlpha", 5},     {"InvSrcAlpha", 6},  {"DestAlpha", 7},    {"InvDestAlpha", 8},
                                {"DestColor", 9},    {"InvDestColor", 10}, {"SrcAlphaSat", 11}, {"BothSrcAlpha", 12},
                                {"BothInvSrcAlpha", 13}, {"BlendFactor", 14}, {"InvBlendFactor", 15}};
constexpr ValueName kCmp[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                              {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
constexpr ValueName kCull[] = {{"None", 1}, {"CW", 2}, {"CCW", 3}};
constexpr ValueName kFill[] = {{"Point", 1}, {"Wireframe", 2}, {"Solid", 3}};
constexpr ValueName kShade[] = {{"Flat", 1}, {"Gouraud", 2}, {"Phong", 3}};
constexpr ValueName kStencilOp[] = {{"Keep", 1},   {"Zero", 2},   {"Replace", 3}, {"IncrSat", 4},
                                    {"DecrSat", 5}, {"Invert", 6}, {"Incr", 7},    {"Decr", 8}};
constexpr ValueName kBlendOp[] = {{"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
constexpr ValueName kFog[] = {{"None", 0}, {"Exp", 1}, {"Exp2", 2}, {"Linear", 3}};
constexpr ValueName kSource[] = {{"Material", 0}, {"Color1", 1}, {"Color2", 2}};
// ZEnable accepts the two boolean names plus UseW, so it has its own table instead of kBool.
constexpr ValueName kZEnable[] = {{"True", 1}, {"False", 0}, {"UseW", 2}};
constexpr ValueName kAddress[] = {{"Wrap", 1}, {"Mirror", 2}, {"Clamp", 3}, {"Border", 4}, {"MirrorOnce", 5}};
constexpr ValueName kFilter[] = {{"None", 0}, {"Point", 1}, {"Linear", 2}, {"Anisotropic", 3}};
constexpr ValueName kTextureOp[] = {{"Disable", 1},   {"SelectArg1", 2},    {"SelectArg2", 3},  {"Modulate", 4},
                                    {"Modulate2x", 5}, {"Modulate4x", 6},   {"Add", 7},         {"AddSigned", 8},
                                    {"AddSigned2x", 9}, {"Subtract", 10},   {"AddSmooth", 11},
                                    {"BlendDiffuseAlpha", 12}, {"BlendTextureAlpha", 13}, {"BlendFactorAlpha", 14},
                                    {"DotProduct3", 24}, {"MultiplyAdd", 25}, {"Lerp", 26}};
constexpr ValueName kTextureArg[] = {{"Diffuse", 0}, {"Current", 1},  {"Texture", 2}, {"TFactor", 3},
                                     {"Specular", 4}, {"Temp", 5},    {"Constant", 6}};
// Consulted only when a Bool state's text is not a number.
constexpr ValueName kBool[] = {{"True", 1}, {"False", 0}};

// Linear scan in which the first entry that matches ignoring case wins; returns null when no entry
// matches.
template <size_t N>
const StateName* FindState(const StateName (&table)[N], std::string_view name) {
  for (const StateName& s : table)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

// On a miss it returns false and leaves *value as it was.
template <size_t N>
bool FindValue(const ValueName (&table)[N], std::string_view text, uint32_t* value) {
  // "D3DBLEND_SRCALPHA" and the like are the same names with a prefix.
  if (const size_t underscore = text.rfind('_'); underscore != std::string_view::npos && text.substr(0, 3) == "D3D")
    text = text.substr(underscore + 1);
  // After the prefix is cut, "D3DCMP_LESSEQUAL" becomes "LESSEQUAL", which matches "LessEqual" in
  // kCmp and yields 4.
  for (const ValueName& v : table)
    if (SameName(v.name, text)) {
      *value = v.value;
      return true;
    }
  return false;
}

// Accepts decimal or floating-point text through strtod, or 0x hex through strtoull, with an
// optional leading minus. Every space is dropped first, so "- 1" reads as -1.
bool ParseNumberText(std::string_view text, double* out) {
  std::string s(text);
  std::erase(s, ' ');
  bool negative = false;
  // The sign is removed before parsing so that hex, which strtoull reads as unsigned, can still be
  // negated: "-0x10" gives -16.
  if (!s.empty() && s[0] == '-') negative = true, s.erase(0, 1);
  if (s.empty()) return false;
  char* end = nullptr;
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  // Hex goes through an integer parse, so a hex value cannot have a fraction.
  double v = hex ? double(std::strtoull(s.c_str(), &end, 16)) : std::strtod(s.c_str(), &end);
  // 1.0f, 2u, 0xFFu
  while (end && (*end == 'f' || *end == 'F' || *end == 'u' || *end == 'U' || *end == 'l' || *end == 'L') &&
         !hex)
    ++end;
  // Hex takes only u and l suffixes, because f is a hex digit that strtoull has already consumed,
  // as in "0xFF".
  if (hex)
    while (end && (*end == 'u' || *end == 'U' || *end == 'l' || *end == 'L')) ++end;
  // The whole string must be used up: "12px" fails, while "1.0f" passes because the loop above
  // stepped over the 'f'.
  if (!end || *end != '\0') return false;
  *out = negative ? -v : v;
  return true;
}

// Returns false when the text is neither an accepted number nor a name in kind's table. *value is
// meaningful only when it returns true.
bool Convert(Values kind, std::string_view text, uint32_t* value) {
  double number = 0.0;
  const bool isNumber = ParseNumberText(text, &number);
  switch (kind) {
    case Values::Bool:
      // Any nonzero number counts as true, so both "2" and "0.5" give 1.
      if (isNumber) return *value = number != 0.0 ? 1u : 0u, true;
      return FindValue(kBool, text, value);
    case Values::Number:
    case Values::Colour:
      // The range admits both signed and unsigned 32-bit readings. A negative value is stored as
      // its two's-complement bits through int32_t, so "-1" becomes 0xFFFFFFFF. A fraction is
      // truncated: "2.7" gives 2.
      if (!isNumber || number < -2147483648.0 || number > 4294967295.0) return false;
      *value = number < 0 ? uint32_t(int32_t(number)) : uint32_t(number);
      return true;
    case Values::Float: {
      if (!isNumber) return false;
      // A Float state carries the float's bit pattern in the 32-bit value, not a rounded integer:
      // "1.0" stores 0x3F800000.
      const float f = float(number);
      std::memcpy(value, &f, sizeof f);
      return true;
    }
    default: break;
  }
  // Every named kind also accepts a plain number from 0 up to 255 as the raw value, without
  // checking the table. Fractions are truncated, so "3" under Cull gives 3 and "2.9" gives 2. A
  // number outside that range falls through to the name lookup, where it fails.
  if (isNumber && number >= 0 && number < 256) return *value = uint32_t(number), true;
  switch (kind) {
    case Values::Blend: return FindValue(kBlend, text, value);
    case Values::Cmp: return FindValue(kCmp, text, value);
    case Values::Cull: return FindValue(kCull, text, value);
    case Values::Fill: return FindValue(kFill, text, value);
    case Values::Shade: return FindValue(kShade, text, value);
    case Values::StencilOp: return FindValue(kStencilOp, text, value);
    case Values::BlendOp: return FindValue(kBlendOp, text, value);
    case Values::Fog: return FindValue(kFog, text, value);
    case Values::Source: return FindValue(kSource, text, value);
    case Values::ZEnable: return FindValue(kZEnable, text, value);
    case Values::Address: return FindValue(kAddress, text, value);
    case Values::Filter: return FindValue(kFilter, text, value);
    case Values::TextureOp: return FindValue(kTextureOp, text, value);
    case Values::TextureArg: return FindValue(kTextureArg, text, value);
    // Every Values kind returns from one of the two switches, so this is reached only by a value
    // outside the enum.
    default: return false;
  }
}

}  // namespace

// Turns a parsed assignment into three numbers: *kind (0 render, 1 sampler, 2 texture stage),
// *type (the table number) and *value (the converted value). The assignment's index is not read
// here. error may be null; otherwise a failure sets it to "line N: ..." using the assignment's
// line.
bool ResolveState(const StateAssignment& state, bool samplerBlock, uint32_t* kind, uint32_t* type, uint32_t* value,
                  std::string* error) {
  const StateName* found = nullptr;
  // Inside a sampler block only sampler names resolve, so "ZWriteEnable" fails there. Outside a
  // block, sampler names such as "AddressU" fail.
  if (samplerBlock) {
    found = FindState(kSamplerStates, state.name);
    *kind = 1;
  } else if ((found = FindState(kRenderStates, state.name))) {
    *kind = 0;
  } else if ((found = FindState(kStageStates, state.name))) {
    *kind = 2;
  }
  if (!found) {
    if (error) *error = "line " + std::to_string(state.line) + ": the state '" + state.name + "' is not supported";
    return false;
  }
  *type = found->type;
  // Surrounding brackets are removed repeatedly, with leading spaces trimmed after each removal
  // and trailing spaces trimmed once at the end. For example, "(( CW ))" becomes "( CW )", then "
  // CW ", then "CW ", and finally "CW".
  std::string_view text = state.value;
  // (CW), <true>: the brackets change nothing.
  while (text.size() >= 2 && ((text.front() == '(' && text.back() == ')') || (text.front() == '<' && text.back() == '>')))
    text = text.substr(1, text.size() - 2), text = text.substr(text.find_first_not_of(' ') == std::string_view::npos ? text.size() : text.find_first_not_of(' '));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The message quotes the value as written, brackets included, not the stripped text that failed
  // to convert.
  if (!Convert(found->values, text, value)) {
    if (error)
      *error = "line " + std::to_string(state.line) + ": '" + state.value + "' is not a value of " + state.name;
    return false;
  }
  return true;
}

}  // namespace zarvo::effects
