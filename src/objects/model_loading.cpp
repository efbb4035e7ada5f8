// Reading model files into object records, and finding and binding the images they name.
#include "objects/model_loading.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "images/image_lookups.h"
#include "objects/module.h"
#include "platform/models/model_files.h"

namespace zarvo::objects {

namespace {

constexpr int kOpModulate = 4;
constexpr int kArgDiffuse = 0;
constexpr int kArgTexture = 2;

std::string Lower(std::string s) {
  // Each char is cast to unsigned char before tolower, so bytes above 127 are not passed as
  // negative values.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Index just past the last forward or back slash, or 0 when there is none. For example, "a/b\\c.x"
// gives 4.
size_t FilePartStart(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload turns filesystem errors into false instead of exceptions. An empty
  // path is refused up front.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

MeshEffectLoader g_effectLoader = nullptr;

}  // namespace

// Only the file part is searched for the last dot, so a dot in a folder name is ignored.
// "dir.v2/model" gives None, while "a.b.MD2" gives Md2.
ModelKind ModelKindOf(const std::string& fileName) {
  const std::string file = fileName.substr(FilePartStart(fileName));
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return ModelKind::None;
  const std::string ext = Lower(file.substr(dot + 1));
  if (ext == "x") return ModelKind::X;
  if (ext == "zvm") return ModelKind::ObjectFile;
  if (ext == "md2") return ModelKind::Md2;
  if (ext == "md3") return ModelKind::Md3;
  if (ext == "mdl") return ModelKind::Mdl;
  if (ext == "3ds") return ModelKind::ThreeDs;
  return ModelKind::None;
}

std::string FindFileIgnoringCase(const std::string& given) {
  if (given.empty()) return {};
  // The name is tried exactly as given, then with its backslashes replaced by slashes, and only
  // then by scanning the folder.
  if (IsFile(given)) return given;
  // Names written on Windows separate folders with backslashes.
  std::string path = given;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (IsFile(path)) return path;
  const size_t start = FilePartStart(path);
  // Only the file part is matched without case; the folder part must exist as written.
  // "Models\\WALL.BMP" scans "Models/" for "wall.bmp".
  const std::string folder = start ? path.substr(0, start) : std::string();
  const std::string wanted = Lower(path.substr(start));
  // A path ending in a slash has no file part, so there is nothing to match.
  if (wanted.empty()) return {};
  std::error_code ec;
  // A folder that cannot be opened sets ec, and the loop below does not run.
  std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // IsFile skips directories with a matching name. The first match in directory order wins.
    if (Lower(name) == wanted && IsFile(folder + name)) return folder + name;
  }
  return {};
}

int FindTextureImage(const std::string& stored, const std::string& folder, int imageMode) {
  // Characters below 32 end a name (names come from fixed-size fields of model files).
  const auto cut = std::find_if(stored.begin(), stored.end(), [](unsigned char c) { return c < 32; });
  const std::string name(stored.begin(), cut);
  if (name.empty()) return 0;
  const std::string file = name.substr(FilePartStart(name));
  // Each candidate is cut to 259 characters, resolved without case, then loaded. It yields 0 when
  // no file is found or the load fails.
  auto attempt = [&](std::string path) {
    if (path.size() > 259) path.resize(259);
    const std::string found = FindFileIgnoringCase(path);
    return found.empty() ? 0 : images::LoadInternalImage(found.c_str(), imageMode);
  };
  // Candidates are tried in order: the model folder plus the file part; the same with its last
  // four characters replaced by ".dds" ("wall.bmp" becomes "wall.dds"); the name as stored; and
  // the bare file part.
  int id = attempt(folder + file);
  // Requiring more than four characters leaves at least one character before the replaced suffix.
  if (!id && file.size() > 4) id = attempt(folder + file.substr(0, file.size() - 4) + ".dds");
  if (!id) id = attempt(name);
  if (!id) id = attempt(file);
  return id;
}

void BindMeshTextures(MeshRecord& mesh, const std::string& folder, int textureMode, int imageMode,
                      const std::string& prefix) {
  if (!mesh.materialGroups.empty()) {
    // Only the first group that finds an image becomes the mesh's texture slot. `assign(1, ...)`
    // then drops any slots the mesh had before.
    bool slotSet = false;
    for (MaterialGroup& group : mesh.materialGroups) {
      const int id = FindTextureImage(group.name, folder, imageMode);
      group.imageId = id;
      group.texture = id ? images::GetImageBaseTexture(id) : nullptr;
      // In mode 0 a found image turns the diffuse colour white.
      if (id && textureMode == 0) group.material.Diffuse = {1, 1, 1, 1};
      // This runs after the white is set, so in mode 0 the ambient colour becomes white too. Modes
      // 2, 3 and 5 keep their own ambient colour.
      if (textureMode != 2 && textureMode != 3 && textureMode != 5) group.material.Ambient = group.material.Diffuse;
      if (id && !slotSet) {
        slotSet = true;
        TextureSlot slot;
        slot.imageName = group.name;
        slot.imageId = id;
        slot.texture = group.texture;
        slot.colourOp = kOpModulate;
        slot.colourArg1 = kArgTexture;
        mesh.textures.assign(1, slot);
      }
    }
    if (textureMode == 5) mesh.useMaterial = 1;
    // Meshes with material groups return here and never reach the per-slot binding below.
    return;
  }
  for (size_t i = 0; i < mesh.textures.size(); ++i) {
    TextureSlot& slot = mesh.textures[i];
    // `compare(0, n, prefix)` is 0 only when the name starts with the whole prefix, so shorter
    // names never count as prefixed.
    const bool prefixed = !prefix.empty() && slot.imageName.compare(0, prefix.size(), prefix) == 0;
    const int id = FindTextureImage(slot.imageName, folder, prefixed ? 0 : imageMode);
    slot.imageId = id;
    slot.texture = id ? images::GetImageBaseTexture(id) : nullptr;
    // A slot whose image is not found keeps its colour operation and arguments.
    if (!id) continue;
    // Mode 4 rewrites only the first slot. Mode 2 leaves slots as they are. Mode 3 sets only the
    // first argument. Every other mode sets both and whitens the mesh's diffuse colour.
    switch (textureMode) {
      case 4:
        if (i == 0) {
          slot.colourOp = kOpModulate;
          slot.colourArg1 = kArgTexture;
          slot.colourArg2 = kArgDiffuse;
        }
        break;
      case 2:
        break;
      case 3:
        slot.colourArg1 = kArgTexture;
        break;
      default:
        slot.colourOp = kOpModulate;
        slot.colourArg1 = kArgTexture;
        mesh.material.Diffuse = {1, 1, 1, 1};
        break;
    }
  }
  // This runs after the loop, so it copies the diffuse colour that the default case may have
  // whitened. The excluded modes here are 2, 3 and 4, not 2, 3 and 5 as on the group path.
  if (textureMode != 2 && textureMode != 3 && textureMode != 4) mesh.material.Ambient = mesh.material.Diffuse;
}

void SetMeshEffectLoader(MeshEffectLoader loader) { g_effectLoader = loader; }
MeshEffectLoader GetMeshEffectLoader() { return g_effectLoader; }

bool LoadModelMesh(const char* file, MeshRecord* into) {
  // Both pointers must be non-null and the name must not be empty.
  if (!file || !*file || !into) return false;
  const std::string found = FindFileIgnoringCase(file);
  const ModelKind kind = ModelKindOf(found);
  // Skins inside the file would need a folder of their own that outlives this load.
  if (found.empty() || kind == ModelKind::None || kind == ModelKind::Mdl) return false;
  // No reason string and no skin folder are passed, so failure reasons are dropped and no skins
  // are written.
  std::unique_ptr<ObjectRecord> object = ReadModelObject(found, kind, nullptr);
  if (!object) return false;
  // The mesh list is read next, so it must be rebuilt first.
  RebuildObjectLists(*object);
  MeshRecord* first = object->meshList.empty() ? nullptr : object->meshList.front();
  if (!first || first->vertexCount <= 0) return false;
  // Textures are looked up beside the resolved model file, with texture mode 0 and image mode 0.
  BindMeshTextures(*first, found.substr(0, FilePartStart(found)), 0, 0);
  // The mesh leaves its model behind: bones would name frames of an object that is gone.
  std::unique_ptr<MeshRecord> mesh = CopyMesh(*first);
  mesh->bones.clear();
  // The copy gets a saved set of vertices even when the model provided none.
  if (mesh->savedVertexData.empty()) mesh->savedVertexData = mesh->vertexData;
  ComputeMeshBounds(*mesh);
  *into = std::move(*mesh);
  return true;
}

namespace {

// Skins kept inside the file (MDL) are written as pictures into a folder of their own, and
// the mesh names them.
bool WriteSkins(const models::Scene& scene, const std::string& path, ObjectRecord& object, std::string* folder) {
  // With no embedded skins the call succeeds and leaves the folder string untouched.
  if (scene.embeddedSkins.empty()) return true;
  std::error_code ec;
  const std::string base = std::filesystem::temp_directory_path(ec).string();
  if (ec) return false;
  const std::string made = models::MakePrivateFolder(base, "zrvdata");
  if (made.empty()) return false;
  models::Palette palette;
  const std::string beside = path.substr(0, FilePartStart(path));
  // The palette comes from "palette.lmp" beside the model, with case ignored. A grey palette is
  // used when that file is missing or unreadable.
  if (!models::LoadPalette(FindFileIgnoringCase(beside + "palette.lmp"), palette)) palette = models::GreyPalette();
  const std::vector<std::string> files = models::WriteEmbeddedSkins(scene, palette, made, "skin");
  if (files.empty()) {
    // When no skin was written, the new folder is removed so nothing is left behind.
    std::filesystem::remove_all(made, ec);
    return false;
  }
  *folder = made + "/";
  for (MeshRecord* mesh : object.meshList)
    for (TextureSlot& slot : mesh->textures)
      if (slot.imageName.empty()) slot.imageName = "skin0.bmp";
  return true;
}

}  // namespace

std::unique_ptr<ObjectRecord> ReadModelObject(const std::string& path, ModelKind kind, std::string* why,
                                              std::string* skinFolder) {
  // Object files are parsed directly and skip conversion and the stream round trip.
  if (kind == ModelKind::ObjectFile) return ReadObjectFile(path, why);
  if (kind == ModelKind::None) {
    if (why) *why = "no converter for this kind of file";
    return nullptr;
  }
  models::Scene scene;
  std::vector<uint8_t> bytes;
  // X files are opened by their own reader, which takes text a piece at a time.
  models::ModelResult r = kind == ModelKind::X ? models::ModelResult::Ok : models::ReadModelFileBytes(path, bytes);
  if (r == models::ModelResult::Ok) {
    switch (kind) {
      case ModelKind::X:
        r = models::LoadXFile(path, scene, why);
        break;
      case ModelKind::Md2:
        r = models::ReadMd2(bytes, scene, why);
        break;
      case ModelKind::Md3:
        r = models::ReadMd3(bytes, scene, why);
        break;
      case ModelKind::Mdl:
        r = models::ReadMdl(bytes, scene, why);
        break;
      case ModelKind::ThreeDs:
        r = models::Read3ds(bytes, scene, why);
        break;
      default:
        break;
    }
  } else if (why) {
    *why = models::ModelResultText(r);
  }
  // The file bytes are freed before conversion; the scene now holds what was read.
  bytes = {};
  if (r != models::ModelResult::Ok) return nullptr;
  auto object = ConvertScene(scene, why);
  if (!object) return nullptr;
  // What the skins step reads stays; the rest of the scene is in the record now.
  scene.root = {};
  scene.animationSets = {};
  scene.tagFrames = {};
  object = ThroughObjectStream(std::move(object), why);
  if (!object) return nullptr;
  // A failed skin write still returns the object; only the reason string reports it.
  if (kind == ModelKind::Mdl && skinFolder) {
    // WriteSkins walks the mesh list, so the list is rebuilt first.
    RebuildObjectLists(*object);
    if (!WriteSkins(scene, path, *object, skinFolder) && why) *why = "the skins could not be written";
  }
  return object;
}

}  // namespace zarvo::objects
