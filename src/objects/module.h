// The 3D object module: numbered objects made of frames and meshes, the stand-alone mesh table,
// the built-in shapes and the passes that draw objects in every camera view.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/module.h"
#include "objects/effect_objects.h"
#include "objects/object_manager.h"
#include "objects/object_records.h"
#include "zarvo/objects.h"

namespace zarvo {
struct CoreData;
struct ModuleHooks;
namespace gfx {
class Device;
class Texture;
}  // namespace gfx
}  // namespace zarvo

namespace zarvo::objects {

// Told when a model is made, so that the camera module can aim its automatic camera at it.
using ModelCreatedFn = void (*)(float x, float y, float z, float size);

struct ObjectsState {
  // Objects by ID, kept sparse; tableLength is the length the object table would have if it
  // were an array grown by the engine's rule (what IDs below it cost nothing to add).
  std::unordered_map<int, std::unique_ptr<ObjectRecord>> objects;
  int tableLength = 0;
  std::vector<int> renderList;  // creation order
  uint64_t objectsMade = 0;
  std::unordered_map<int, std::unique_ptr<MeshRecord>> meshes;
  int meshTableLength = 0;
  bool instancesAllowed = false;
  bool sharedBuffers = true;
  bool deviceSkinning = true;  // skinned meshes use the device's vertex blending where they can
  CoreData* core = nullptr;
  ObjectManager manager;
  ModelCreatedFn modelCreated = nullptr;
  EffectsState effects;  // effect table, stencil shadows and mirrors (effect_objects.h)
};

ObjectsState& State();
void Register(ModuleHooks& hooks);

// Lookups and checks used by every command (error codes as named in object_errors.h).
ObjectRecord* FindObject(int id);
// The plain check: an instance fails silently while instances are not allowed.
ObjectRecord* CheckObject(int id);
// The instance check: instances always pass.
ObjectRecord* CheckObjectOrInstance(int id);
// The create check: ID in range and free.
bool CheckNewObject(int id);
FrameRecord* CheckFrame(ObjectRecord& object, int frame);

// Building and freeing records.
// Puts a built record into the table and the render list (the ID was checked by the caller).
ObjectRecord* AddObjectRecord(int id, std::unique_ptr<ObjectRecord> record);
ObjectRecord* CreateObjectRecord(int id, const char* name);
ObjectRecord* CreateObjectWithFrames(int id, const char* name, int frameCount);
void RebuildObjectLists(ObjectRecord& object);
void ResolveBones(ObjectRecord& object);
void ComputeFrameMatrices(ObjectRecord& object);
void UpdateObjectMatrices(ObjectRecord& object);
// Multiplies the host frame's world matrix into a glued object's world matrix (the host is
// brought up to date first); a glue whose host has gone is dropped.
void ApplyGlue(ObjectRecord& object);
// X-then-Y-then-Z Euler angles in degrees of a rotation matrix.
Vector3 AnglesFromMatrix(const Matrix& m);
void ComputeBounds(ObjectRecord& object);
void ComputeMeshBounds(MeshRecord& mesh);
// Finalises a new object; returns false when it was removed again (7018).
bool FinaliseObject(int id, ObjectRecord& object, float sizeHint);
std::unique_ptr<MeshRecord> CopyMesh(const MeshRecord& source);
// Copies a frame, its child subtree and (withSiblings) the source's siblings.
void CopyFrameTree(const FrameRecord& source, FrameRecord& into, bool withSiblings = true);
// Drops every reference to the texture (the image store calls this before freeing it).
void ClearObjectsOfTextureRef(gfx::Texture* texture);
void SetModelCreatedHook(ModelCreatedFn fn);

// Animation (object_animation.cpp).
// Binds every track of every animation set to the frame of its name.
void ResolveAnimationTracks(ObjectRecord& object);
// The animation length a finalised object starts with.
int ComputeAnimationLength(const ObjectRecord& object);
// Before an object is freed: its tracks that clones still read forget its frames.
void ReleaseAnimation(ObjectRecord& dying);
// Deletes the objects (and their instances) in the order given, sweeping what they share once.
void DeleteObjects(std::span<const int> ids);
// A track about to change: copied first while clones read it (they keep the old keys), and
// given its own keys when it read another's.
AnimationTrack& OwnTrack(std::shared_ptr<AnimationTrack>& track);
// The per-frame steps: advancing the current frame, then posing frames and skinning meshes.
void AdvanceAnimation(ObjectRecord& object);
void UpdatePose(ObjectRecord& object);
// Bone skinning of one mesh from its bone frames' combined matrices: by the device where the
// mesh sits in the buffers for it, otherwise on the CPU.
void SkinMesh(MeshRecord& mesh);
// Brings vertexData up to the last pose of a mesh the device skins; every reader of a mesh's
// vertices calls it first.
void EnsureSkinned(const MeshRecord& mesh);
// The bounds of every animation frame, into the first animation set's per-frame arrays (not
// for animations longer than kMaxBoundsFrames).
constexpr int kMaxBoundsFrames = 10000;
void ComputeFrameBounds(ObjectRecord& object);
// The whole frame at or below t among count frames (count > 0), for any t.
size_t FrameIndex(float t, size_t count);
// The vertex component table of a mesh, from its vertex format or its declaration; offsets
// that would reach past the vertex are -1.
void MeshVertexComponents(const MeshRecord& mesh, int table[48]);

// Mesh allocation and shape builders (primitives.cpp).
bool AllocateMesh(MeshRecord& mesh, uint32_t fvf, int vertexCount, int indexCount);
void WriteVertex(MeshRecord& mesh, int index, float x, float y, float z, float nx, float ny, float nz,
                 uint32_t colour, float u, float v);
bool BuildBoxMesh(MeshRecord& mesh, bool create, float x0, float y0, float z0, float x1, float y1, float z1,
                  uint32_t fvf, uint32_t colour);
bool BuildSphereMesh(MeshRecord& mesh, bool create, float cx, float cy, float cz, float radius, int rings,
                     int segments, uint32_t fvf, uint32_t colour);
void SetMeshTexture(MeshRecord& mesh, int image);
// The wireframe box and sphere around a frame's mesh, drawn while bounds are shown.
void BuildBoundMeshes(FrameRecord& frame);

// The vertex component table: [0] floats per vertex, [1] bytes, [3..6] position, [10..12]
// normal, [13] point size, [14] diffuse, [15] specular, [16..47] texture coordinates. Offsets
// are in floats, -1 when absent. Returns whether the size matches the format's.
bool VertexComponents(uint32_t fvf, int table[48]);

// Per-frame hooks.
void ObjectsPreUpdate();
void ObjectsPostUpdate();
void BeginStencilEffects();
void EndStencilEffects();
void DrawObjectsMainPass();
void DrawObjectsSortedPass();
void DrawObjectsOverlayPass();

gfx::Device* Device();

}  // namespace zarvo::objects
