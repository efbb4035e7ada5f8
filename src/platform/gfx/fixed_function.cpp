#include "platform/gfx/fixed_function.h"

#include "platform/gfx/program_store.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zarvo::gfx {
namespace {

// Adds the info log of a shader or program object (read by getLength and getLog) to log.
template <typename GetLength, typename GetLog>
void AppendInfoLog(GLuint object, GetLength getLength, GetLog getLog, std::string* log) {
  if (!log) return;
  GLint length = 0;
  getLength(object, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(size_t(std::max(length, 0)) + 1, '\0');
  getLog(object, length, nullptr, text.data());
  *log += text.data();
}

}  // namespace

void AppendShaderLog(uint32_t shader, std::string* log) {
  AppendInfoLog(shader, glGetShaderiv, glGetShaderInfoLog, log);
}
void AppendProgramLog(uint32_t program, std::string* log) {
  AppendInfoLog(program, glGetProgramiv, glGetProgramInfoLog, log);
}

namespace {

// The object's transforms are uniforms of the vertex stage's own: a draw after a change of
// the world matrix sets them with one call. Kept in a uniform block instead, every draw would
// rebind a block, which has llvmpipe rebuild its fragment state (tens of kilobytes) each time.
// Rows as FixedFunctionObjectUniforms lays them out.
const char* kObjectUniforms = R"(
layout(location = 0) uniform vec4 objectRows[11];
#define worldViewProj mat4(objectRows[0], objectRows[1], objectRows[2], objectRows[3])
#define worldView mat4(objectRows[4], objectRows[5], objectRows[6], objectRows[7])
#define normalMatrix mat3(objectRows[8].xyz, objectRows[9].xyz, objectRows[10].xyz)
)";

const char* kUniformBlock = R"(
struct LightData {
  vec4 diffuse, specular, ambient, position, direction, attenuation, spot;
};
layout(std140, binding = 4) uniform FixedFunction {
  vec4 viewport;
  vec4 depthRange;
  vec4 textureFactor;
  vec4 misc;
  vec4 materialDiffuse, materialAmbient, materialSpecular, materialEmissive;
  vec4 ambientLight;
  vec4 fogParams;
  vec4 fogColor;
  vec4 materialPower;
  LightData lights[8];
  mat4 textureMatrix[8];
  vec4 clipPlanes[6];
  vec4 pointParams;
  vec4 pointScale;
};
)";

const char* kTexVecType[5] = {"vec2", "float", "vec2", "vec3", "vec4"};

std::string PadTexCoord(int size, const std::string& name) {
  switch (size) {
    case 1: return "vec4(" + name + ", 0.0, 0.0, 1.0)";
    case 3: return "vec4(" + name + ", 1.0)";
    case 4: return name;
    default: return "vec4(" + name + ", 0.0, 1.0)";
  }
}

// Direct3D's padding of a coordinate set before a texture transform: a 1 after the last
// component, zeros beyond.
std::string PadForTransform(int size, const std::string& name) {
  switch (size) {
    case 1: return "vec4(" + name + ", 1.0, 0.0, 0.0)";
    case 3: return "vec4(" + name + ", 1.0)";
    case 4: return name;
    default: return "vec4(" + name + ", 1.0, 0.0)";
  }
}

// Stages that take part: up to the first disabled one.
int ActiveStages(const FixedFunctionKey& k) {
  int active = 0;
  while (active < int(kMaxTextureStages) && k.stages[active].colorOp != D3DTOP_DISABLE &&
         k.stages[active].colorOp != 0)
    ++active;
  return active;
}

// The components of stage i's coordinates that its sampling reads: every rasterised pixel
// interpolates each one. Beside a program's own shader the interface keeps all four.
int TexVaryingSize(const FixedFunctionKey& k, int i) {
  const auto& st = k.stages[i];
  if (k.vertexShader || k.pixelShader || st.projected) return 4;
  return st.cube || st.volume ? 3 : 2;
}
const char* kVecType[5] = {"", "float", "vec2", "vec3", "vec4"};
const char* kSwizzle[5] = {"", ".x", ".xy", ".xyz", ""};

// Varying locations shared with programs' own vertex shaders: colours 0 and 1, fog 2, texture
// coordinates from 3.
std::string Location(int location) { return "layout(location = " + std::to_string(location) + ") "; }

