// Effects on meshes: loading effect files, the semantic table, what every draw uploads, the
// built-in effects, the effect table and its commands.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/media_file.h"
#include "images/image_lookups.h"
#include "objects/effect_objects.h"
#include "objects/model_loading.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "platform/effects/effect.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/gfx/texfile/texture_file.h"
#include "platform/timing/clock.h"
#include "zarvo/objects.h"

namespace zarvo::objects {

namespace {

// Local aliases for the shared error codes that the commands below raise.
constexpr ErrorCode kErrEffectAttach = kEffectNotApplied;
constexpr ErrorCode kErrFileMissing = kFileNotFound;
// "time" wraps after an hour: float milliseconds stay exact and small.
constexpr uint32_t kTimeWrapMs = 3600000;

// One spelling of a semantic or annotation text, paired with the slot it binds.
struct SemanticName {
  std::string_view name;
  EffectSlot slot;
};

// Several spellings can lead to one slot, for example "worldit" and "WorldInverse". The table is
// searched from the top and the first name that SameName accepts wins.
constexpr SemanticName kSemantics[] = {
    {"world", EffectSlot::World},
    {"view", EffectSlot::View},
    {"projection", EffectSlot::Projection},
    {"worldview", EffectSlot::WorldView},
    {"viewprojection", EffectSlot::ViewProjection},
    {"worldviewprojection", EffectSlot::WorldViewProjection},
    {"worldit", EffectSlot::WorldInverse},
    {"WorldInverse", EffectSlot::WorldInverse},
    {"viewit", EffectSlot::ViewInverse},
    {"ViewInverse", EffectSlot::ViewInverse},
    {"worldviewit", EffectSlot::WorldViewInverse},
    {"WorldViewInverse", EffectSlot::WorldViewInverse},
    {"WorldTranspose", EffectSlot::WorldTranspose},
    {"ViewTranspose", EffectSlot::ViewTranspose},
    {"ProjectionTranspose", EffectSlot::ProjectionTranspose},
    {"ViewProjectionTranspose", EffectSlot::ViewProjectionTranspose},
    {"WorldViewProjectionTranspose", EffectSlot::WorldViewProjectionTranspose},
    {"WorldInverseTranspose", EffectSlot::WorldInverseTranspose},
    {"ViewInverseTranspose", EffectSlot::ViewInverseTranspose},
    {"UIDirectional", EffectSlot::LightDirection},
    {"directionalight", EffectSlot::LightDirection},
    {"directionallight", EffectSlot::LightDirection},
    {"UIDirectionalInv", EffectSlot::LightDirectionInverse},
    {"UIPosition", EffectSlot::LightPosition},
    {"pointlight", EffectSlot::LightPosition},
    {"spotlight", EffectSlot::LightPosition},
    {"lightcolor", EffectSlot::LightColour},
    {"lightcolour", EffectSlot::LightColour},
    {"cameraposition", EffectSlot::CameraPosition},
    {"eyeposition", EffectSlot::EyePosition},
    {"time", EffectSlot::Time},
    {"sintime", EffectSlot::SinTime},
    {"meshradius", EffectSlot::MeshRadius},
    {"alphaoverride", EffectSlot::AlphaOverride},
    {"bonematrixpalette", EffectSlot::BonePalette},
    {"xfile", EffectSlot::XFile},
};

// An image number takes priority and is looked up on each call. If that lookup, or the direct
// texture, is null, the slot's second texture is used. With an image number set, slot.texture is
// never consulted.
gfx::BaseTexture* SlotTexture(const TextureSlot& slot) {
  gfx::BaseTexture* texture = slot.imageId != 0 ? images::GetImageBaseTexture(slot.imageId) : slot.texture;
  return texture ? texture : slot.secondTexture;
}

// Copies the 16 floats straight across; this relies on both matrix types storing m in the same
// order.
Matrix FromGfx(const gfx::Matrix& g) {
  Matrix m;
  std::memcpy(m.m, g.m, sizeof m.m);
  return m;
}

Matrix Transposed(const Matrix& m) {
  Matrix t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
  return t;
}

// A singular matrix gives the identity, so the inverse slots get a usable value instead of
// leftovers.
Matrix Inverse(const Matrix& m) {
  Matrix inverse;
  if (!mathx::MatrixInverse(inverse, nullptr, m)) return Identity();
  return inverse;
}

// A vector of length 1e-20 or less comes back unchanged. A zero sum of tangents therefore stays
// zero rather than dividing by zero.
Vector3 Normalised(Vector3 v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 1e-20f ? Vector3{v.x / length, v.y / length, v.z / length} : v;
}

// The error_code overloads keep the filesystem calls from throwing. Files that are not regular, or
// that are larger than kMaxEffectFileSize, are refused before anything is read.
bool ReadFile(const std::string& path, std::string* contents) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > effects::kMaxEffectFileSize) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *contents = text.str();
  return true;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Returns an empty string when the core cannot resolve the name, and IsRegularFile rejects an
// empty string.
std::string MediaPath(const char* file) {
  MediaFile media(State().core, file);
  return media.Ok() ? std::string(media.Path()) : std::string();
}

// Applies the mesh effect commands to every mesh of the object.
template <typename Fn>
void ForEachObjectMesh(ObjectRecord& object, Fn&& fn) {
  // Walks the object's flat mesh list and skips null entries.
  for (MeshRecord* mesh : object.Frames().meshList)
    if (mesh) fn(*mesh);
}

// The kind of texture a parameter asks for: its annotation ("2d" or none, "cube",
// "volume"), else its declared type.
TextureKind DeclaredTextureKind(const effects::Parameter& p) {
  // The first of the three annotations found decides on its own. Text other than cube, volume or
  // 3d means a plain texture, even for a parameter declared as TextureCube.
  for (const char* key : {"ResourceType", "type", "TextureType"})
    if (const effects::Annotation* a = p.FindAnnotation(key)) {
      if (effects::SameName(a->text, "cube")) return TextureKind::Cube;
      if (effects::SameName(a->text, "volume") || effects::SameName(a->text, "3d")) return TextureKind::Volume;
      return TextureKind::Plain;
    }
  if (p.type == effects::ValueType::TextureCube) return TextureKind::Cube;
  if (p.type == effects::ValueType::Texture3D) return TextureKind::Volume;
  return TextureKind::Plain;
}

}  // namespace

