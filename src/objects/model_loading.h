// Model loading inside the 3D object module: model files turned into object records, the
// texture lookup that binds their images, stand-alone mesh files and the scene universe.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "objects/object_records.h"
#include "zarvo/errors.h"
#include "platform/models/scene.h"

namespace zarvo::objects {

constexpr ErrorCode kErrModelFileMissing = kFileNotFound;

// Converters by extension: the whole extension, case ignored (".xml" is not an X file).
enum class ModelKind { None, ObjectFile, X, Md2, Md3, Mdl, ThreeDs };
ModelKind ModelKindOf(const std::string& fileName);

// A scene read from a model file as a new object record (not in the table, not finalised):
// the file's top frames become the root frame and its siblings, each frame holds its first
// mesh and further meshes in child frames of their own. Null, with a reason, when the scene
// has no frames or a mesh cannot be held (more than 65,535 vertices or indices).
std::unique_ptr<ObjectRecord> ConvertScene(const models::Scene& scene, std::string* why = nullptr);
// One mesh as a triangle list: vertices in the file's order (split where a position takes
// different normals or texture coordinates at different corners), faces fanned into triangles,
// ordered by material when there are several (one material group each).
std::unique_ptr<MeshRecord> ConvertMesh(const models::Mesh& mesh, std::string* why = nullptr);
// As ConvertMesh; `from` (when given) receives, per vertex made, the position it came from.
std::unique_ptr<MeshRecord> ConvertMeshTracked(const models::Mesh& mesh, std::string* why,
                                               std::vector<uint32_t>* from);
// The keys of one animated frame, with the per-frame deltas towards the next key; returns the
// last key's time (the length the track needs).
int32_t FillTrackKeys(AnimationTrack& track, const models::Animation& animation);
// Keeps every vertex-animation frame of a mesh (each frame's mesh holds one pose).
void StoreVertexAnimation(MeshRecord& mesh, std::vector<std::unique_ptr<FrameRecord>> frames);

// Reads a model file (path already resolved) into an unfinalised record. Skins kept inside
// the file (MDL) are written as pictures into a new private folder, named in `skinFolder`
// (with a trailing "/"); the caller removes it once the images are loaded.
std::unique_ptr<ObjectRecord> ReadModelObject(const std::string& path, ModelKind kind, std::string* why,
                                              std::string* skinFolder = nullptr);
// A converted record passed through the object file stream (serialise, then parse), so that
// what a converter makes is exactly what an object file can hold.
std::unique_ptr<ObjectRecord> ThroughObjectStream(std::unique_ptr<ObjectRecord> object, std::string* why);
// The object file stream of a record, and a record parsed from one; false / null on failure.
bool SerialiseRecord(ObjectRecord& object, std::vector<uint8_t>& out);
std::unique_ptr<ObjectRecord> ParseRecord(std::span<const uint8_t> stream);
// An object file (".zvm") read whole and parsed.
std::unique_ptr<ObjectRecord> ReadObjectFile(const std::string& path, std::string* why);

// Loads a model file (path already resolved) into a new object under a free ID, finalises it
// and binds its textures (LoadObject after the media hooks). Raises 105 or 7018 and returns
// false on failure.
bool LoadModelAsObject(const std::string& path, int id, int textureMode, int imageMode);

// Puts a parsed or converted record into the table under a free ID and finalises it (Part
// 7.3); null when finalising removed it again (7018).
ObjectRecord* AdoptLoadedRecord(int id, std::unique_ptr<ObjectRecord> loaded);

// The image for a texture name (in the engine's lookup order), loaded through the image store's
// internal load with the image mode as its divide; 0 when none is found.
int FindTextureImage(const std::string& name, const std::string& folder, int imageMode);
// Binds the images named by a mesh's material groups or texture slots (texture modes 0 to 5).
// Slots whose name starts with `prefix` (when not empty) load with image mode 0.
void BindMeshTextures(MeshRecord& mesh, const std::string& folder, int textureMode, int imageMode,
                      const std::string& prefix = {});
// A path that exists, trying the name as given and then, folder by folder, a case-insensitive
// match of each part (Linux file names keep their case; model files often name "WALL.BMP").
std::string FindFileIgnoringCase(const std::string& path);

// Loads the effect a mesh names. The effects code installs this; without it meshes
// keep their effect file name and draw with the fixed-function pipeline.
using MeshEffectLoader = void (*)(MeshRecord& mesh, bool shared);
void SetMeshEffectLoader(MeshEffectLoader loader);
MeshEffectLoader GetMeshEffectLoader();
// The first mesh of a model file (any kind but MDL) read on its own, for an effect that names
// its model: no object is made and nothing is shared with other loads. False when the file
// cannot be read or holds no mesh.
bool LoadModelMesh(const char* file, MeshRecord* into);

// The scene universe: objects kept as one set, saved and loaded as a ".zvq" container.
void UniverseForgetObject(int id);
// ids: sorted.
void UniverseForgetObjects(std::span<const int> ids);
void ClearUniverse();

}  // namespace zarvo::objects