// Whether the fragment program reads the interpolated specular colour: to add it, or as a stage
// argument.
bool ReadsSpecular(const FixedFunctionKey& k) {
  if (k.specularEnable) return true;
  for (int i = 0; i < ActiveStages(k); ++i) {
    const auto& st = k.stages[i];
    for (uint8_t arg : {st.colorArg0, st.colorArg1, st.colorArg2, st.alphaArg0, st.alphaArg1, st.alphaArg2})
      if ((arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR) return true;
  }
  return false;
}

// The varyings a vertex program writes: those its fragment program reads (each costs the
// rasteriser an interpolation per pixel), or every one in front of a program's pixel shader.
struct Varyings {
  bool diffuse, specular, fog;
};
Varyings VaryingsOf(const FixedFunctionKey& k) {
  if (k.pixelShader) return {true, true, true};
  return {ReadsVertexColour(k), ReadsSpecular(k), k.fogEnable != 0};
}

// Material colour for a lighting source: the vertex colour when asked for and present.
std::string MaterialSource(const FixedFunctionKey& k, uint8_t source, const char* material) {
  if (source == D3DMCS_COLOR1 && k.hasDiffuse) return "diffuse";
  if (source == D3DMCS_COLOR2 && k.hasSpecular) return "specular";
  return material;
}

// The variable holding stage's texture sample. Appended rather than "t" + std::to_string(...),
// for which GCC 12 warns falsely of overlapping copies.
std::string TextureName(int stage) {
  std::string name = "t";
  name += std::to_string(stage);
  return name;
}

// An argument's value as a vec4, with its modifiers.
std::string Arg(uint8_t arg, int stage) {
  std::string v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "diffuse"; break;
    case D3DTA_CURRENT: v = stage == 0 ? "diffuse" : "current"; break;
    case D3DTA_TEXTURE: v = TextureName(stage); break;
    case D3DTA_TFACTOR: v = "textureFactor"; break;
    case D3DTA_SPECULAR: v = "vSpecular"; break;
    case D3DTA_TEMP: v = "temp"; break;
    case D3DTA_CONSTANT: v = "textureFactor"; break;  // per-stage constants: not kept yet
    default: v = "current"; break;
  }
  if (arg & D3DTA_COMPLEMENT) v = "(vec4(1.0) - " + v + ")";
  if (arg & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
  return v;
}

// Whether an operation on arguments within 0..1 gives a result within 0..1, so that the stage
// needs no clamp. Every texture this device samples holds unsigned normalised values, and the
// other arguments are colours, so all arguments are within 0..1.
bool StaysInUnitRange(uint8_t op) {
  return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE || op == D3DTOP_DOTPRODUCT3;
}

// Interpolation qualifier of the colour outputs and of the other outputs.
std::string ColourQualifier(const FixedFunctionKey& k) {
  return k.flatShading ? "flat " : k.affine ? "noperspective " : "";
}
std::string OtherQualifier(const FixedFunctionKey& k) { return k.affine ? "noperspective " : ""; }

// The result of one texture operation on the swizzle sw (".rgb" or ".a").
std::string Operation(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2,
                      int stage, const std::string& sw) {
  const std::string x1 = a1 + sw, x2 = a2 + sw, x0 = a0 + sw;
  const std::string tex = TextureName(stage);
  switch (op) {
    case D3DTOP_SELECTARG1: return x1;
    case D3DTOP_SELECTARG2: return x2;
    case D3DTOP_MODULATE: return x1 + " * " + x2;
    case D3DTOP_MODULATE2X: return "(" + x1 + " * " + x2 + ") * 2.0";
    case D3DTOP_MODULATE4X: return "(" + x1 + " * " + x2 + ") * 4.0";
    case D3DTOP_ADD: return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED: return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return x1 + " - " + x2;
    case D3DTOP_ADDSMOOTH: return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + x2 + ", " + x1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + x2 + ", " + x1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + x2 + ", " + x1 + ", textureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return x1 + " + " + x2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_BLENDCURRENTALPHA:
      return "mix(" + x2 + ", " + x1 + ", " + std::string(stage == 0 ? "diffuse" : "current") + ".a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return x1 + " + " + a1 + ".a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return x1 + " * " + x2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - " + a1 + ".a) * " + x2 + " + " + x1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(1.0 - " + x1 + ") * " + x2 + " + " + a1 + ".a";
    case D3DTOP_DOTPRODUCT3: {
      std::string d = "clamp(4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5), 0.0, 1.0)";
      return sw == ".a" ? d : "vec3(" + d + ")";
    }
    case D3DTOP_MULTIPLYADD: return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP: return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    default: return x1;  // bump mapping and premodulation: not emulated
  }
}