// A linear search. On a miss, *slot is left as it was and the caller must not use it.
bool LookUpEffectSemantic(std::string_view name, EffectSlot* slot) {
  for (const SemanticName& s : kSemantics)
    if (effects::SameName(s.name, name)) {
      *slot = s.slot;
      return true;
    }
  return false;
}

// The effect state lives inside the objects module's shared State.
EffectsState& Effects() { return State().effects; }

namespace {

// Model loading's hook: a mesh read from a file that names an effect gets it. Shared loads
// reuse an effect table entry of that file; the scene universe loads one for each mesh.
void LoadNamedMeshEffect(MeshRecord& mesh, bool shared) {
  // The name is taken by value, so it stays intact while AttachEffect rewrites the mesh's
  // effectFileName.
  const std::string file = mesh.effectFileName;
  if (file.empty()) return;
  if (shared) {
    SetMeshEffectFromFile(mesh, file.c_str());
    return;
  }
  // A private effect loads with its textures but without its own model. If it fails to load, the
  // mesh is left without an effect and nothing is reported.
  auto effect = std::make_shared<cExternalEffect>();
  if (!effect->Load(file.c_str(), true, 0, false)) return;
  effect->PrepareMesh(mesh);
  AttachEffect(mesh, std::move(effect), false);
}

}  // namespace

// The clock reading taken here is the origin of the "time" and "sintime" values. The loader hooks
// must be installed before any model that names an effect is read.
void StartEffects() {
  Effects().stencil.timeStart = timing::TimeGetTime();
  SetMeshEffectLoader(&LoadNamedMeshEffect);
  SetEffectModelLoader(&LoadModelMesh);
}

// Clears the table and the stencil effects. Meshes that still hold a shared_ptr keep their effect
// alive until they let it go.
void ResetEffects() {
  Effects().table.clear();
  Effects().stencil.volumeEffect.reset();
  Effects().stencil.boneVolumeEffect.reset();
}

const std::string& LastEffectErrors() { return Effects().lastErrors; }

void SetEffectModelLoader(EffectModelLoader loader) { Effects().modelLoader = loader; }

// The search order is: the media path, then programFolder/effects, then
// programFolder/../share/zarvo/effects, then any folders set at build time. The first regular file
// found wins, and an empty result means none was found.
std::string FindBuiltInEffect(const char* file) {
  if (!file || !*file) return {};
  const std::string resolved = MediaPath(file);
  if (IsRegularFile(resolved)) return resolved;
  std::vector<std::string> folders;
  if (const CoreData* core = State().core; core && !core->programFolder.empty()) {
    folders.push_back(core->programFolder + "/effects");
    folders.push_back(core->programFolder + "/../share/zarvo/effects");
  }
#ifdef ZARVO_EFFECTS_INSTALL_DIR
  folders.push_back(ZARVO_EFFECTS_INSTALL_DIR);
#endif
#ifdef ZARVO_EFFECTS_SOURCE_DIR
  folders.push_back(ZARVO_EFFECTS_SOURCE_DIR);
#endif
  for (const std::string& folder : folders)
    if (IsRegularFile(folder + "/" + file)) return folder + "/" + file;
  return {};
}

// ---- the effect classes ----------------------------------------------------------------------

cSpecialEffect::~cSpecialEffect() = default;

// All per-load state is cleared first, so a failed reload leaves an effect that has no device
// object and no bindings rather than a mix of old and new. A slot of −1 means that semantic is
// unbound.
bool cSpecialEffect::Load(const char* file, bool loadTextures, int optionValue, bool withOwnModel) {
  EffectsState& fx = Effects();
  std::fill(std::begin(slots_), std::end(slots_), -1);
  effect_.reset();
  ownMesh.reset();
  stageMask = 0;
  meshTextures.clear();
  textureImages.clear();
  ownTextures.clear();
  fileName = file ? file : "";
  if (fileName.empty() || fileName.size() >= kNameLength) {
    fx.lastErrors = "no effect file name was given";
    return false;
  }
  // The name as a media file, then the engine's own effect folders.
  std::string path = MediaPath(file);
  // The built-in folders are tried only when the media path does not name a regular file.
  if (!IsRegularFile(path)) path = FindBuiltInEffect(file);
  std::string text;
  if (path.empty() || !ReadFile(path, &text)) {
    fx.lastErrors = "cannot open the effect file \"" + fileName + "\"";
    return false;
  }
  // Include files resolve against the effect's own folder, by path: the process's current
  // folder is never changed (other threads open files too).
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // Absolute include names, or any name when the effect has no folder, are read as given. Other
  // names are read relative to the effect's folder.
  const effects::IncludeReader includes = [&folder](const std::string& name, std::string* contents) {
    const std::filesystem::path p(name);
    return ReadFile(p.is_absolute() || folder.empty() ? name : folder + "/" + name, contents);
  };
  effects::EffectDescription description;
  std::string errors;
  // Parsing and device creation both write their error text prefixed by the file name, and that
  // text is what LoadEffect and GetEffectErrors show.
  if (!effects::ParseEffect(text, &description, &errors, includes)) {
    fx.lastErrors = fileName + ": " + errors;
    return false;
  }
  effect_ = effects::Effect::Create(Device(), std::move(description), &errors);
  if (!effect_) {
    fx.lastErrors = fileName + ": " + errors;
    return false;
  }
  // The option is stored only once creation succeeds; the parameters are bound against the new
  // description.
  option = optionValue;
  BindParameters(loadTextures, folder);
  const std::string& body = effect_->Description().hlslBody;
  // These are plain text searches of the HLSL body, so the word anywhere, even in a comment, makes
  // PrepareMesh add the three-float texture sets 1 and 2.
  addTangents = body.find("TANGENT") != std::string::npos;
  addBinormals = body.find("BINORMAL") != std::string::npos;
  // An own model is loaded only when the caller asks for one, an XFile string parameter exists and
  // a model loader is installed. A name beside the effect file is preferred. If the loader fails,
  // ownMesh stays null and Load still succeeds.
  if (withOwnModel && slots_[int(EffectSlot::XFile)] >= 0 && fx.modelLoader) {
    const effects::Parameter& p = effect_->Description().parameters[size_t(slots_[int(EffectSlot::XFile)])];
    if (!p.stringValue.empty()) {
      auto mesh = std::make_unique<MeshRecord>();
      const std::string model = IsRegularFile(folder + "/" + p.stringValue) ? folder + "/" + p.stringValue : p.stringValue;
      if (fx.modelLoader(model.c_str(), mesh.get())) ownMesh = std::move(mesh);
    }
  }
  return true;
}

