// Fixed-function pipeline emulation: GLSL programs generated from the device state that
// affects shading, cached by a key of that state (internal to the graphics stand-in).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/gfx/types.h"

namespace zarvo::gfx {

// Every field is a byte so the key has no padding and compares as memory.
struct FixedFunctionKey {
  uint8_t pretransformed = 0;  // XYZRHW positions
  uint8_t affine = 0;          // pre-transformed, one rhw for every vertex, reading vertex colours:
                               // no perspective to correct (see ReadsVertexColour)
  uint8_t whiteDiffuseRgb = 0;  // pre-transformed with every vertex colour white,
  uint8_t opaqueDiffuse = 0;    // and with every vertex alpha 1
  uint8_t hasNormal = 0;
  uint8_t hasDiffuse = 0;
  uint8_t hasSpecular = 0;
  uint8_t texCount = 0;
  uint8_t texSize[8] = {};     // floats per coordinate set
  uint8_t flatShading = 0;
  uint8_t specularEnable = 0;
  uint8_t alphaFunc = 0;       // 0: no alpha test, else a D3DCMP value
  uint8_t lighting = 0;
  uint8_t diffuseSource = 0, ambientSource = 0, specularSource = 0, emissiveSource = 0;
  uint8_t lightCount = 0;
  uint8_t lightTypes[kMaxActiveLights] = {};
  uint8_t normalizeNormals = 0;
  uint8_t localViewer = 0;
  uint8_t fogEnable = 0;
  uint8_t fogVertexMode = 0;  // D3DFOG_*; used when the table mode is none
  uint8_t fogTableMode = 0;
  uint8_t rangeFog = 0;
  uint8_t clipPlanes = 0;   // D3DCLIPPLANEn bits of the planes in use
  uint8_t pointScale = 0;   // points sized by distance
  uint8_t points = 0;       // drawing a point list
  uint8_t pointSprite = 0;  // points drawn as sprites: every stage samples across the point
  uint8_t hasPointSize = 0;  // the vertices carry their point size
  uint8_t sizesPoints = 0;   // points are rasterised (a point list or the point fill mode): the
                             // program gives their size; otherwise it leaves that output out
  uint8_t vertexShader = 0;  // the fragment half behind a program's vertex shader
  uint8_t pixelShader = 0;   // the vertex half in front of a program's pixel shader
  // Vertex blending: the world matrices blended per vertex (0: world matrix 0 alone), picked by
  // the vertex's indices when indexed; the weights the vertex carries; the palette's last index.
  uint8_t blendMatrices = 0;
  uint8_t blendIndexed = 0;
  uint8_t blendIndicesColour = 0;  // indices arrive as a D3DCOLOR (normalised, red first)
  uint8_t blendWeightsIn = 0;
  uint8_t blendLastIndex = 0;
  uint8_t blendAffine = 0;  // every matrix of the palette (with the view) keeps w: three rows each
  struct Stage {
    uint8_t colorOp = 0, colorArg0 = 0, colorArg1 = 0, colorArg2 = 0;
    uint8_t alphaOp = 0, alphaArg0 = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint8_t texCoord = 0, resultArg = 0;
    uint8_t texGen = 0;        // D3DTSS_TCI_* >> 16
    uint8_t transformCount = 0, projected = 0;  // D3DTSS_TEXTURETRANSFORMFLAGS
    uint8_t cube = 0;          // samples a cube texture with three coordinates
    uint8_t volume = 0;        // samples a volume texture with three coordinates
    uint8_t linearFilter = 0;  // minifies or magnifies with a filter that blends texels
  } stages[kMaxTextureStages];

  bool operator==(const FixedFunctionKey& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};

struct FixedFunctionKeyHash {
  size_t operator()(const FixedFunctionKey& k) const {
    // FNV-1a over the bytes.
    const auto* p = reinterpret_cast<const uint8_t*>(&k);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof(k); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return size_t(h);
  }
};

// What the generated programs read: the object's transforms, set for every draw that follows
// a change of the world matrix (vertex-stage uniforms at location 0, eleven vec4 rows), and the
// rest of the state in a uniform block (std140, binding 4), written only when some of it changes.
constexpr int kObjectUniformLocation = 0;
struct FixedFunctionObjectUniforms {
  float worldViewProj[16];
  float worldView[16];
  float normalMatrix[12];  // mat3: three columns padded to vec4
};
// Programs that blend world matrices read the projection and, per world matrix, its world-view
// matrix instead: four vec4 rows (Direct3D's rows), or three (its columns, the fourth being
// 0, 0, 0, 1) when the palette is affine. Normals take the cofactors of those rows: every vector
// a vertex reads costs the software rasterisers a gather, arithmetic costs them less.
constexpr int kBlendProjectionLocation = 11;
constexpr int kBlendMatricesLocation = 15;
constexpr int kBlendRowsPerMatrix = 4;
constexpr int kBlendAffineRowsPerMatrix = 3;
struct FixedFunctionUniforms {
  float viewport[4];   // x, y, 2 / width, 2 / height
  float depth[4];      // min z, 1 / (max z - min z), 1 / width, 1 / height
  float textureFactor[4];
  float misc[4];       // alpha reference (0..255)
  float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
  float ambient[4];
  float fog[4];            // start, end, density, 1 when the projection is perspective
  float fogColor[4];
  float materialPower[4];
  struct LightData {
    float diffuse[4], specular[4], ambient[4];
    float position[4];     // view space; w: range
    float direction[4];    // view space; w: falloff
    float attenuation[4];  // constant, linear, quadratic
    float spot[4];         // cos(theta / 2), cos(phi / 2)
  } lights[kMaxActiveLights];
  float textureMatrix[kMaxTextureStages][16];
  float clipPlanes[kMaxClipPlanes][4];  // view space, so that a · (x, y, z, 1) >= 0 is kept
  float pointParams[4];                 // size, minimum, maximum, viewport height
  float pointScale[4];                  // A, B, C
};

struct ProgramCache {
  std::unordered_map<FixedFunctionKey, uint32_t, FixedFunctionKeyHash> programs;
  // One-stage separable programs for the fixed-function half beside a shader.
  std::unordered_map<FixedFunctionKey, uint32_t, FixedFunctionKeyHash> vertexHalves, fragmentHalves;
};

// Whether the fragment program reads the interpolated vertex colour. Such programs stay off
// Mesa's fast rectangle path, which loses the alpha when a vertex colour feeds only the alpha;
// the others (sprites above all) must interpolate with perspective to take it.
inline bool ReadsVertexColour(const FixedFunctionKey& k) { return !k.whiteDiffuseRgb || !k.opaqueDiffuse; }

// Builds the program for a key; 0 when GL refuses it (the log explains why).
uint32_t BuildFixedFunctionProgram(const FixedFunctionKey& key, std::string* log);
// A separable program of one stage.
uint32_t BuildSeparableProgram(bool vertex, const std::string& source, std::string* log);
// Adds the GL info log of a shader or of a program object to log (when log is not null).
void AppendShaderLog(uint32_t shader, std::string* log);
void AppendProgramLog(uint32_t program, std::string* log);
// Links a separable program from a compiled shader object (SPIR-V); deletes the shader.
uint32_t LinkSeparableProgram(uint32_t shader, std::string* log);
// The program that copies the back buffer onto the window with the gamma ramp.
uint32_t BuildPresentProgram(std::string* log);
std::string FixedFunctionVertexSource(const FixedFunctionKey& key);
std::string FixedFunctionFragmentSource(const FixedFunctionKey& key);

}  // namespace zarvo::gfx