uint32_t Compile(GLenum type, const std::string& source, std::string* log) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    AppendShaderLog(shader, log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

uint32_t Link(const std::string& vs, const std::string& fs, std::string* log) {
  const ProgramSources sources{vs, fs};
  if (const uint32_t stored = LoadStoredProgram(sources)) return stored;
  GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, log);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint program = glCreateProgram();
  PrepareProgramForStore(program);
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  glDetachShader(program, v);
  glDetachShader(program, f);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    AppendProgramLog(program, log);
    glDeleteProgram(program);
    return 0;
  }
  StoreProgram(sources, program);
  return program;
}

// Direct3D's vertex blending: the position and normal through each blended world matrix (with
// the view), summed by weight; the last matrix takes what the other weights leave of 1. Normals
// go through each matrix's inverse transpose: the cofactors of its upper 3 x 3 over its
// determinant (nothing from a singular matrix).
std::string BlendSource(const FixedFunctionKey& k) {
  const int rowsPerMatrix = k.blendAffine ? kBlendAffineRowsPerMatrix : kBlendRowsPerMatrix;
  std::string s = k.blendAffine ? "  vec4 blendP = vec4(0.0, 0.0, 0.0, 1.0);\n" : "  vec4 blendP = vec4(0.0);\n";
  s += "  vec3 blendN = vec3(0.0);\n  vec4 blendIn = vec4(inPosition.xyz, 1.0);\n";
  s += std::string("  vec4 blendWeight = ") + (k.blendWeightsIn ? "inBlendWeight" : "vec4(0.0)") + ";\n";
  if (k.blendIndexed)
    s += std::string("  ivec4 blendIndex = min(ivec4(inBlendIndices") + (k.blendIndicesColour ? " * 255.0" : "") +
         " + 0.5), ivec4(" + std::to_string(int(k.blendLastIndex)) + "));\n";
  s += "  float blendRest = 1.0;\n";
  for (int m = 0; m < k.blendMatrices; ++m) {
    const std::string n = std::to_string(m);
    const bool last = m + 1 == k.blendMatrices;
    const std::string weight = last ? "blendRest" : m < k.blendWeightsIn ? "blendWeight[" + n + "]" : "0.0";
    const std::string row = k.blendIndexed ? "blendIndex[" + n + "] * " + std::to_string(rowsPerMatrix)
                                           : std::to_string(m * rowsPerMatrix);
    s += "  {\n    int r = " + row + ";\n    float w = " + weight + ";\n";
    if (!last) s += "    blendRest -= w;\n";
    // a, b, c: the matrix's first three rows (affine: its columns, whose cofactors are those of
    // the transpose, so the normal comes out by columns instead of rows).
    s += "    vec4 a = blendRows[r], b = blendRows[r + 1], c = blendRows[r + 2];\n";
    if (k.blendAffine)
      s += "    blendP.xyz += w * vec3(dot(a, blendIn), dot(b, blendIn), dot(c, blendIn));\n";
    else
      s += "    blendP += w * (mat4(a, b, c, blendRows[r + 3]) * blendIn);\n";
    if (k.hasNormal) {
      s += "    vec3 bc = cross(b.xyz, c.xyz), ca = cross(c.xyz, a.xyz), ab = cross(a.xyz, b.xyz);\n"
           "    float det = dot(a.xyz, bc);\n"
           "    float s = det != 0.0 ? w / det : 0.0;\n";
      s += k.blendAffine ? "    blendN += s * vec3(dot(bc, inNormal), dot(ca, inNormal), dot(ab, inNormal));\n"
                         : "    blendN += s * (mat3(bc, ca, ab) * inNormal);\n";
    }
    s += "  }\n";
  }
  return s;
}

}  // namespace