// Parameters are walked in order, so when two parameters bind the same slot, the later one wins.
// Within one parameter the semantic is checked after the annotations and overrides them.
void cSpecialEffect::BindParameters(bool loadTextures, const std::string& folder) {
  const auto& parameters = effect_->Description().parameters;
  textureImages.assign(parameters.size(), 0);
  ownTextures.clear();
  ownTextures.resize(parameters.size());
  for (size_t i = 0; i < parameters.size(); ++i) {
    const effects::Parameter& p = parameters[i];
    EffectSlot slot;
    for (const effects::Annotation& a : p.annotations) {
      if (effects::SameName(a.name, "UIDirectional")) slots_[int(EffectSlot::LightDirection)] = int(i);
      if (effects::SameName(a.name, "UIDirectionalInv")) slots_[int(EffectSlot::LightDirectionInverse)] = int(i);
      if (effects::SameName(a.name, "UIPosition")) slots_[int(EffectSlot::LightPosition)] = int(i);
      if ((effects::SameName(a.name, "Object") || effects::SameName(a.name, "UIObject")) &&
          LookUpEffectSemantic(a.text, &slot))
        slots_[int(slot)] = int(i);
    }
    if (!p.semantic.empty() && LookUpEffectSemantic(p.semantic, &slot)) slots_[int(slot)] = int(i);
    // The record's flag: the effect keeps its matrices by columns.
    if (p.columnMajor && p.IsMatrix()) transpose = true;
    if (p.type == effects::ValueType::String && effects::SameName(p.name, "XFile"))
      slots_[int(EffectSlot::XFile)] = int(i);
    // Without loadTextures, each texture parameter's index is queued in order. Start binds the
    // mesh's k-th texture slot to the k-th queued index.
    if (!p.IsTexture()) continue;
    const int number = p.textureIndex;
    if (!loadTextures) {
      meshTextures.push_back(number);
      continue;
    }
    std::string name;
    // The first non-empty name among ResourceName, name and file is used.
    for (const char* key : {"ResourceName", "name", "file"})
      if (const effects::Annotation* a = p.FindAnnotation(key); a && name.empty()) name = a->text;
    // A size annotation from 1 to 16384 is truncated to an integer, so 512.7 becomes 512. Anything
    // else gives 0, which leaves the size to the file.
    auto size = [&p](const char* key) {
      const effects::Annotation* a = p.FindAnnotation(key);
      return a && a->number >= 1.0f && a->number <= 16384.0f ? uint32_t(a->number) : 0u;
    };
    // The index must fit the parameter table and the name must be non-empty and shorter than
    // kNameLength before any file is tried.
    const bool loaded = number >= 0 && size_t(number) < textureImages.size() && !name.empty() &&
                        name.size() < kNameLength &&
                        LoadEffectTexture(size_t(number), DeclaredTextureKind(p), name, folder, size("width"),
                                          size("height"), size("depth"));
    // A texture the effect cannot load comes from the mesh's slot on its stage.
    if (!loaded && number >= 0 && number < 32) stageMask |= 1u << number;
  }
}

// Plain textures are loaded as internal images and kept by image number. Cube and volume textures
// are created here and owned in ownTextures. A cube uses only the width as its size.
bool cSpecialEffect::LoadEffectTexture(size_t number, TextureKind kind, const std::string& name,
                                       const std::string& folder, uint32_t width, uint32_t height, uint32_t depth) {
  // Beside the effect file first, then as a media file.
  const std::string beside = folder.empty() ? name : folder + "/" + name;
  const std::string path = IsRegularFile(beside) ? beside : MediaPath(name.c_str());
  if (!IsRegularFile(path)) return false;
  gfx::Device* d = Device();
  switch (kind) {
    case TextureKind::Plain:
      textureImages[number] = images::LoadInternalImage(path.c_str());
      return textureImages[number] != 0;
    case TextureKind::Cube: {
      std::unique_ptr<gfx::CubeTexture> cube;
      if (!d || gfx::CreateCubeTextureFromFileEx(d, path.c_str(), width ? width : gfx::D3DX_DEFAULT, gfx::D3DX_DEFAULT, 0,
                                                 gfx::FMT_UNKNOWN, gfx::D3DPOOL_MANAGED, gfx::D3DX_DEFAULT,
                                                 gfx::D3DX_DEFAULT, 0, nullptr, &cube) != gfx::D3D_OK)
        return false;
      ownTextures[number] = std::move(cube);
      return true;
    }
    case TextureKind::Volume: {
      std::unique_ptr<gfx::VolumeTexture> volume;
      // One level in the managed pool; sizes the effect leaves out are the file's.
      if (!d || gfx::CreateVolumeTextureFromFileEx(d, path.c_str(), width ? width : gfx::D3DX_DEFAULT,
                                                   height ? height : gfx::D3DX_DEFAULT,
                                                   depth ? depth : gfx::D3DX_DEFAULT, 1, 0, gfx::FMT_UNKNOWN,
                                                   gfx::D3DPOOL_MANAGED, gfx::D3DX_DEFAULT, gfx::D3DX_DEFAULT, 0,
                                                   nullptr, &volume) != gfx::D3D_OK)
        return false;
      ownTextures[number] = std::move(volume);
      return true;
    }
  }
  return false;
}

