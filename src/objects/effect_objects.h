// Effects on meshes: the effect classes over the platform's effect stand-in, the semantic table
// that says which parameter receives which engine value, the effect table, stencil shadows and
// mirrors. An effect is shared by reference counting: the table and every mesh using it each
// hold a reference, so no owner can free it under the others.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "objects/object_records.h"
#include "platform/gfx/resources.h"
#include "platform/gfx/types.h"

namespace zarvo::effects {
class Effect;
}
namespace zarvo::gfx {
class Device;
}

namespace zarvo::objects {

// The engine values an effect parameter can receive (the semantic table).
enum class EffectSlot : int {
  World, View, Projection, WorldView, ViewProjection, WorldViewProjection, WorldInverse, ViewInverse,
  WorldViewInverse, WorldTranspose, ViewTranspose, ProjectionTranspose, ViewProjectionTranspose,
  WorldViewProjectionTranspose, WorldInverseTranspose, ViewInverseTranspose, LightDirection,
  LightDirectionInverse, LightPosition, LightColour, CameraPosition, EyePosition, Time, SinTime, MeshRadius,
  AlphaOverride, BonePalette, XFile, Count
};
constexpr int kEffectSlotCount = int(EffectSlot::Count);

// The slot a semantic or annotation name binds to (names compared ignoring case); false when
// the name is not in the table.
bool LookUpEffectSemantic(std::string_view name, EffectSlot* slot);

constexpr int kMaxEffectId = 65535;

// What an effect's texture parameter is loaded as.
enum class TextureKind { Plain, Cube, Volume };

class cSpecialEffect {
 public:
  virtual ~cSpecialEffect();
  // Loads the effect file (slot 1). With loadTextures the effect loads the textures it names;
  // the others come from the mesh's texture slots.
  virtual bool Load(const char* file, bool loadTextures, int option, bool withOwnModel = true);
  // Copies the model named by the "XFile" parameter into the mesh (slot 2).
  virtual void ApplyEffectMesh(MeshRecord& mesh);
  // Gives the mesh the vertex components the effect reads (slot 3).
  virtual void PrepareMesh(MeshRecord& mesh);
  // Binds the mesh's textures, begins the effect, uploads every bound value; returns the
  // number of passes (slot 4).
  virtual uint32_t Start(const MeshRecord& mesh, const Matrix& world);
  virtual void End();

  effects::Effect* Effect() const { return effect_.get(); }
  int ParameterFor(EffectSlot slot) const { return slots_[int(slot)]; }

  std::string fileName;
  std::string description;
  // PrepareMesh: keep the mesh's own format, or add these components.
  bool useMeshFormat = false;
  bool addNormals = true, addTangents = false, addBinormals = false, addDiffuse = false, addTexCoords = true;
  // Matrices are uploaded transposed: set when the effect declares its matrices column_major
  // (each such parameter's registers then hold columns).
  bool transpose = false;
  // Bit n: the effect found no texture of its own for its n-th texture parameter, so the mesh's
  // texture on stage n is bound instead.
  uint32_t stageMask = 0;
  std::unique_ptr<MeshRecord> ownMesh;  // from "XFile"
  std::vector<int> meshTextures;        // texture parameters (by texture number) filled from the mesh
  std::vector<int> textureImages;       // per texture number: the image the effect loaded, or 0
  // Per texture number: a cube or volume texture the effect loaded itself (it owns them).
  std::vector<std::unique_ptr<gfx::BaseTexture>> ownTextures;
  int option = 0;

 protected:
  std::unique_ptr<effects::Effect> effect_;
  int slots_[kEffectSlotCount];

