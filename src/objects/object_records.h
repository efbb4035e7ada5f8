// The records of the 3D object module: objects, their frame trees, meshes and what meshes own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/types.h"
#include "platform/mathx/mathx.h"

namespace zarvo::gfx {
class BaseTexture;
}

namespace zarvo::objects {

class cSpecialEffect;

constexpr int kMaxObjectId = 22000000;
constexpr int kMaxMeshId = 22000000;
constexpr int kMaxFrameIndex = 22000000;
constexpr int kMaxIndices = 65535;
constexpr int kMaxDeletionCallbacks = 25;
constexpr size_t kNameLength = 256;  // names of this length or more are not kept

using mathx::Matrix;
using mathx::Vector3;

inline Matrix Identity() { return mathx::MatrixIdentity(); }

struct CollisionShape {
  Vector3 min, max, centre;
  float radius = 0.0f;
  float scaledRadius = 0.0f;
  float baseCullRadius = 0.0f;
  float cullRadius = 0.0f;  // 0 or less: never culled
  uint8_t collisionEnabled = 1;
  uint8_t moved = 0;
  uint8_t centreValid = 0;
  Vector3 worldCentre;
  int32_t collisionType = 2;
  uint8_t flags[8] = {1, 0, 0, 0, 0, 0, 0, 0};  // response flags, carried unchanged
};

struct ObjectTransform {
  Vector3 position, angle;
  Vector3 scale{1.0f, 1.0f, 1.0f};
  Vector3 look{0, 0, 1}, up{0, 1, 0}, right{1, 0, 0};
  uint8_t freeFlight = 0;
  uint8_t usePivot = 0;
  uint8_t glued = 0;
  int32_t gluedObject = 0, gluedFrame = 0;
  uint8_t gluePositionOnly = 0;  // follow the host frame's position only (also for frame 0)
  int32_t rotationOrder = 0;  // 0: X then Y then Z; 1: Z then Y then X
  float cameraDistance = 0.0f;
  uint8_t frozen = 0;
  Matrix translation = Identity(), rotation = Identity(), rotationX = Identity(), rotationY = Identity(),
         rotationZ = Identity(), scaling = Identity(), scaleRotation = Identity(), world = Identity(),
         freeFlightRotation = Identity(), pivot = Identity();
  Vector3 previousPosition, previousAngle;
  Matrix previousWorld = Identity();
};

struct TextureSlot {
  std::string imageName;
  int32_t imageId = 0;
  // Bound by image ID when it is set (so a reloaded or deleted image never leaves a stale
  // pointer behind); the pointers serve slots filled with a texture directly.
  gfx::BaseTexture* texture = nullptr;
  gfx::BaseTexture* secondTexture = nullptr;  // cube or volume
  int32_t stage = 0;
  int32_t colourOp = 2, colourArg1 = 0, colourArg2 = 0;
  int32_t addressU = 1, addressV = 1;
  int32_t magFilter = 2, minFilter = 2, mipFilter = 2;
  int32_t coordMode = 0;  // 0 own set, 1 sphere map, 2 cube reflection, 3 set 0, 10..17 set 0..7
  int32_t spare[2] = {0, 0};