// RemoveMeshFromBuffers must run first, because the move below overwrites the mesh's vertices and
// with them its place in the shared buffers. The effect fields, and the textures when the model
// has none, are carried over onto the copy before it replaces the mesh.
void cSpecialEffect::ApplyEffectMesh(MeshRecord& mesh) {
  if (!ownMesh) return;
  // The mesh's place in the shared buffers goes with its old vertices.
  RemoveMeshFromBuffers(mesh);
  auto copy = CopyMesh(*ownMesh);
  copy->effect = mesh.effect;
  copy->effectShared = mesh.effectShared;
  copy->usesEffectFile = mesh.usesEffectFile;
  copy->effectFileName = mesh.effectFileName;
  if (copy->textures.empty()) copy->textures = mesh.textures;
  mesh = std::move(*copy);
}

// The new format always has a position. A normal or diffuse colour is added when the effect needs
// it or the mesh has one. With tangents or binormals, three sets are used and sets 1 and 2 hold
// three floats each. Other parts, such as a specular colour or extra texture sets, are dropped.
// For example, XYZ|NORMAL|TEX1 with TANGENT in the shader becomes XYZ|NORMAL|TEX3.
void cSpecialEffect::PrepareMesh(MeshRecord& mesh) {
  if (useMeshFormat) return;
  EnsureSkinned(mesh);
  uint32_t fvf = gfx::D3DFVF_XYZ;
  if (addNormals || (mesh.fvf & gfx::D3DFVF_NORMAL)) fvf |= gfx::D3DFVF_NORMAL;
  if (addDiffuse || (mesh.fvf & gfx::D3DFVF_DIFFUSE)) fvf |= gfx::D3DFVF_DIFFUSE;
  if (addTangents || addBinormals)
    fvf |= gfx::D3DFVF_TEX3 | gfx::D3DFVF_TEXCOORDSIZE3(1) | gfx::D3DFVF_TEXCOORDSIZE3(2);
  else if (addTexCoords || (mesh.fvf & gfx::D3DFVF_TEXCOUNT_MASK))
    fvf |= gfx::D3DFVF_TEX1;
  if (fvf != mesh.fvf) ConvertMeshFormat(mesh, fvf);
  // A fresh saved copy of the vertex data is taken even when no conversion happened.
  mesh.savedVertexData = mesh.vertexData;
}

