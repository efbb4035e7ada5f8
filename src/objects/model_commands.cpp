// The model loading commands: objects from model files, stand-alone mesh files.
#include <cstring>
#include <filesystem>

#include "core/errors.h"
#include "core/media_file.h"
#include "objects/model_loading.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "platform/models/model_files.h"
#include "zarvo/objects.h"

namespace zarvo {

namespace objects {

namespace {

// The slash is kept: "models/car.x" gives "models/". A path with no slash gives an empty folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Removes the private skin folder once its pictures are loaded into images.
struct FolderRemover {
  std::string folder;
  // An empty folder means nothing to remove. The error_code overload keeps removal failures from
  // throwing during a return.
  ~FolderRemover() {
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace

// The record's lists are rebuilt before it is added under the id. Animation tracks are then
// resolved against the added record, and the result is null when FinaliseObject fails.
ObjectRecord* AdoptLoadedRecord(int id, std::unique_ptr<ObjectRecord> loaded) {
  RebuildObjectLists(*loaded);
  ObjectRecord* object = AddObjectRecord(id, std::move(loaded));
  ResolveAnimationTracks(*object);
  return FinaliseObject(id, *object, -1.0f) ? object : nullptr;
}

// The file is first looked up ignoring case. Textures are bound per mesh, and effect files are
// loaded only after the object is added and finalised.
bool LoadModelAsObject(const std::string& path, int id, int textureMode, int imageMode) {
  const ModelKind kind = ModelKindOf(path);
  std::string found = FindFileIgnoringCase(path);
  if (found.empty()) {
    // An Md3 path that the case-insensitive search did not find is still handed to the reader as
    // given; every other kind raises the missing-file error.
    if (kind != ModelKind::Md3) {
      RaiseRuntimeError(kErrModelFileMissing);
      return false;
    }
    found = path;
  }
  std::string why;
  // skins is declared before loaded and before the texture binding. Its destructor therefore runs
  // at every return, after BindMeshTextures has used the unpacked pictures.
  FolderRemover skins;
  std::unique_ptr<ObjectRecord> loaded = ReadModelObject(found, kind, &why, &skins.folder);
  // Every reader failure raises the same error, whatever it wrote into why.
  if (!loaded) {
    RaiseRuntimeError(kErrNoFrameList);
    return false;
  }
  ObjectRecord* object = AdoptLoadedRecord(id, std::move(loaded));
  if (!object) return false;
  // An object with no meshes is a successful load.
  if (object->meshList.empty()) return true;
  // Mdl skins are unpacked into the private folder, so their texture names resolve there; the
  // other kinds resolve next to the model file.
  const std::string folder = kind == ModelKind::Mdl ? skins.folder : FolderOf(found);
  for (MeshRecord* mesh : object->meshList) BindMeshTextures(*mesh, folder, textureMode, imageMode);
  // The effect pass runs only when an effect loader is registered, and only for meshes flagged as
  // using an effect file.
  if (MeshEffectLoader load = GetMeshEffectLoader())
    for (MeshRecord* mesh : object->meshList)
      if (mesh->usesEffectFile) load(*mesh, true);
  return true;
}

}  // namespace objects

using namespace objects;

// The id is checked as free before the file is resolved through the media lookup.
void LoadObjectWithModes(const char* file, int object, int textureMode, int imageMode) {
  if (!CheckNewObject(object)) return;
  MediaFile media(State().core, file);
  if (!media.Ok()) return RaiseRuntimeError(kErrModelFileMissing);
  LoadModelAsObject(media.Path(), object, textureMode, imageMode);
}

void LoadObjectWithMode(const char* file, int object, int textureMode) {
  LoadObjectWithModes(file, object, textureMode, 0);
}

void LoadObject(const char* file, int object) { LoadObjectWithModes(file, object, 0, 0); }

namespace {

// Row vector times matrix. w = 1 adds the translation row, for points; w = 0 ignores it, for
// normals. With translation (1,2,3), point (0,0,0) becomes (1,2,3) and a normal stays unchanged.
models::Vec3 Transformed(const Matrix& m, const models::Vec3& v, float w) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + w * m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + w * m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + w * m.m[3][2]};
}

// Every mesh of the file in one, each placed by its frames' matrices (as one mesh file holds
// one mesh). Normals turn with the matrices; scaled frames keep them unnormalised as D3DX does.
void GatherMeshes(const models::Frame& frame, const Matrix& parent, models::Mesh& into, std::vector<size_t>& firstFace) {
  // Local times parent, in row-vector order, so a child's own transform is applied before its
  // parent's.
  Matrix local;
  std::memcpy(local.data(), frame.transform.m, sizeof frame.transform.m);
  const Matrix combined = mathx::MatrixMultiply(local, parent);
  for (const models::Mesh& m : frame.meshes) {
    // Records the merged face number where this mesh's faces begin.
    firstFace.push_back(into.faceSizes.size());
    // Offsets this mesh's face indices past the positions already merged: with 10 positions
    // merged, index 2 becomes 12.
    const uint32_t base = uint32_t(into.positions.size());
    for (const models::Vec3& p : m.positions) into.positions.push_back(Transformed(combined, p, 1));
    into.faceSizes.insert(into.faceSizes.end(), m.faceSizes.begin(), m.faceSizes.end());
    for (uint32_t i : m.faceIndices) into.faceIndices.push_back(base + i);
    // Per-corner normals and coordinates are flattened to per-corner lists for the merge.
    auto perCorner = [&](auto& out, auto& outIndices, const auto& values, const std::vector<uint32_t>& indices, auto map) {
      const uint32_t start = uint32_t(out.size());
      for (const auto& v : values) out.push_back(map(v));
      // Without index lists the values are per position, so each corner reuses its position index,
      // and an index past the values falls back to 0.
      if (!indices.empty()) {
        for (uint32_t i : indices) outIndices.push_back(start + i);
      } else {
        for (uint32_t i : m.faceIndices) outIndices.push_back(start + (i < values.size() ? i : 0));
      }
    };
    if (!m.normals.empty())
      perCorner(into.normals, into.normalIndices, m.normals, m.normalIndices,
                [&](const models::Vec3& n) { return Transformed(combined, n, 0); });
    else
      for (size_t c = 0; c < m.faceIndices.size(); ++c) into.normalIndices.push_back(0xFFFFFFFFu);
    if (!m.texCoords.empty())
      perCorner(into.texCoords, into.texCoordIndices, m.texCoords, m.texCoordIndices,
                [](const models::Vec2& t) { return t; });
    else
      for (size_t c = 0; c < m.faceIndices.size(); ++c) into.texCoordIndices.push_back(0xFFFFFFFFu);
    const uint32_t materialBase = uint32_t(into.materials.size());
    into.materials.insert(into.materials.end(), m.materials.begin(), m.materials.end());
    // Face materials are offset by the materials merged so far; faces without a material take this
    // mesh's first one.
    for (size_t f = 0; f < m.faceSizes.size(); ++f)
      into.faceMaterials.push_back(materialBase + (f < m.faceMaterials.size() ? m.faceMaterials[f] : 0));
  }
  for (const models::Frame& child : frame.children) GatherMeshes(child, combined, into, firstFace);
}

// One mesh from an X file; null when the file holds none or cannot be read.
std::unique_ptr<MeshRecord> ReadMeshFile(const std::string& path) {
  models::Scene scene;
  if (models::LoadXFile(path, scene) != models::ModelResult::Ok) return nullptr;
  models::Mesh merged;
  std::vector<size_t> firstFace;
  GatherMeshes(scene.root, Identity(), merged, firstFace);
  // A file whose frames hold no faces gives no mesh.
  if (merged.faceSizes.empty()) return nullptr;
  // Corners of meshes without normals or coordinates point nowhere: give them a zero entry.
  auto fill = [](auto& values, std::vector<uint32_t>& indices) {
    bool missing = false;
    for (uint32_t& i : indices)
      if (i == 0xFFFFFFFFu) {
        i = uint32_t(values.size());
        missing = true;
      }
    if (missing) values.emplace_back();
  };
  const bool anyNormals = !merged.normals.empty(), anyTex = !merged.texCoords.empty();
  // When no merged mesh had normals, the index list is cleared, so ConvertMesh computes them.
  if (anyNormals) fill(merged.normals, merged.normalIndices); else merged.normalIndices.clear();
  if (anyTex) fill(merged.texCoords, merged.texCoordIndices); else merged.texCoordIndices.clear();
  auto mesh = ConvertMesh(merged);
  if (!mesh) return nullptr;
  // With 36 indices this is 12 triangles; an unindexed mesh divides its vertex count instead.
  mesh->drawPrimitiveCount = (mesh->indexCount ? mesh->indexCount : mesh->vertexCount) / 3;
  return mesh;
}

// The triangles of a mesh as index triples, whatever its primitive type.
std::vector<uint32_t> Triangles(const MeshRecord& mesh) {
  std::vector<uint32_t> corners;
  const bool indexed = !mesh.indexData.empty();
  const size_t count = indexed ? mesh.indexData.size() : size_t(std::max(mesh.vertexCount, 0));
  auto at = [&](size_t i) { return indexed ? uint32_t(mesh.indexData[i]) : uint32_t(i); };
  auto add = [&](size_t a, size_t b, size_t c) {
    const uint32_t x = at(a), y = at(b), z = at(c);
    if (x == y || y == z || x == z) return;  // strip joins
    corners.insert(corners.end(), {x, y, z});
  };
  if (mesh.primitiveType == 5) {
    for (size_t i = 0; i + 2 < count; ++i) i % 2 ? add(i + 1, i, i + 2) : add(i, i + 1, i + 2);
  } else if (mesh.primitiveType == 6) {
    for (size_t i = 1; i + 1 < count; ++i) add(0, i, i + 1);
  } else if (mesh.primitiveType == 4) {
    for (size_t i = 0; i + 2 < count; i += 3) add(i, i + 1, i + 2);
  }
  // Corners past the vertex count are set to 0 here rather than dropped.
  for (uint32_t& c : corners)
    if (c >= uint32_t(mesh.vertexCount)) c = 0;
  return corners;
}

// Ambient is not carried over, and the texture travels only as a file name.
models::Material MaterialOf(const gfx::Material& m, const std::string& texture) {
  models::Material out;
  out.diffuse = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a};
  out.specular = {m.Specular.r, m.Specular.g, m.Specular.b};
  out.emissive = {m.Emissive.r, m.Emissive.g, m.Emissive.b};
  out.power = m.Power;
  if (!texture.empty()) out.textureFiles.push_back(texture);
  return out;
}

// VertexComponents fills t with float offsets per component column, or a negative value when the
// format lacks it. This code reads 3–5 as position, 10–12 as normal, 14 as diffuse, and 16 and 24
// as the coordinate pair.
models::Scene SceneOfMesh(const MeshRecord& mesh) {
  models::Scene scene;
  models::Mesh m;
  m.name = "mesh";
  EnsureSkinned(mesh);
  int t[48];
  VertexComponents(mesh.fvf, t);
  auto read = [&](int v, int column) {
    float f = 0;
    // Offsets count floats, hence the factor of 4 to reach bytes.
    if (t[column] >= 0) std::memcpy(&f, mesh.vertexData.data() + size_t(v) * mesh.vertexSize + size_t(t[column]) * 4, 4);
    return f;
  };
  for (int v = 0; v < mesh.vertexCount; ++v) {
    m.positions.push_back({read(v, 3), read(v, 4), read(v, 5)});
    if (t[10] >= 0) m.normals.push_back({read(v, 10), read(v, 11), read(v, 12)});
    if (t[16] >= 0) m.texCoords.push_back({read(v, 16), read(v, 24)});
    if (t[14] >= 0) {
      uint32_t c;
      std::memcpy(&c, mesh.vertexData.data() + size_t(v) * mesh.vertexSize + size_t(t[14]) * 4, 4);
      // The packed colour is read as ARGB bytes: 0xFF804020 gives r 0.502, g 0.251, b 0.125 and a
      // 1.
      m.vertexColors.push_back({float(c >> 16 & 255) / 255.0f, float(c >> 8 & 255) / 255.0f, float(c & 255) / 255.0f,
                                float(c >> 24) / 255.0f});
    }
  }
  const std::vector<uint32_t> corners = Triangles(mesh);
  m.faceSizes.assign(corners.size() / 3, 3);
  m.faceIndices = corners;
  const std::string texture = mesh.textures.empty() ? std::string() : mesh.textures.front().imageName;
  // Material groups are honoured only for triangle lists, where firstIndex / 3 is a face number:
  // firstIndex 30 with 4 primitives covers faces 10 to 13. Everything else gets one material from
  // the mesh.
  if (!mesh.materialGroups.empty() && mesh.primitiveType == 4) {
    m.faceMaterials.assign(m.faceSizes.size(), 0);
    for (size_t g = 0; g < mesh.materialGroups.size(); ++g) {
      const MaterialGroup& group = mesh.materialGroups[g];
      m.materials.push_back(MaterialOf(group.material, group.name));
      const size_t first = size_t(std::max(group.firstIndex, 0)) / 3;
      const size_t last = first + size_t(std::max(group.primitiveCount, 0));
      for (size_t f = first; f < last && f < m.faceMaterials.size(); ++f) m.faceMaterials[f] = uint32_t(g);
    }
  } else {
    m.materials.push_back(MaterialOf(mesh.material, texture));
  }
  scene.root.meshes.push_back(std::move(m));
  return scene;
}

}  // namespace

void LoadMesh(const char* file, int mesh) {
  // Ids run from 1 to kMaxMeshId.
  if (mesh < 1 || mesh > kMaxMeshId) return RaiseRuntimeError(kErrMeshIdRange);
  MediaFile media(State().core, file);
  std::unique_ptr<MeshRecord> loaded;
  if (media.Ok()) {
    const std::string found = FindFileIgnoringCase(media.Path());
    if (!found.empty()) loaded = ReadMeshFile(found);
  }
  // The old mesh stays until the new one is in hand: a failed load loses nothing.
  if (!loaded) return RaiseRuntimeError(kErrMeshMissing);
  ObjectsState& s = State();
  // The table length grows to five past the id: mesh 10 in a table of length 8 makes it 15.
  if (mesh >= s.meshTableLength) s.meshTableLength = mesh + 5;
  s.meshes[mesh] = std::move(loaded);
}

// The range, the mesh's existence and the file name are checked in that order before the mesh is
// written as a text X file.
void SaveMesh(const char* file, int mesh) {
  if (mesh < 1 || mesh > kMaxMeshId) return RaiseRuntimeError(kErrMeshIdRange);
  auto it = State().meshes.find(mesh);
  if (it == State().meshes.end() || !it->second) return RaiseRuntimeError(kErrMeshMissing);
  if (!file || !*file) return RuntimeErrorMessage("SaveMesh - no file name was given");
  if (models::SaveXText(file, SceneOfMesh(*it->second)) != models::ModelResult::Ok)
    RuntimeErrorMessage(std::string("SaveMesh - could not write ") + file);
}

}  // namespace zarvo