  bool operator==(const TextureSlot&) const = default;
};

struct MaterialGroup {
  std::string name;
  int32_t imageId = 0;
  gfx::BaseTexture* texture = nullptr;
  gfx::Material material;
  int32_t firstIndex = 0, indexCount = 0, primitiveCount = 0;
};

struct FrameRecord;

struct BoneRecord {
  std::string frameName;
  std::vector<int32_t> vertices;
  std::vector<float> weights;
  Matrix offset = Identity();
};

// Key layouts of the object file: times are frame numbers, deltas the change per frame
// towards the next key.
struct PositionKey {  // also the scale key
  uint32_t time = 0;
  Vector3 value, delta;
};
struct RotationKey {
  uint32_t time = 0;
  mathx::Quaternion value{0, 0, 0, 1};
};
struct MatrixKey {
  uint32_t time = 0;
  Matrix matrix = Identity(), delta;
};

struct AnimationTrack {
  std::string frameName;
  FrameRecord* target = nullptr;
  std::vector<PositionKey> positionKeys;
  std::vector<RotationKey> rotationKeys;
  std::vector<PositionKey> scaleKeys;
  std::vector<MatrixKey> matrixKeys;
  int32_t interpolation = 1;  // 1 linear, otherwise Catmull-Rom for positions
  mutable size_t lastMatrixKey = 0;  // where the next matrix-key search starts
  uint8_t keys = 1;           // 0: the track holds pre-computed matrices
  std::vector<int32_t> matrixIndices;
  int32_t matrixSets = 0, matricesPerSet = 0;
  std::vector<Matrix> matrices;  // matrixSets x matricesPerSet, set by set
  // Clones made with shared animation read the keys and matrices of the source's track (held
  // here, so they outlive the source) and keep none of their own. Shared tracks are read-only:
  // one about to change is made its own first (see OwnTrack).
  std::shared_ptr<const AnimationTrack> sharedSource;
};

// The track whose keys and matrices a track reads.
inline const AnimationTrack& TrackData(const AnimationTrack& track) {
  return track.sharedSource ? *track.sharedSource : track;
}

// Bounds per animation frame, filled while pose bounds are off; shared read-only by clones.
struct FrameBounds {
  std::vector<Vector3> min, max, centre;
  std::vector<float> radius;
};

struct AnimationSet {
  std::string name;
  int32_t length = 0;
  std::vector<std::shared_ptr<AnimationTrack>> tracks;  // shared only as a clone's sharedSource
  std::shared_ptr<const FrameBounds> bounds;
  std::unique_ptr<AnimationSet> next;
};

struct VertexBufferNode;
struct IndexBufferNode;

// Where a mesh sits in the shared buffers of the object manager.
struct BufferReference {
  VertexBufferNode* vertexNode = nullptr;
  IndexBufferNode* indexNode = nullptr;
  uint32_t primitiveType = 4;
  uint32_t vertexOffset = 0, indexOffset = 0;
  uint32_t vertexCount = 0, indexCount = 0;
  uint32_t drawVertexCount = 0, drawPrimitiveCount = 0;
  uint32_t vertexSize = 0;
  uint32_t fvf = 0;          // the vertices' format in the buffer
  uint32_t vertexBlend = 0;  // skinned by the device: the D3DRS_VERTEXBLEND the vertices need
  // Skinned by the device: a hash of the vertices and indices placed, by which copies of the
  // same model find this place to share (no draw changes what such a place holds), and what was
  // placed, so that a mesh whose hash matches shares only when its bytes match too.
  uint64_t contentHash = 0;
  std::vector<uint8_t> placedVertices;
  std::vector<uint16_t> placedIndices;
};

// A mesh's place in the buffers: its own, or one shared by meshes skinned by the device from the
// same placed vertices and indices. Copying a mesh copies no place.
struct BufferSlot {
  std::shared_ptr<BufferReference> ref;
  BufferSlot() = default;
  BufferSlot(const BufferSlot&) {}
  BufferSlot& operator=(const BufferSlot&) {
    ref.reset();
    return *this;
  }
  BufferSlot(BufferSlot&&) = default;
  BufferSlot& operator=(BufferSlot&&) = default;
};

inline gfx::Material WhiteMaterial() {
  gfx::Material m;
  m.Diffuse = m.Ambient = m.Specular = m.Emissive = {1, 1, 1, 1};
  return m;
}

// The frames of a vertex-animated mesh (each frame's mesh holds one pose); copying a mesh copies
// them.
struct VertexAnimationFrames {
  std::vector<std::unique_ptr<FrameRecord>> frames;
  VertexAnimationFrames() = default;
  VertexAnimationFrames(const VertexAnimationFrames& other);
  VertexAnimationFrames& operator=(const VertexAnimationFrames& other);
  VertexAnimationFrames(VertexAnimationFrames&&) = default;
  VertexAnimationFrames& operator=(VertexAnimationFrames&&) = default;
  ~VertexAnimationFrames();
};

constexpr size_t kDeclarationBytes = 520;  // 65 vertex elements of 8 bytes

struct MeshRecord {
  uint32_t fvf = 0;
  std::vector<uint8_t> declaration;  // kDeclarationBytes when the vertex format is 0
  uint32_t vertexSize = 0;
  std::vector<uint8_t> savedVertexData;
  std::vector<uint8_t> vertexData;
  std::vector<uint16_t> indexData;
  int32_t vertexCount = 0, indexCount = 0;
  int32_t primitiveType = 4;
  int32_t drawVertexCount = 0, drawPrimitiveCount = 0;
  BufferSlot buffer;