// Returns the pass count from Begin, or 0 when the effect or device is missing or cannot be used;
// a count of 0 makes the draw loop do nothing. Textures are bound from the mesh first, then the
// effect's images, then its own textures, so a later source overrides an earlier one on the same
// index.
uint32_t cSpecialEffect::Start(const MeshRecord& mesh, const Matrix& world) {
  gfx::Device* d = Device();
  if (!effect_ || !d || !effect_->UseDevice(d)) return 0;
  effects::Effect& e = *effect_;
  for (size_t k = 0; k < meshTextures.size() && k < mesh.textures.size(); ++k)
    e.SetTexture(meshTextures[k], SlotTexture(mesh.textures[k]));
  for (size_t n = 0; n < textureImages.size(); ++n)
    if (textureImages[n] != 0) e.SetTexture(int(n), images::GetImageBaseTexture(textureImages[n]));
  for (size_t n = 0; n < ownTextures.size(); ++n)
    if (ownTextures[n]) e.SetTexture(int(n), ownTextures[n].get());

  gfx::Matrix gv, gp;
  d->GetTransform(gfx::D3DTS_VIEW, &gv);
  d->GetTransform(gfx::D3DTS_PROJECTION, &gp);
  const Matrix W = world, V = FromGfx(gv), P = FromGfx(gp);
  const Matrix WV = mathx::MatrixMultiply(W, V), VP = mathx::MatrixMultiply(V, P);
  const Matrix WVP = mathx::MatrixMultiply(WV, P);
  const Matrix Wi = Inverse(W), Vi = Inverse(V), WVi = Inverse(WV);
  // A parameter of column class keeps its matrix by columns: the matrices are transposed
  // before they go to its registers, so the "Transpose" entries go untransposed. The class is
  // the parameter's own, so that an effect mixing both kinds gets each right.
  auto matrix = [&](EffectSlot slot, const Matrix& m, bool transposeEntry) {
    const int p = slots_[int(slot)];
    if (p < 0) return;
    const effects::Parameter& param = e.Description().parameters[size_t(p)];
    const bool transposed = transposeEntry != param.columnMajor;
    const Matrix value = transposed ? Transposed(m) : m;
    float values[16];
    size_t n = 0;
    for (int r = 0; r < std::min(param.RegistersPerElement(), 4); ++r)
      for (int c = 0; c < std::min(param.RegisterWidth(), 4); ++c) values[n++] = value.m[r][c];
    e.SetFloats(p, values, n);
  };
  matrix(EffectSlot::World, W, false);
  matrix(EffectSlot::View, V, false);
  matrix(EffectSlot::Projection, P, false);
  matrix(EffectSlot::WorldView, WV, false);
  matrix(EffectSlot::ViewProjection, VP, false);
  matrix(EffectSlot::WorldViewProjection, WVP, false);
  matrix(EffectSlot::WorldInverse, Wi, false);
  matrix(EffectSlot::ViewInverse, Vi, false);
  matrix(EffectSlot::WorldViewInverse, WVi, false);
  matrix(EffectSlot::WorldTranspose, W, true);
  matrix(EffectSlot::ViewTranspose, V, true);
  matrix(EffectSlot::ProjectionTranspose, P, true);
  matrix(EffectSlot::ViewProjectionTranspose, VP, true);
  matrix(EffectSlot::WorldViewProjectionTranspose, WVP, true);
  matrix(EffectSlot::WorldInverseTranspose, Wi, true);
  matrix(EffectSlot::ViewInverseTranspose, Vi, true);

  auto vector = [&](EffectSlot slot, float x, float y, float z, float w) {
    const int p = slots_[int(slot)];
    const float values[4] = {x, y, z, w};
    if (p >= 0) e.SetFloats(p, values, 4);
  };
  // Only light 0 is read. A directional light is placed 1000 units back along its direction. A
  // spot light keeps its own direction, and a point light points from its position toward the
  // origin.
  gfx::Light light;
  d->GetLight(0, &light);
  Vector3 direction, position;
  if (light.Type == gfx::D3DLIGHT_DIRECTIONAL) {
    direction = Normalised({light.Direction.x, light.Direction.y, light.Direction.z});
    position = {-1000.0f * direction.x, -1000.0f * direction.y, -1000.0f * direction.z};
  } else {
    position = {light.Position.x, light.Position.y, light.Position.z};
    direction = light.Type == gfx::D3DLIGHT_SPOT ? Normalised({light.Direction.x, light.Direction.y, light.Direction.z})
                                                 : Normalised({-position.x, -position.y, -position.z});
  }
  vector(EffectSlot::LightDirection, direction.x, direction.y, direction.z, 0.0f);
  if (slots_[int(EffectSlot::LightDirectionInverse)] >= 0) {
    // The light direction is multiplied by the upper 3×3 of the inverse world matrix, giving the
    // direction in the mesh's own space. It is worked out only when an effect binds it.
    const Vector3 local = Normalised({direction.x * Wi.m[0][0] + direction.y * Wi.m[1][0] + direction.z * Wi.m[2][0],
                                      direction.x * Wi.m[0][1] + direction.y * Wi.m[1][1] + direction.z * Wi.m[2][1],
                                      direction.x * Wi.m[0][2] + direction.y * Wi.m[1][2] + direction.z * Wi.m[2][2]});
    vector(EffectSlot::LightDirectionInverse, local.x, local.y, local.z, 0.0f);
  }
  vector(EffectSlot::LightPosition, position.x, position.y, position.z, 1.0f);
  vector(EffectSlot::LightColour, light.Diffuse.r, light.Diffuse.g, light.Diffuse.b, light.Diffuse.a);
  // Row 3 of the inverse view matrix is the camera's translation, so both the camera and eye slots
  // get its world position.
  vector(EffectSlot::CameraPosition, Vi.m[3][0], Vi.m[3][1], Vi.m[3][2], 1.0f);
  vector(EffectSlot::EyePosition, Vi.m[3][0], Vi.m[3][1], Vi.m[3][2], 1.0f);
  // Unsigned milliseconds since StartEffects, reduced modulo one hour, so 3,600,500 ms gives 500.
  // The sine uses that time in seconds.
  const float time = float((timing::TimeGetTime() - Effects().stencil.timeStart) % kTimeWrapMs);
  vector(EffectSlot::Time, time, time, time, time);
  const float sine = std::sin(time / 1000.0f);
  vector(EffectSlot::SinTime, sine, sine, sine, sine);
  vector(EffectSlot::MeshRadius, mesh.bounds.radius, mesh.bounds.radius, mesh.bounds.radius, mesh.bounds.radius);
  if (mesh.useAlphaFactor) {
    // The top byte of alphaFactor is the alpha, so 0x80xxxxxx gives 128/255, about 0.502.
    const float alpha = float(mesh.alphaFactor >> 24) / 255.0f;
    vector(EffectSlot::AlphaOverride, alpha, alpha, alpha, alpha);
  }
  if (const int p = slots_[int(EffectSlot::BonePalette)]; p >= 0 && !mesh.bones.empty()) {
    const effects::Parameter& param = e.Description().parameters[size_t(p)];
    // Uploads at most as many bones as the array has elements, counting a non-array parameter as
    // 1. Each bone is its offset times its frame matrix, or the identity when the frame is
    // missing. Bones are transposed by the parameter's column class alone.
    const size_t count = std::min(mesh.bones.size(), size_t(std::max(param.elements, 1)));
    std::vector<float> values;
    values.reserve(count * 16);
    for (size_t b = 0; b < count; ++b) {
      const Matrix* frame = b < mesh.boneMatrices.size() ? mesh.boneMatrices[b] : nullptr;
      const Matrix bone = frame ? mathx::MatrixMultiply(mesh.bones[b].offset, *frame) : Identity();
      const Matrix m = param.columnMajor ? Transposed(bone) : bone;
      for (int r = 0; r < std::min(param.RegistersPerElement(), 4); ++r)
        for (int c = 0; c < std::min(param.RegisterWidth(), 4); ++c) values.push_back(m.m[r][c]);
    }
    e.SetFloats(p, values.data(), values.size());
  }
  return e.Begin();
}

void cSpecialEffect::End() {
  if (effect_) effect_->End();
}

// ---- meshes and effects ----------------------------------------------------------------------

void AttachEffect(MeshRecord& mesh, std::shared_ptr<cSpecialEffect> effect, bool shared) {
  // The shared flag tells meshes that take the table's effect apart from those with a private one.
  // A null effect leaves usesEffectFile and effectFileName as they were.
  mesh.effect = std::move(effect);
  mesh.effectShared = shared ? 1 : 0;
  if (mesh.effect) {
    mesh.usesEffectFile = 1;
    mesh.effectFileName = mesh.effect->fileName;
  }
}

void DetachEffect(MeshRecord& mesh) {
  mesh.effect.reset();
  mesh.effectShared = 0;
  mesh.usesEffectFile = 0;
  mesh.effectFileName.clear();
}