std::string FixedFunctionVertexSource(const FixedFunctionKey& k) {
  std::string s = "#version 450 core\n";
  s += kObjectUniforms;
  s += kUniformBlock;
  const std::string colour = ColourQualifier(k), other = OtherQualifier(k);
  const int active = ActiveStages(k);
  s += "layout(location = 0) in vec4 inPosition;\n";
  if (k.hasNormal) s += "layout(location = 1) in vec3 inNormal;\n";
  if (k.hasPointSize) s += "layout(location = 2) in float inPointSize;\n";
  if (k.hasDiffuse) s += "layout(location = 3) in vec4 inDiffuse;\n";
  if (k.hasSpecular) s += "layout(location = 4) in vec4 inSpecular;\n";
  if (k.blendMatrices) {
    s += "layout(location = " + std::to_string(kBlendProjectionLocation) + ") uniform vec4 blendProjection[4];\n";
    s += "layout(location = " + std::to_string(kBlendMatricesLocation) + ") uniform vec4 blendRows[" +
         std::to_string((int(k.blendLastIndex) + 1) * (k.blendAffine ? kBlendAffineRowsPerMatrix : kBlendRowsPerMatrix)) +
         "];\n";
    if (k.blendWeightsIn) s += "layout(location = 13) in vec4 inBlendWeight;\n";
    if (k.blendIndexed) s += "layout(location = 14) in vec4 inBlendIndices;\n";
  }
  for (int i = 0; i < k.texCount; ++i)
    s += "layout(location = " + std::to_string(5 + i) + ") in " + kTexVecType[k.texSize[i]] + " inTex" +
         std::to_string(i) + ";\n";
  const Varyings out = VaryingsOf(k);
  if (out.diffuse) s += Location(0) + colour + "out vec4 vDiffuse;\n";
  if (out.specular) s += Location(1) + colour + "out vec4 vSpecular;\n";
  for (int i = 0; i < active; ++i)
    s += Location(3 + i) + other + "out " + kVecType[TexVaryingSize(k, i)] + " vTex" + std::to_string(i) + ";\n";
  if (out.fog) s += Location(2) + other + "out float vFog;\n";
  if (k.clipPlanes) s += "out float gl_ClipDistance[6];\n";
  s += "void main() {\n";
  bool texGen = false, texGenNormal = false;
  for (int i = 0; i < active; ++i) {
    texGen = texGen || k.stages[i].texGen != 0;
    texGenNormal = texGenNormal || (k.stages[i].texGen != 0 && k.stages[i].texGen != 2);
  }
  if (k.pretransformed) {
    texGen = texGenNormal = false;
    // Screen pixels to clip space; +0.5 moves Direct3D's pixel centres onto GL's (the viewport
    // settles edge ties, see ApplyState).
    s += R"(
  float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;
  vec3 ndc = vec3((inPosition.x + 0.5 - viewport.x) * viewport.z - 1.0,
                  1.0 - (inPosition.y + 0.5 - viewport.y) * viewport.w,
                  (inPosition.z - depthRange.x) * depthRange.y);
  gl_Position = vec4(ndc * w, w);
)";
  } else {
    if (k.blendMatrices) s += BlendSource(k);
    s += k.blendMatrices ? "  vec4 p = mat4(blendProjection[0], blendProjection[1], blendProjection[2], "
                           "blendProjection[3]) * blendP;\n"
                         : "  vec4 p = worldViewProj * vec4(inPosition.xyz, 1.0);\n";
    s += R"(
  p.x += p.w * depthRange.z;
  p.y -= p.w * depthRange.w;  // half a pixel, as above
  gl_Position = p;
)";
  }
  if (k.points) {
    // Direct3D fills a point as a square with the triangles' rule, taking a left edge through
    // pixel centres; GL's points leave it. 1/256 pixel to the left settles the tie the same way.
    s += "  gl_Position.x -= gl_Position.w * depthRange.z / 128.0;\n";
  }
  const bool lighting = k.lighting && !k.pretransformed;
  const bool vertexFog = k.fogEnable && k.fogTableMode == D3DFOG_NONE && k.fogVertexMode != D3DFOG_NONE &&
                         !k.pretransformed;
  const bool clip = k.clipPlanes && !k.pretransformed;
  const bool scaled = k.pointScale && !k.pretransformed && k.sizesPoints;
  if (lighting || texGen || vertexFog || clip || scaled)
    s += k.blendMatrices && !k.pretransformed ? "  vec3 P = blendP.xyz;\n"
                                              : "  vec3 P = (worldView * vec4(inPosition.xyz, 1.0)).xyz;\n";
  if (lighting || texGenNormal) {
    const char* normal = !k.hasNormal ? "vec3(0.0)" : k.blendMatrices ? "blendN" : "normalMatrix * inNormal";
    s += std::string("  vec3 N = ") + normal + ";\n";
    if (k.normalizeNormals) s += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
  }
  s += std::string("  vec4 diffuse = ") + (k.hasDiffuse ? "inDiffuse" : "vec4(1.0)") + ";\n";
  s += std::string("  vec4 specular = ") + (k.hasSpecular ? "inSpecular" : "vec4(0.0)") + ";\n";
  if (lighting) {
    // Direct3D's vertex lighting, in view space.
    s += "  vec4 md = " + MaterialSource(k, k.diffuseSource, "materialDiffuse") + ";\n";
    s += "  vec4 ma = " + MaterialSource(k, k.ambientSource, "materialAmbient") + ";\n";
    s += "  vec4 me = " + MaterialSource(k, k.emissiveSource, "materialEmissive") + ";\n";
    s += "  vec4 ms = " + MaterialSource(k, k.specularSource, "materialSpecular") + ";\n";
    s += std::string("  vec3 V = ") + (k.localViewer ? "normalize(-P)" : "vec3(0.0, 0.0, -1.0)") + ";\n";
    s += "  vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);\n";
    for (int i = 0; i < k.lightCount; ++i) {
      const std::string l = "lights[" + std::to_string(i) + "]";
      s += "  {\n    vec3 L;\n    float att = 1.0;\n";
      if (k.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
        s += "    L = normalize(-" + l + ".direction.xyz);\n";
      } else {
        s += "    vec3 toLight = " + l + ".position.xyz - P;\n";
        s += "    float d = length(toLight);\n";
        s += "    L = d > 0.0 ? toLight / d : vec3(0.0, 0.0, 1.0);\n";
        s += "    float denom = " + l + ".attenuation.x + " + l + ".attenuation.y * d + " + l +
             ".attenuation.z * d * d;\n";
        s += "    att = d > " + l + ".position.w ? 0.0 : (denom > 0.0 ? 1.0 / denom : 1.0);\n";
        if (k.lightTypes[i] == D3DLIGHT_SPOT) {
          s += "    float rho = dot(normalize(" + l + ".direction.xyz), -L);\n";
          s += "    float inner = " + l + ".spot.x, outer = " + l + ".spot.y;\n";
          s += "    att *= rho > inner ? 1.0 : (rho <= outer ? 0.0 : pow(clamp((rho - outer) / max(inner - outer, 1e-6), "
               "0.0, 1.0), " + l + ".direction.w));\n";
        }
      }
      s += "    ambientSum += " + l + ".ambient.rgb * att;\n";
      s += "    float NdotL = dot(N, L);\n";
      s += "    if (NdotL > 0.0) {\n";
      s += "      diffuseSum += " + l + ".diffuse.rgb * NdotL * att;\n";
      if (k.specularEnable)
        s += "      float NdotH = max(dot(N, normalize(V + L)), 0.0);\n"
             "      if (materialPower.x > 0.0 && NdotH > 0.0) specularSum += " + l +
             ".specular.rgb * pow(NdotH, materialPower.x) * att;\n";
      s += "    }\n  }\n";
    }
    s += "  diffuse = vec4(clamp(me.rgb + ma.rgb * (ambientLight.rgb + ambientSum) + md.rgb * diffuseSum, 0.0, 1.0), md.a);\n";
    s += "  specular = vec4(clamp(ms.rgb * specularSum, 0.0, 1.0), specular.a);\n";
  }
  // Fog: the vertex factor, or the depth the pixel factor is computed from.
  if (out.fog && k.fogEnable && k.fogTableMode != D3DFOG_NONE) {
    s += "  vFog = fogParams.w > 0.5 ? gl_Position.w : gl_Position.z / gl_Position.w;\n";
  } else if (out.fog && vertexFog) {
    s += std::string("  float fogDistance = ") + (k.rangeFog ? "length(P)" : "abs(P.z)") + ";\n";
    if (k.fogVertexMode == D3DFOG_LINEAR)
      s += "  vFog = (fogParams.y - fogDistance) / (fogParams.y - fogParams.x);\n";
    else if (k.fogVertexMode == D3DFOG_EXP)
      s += "  vFog = exp(-fogDistance * fogParams.z);\n";
    else
      s += "  vFog = exp(-(fogDistance * fogParams.z) * (fogDistance * fogParams.z));\n";
  } else if (out.fog) {
    s += "  vFog = specular.a;\n";  // the vertex supplies its fog factor
  }
  if (clip) {
    // Planes are kept in view space (see ApplyUniforms), where Direct3D's world-space planes
    // and the view give the same half-spaces.
    for (int i = 0; i < int(kMaxClipPlanes); ++i)
      s += "  gl_ClipDistance[" + std::to_string(i) + "] = " +
           ((k.clipPlanes >> i) & 1 ? "dot(clipPlanes[" + std::to_string(i) + "], vec4(P, 1.0))" : std::string("1.0")) +
           ";\n";
  }
  // Point size: the render state or the vertex's own, scaled by distance when asked, within the
  // minimum and maximum. Left out where nothing is drawn as points: every vertex of a triangle
  // would carry one more output through the rasteriser's vertex stage.
  if (k.sizesPoints) {
    s += std::string("  float pointSize = ") + (k.hasPointSize ? "inPointSize" : "pointParams.x") + ";\n";
    if (scaled)
      s += "  float De = length(P);\n"
           "  pointSize = pointParams.w * pointSize * sqrt(1.0 / max(pointScale.x + pointScale.y * De + pointScale.z * De * De, 1e-30));\n";
    s += "  gl_PointSize = clamp(pointSize, max(pointParams.y, 1.0), pointParams.z);\n";
  }
  if (out.diffuse) s += "  vDiffuse = diffuse;\n";
  if (out.specular) s += "  vSpecular = specular;\n";
  const bool reflection = std::any_of(k.stages, k.stages + active, [](const auto& st) { return st.texGen >= 3; });
  if (reflection && !k.pretransformed)
    s += std::string("  vec3 R = reflect(") + (k.localViewer ? "normalize(P)" : "vec3(0.0, 0.0, 1.0)") +
         ", N.x != 0.0 || N.y != 0.0 || N.z != 0.0 ? normalize(N) : N);\n";
  for (int i = 0; i < active; ++i) {
    const auto& st = k.stages[i];
    const std::string out = "vTex" + std::to_string(i);
    const bool transformed = st.transformCount != 0;
    std::string source;
    switch (k.pretransformed ? 0 : st.texGen) {
      case 1: source = "vec4(N, 1.0)"; break;
      case 2: source = "vec4(P, 1.0)"; break;
      case 3: source = "vec4(R, 1.0)"; break;
      case 4:
        // Direct3D's sphere map, in its left-handed camera space looking along +z.
        source = "vec4(R.x / (2.0 * length(R - vec3(0.0, 0.0, 1.0))) + 0.5, "
                 "-R.y / (2.0 * length(R - vec3(0.0, 0.0, 1.0))) + 0.5, 0.0, 1.0)";
        break;
      default:
        if (st.texCoord < k.texCount) {
          const std::string in = "inTex" + std::to_string(st.texCoord);
          source = transformed ? PadForTransform(k.texSize[st.texCoord], in) : PadTexCoord(k.texSize[st.texCoord], in);
        } else {
          source = "vec4(0.0, 0.0, 0.0, 1.0)";
        }
        break;
    }
    if (transformed) {
      static const char* kKeep[5] = {"", "vec4(1.0, 0.0, 0.0, 0.0)", "vec4(1.0, 1.0, 0.0, 0.0)",
                                     "vec4(1.0, 1.0, 1.0, 0.0)", "vec4(1.0)"};
      s += "  " + out + " = ((textureMatrix[" + std::to_string(i) + "] * " + source + ") * " +
           kKeep[std::min<int>(st.transformCount, 4)] + ")" + kSwizzle[TexVaryingSize(k, i)] + ";\n";
    } else {
      s += "  " + out + " = (" + source + ")" + kSwizzle[TexVaryingSize(k, i)] + ";\n";
    }
  }
  s += "}\n";
  return s;
}