  uint8_t usesEffectFile = 0;
  std::string effectFileName;
  // Shared by every mesh using it (and the effect table): freed with its last user.
  std::shared_ptr<cSpecialEffect> effect;
  uint8_t effectShared = 0;  // the effect table holds it

  std::vector<BoneRecord> bones;
  std::vector<FrameRecord*> boneFrames;
  std::vector<const Matrix*> boneMatrices;

  uint8_t useMaterial = 0;
  uint8_t useAlphaFactor = 0;
  uint8_t useMaterialGroups = 0;
  uint32_t alphaFactor = 0xFF000000u;
  std::vector<TextureSlot> textures;
  std::vector<MaterialGroup> materialGroups;
  gfx::Material material = WhiteMaterial();

  uint8_t verticesChanged = 0;
  uint8_t buffersLost = 0;
  uint8_t wireframe = 0, lighting = 1, culling = 1, fog = 1, ambient = 1, transparency = 0;
  int32_t alphaTestValue = 0;
  uint8_t ghost = 0, visible = 1, zRead = 1, zWrite = 1;
  int32_t ghostMode = 2;
  uint8_t depthBiasOn = 0;
  float slopeScaleBias = 0.0f, depthBias = 0.0f;
  int32_t cullMode = 0;  // 0 default, 2 counter-clockwise, 3 clockwise
  int32_t cameraVisibilityMode = 0;  // 1: drawn by every camera but camera 0 while hidden
  uint8_t showBounds = 0;
  float mipBias = 0.0f;
  uint8_t noFrameMatrix = 0;
  VertexAnimationFrames vertexAnimation;
  uint8_t hardwareSkinning = 0;  // bones are applied by a shader, not by the CPU
  // Skinned by the device's vertex blending (see BufferReference::vertexBlend): skinMatrices are
  // the bones' matrices of the last pose, and vertexData follows that pose only once something
  // reads it (EnsureSkinned) while skinPending is set. cpuSkinningOnly: the device would not
  // give the same mesh (bones that scale or shear).
  std::vector<Matrix> skinMatrices;
  uint8_t skinPending = 0;
  uint8_t cpuSkinningOnly = 0;
  CollisionShape bounds;
  int32_t userValue = 0;
};

struct FrameRecord {
  FrameRecord() = default;
  FrameRecord(const FrameRecord&) = delete;
  FrameRecord& operator=(const FrameRecord&) = delete;
  // Frees the subtree without recursion, so that long frame chains cannot exhaust the stack.
  ~FrameRecord();

