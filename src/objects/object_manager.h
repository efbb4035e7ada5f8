// The object manager: shared vertex and index buffers on the device, the draw lists, the
// render-state cache and the passes that draw objects.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "objects/object_records.h"
#include "platform/gfx/types.h"

namespace zarvo::gfx {
class Device;
class VertexBuffer;
class IndexBuffer;
}  // namespace zarvo::gfx

namespace zarvo::objects {

struct VertexBufferNode {
  std::unique_ptr<gfx::VertexBuffer> buffer;
  uint32_t fvf = 0;
  uint32_t vertexSize = 0;
  uint32_t capacity = 0;  // vertices
  uint32_t used = 0;
  bool points = false;
  bool separate = false;  // holds one object's meshes only
};

struct IndexBufferNode {
  std::unique_ptr<gfx::IndexBuffer> buffer;
  uint32_t capacity = 0;  // indices
  uint32_t used = 0;
  bool separate = false;
};

// The last value of each state the passes set, so that unchanged states are not sent again.
struct StateCache {
  gfx::VertexBuffer* streamSource = nullptr;
  uint32_t streamStride = 0;
  gfx::IndexBuffer* indices = nullptr;
  uint32_t fvf = 0;
  int32_t lastImage = -22000000;
  uint32_t stagesInUse = 0;
  int fillMode = -1, lighting = -1, cullMode = -1, fog = -1, ambientFlag = -1, ambientColour = -1;
  int transparency = -1, alphaFunc = -1, alphaRef = -1, ghost = -1, ghostMode = -1;
  int zWrite = -1, depthBias = -1, zEnable = -1, useMaterial = -1;
  const gfx::Material* material = nullptr;
  float mipBias = -1e30f;
  // The texture stages as the last mesh set them (valid until the pass or the view changes).
  bool stagesValid = false;
  std::vector<TextureSlot> stageSlots;
  uint8_t stageAlphaFactor = 0;
  uint32_t stageAlphaValue = 0;
  bool fogWasOn = false;
};

constexpr int32_t kNoImageCached = -22000000;
constexpr int32_t kImageAfterGroups = -9999999;

struct ObjectManager {
  std::list<VertexBufferNode> vertexNodes;
  std::list<IndexBufferNode> indexNodes;
  // Places of meshes the device skins, by content hash (see BufferReference::contentHash).
  std::unordered_map<uint64_t, std::weak_ptr<BufferReference>> sharedPlaces;

  std::vector<ObjectRecord*> textureOrdered;
  std::vector<int> textureOrderedIds;
  std::vector<ObjectRecord*> visible;
  std::vector<ObjectRecord*> transparent;
  // The objects drawn since the frame began, in drawing order.
  std::vector<ObjectRecord*> drawnThisFrame;
  bool resortRequested = true;
  size_t sortedForCount = ~size_t(0);

  StateCache cache;
  uint32_t defaultCullMode = 3;
  uint32_t savedAmbient = 0, savedFogColour = 0;
  gfx::Material defaultMaterial;
  float lastFieldOfView = 0.0f;
  bool textureFactorAsColourArg = false;
  bool suppressAlphaOps = false;

  // The view's frustum planes (a, b, c, d), normals pointing inwards.
  mathx::Plane frustum[6];
  // Per-frame work (buffer refresh, animation) done for the frame in progress.
  bool frameWorkDone = false;
  // The camera's projection as the pass began, restored after per-object lenses.
  gfx::Matrix passProjection;
  gfx::Matrix passView;
  bool projectionChanged = false;
};

// Takes the values of `sorted` (ascending) out of `list`, keeping the order of the rest. A few
// are looked for one by one and shifted over, from both ends of a list that holds each value at
// most once (`unique`: a loop deleting objects in or against creation order finds each at once);
// many are taken out in one pass.
template <typename T, typename U>
void EraseSorted(std::vector<T>& list, std::span<const U> sorted, bool unique) {
  constexpr size_t kFew = 8;
  if (sorted.empty() || list.empty()) return;
  if (sorted.size() > kFew) {
    std::erase_if(list, [&](const T& v) { return std::binary_search(sorted.begin(), sorted.end(), v); });
    return;
  }
  for (const U& value : sorted) {
    if (!unique) {
      for (auto it = list.begin(); (it = std::find(it, list.end(), value)) != list.end();) it = list.erase(it);
      continue;
    }
    for (size_t front = 0, back = list.size(); front < back;) {
      if (list[front] == value) {
        list.erase(list.begin() + ptrdiff_t(front));
        break;
      }
      if (list[--back] == value) {
        list.erase(list.begin() + ptrdiff_t(back));
        break;
      }
      ++front;
    }
  }
}

// Buffer operations.
bool AddMeshToBuffers(MeshRecord& mesh, bool separate);
void RemoveMeshFromBuffers(MeshRecord& mesh);
// As RemoveMeshFromBuffers for many meshes, with one walk over the others.
void RemoveMeshesFromBuffers(std::span<MeshRecord* const> meshes);
void RefreshMeshVertices(MeshRecord& mesh);
void RemoveObjectFromRenderer(ObjectRecord& object);
// As RemoveObjectFromRenderer for many objects, with one walk over each list.
void RemoveObjectsFromRenderer(std::vector<const ObjectRecord*> objects);
void RequestResort();
// Releases every buffer node (before a device reset and at shutdown); every object is then
// marked for a buffer refresh.
void ReleaseAllBuffers();
// Places the meshes of objects that asked for a refresh and every mesh that lost its place.
void RefreshBuffers();

// The per-frame preparation and the passes (object_render.cpp).
void PrepareFrame();
void DrawMainPass();
void DrawSortedPass();
void DrawOverlayPass();
void ResetStateCache();
// Draws one object with the states of the pass in progress (mirror and shadow passes).
void DrawObjectInPass(ObjectRecord& object);
// Builds the texture-ordered list when needed, and the visible list for the current view.
void BuildDrawLists();

}  // namespace zarvo::objects