std::string FixedFunctionFragmentSource(const FixedFunctionKey& k) {
  std::string s = "#version 450 core\n";
  s += kUniformBlock;
  const std::string colour = ColourQualifier(k), other = OtherQualifier(k);
  const bool readsVertexColour = ReadsVertexColour(k);
  if (readsVertexColour) s += Location(0) + colour + "in vec4 vDiffuse;\n";
  if (ReadsSpecular(k)) s += Location(1) + colour + "in vec4 vSpecular;\n";
  const int active = ActiveStages(k);
  // Behind a program's vertex shader the stages read the coordinate sets it writes.
  const int coordinates = k.vertexShader ? int(kMaxTextureStages) : active;
  for (int i = 0; i < coordinates; ++i)
    s += Location(3 + i) + other + "in " + kVecType[i < active ? TexVaryingSize(k, i) : 4] + " vTex" +
         std::to_string(i) + ";\n";
  if (k.fogEnable) s += Location(2) + other + "in float vFog;\n";
  for (int i = 0; i < active; ++i)
    s += "layout(binding = " + std::to_string(i) + ") uniform " +
         (k.stages[i].cube ? "samplerCube" : k.stages[i].volume ? "sampler3D" : "sampler2D") + " sampler" +
         std::to_string(i) + ";\n";
  s += "layout(location = 0) out vec4 fragColor;\n";
  // Channels every vertex has at 1 are constants: not interpolated, and what uses them folds.
  const char* diffuse = k.whiteDiffuseRgb ? (k.opaqueDiffuse ? "vec4(1.0)" : "vec4(vec3(1.0), vDiffuse.a)")
                                          : (k.opaqueDiffuse ? "vec4(vDiffuse.rgb, 1.0)" : "vDiffuse");
  s += std::string("void main() {\n  vec4 diffuse = ") + diffuse + ";\n";
  s += "  vec4 current = diffuse;\n  vec4 temp = vec4(0.0);\n";
  for (int i = 0; i < active; ++i) {
    const auto& st = k.stages[i];
    const std::string n = std::to_string(i);
    const bool three = st.cube || st.volume;
    std::string coord = three ? "vec3(0.0)" : "vec2(0.0)";
    const int set = k.vertexShader ? st.texCoord : i;
    if (k.pointSprite) {
      coord = three ? "vec3(gl_PointCoord, 0.0)" : "gl_PointCoord";
    } else if (set < coordinates) {
      const std::string v = "vTex" + std::to_string(set);
      coord = v + (three ? ".xyz" : ".xy");
      if (st.projected) {
        // Divided by the last coordinate the transform keeps (the fourth without one).
        static const char* kLast[5] = {".w", ".x", ".y", ".z", ".w"};
        coord = "(" + coord + " / " + v + kLast[std::min<int>(st.transformCount, 4)] + ")";
      }
      // The viewport moves geometry up by 1/256 pixel to settle edge ties as Direct3D does.
      // A filter that blends texels would then mix in 1/256 of the neighbour, so its coordinates
      // are taken back to where the unmoved geometry puts them. A nearest-texel lookup changes
      // only where a texel edge lies within 1/256 pixel of the pixel centre, which is within the
      // rasterisers' sub-pixel precision and never so for an unscaled image.
      if (st.linearFilter) coord += " + dFdy(" + coord + ") * (-1.0 / 256.0)";
    }
    s += "  vec4 t" + n + " = texture(sampler" + n + ", " + coord + ");\n";
    std::string c0 = Arg(st.colorArg0, i), c1 = Arg(st.colorArg1, i), c2 = Arg(st.colorArg2, i);
    std::string color = Operation(st.colorOp, c0, c1, c2, i, ".rgb");
    std::string alpha;
    if (st.colorOp == D3DTOP_DOTPRODUCT3) {
      alpha = Operation(st.colorOp, c0, c1, c2, i, ".a");
    } else if (st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0) {
      alpha = std::string(i == 0 ? "diffuse" : "current") + ".a";
    } else {
      alpha = Operation(st.alphaOp, Arg(st.alphaArg0, i), Arg(st.alphaArg1, i), Arg(st.alphaArg2, i), i, ".a");
    }
    const char* target = (st.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? "temp" : "current";
    const bool alphaInRange = st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0 || StaysInUnitRange(st.alphaOp);
    if (StaysInUnitRange(st.colorOp) && alphaInRange)
      s += std::string("  ") + target + " = vec4(" + color + ", " + alpha + ");\n";
    else
      s += std::string("  ") + target + " = clamp(vec4(" + color + ", " + alpha + "), 0.0, 1.0);\n";
  }
  if (k.specularEnable) s += "  current.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);\n";
  if (k.fogEnable) {
    if (k.fogTableMode == D3DFOG_LINEAR)
      s += "  float fog = (fogParams.y - vFog) / (fogParams.y - fogParams.x);\n";
    else if (k.fogTableMode == D3DFOG_EXP)
      s += "  float fog = exp(-vFog * fogParams.z);\n";
    else if (k.fogTableMode == D3DFOG_EXP2)
      s += "  float fog = exp(-(vFog * fogParams.z) * (vFog * fogParams.z));\n";
    else
      s += "  float fog = vFog;\n";
    s += "  current.rgb = mix(fogColor.rgb, current.rgb, clamp(fog, 0.0, 1.0));\n";
  }
  if (k.alphaFunc) {
    static const char* kCompare[9] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
    uint8_t f = k.alphaFunc <= 8 ? k.alphaFunc : 8;
    s += "  float alpha8 = floor(current.a * 255.0 + 0.5);\n";
    if (f == D3DCMP_NEVER)
      s += "  discard;\n";
    else if (f != D3DCMP_ALWAYS)
      s += std::string("  if (!(alpha8 ") + kCompare[f] + " misc.x)) discard;\n";
  }
  // Mesa's fast rectangle path takes only programs that sample, multiply and move; a clamp (a
  // no-op here: every value is within 0..1 by now) keeps those reading vertex colours off it.
  s += readsVertexColour ? "  fragColor = clamp(current, 0.0, 1.0);\n}\n" : "  fragColor = current;\n}\n";
  return s;
}

uint32_t BuildFixedFunctionProgram(const FixedFunctionKey& key, std::string* log) {
  return Link(FixedFunctionVertexSource(key), FixedFunctionFragmentSource(key), log);
}

namespace {

// Links a separable program from a compiled shader object and deletes the shader; stores the
// program under sources when they are given.
uint32_t LinkSeparable(uint32_t shader, std::string* log, const ProgramSources* sources) {
  GLuint program = glCreateProgram();
  glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
  if (sources) PrepareProgramForStore(program);
  glAttachShader(program, shader);
  glLinkProgram(program);
  glDetachShader(program, shader);
  glDeleteShader(shader);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    AppendProgramLog(program, log);
    glDeleteProgram(program);
    return 0;
  }
  if (sources) StoreProgram(*sources, program);
  return program;
}

}  // namespace