  std::string name;
  int32_t index = 0;
  FrameRecord* parent = nullptr;
  std::unique_ptr<FrameRecord> child;
  std::unique_ptr<FrameRecord> sibling;
  Matrix base = Identity(), local = Identity(), combined = Identity(), world = Identity();
  uint8_t useOverride = 0;
  Matrix overrideMatrix = Identity();
  Matrix user = Identity();
  Vector3 offset;
  Vector3 scale{1, 1, 1};
  Vector3 rotation;
  uint8_t matrixValid = 0;
  uint8_t posedByTrack = 0;  // while an object is posed: a track gives this frame's local matrix
  std::unique_ptr<MeshRecord> mesh;
  std::unique_ptr<MeshRecord> shadowMesh;
  std::unique_ptr<MeshRecord> boundBoxMesh;
  std::unique_ptr<MeshRecord> boundSphereMesh;
  std::unique_ptr<MeshRecord> lodMesh1;
  std::unique_ptr<MeshRecord> lodMesh2;
};

struct AnimationState {
  uint8_t playing = 0, looping = 0, frameChanged = 0;
  float currentFrame = 0.0f, previousFrame = 0.0f;
  float speed = 1.0f;
  float startFrame = 0.0f, endFrame = 0.0f;
  int32_t totalFrames = 0;
  uint8_t blending = 0;
  float blendStart = 0.0f, blendTarget = 0.0f, blendProgress = 0.0f, previousProgress = 0.0f;
  float interpolationSpeed = 1.0f;
};

using DeletionCallback = void (*)(int id, int userValue);

struct ObjectRecord {
  ObjectRecord() = default;
  ObjectRecord(const ObjectRecord&) = delete;
  ObjectRecord& operator=(const ObjectRecord&) = delete;

  std::vector<MeshRecord*> meshList;    // not owned: the frames own their meshes
  std::vector<FrameRecord*> frameList;  // pre-order
  std::unique_ptr<FrameRecord> root;
  std::unique_ptr<AnimationSet> animation;
  CollisionShape collision;
  ObjectTransform transform;
  uint8_t visible = 1, active = 1, noMeshes = 0, updatePending = 1, poseBounds = 1;
  uint8_t needsSorting = 0, ghost = 0, transparent = 0, transparencyType5 = 0, locked = 0;
  uint8_t drawOnTop = 0, disableSorting = 0, excluded = 0, mirror = 0, showBounds = 0;
  uint32_t cameraMask = 0xFFFFFFFFu;
  uint8_t sharedBuffers = 1, bufferRefresh = 0, castsShadow = 0, lockedToCamera = 0;
  float fieldOfView = 0.0f;
  float lodDistance1 = 0.0f, lodDistance2 = 0.0f;
  int32_t lodLevel = 0;
  uint8_t lodBuilt = 0;
  AnimationState animationState;
  ObjectRecord* instanceSource = nullptr;
  std::vector<int> instanceIds;  // instances of this object in the table, in creation order
  uint64_t serial = 0;           // how many objects were made before this one
  std::vector<uint8_t> limbVisibility;
  uint8_t textureFactorOn = 0;
  uint32_t textureFactorColour = 0;
  std::vector<std::pair<DeletionCallback, int>> deletionCallbacks;
  std::vector<uint8_t> customData;

  // The record whose frames and meshes are drawn: the source for an instance.
  ObjectRecord& Frames() { return instanceSource ? *instanceSource : *this; }
  const ObjectRecord& Frames() const { return instanceSource ? *instanceSource : *this; }
  void UpdateSortingFlag() { needsSorting = (ghost || transparent || transparencyType5 || locked) ? 1 : 0; }
};

// Pre-order walk of a frame tree (a frame, its child subtree, then its siblings) without
// recursion. fn(frame) is called for every frame.
// Every object is walked every frame: the frames still to visit stay on the call stack (one
// per level of nesting below a frame with a sibling) and go to the heap only past kInline.
template <typename Fn>
void WalkFrames(FrameRecord* root, Fn&& fn) {
  constexpr size_t kInline = 64;
  FrameRecord* pending[kInline];
  std::vector<FrameRecord*> overflow;  // the frames above the first kInline
  size_t size = 0;
  auto push = [&](FrameRecord* f) {
    if (size < kInline)
      pending[size] = f;
    else
      overflow.push_back(f);
    ++size;
  };
  if (root) push(root);
  while (size > 0) {
    --size;
    FrameRecord* f = size < kInline ? pending[size] : overflow.back();
    if (size >= kInline) overflow.pop_back();
    fn(f);
    if (f->sibling) push(f->sibling.get());
    if (f->child) push(f->child.get());
  }
}

}  // namespace zarvo::objects