// A table effect loaded from the same file is reused and marked shared without converting the
// mesh's format. Otherwise a private effect is loaded and the mesh is prepared for it. Returns
// false for an empty name or when the load fails.
bool SetMeshEffectFromFile(MeshRecord& mesh, const char* file) {
  if (!file || !*file) return false;
  for (auto& [id, effect] : Effects().table)
    if (id >= 1 && effect && effects::SameName(effect->fileName, file)) {
      AttachEffect(mesh, effect, true);
      return true;
    }
  auto effect = std::make_shared<cExternalEffect>();
  if (!effect->Load(file, true, 0, false)) return false;
  effect->PrepareMesh(mesh);
  AttachEffect(mesh, std::move(effect), false);
  return true;
}

// VertexComponents fills a map from each component index to its float column, or −1 when absent,
// and to[1] is the new vertex size in bytes. Texture coordinates sit at 16 + set for u, 24 + set
// for v and 32 + set for the third value. If the source data is shorter than count times size,
// nothing changes and the result is false.
bool ConvertMeshFormat(MeshRecord& mesh, uint32_t fvf) {
  EnsureSkinned(mesh);
  int from[48], to[48];
  VertexComponents(mesh.fvf, from);
  if (!VertexComponents(fvf, to)) return false;
  const uint32_t newSize = uint32_t(to[1]);
  const size_t vertices = size_t(std::max(mesh.vertexCount, 0));
  if (mesh.vertexData.size() < vertices * mesh.vertexSize) return false;
  std::vector<uint8_t> data(vertices * newSize, 0);
  auto src = [&](size_t v, int column) -> float {
    float f = 0.0f;
    std::memcpy(&f, mesh.vertexData.data() + v * mesh.vertexSize + size_t(column) * 4, 4);
    return f;
  };
  auto dst = [&](size_t v, int column, float f) { std::memcpy(data.data() + v * newSize + size_t(column) * 4, &f, 4); };
  for (size_t v = 0; v < vertices; ++v) {
    // Each component present in the new format is copied from the old column, or set to 0 when
    // missing. Colours default to opaque white, component 13 defaults to 1.0, and then the texture
    // coordinates are copied.
    for (int c = 3; c < 13; ++c)
      if (to[c] >= 0) dst(v, to[c], from[c] >= 0 ? src(v, from[c]) : 0.0f);
    for (int c = 14; c <= 15; ++c)
      if (to[c] >= 0) {
        uint32_t colour = 0xFFFFFFFFu;
        if (from[c] >= 0) std::memcpy(&colour, mesh.vertexData.data() + v * mesh.vertexSize + size_t(from[c]) * 4, 4);
        std::memcpy(data.data() + v * newSize + size_t(to[c]) * 4, &colour, 4);
      }
    if (to[13] >= 0) dst(v, to[13], from[13] >= 0 ? src(v, from[13]) : 1.0f);
    for (int c = 16; c < 48; ++c)
      if (to[c] >= 0) dst(v, to[c], from[c] >= 0 ? src(v, from[c]) : 0.0f);
  }
  // Tangents (set 1) and binormals (set 2): the directions in which u and v grow on each
  // triangle, summed per vertex and made perpendicular to the normal.
  const bool tangents = to[17] >= 0 && to[33] >= 0 && from[33] < 0;
  const bool binormals = to[18] >= 0 && to[34] >= 0 && from[34] < 0;
  if ((tangents || binormals) && to[16] >= 0 && to[3] >= 0) {
    std::vector<Vector3> t(vertices), b(vertices);
    auto read = [&](size_t v, int column) {
      float f;
      std::memcpy(&f, data.data() + v * newSize + size_t(column) * 4, 4);
      return f;
    };
    auto position = [&](size_t v) { return Vector3{read(v, to[3]), read(v, to[4]), read(v, to[5])}; };
    // For the triangle (0,0,0), (1,0,0), (0,1,0) with texture coordinates (0,0), (1,0), (0,1), du1
    // = dv2 = 1, det = 1, the tangent is (1,0,0) and the binormal (0,1,0). Triangles whose texture
    // coordinates are degenerate are skipped.
    ForEachTriangle(mesh, [&](uint32_t i0, uint32_t i1, uint32_t i2) {
      const Vector3 p0 = position(i0), p1 = position(i1), p2 = position(i2);
      const Vector3 e1 = mathx::Subtract(p1, p0), e2 = mathx::Subtract(p2, p0);
      const float du1 = read(i1, to[16]) - read(i0, to[16]), dv1 = read(i1, to[24]) - read(i0, to[24]);
      const float du2 = read(i2, to[16]) - read(i0, to[16]), dv2 = read(i2, to[24]) - read(i0, to[24]);
      const float det = du1 * dv2 - du2 * dv1;
      if (std::fabs(det) < 1e-12f) return;
      const float r = 1.0f / det;
      const Vector3 tangent{(e1.x * dv2 - e2.x * dv1) * r, (e1.y * dv2 - e2.y * dv1) * r, (e1.z * dv2 - e2.z * dv1) * r};
      const Vector3 binormal{(e2.x * du1 - e1.x * du2) * r, (e2.y * du1 - e1.y * du2) * r, (e2.z * du1 - e1.z * du2) * r};
      for (uint32_t v : {i0, i1, i2}) {
        t[v] = mathx::Add(t[v], tangent);
        b[v] = mathx::Add(b[v], binormal);
      }
    });
    // Each sum has its component along the normal removed, with the normal assumed to be unit
    // length, and is then normalised. Without normals it is only normalised. Vertices that no
    // triangle reached stay zero.
    for (size_t v = 0; v < vertices; ++v) {
      const Vector3 n = to[10] >= 0 ? Vector3{read(v, to[10]), read(v, to[11]), read(v, to[12])} : Vector3{};
      auto orthogonal = [&](Vector3 a) {
        const float d = a.x * n.x + a.y * n.y + a.z * n.z;
        return Normalised({a.x - n.x * d, a.y - n.y * d, a.z - n.z * d});
      };
      const Vector3 tv = orthogonal(t[v]), bv = orthogonal(b[v]);
      if (tangents) dst(v, to[17], tv.x), dst(v, to[25], tv.y), dst(v, to[33], tv.z);
      if (binormals) dst(v, to[18], bv.x), dst(v, to[26], bv.y), dst(v, to[34], bv.z);
    }
  }
  // The new data replaces the old in one swap. verticesChanged marks the mesh so its buffers are
  // rebuilt.
  mesh.vertexData.swap(data);
  mesh.fvf = fvf;
  mesh.vertexSize = newSize;
  mesh.savedVertexData = mesh.vertexData;
  mesh.verticesChanged = 1;
  return true;
}