uint32_t LinkSeparableProgram(uint32_t shader, std::string* log) { return LinkSeparable(shader, log, nullptr); }

uint32_t BuildSeparableProgram(bool vertex, const std::string& source, std::string* log) {
  ProgramSources sources;
  (vertex ? sources.vertex : sources.fragment) = source;
  sources.separable = true;
  if (const uint32_t stored = LoadStoredProgram(sources)) return stored;
  const GLuint shader = Compile(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source, log);
  return shader ? LinkSeparable(shader, log, &sources) : 0;
}

uint32_t BuildPresentProgram(std::string* log) {
  // One triangle covering the destination; each window pixel maps back into the source
  // rectangle, then through the gamma ramp (a 256 x 1 texture of 16-bit entries).
  const std::string vs = R"(#version 450 core
void main() {
  vec2 p = vec2((gl_VertexID & 1) * 4.0 - 1.0, (gl_VertexID & 2) * 2.0 - 1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
  const std::string fs = R"(#version 450 core
layout(binding = 0) uniform sampler2D source;
layout(binding = 1) uniform sampler2D gammaRamp;
uniform vec4 sourceRect;  // left, top, width, height in texels
uniform vec4 destRect;    // left, top, width, height in window pixels (rows top first)
uniform vec2 sourceSize;
layout(location = 0) out vec4 fragColor;
void main() {
  vec2 p = (gl_FragCoord.xy - destRect.xy) / destRect.zw;
  vec2 s = sourceRect.xy + p * sourceRect.zw;
  vec4 c = texture(source, s / sourceSize);
  ivec3 i = ivec3(clamp(floor(c.rgb * 255.0 + 0.5), 0.0, 255.0));
  fragColor = vec4(texelFetch(gammaRamp, ivec2(i.r, 0), 0).r, texelFetch(gammaRamp, ivec2(i.g, 0), 0).g,
                   texelFetch(gammaRamp, ivec2(i.b, 0), 0).b, 1.0);
}
)";
  return Link(vs, fs, log);
}

}  // namespace zarvo::gfx