 private:
  void BindParameters(bool loadTextures, const std::string& folder);
  // Loads the texture file for texture number `number` as the kind given (sizes 0: the
  // file's); false when it cannot.
  bool LoadEffectTexture(size_t number, TextureKind kind, const std::string& name, const std::string& folder,
                         uint32_t width, uint32_t height, uint32_t depth);
};

class cExternalEffect : public cSpecialEffect {};
class cBumpMapping : public cSpecialEffect {};
class cCartoonMapping : public cSpecialEffect {};
class cRainbowMapping : public cSpecialEffect {};

// The compiler's text of the last effect that failed to load.
const std::string& LastEffectErrors();

// Attaches the effect to the mesh (replacing any other); shared says whether the effect table
// owns it (the mesh's effect then is not its own).
void AttachEffect(MeshRecord& mesh, std::shared_ptr<cSpecialEffect> effect, bool shared);
void DetachEffect(MeshRecord& mesh);
// For model loading: an effect table entry with the mesh's effect file name (ignoring case) is
// shared; otherwise a new effect is loaded from the file for this mesh alone.
bool SetMeshEffectFromFile(MeshRecord& mesh, const char* file);
// Model loading's hook for "XFile" parameters: loads a model file into a mesh.
using EffectModelLoader = bool (*)(const char* file, MeshRecord* mesh);
void SetEffectModelLoader(EffectModelLoader loader);
// Where the built-in effect files are: the name as a media file first, then the engine's own
// effect folders (beside the program, the installed data folder, the source tree).
std::string FindBuiltInEffect(const char* file);
// Rebuilds the mesh's vertices in a new flexible vertex format, keeping the components both
// have (new normals 0, colours white, coordinates 0). Tangents (texture set 1) and binormals
// (set 2) are computed from the triangles when the format has 3-float sets there.
bool ConvertMeshFormat(MeshRecord& mesh, uint32_t fvf);

// Calls fn(a, b, c) with the vertex numbers of every triangle the mesh draws.
template <typename Fn>
void ForEachTriangle(const MeshRecord& mesh, Fn&& fn) {
  const bool indexed = !mesh.indexData.empty();
  const size_t count = indexed ? mesh.indexData.size() : size_t(std::max(mesh.vertexCount, 0));
  auto at = [&](size_t i) -> uint32_t { return indexed ? mesh.indexData[i] : uint32_t(i); };
  const uint32_t vertices = uint32_t(std::max(mesh.vertexCount, 0));
  auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (a < vertices && b < vertices && c < vertices && a != b && b != c && a != c) fn(a, b, c);
  };
  if (mesh.primitiveType == gfx::D3DPT_TRIANGLELIST) {
    for (size_t i = 0; i + 2 < count; i += 3) emit(at(i), at(i + 1), at(i + 2));
  } else if (mesh.primitiveType == gfx::D3DPT_TRIANGLESTRIP) {
    for (size_t i = 0; i + 2 < count; ++i)
      if (i % 2 == 0) emit(at(i), at(i + 1), at(i + 2));
      else emit(at(i + 1), at(i), at(i + 2));
  } else if (mesh.primitiveType == gfx::D3DPT_TRIANGLEFAN) {
    for (size_t i = 1; i + 1 < count; ++i) emit(at(0), at(i), at(i + 1));
  }
}

// Draws a mesh through its effect (the render pass has set its states and buffers).
void DrawMeshWithEffect(gfx::Device& d, const MeshRecord& mesh, void (*draw)(gfx::Device&, const MeshRecord&));

// Stencil effects (shadows.cpp, mirrors.cpp).
struct StencilSettings {
  bool shadowsOn = true;
  uint32_t shadowColour = 0xFF000000u;
  int shadowPasses = 1;
  int shadowAlpha = 64;
  uint32_t reflectionColour = 0x40000000u;
  // The mirror being drawn (from the first mirror object of the pass).
  mathx::Plane mirrorPlane{};
  Vector3 mirrorPosition;
  bool mirrorClip = false;
  bool mirrorValid = false;
  gfx::Matrix savedView;
  bool viewSaved = false;
  uint32_t timeStart = 0;
  // The shadow-volume effects, loaded when a shadow first asks for one.
  std::shared_ptr<cSpecialEffect> volumeEffect, boneVolumeEffect;
};

struct EffectsState {
  std::unordered_map<int, std::shared_ptr<cSpecialEffect>> table;
  StencilSettings stencil;
  std::string lastErrors;
  EffectModelLoader modelLoader = nullptr;
};
EffectsState& Effects();
// At module start: the clock's origin for "time".
void StartEffects();
// At module end: frees the effect table (meshes still holding an effect keep it alive).
void ResetEffects();

// Counts shadow casters and mirrors and sets the stencil mode and pass count in CoreData.
void UpdateStencilMode();
// Inside the main pass: after the opaque objects, pass 1 (mirror areas) and pass 2 (volumes).
void DrawMirrorPass();
void DrawShadowVolumes();
void BeginStencilPass();
void EndStencilPass();
// The stencil mode of CoreData (0 none, 1 shadows, 2 reflection).
int StencilMode();
// The reflection pass: mirrored view and mirror mask set up, and taken down again.
void BeginReflectedView(gfx::Device& d);
void EndReflectedView(gfx::Device& d);
// A full-viewport quad of one colour drawn where the caller's stencil test passes.
void DrawStencilQuad(gfx::Device& d, uint32_t colour);
// Whether the pass being drawn is the mirrored view of the reflection mode.
bool InReflectedView();

}  // namespace zarvo::objects