// The mesh must have an effect. Fog is turned off for each pass and restored afterwards. Each
// enabled clip plane is multiplied by the inverse of view×projection for the passes, and the saved
// originals are put back at the end.
void DrawMeshWithEffect(gfx::Device& d, const MeshRecord& mesh, void (*draw)(gfx::Device&, const MeshRecord&)) {
  // A reference of its own: the effect stays alive through the draw whatever the program does.
  const std::shared_ptr<cSpecialEffect> effect = mesh.effect;
  gfx::Matrix world;
  d.GetTransform(gfx::D3DTS_WORLD, &world);
  const uint32_t passes = effect->Start(mesh, FromGfx(world));
  uint32_t fog = 0, clipping = 0;
  d.GetRenderState(gfx::D3DRS_FOGENABLE, &fog);
  // Clip planes are in world space for the fixed-function stages but in clip space for vertex
  // shaders: a plane set for the scene (a mirror's) is carried over for the effect's draw.
  d.GetRenderState(gfx::D3DRS_CLIPPLANEENABLE, &clipping);
  float worldPlanes[gfx::kMaxClipPlanes][4] = {};
  if (clipping) {
    gfx::Matrix gv, gp;
    d.GetTransform(gfx::D3DTS_VIEW, &gv);
    d.GetTransform(gfx::D3DTS_PROJECTION, &gp);
    const Matrix toWorld = Inverse(mathx::MatrixMultiply(FromGfx(gv), FromGfx(gp)));
    for (uint32_t i = 0; i < gfx::kMaxClipPlanes; ++i) {
      if (!((clipping >> i) & 1u)) continue;
      float* w = worldPlanes[i];
      d.GetClipPlane(i, w);
      float clip[4];
      for (int r = 0; r < 4; ++r)
        clip[r] = toWorld.m[r][0] * w[0] + toWorld.m[r][1] * w[1] + toWorld.m[r][2] * w[2] + toWorld.m[r][3] * w[3];
      d.SetClipPlane(i, clip);
    }
  }
  for (uint32_t pass = 0; pass < passes; ++pass) {
    d.SetRenderState(gfx::D3DRS_FOGENABLE, 0);
    if (!effect->Effect()->BeginPass(pass)) break;
    // A mesh texture is set on its own stage only for stages the effect could not fill itself
    // (stageMask) and only below stage 8.
    for (const TextureSlot& slot : mesh.textures)
      if (slot.stage >= 0 && slot.stage < 16 && ((effect->stageMask >> slot.stage) & 1u) && slot.stage < 8)
        d.SetTexture(uint32_t(slot.stage), SlotTexture(slot));
    draw(d, mesh);
    effect->Effect()->EndPass();
  }
  effect->End();
  d.SetRenderState(gfx::D3DRS_FOGENABLE, fog);
  for (uint32_t i = 0; i < gfx::kMaxClipPlanes; ++i)
    if ((clipping >> i) & 1u) d.SetClipPlane(i, worldPlanes[i]);
}

}  // namespace zarvo::objects

// ---- commands -------------------------------------------------------------------------------

namespace zarvo {

using namespace objects;

namespace {

// Effect numbers run from 1 to kMaxEffectId; anything else raises the range error.
bool CheckEffectId(int effect) {
  if (effect < 1 || effect > kMaxEffectId) {
    RaiseRuntimeError(kErrEffectIdRange);
    return false;
  }
  return true;
}

// Marks the object's meshes to be placed in the buffers again after their format changed.
void RefreshObject(ObjectRecord& object) {
  object.Frames().bufferRefresh = 1;
  ComputeBounds(object.Frames());
}

// Each mesh loads its own effect instance. Stage 0 keeps the mesh's first texture unless an image
// is given or bothSlots forces one, and stage 1 gets slot1. For example, bump mapping keeps the
// mesh's texture on stage 0 and puts the bump image on stage 1. A mesh whose effect fails to load
// loses its effect while the others go on, and a single message is raised at the end.
template <typename Effect>
void ApplyBuiltIn(int object, const char* file, uint32_t fvfBefore, bool generate, int slot0, int slot1,
                  bool bothSlots) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  bool changed = false, failed = false;
  ForEachObjectMesh(*o, [&](MeshRecord& mesh) {
    // Two texture slots: the effect samples stages 0 and 1.
    TextureSlot first = mesh.textures.empty() ? TextureSlot{} : mesh.textures[0];
    if (bothSlots || slot0 != 0) {
      first = TextureSlot{};
      first.imageId = slot0;
    }
    first.stage = 0;
    TextureSlot second;
    second.imageId = slot1;
    second.stage = 1;
    mesh.textures = {first, second};
    if (fvfBefore != 0 && mesh.fvf != fvfBefore) ConvertMeshFormat(mesh, fvfBefore), changed = true;
    auto effect = std::make_shared<Effect>();
    effect->addTexCoords = fvfBefore == 0;
    if (!effect->Load(file, true, 0)) {
      DetachEffect(mesh);
      failed = true;
      return;
    }
    // Set after Load but before PrepareMesh. When generate is false, bump mapping keeps the mesh's
    // format and its tangents are not built.
    effect->useMeshFormat = !generate;
    effect->ApplyEffectMesh(mesh);
    const uint32_t before = mesh.fvf;
    effect->PrepareMesh(mesh);
    changed = changed || mesh.fvf != before;
    AttachEffect(mesh, std::move(effect), false);
  });
  if (changed) RefreshObject(*o);
  // Only the text of the last failed load survives in LastEffectErrors.
  if (failed) RuntimeErrorMessage(std::string(file) + " - " + LastEffectErrors());
}

}  // namespace

// The file must be found as a media file or a built-in effect before anything loads. lastErrors is
// cleared so the message shows only this load, and the table gets the effect only on success.
void LoadEffect(const char* file, int effect, int loadTextures, int keepMeshFormat) {
  if (!CheckEffectId(effect)) return;
  EffectsState& fx = Effects();
  if (fx.table.count(effect)) return RaiseRuntimeError(kErrEffectExists);
  const std::string path = file ? objects::MediaPath(file) : std::string();
  if (!objects::IsRegularFile(path) && objects::FindBuiltInEffect(file).empty()) return RaiseRuntimeError(kErrFileMissing);
  auto e = std::make_shared<cExternalEffect>();
  e->useMeshFormat = keepMeshFormat != 0;
  fx.lastErrors.clear();
  if (!e->Load(file, loadTextures != 0, 0, false)) {
    // No numbered error exists for this: the compiler's text says what is wrong.
    RuntimeErrorMessage("LoadEffect - " + fx.lastErrors);
    return;
  }
  fx.table[effect] = std::move(e);
}

void DeleteEffect(int effect) {
  if (!CheckEffectId(effect)) return;
  EffectsState& fx = Effects();
  auto it = fx.table.find(effect);
  if (it == fx.table.end()) return RaiseRuntimeError(kErrEffectMissing);
  const cSpecialEffect* e = it->second.get();
  // Detaches by pointer identity from every frame's main mesh and both LOD meshes, and from each
  // stand-alone mesh. Meshes holding private effects loaded from the same file are left alone.
  for (auto& [id, object] : State().objects)
    WalkFrames(object->root.get(), [&](FrameRecord* frame) {
      for (MeshRecord* mesh : {frame->mesh.get(), frame->lodMesh1.get(), frame->lodMesh2.get()})
        if (mesh && mesh->effect.get() == e) DetachEffect(*mesh);
    });
  for (auto& [id, mesh] : State().meshes)
    if (mesh && mesh->effect.get() == e) DetachEffect(*mesh);
  fx.table.erase(it);
}

// A quiet check: it raises nothing, even for numbers out of range.
int EffectExists(int effect) {
  if (effect < 1 || effect > kMaxEffectId) return 0;
  return Effects().table.count(effect) ? 1 : 0;
}

void SetObjectEffect(int object, int effect) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  // Effect 0 detaches every mesh without a range check; RemoveObjectEffect relies on this.
  if (effect == 0) {
    ForEachObjectMesh(*o, [](MeshRecord& mesh) { DetachEffect(mesh); });
    return;
  }
  if (!CheckEffectId(effect)) return;
  auto it = Effects().table.find(effect);
  if (it == Effects().table.end()) return RaiseRuntimeError(kErrEffectMissing);
  bool changed = false;
  // Each mesh is prepared for the shared table effect. Buffers and bounds are refreshed only when
  // some mesh changed format.
  ForEachObjectMesh(*o, [&](MeshRecord& mesh) {
    const uint32_t before = mesh.fvf;
    it->second->PrepareMesh(mesh);
    changed = changed || before != mesh.fvf;
    AttachEffect(mesh, it->second, true);
  });
  if (changed) RefreshObject(*o);
}

void ApplyEffectFileToObject(int object, const char* file, int loadTextures) {
  if (object < 1 || object > kMaxObjectId) return RaiseRuntimeError(kErrObjectIdRange);
  ObjectRecord* o = FindObject(object);
  const bool created = !o;
  // A missing object is created as a pyramid of size 1.0 to carry the effect. That pyramid is
  // deleted again if nothing gets attached.
  if (created) {
    CreatePyramidObject(object, 1.0f);
    o = FindObject(object);
    if (!o) return;
  } else if (!CheckObject(object)) {
    return;
  }
  auto effect = std::make_shared<cExternalEffect>();
  Effects().lastErrors.clear();
  bool attached = false;
  if (effect->Load(file, loadTextures != 0, 0, true)) {
    bool first = true;
    // Only the first mesh is replaced by the effect's own model. The first mesh holds the effect
    // unshared and the rest share it.
    ForEachObjectMesh(*o, [&](MeshRecord& mesh) {
      if (first) effect->ApplyEffectMesh(mesh);
      effect->PrepareMesh(mesh);
      // The meshes share the effect; the last one to let go frees it.
      AttachEffect(mesh, effect, !first);
      first = false;
      attached = true;
    });
  }
  if (!attached) {
    if (created) zarvo::DeleteObject3D(object);
    // The error is raised both when the load fails and when the object has no meshes to attach to.
    return RaiseRuntimeError(kErrEffectAttach);
  }
  RefreshObject(*o);
}

void SetBumpMapping(int object, int bumpImage, int generateTangents) {
  // fvfBefore 0 keeps the mesh's format before the load and makes the effect add texture
  // coordinates.
  ApplyBuiltIn<cBumpMapping>(object, "bump.fx", 0, generateTangents != 0, 0, bumpImage, false);
}

void SetCartoonShading(int object, int shadeImage, int edgeImage) {
  // The mesh is converted to position, normal and diffuse colour first; the shade image goes on
  // stage 0 and the edge image on stage 1.
  ApplyBuiltIn<cCartoonMapping>(object, "cartoon.fx", gfx::D3DFVF_XYZ | gfx::D3DFVF_NORMAL | gfx::D3DFVF_DIFFUSE,
                                true, shadeImage, edgeImage, true);
}

void SetRainbowShading(int object, int image) {
  // The same image is bound on both stages.
  ApplyBuiltIn<cRainbowMapping>(object, "rainbow.fx", gfx::D3DFVF_XYZ | gfx::D3DFVF_NORMAL, true, image, image, true);
}

void RemoveObjectEffect(int object) { SetObjectEffect(object, 0); }

// The pointer stays valid only until the next load changes lastErrors.
const char* GetEffectErrors() { return LastEffectErrors().c_str(); }

}  // namespace zarvo
