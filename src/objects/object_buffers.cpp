// Shared vertex and index buffers on the device: meshes of the same vertex format are packed
// into large default-pool buffers so that many small meshes draw from few buffers, and static
// meshes are sent to the device once, not every frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "objects/module.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"

namespace zarvo::objects {

namespace {

// A node holds at most this many vertices: 16-bit indices, offset by the mesh's place in the
// node, must still reach every vertex.
constexpr uint32_t kNodeVertices = 65535;
constexpr uint32_t kNodeIndices = 1u << 18;

template <typename Fn>
void ForEachPlacedMesh(Fn&& fn) {
  for (auto& entry : State().objects) {
    // A named record, not a structured binding: clang 14 cannot capture those in the lambda.
    ObjectRecord* object = entry.second.get();
    if (object->instanceSource || !object->root) continue;
    WalkFrames(object->root.get(), [&](FrameRecord* f) {
      for (std::unique_ptr<MeshRecord>* m :
           {&f->mesh, &f->boundBoxMesh, &f->boundSphereMesh, &f->lodMesh1, &f->lodMesh2})
        if (*m) fn(*object, **m);
    });
  }
}

VertexBufferNode* FindOrMakeVertexNode(MeshRecord& mesh, uint32_t fvf, uint32_t vertexSize, bool separate) {
  ObjectManager& m = State().manager;
  const bool points = mesh.primitiveType == gfx::D3DPT_POINTLIST;
  const uint32_t count = uint32_t(mesh.vertexCount);
  if (!separate)
    for (VertexBufferNode& node : m.vertexNodes)
      if (!node.separate && node.fvf == fvf && node.points == points && node.capacity - node.used > count)
        return &node;
  gfx::Device* device = Device();
  if (!device) return nullptr;
  gfx::DeviceCaps caps;
  device->GetDeviceCaps(&caps);
  if (caps.MaxPrimitiveCount < count / 3) return nullptr;
  uint32_t capacity = separate ? count : std::max(count, std::min(kNodeVertices, caps.MaxVertexIndex));
  if (!mesh.indexData.empty() && count > kNodeVertices) return nullptr;
  const uint32_t usage = gfx::D3DUSAGE_WRITEONLY | (points ? gfx::D3DUSAGE_POINTS : 0u);
  while (capacity >= count && capacity > 0) {
    std::unique_ptr<gfx::VertexBuffer> buffer;
    if (device->CreateVertexBuffer(capacity * vertexSize, usage, fvf, gfx::D3DPOOL_DEFAULT, &buffer) == gfx::D3D_OK &&
        buffer) {
      VertexBufferNode& node = m.vertexNodes.emplace_back();
      node.buffer = std::move(buffer);
      node.fvf = fvf;
      node.vertexSize = vertexSize;
      node.capacity = capacity;
      node.points = points;
      node.separate = separate;
      return &node;
    }
    capacity /= 2;
  }
  return nullptr;
}

IndexBufferNode* FindOrMakeIndexNode(MeshRecord& mesh, bool separate) {
  ObjectManager& m = State().manager;
  const uint32_t count = uint32_t(mesh.indexData.size());
  if (!separate)
    for (IndexBufferNode& node : m.indexNodes)
      if (!node.separate && node.capacity - node.used >= count) return &node;
  gfx::Device* device = Device();
  if (!device) return nullptr;
  uint32_t capacity = separate ? count : std::max(count, kNodeIndices);
  while (capacity >= count && capacity > 0) {
    std::unique_ptr<gfx::IndexBuffer> buffer;
    if (device->CreateIndexBuffer(capacity * 2, gfx::D3DUSAGE_WRITEONLY, gfx::FMT_INDEX16, gfx::D3DPOOL_DEFAULT,
                                  &buffer) == gfx::D3D_OK &&
        buffer) {
      IndexBufferNode& node = m.indexNodes.emplace_back();
      node.buffer = std::move(buffer);
      node.capacity = capacity;
      node.separate = separate;
      return &node;
    }
    capacity /= 2;
  }
  return nullptr;
}

void CopyVertices(VertexBufferNode& node, uint32_t offset, const uint8_t* vertices, uint32_t vertexSize,
                  uint32_t first, uint32_t count) {
  if (count == 0) return;
  void* data = nullptr;
  const uint32_t bytes = count * vertexSize;
  if (node.buffer->Lock((offset + first) * vertexSize, bytes, &data, 0) != gfx::D3D_OK || !data) return;
  std::memcpy(data, vertices + size_t(first) * vertexSize, bytes);
  node.buffer->Unlock();
}

// A skinned mesh as the device's indexed vertex blending takes it: the rest pose, then per vertex
// up to three weights and four bone indices (D3DFVF_XYZBn | D3DFVF_LASTBETA_UBYTE4) after the
// position. The palette holds the bones, then the unskinned place (weight 1 for vertices no bone
// moves, which keep their rest position as on the CPU), then a zero matrix that takes the rest
// of 1 when a vertex's weights do not add up to it, so that every vertex comes out as the CPU's
// sum of its weighted bones. False when the device cannot do that for this mesh (more than four
// bones on a vertex, weights that need a fifth matrix, too many bones for the palette).
struct BlendVertices {
  std::vector<uint8_t> data;
  uint32_t fvf = 0, vertexSize = 0, vertexBlend = 0;
};

bool MakeBlendVertices(const MeshRecord& mesh, BlendVertices* out) {
  constexpr uint32_t kPositionBits = gfx::D3DFVF_POSITION_MASK | gfx::D3DFVF_LASTBETA_UBYTE4 | gfx::D3DFVF_LASTBETA_D3DCOLOR;
  if (!State().deviceSkinning || mesh.bones.empty() || mesh.hardwareSkinning || mesh.cpuSkinningOnly || mesh.effect ||
      mesh.usesEffectFile || !mesh.vertexAnimation.frames.empty() || (mesh.fvf & kPositionBits) != gfx::D3DFVF_XYZ ||
      mesh.vertexCount <= 0 || mesh.vertexSize < 12)
    return false;
  gfx::Device* device = Device();
  if (!device) return false;
  gfx::DeviceCaps caps;
  device->GetDeviceCaps(&caps);
  const size_t bones = mesh.bones.size();
  if (caps.MaxVertexBlendMatrices < 4 || bones + 2 > size_t(caps.MaxVertexBlendMatrixIndex) + 1) return false;
  const std::vector<uint8_t>& rest =
      mesh.savedVertexData.size() == mesh.vertexData.size() ? mesh.savedVertexData : mesh.vertexData;
  const size_t count = size_t(mesh.vertexCount), stride = mesh.vertexSize;
  if (rest.size() < count * stride) return false;

  struct Influences {
    uint8_t n = 0;
    uint8_t bone[4] = {};
    float weight[4] = {};
  };
  std::vector<Influences> influences(count);
  for (size_t b = 0; b < bones; ++b) {
    const BoneRecord& bone = mesh.bones[b];
    const size_t n = std::min(bone.vertices.size(), bone.weights.size());
    for (size_t i = 0; i < n; ++i) {
      const int v = bone.vertices[i];
      if (v < 0 || size_t(v) >= count) continue;
      Influences& in = influences[size_t(v)];
      if (in.n == 4) return false;
      in.bone[in.n] = uint8_t(b);
      in.weight[in.n++] = bone.weights[i];
    }
  }
  // Weights that add up to 1 leave the last bone's weight implied; others name the zero matrix
  // last. The explicit weights a vertex needs decide the format (at most three).
  constexpr float kWholeTolerance = 1e-4f;
  auto whole = [&](const Influences& in) {
    float sum = 0.0f;
    for (int k = 0; k < in.n; ++k) sum += in.weight[k];
    return std::fabs(sum - 1.0f) <= kWholeTolerance;
  };
  uint32_t weights = 0;
  for (const Influences& in : influences) {
    const uint32_t needed = in.n == 0 ? 0 : whole(in) ? in.n - 1u : in.n;
    if (needed > 3) return false;
    weights = std::max(weights, needed);
  }
  const uint8_t unskinned = uint8_t(bones), zero = uint8_t(bones + 1);
  out->vertexSize = uint32_t(stride + 4 * weights + 4);
  if (out->vertexSize > 255) return false;
  out->fvf = (mesh.fvf & ~kPositionBits) | (gfx::D3DFVF_XYZB1 + 2 * weights) | gfx::D3DFVF_LASTBETA_UBYTE4;
  out->vertexBlend = weights == 0 ? uint32_t(gfx::D3DVBF_0WEIGHTS) : weights;
  out->data.assign(count * out->vertexSize, 0);
  for (size_t v = 0; v < count; ++v) {
    const uint8_t* from = rest.data() + v * stride;
    uint8_t* to = out->data.data() + v * out->vertexSize;
    std::memcpy(to, from, 12);
    std::memcpy(to + 16 + 4 * weights, from + 12, stride - 12);
    const Influences& in = influences[v];
    float w[3] = {0, 0, 0};
    uint8_t index[4] = {0, 0, 0, 0};
    if (in.n == 0) {
      index[weights] = unskinned;
    } else if (whole(in)) {
      for (int k = 0; k + 1 < in.n; ++k) w[k] = in.weight[k], index[k] = in.bone[k];
      index[weights] = in.bone[in.n - 1];
    } else {
      for (int k = 0; k < in.n; ++k) w[k] = in.weight[k], index[k] = in.bone[k];
      index[weights] = zero;
    }
    std::memcpy(to + 12, w, 4 * weights);
    std::memcpy(to + 12 + 4 * weights, index, 4);
  }
  return true;
}

// FNV-1a over the blend vertices and the indices a device-skinned mesh would place.
uint64_t PlacedContentHash(const BlendVertices& blend, const MeshRecord& mesh) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&h](const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  add(blend.data.data(), blend.data.size());
  add(reinterpret_cast<const uint8_t*>(mesh.indexData.data()), mesh.indexData.size() * sizeof(uint16_t));
  return h;
}

// A place holding exactly what the mesh would place (copies of one skinned model), or null.
std::shared_ptr<BufferReference> SharedPlace(const MeshRecord& mesh, const BlendVertices& blend, uint64_t hash) {
  auto& places = State().manager.sharedPlaces;
  auto found = places.find(hash);
  if (found == places.end()) return nullptr;
  std::shared_ptr<BufferReference> ref = found->second.lock();
  if (!ref) {
    places.erase(found);
    return nullptr;
  }
  const bool same = ref->vertexBlend == blend.vertexBlend && ref->fvf == blend.fvf &&
                    ref->vertexSize == blend.vertexSize && ref->vertexCount == uint32_t(mesh.vertexCount) &&
                    ref->indexCount == mesh.indexData.size() && (ref->indexNode != nullptr) == !mesh.indexData.empty() &&
                    ref->primitiveType == uint32_t(mesh.primitiveType) &&
                    ref->drawVertexCount == uint32_t(std::max(mesh.drawVertexCount, 0)) &&
                    ref->drawPrimitiveCount == uint32_t(std::max(mesh.drawPrimitiveCount, 0)) &&
                    !ref->vertexNode->separate && ref->placedVertices == blend.data &&
                    ref->placedIndices == mesh.indexData;
  return same ? ref : nullptr;
}

}  // namespace

bool AddMeshToBuffers(MeshRecord& mesh, bool separate) {
  if (mesh.buffer.ref) return true;
  if (mesh.vertexCount <= 0 || mesh.vertexSize == 0 || mesh.vertexData.size() < size_t(mesh.vertexCount) * mesh.vertexSize)
    return false;
  BlendVertices blend;
  const bool blended = MakeBlendVertices(mesh, &blend);
  if (!blended) {
    EnsureSkinned(mesh);  // the CPU's pose goes to the buffer
    blend.fvf = mesh.fvf;
    blend.vertexSize = mesh.vertexSize;
  }
  // Copies of one skinned model place the same rest pose and indices, and the device poses each
  // by its own matrices: they draw from one place.
  const uint64_t hash = blended && !separate ? PlacedContentHash(blend, mesh) : 0;
  if (hash)
    if (std::shared_ptr<BufferReference> same = SharedPlace(mesh, blend, hash)) {
      mesh.buffer.ref = std::move(same);
      mesh.buffersLost = 0;
      mesh.verticesChanged = 0;
      return true;
    }
  VertexBufferNode* vertices = FindOrMakeVertexNode(mesh, blend.fvf, blend.vertexSize, separate);
  if (!vertices) return false;
  IndexBufferNode* indices = nullptr;
  if (!mesh.indexData.empty()) {
    indices = FindOrMakeIndexNode(mesh, separate);
    if (!indices) return false;
  }
  auto ref = std::make_unique<BufferReference>();
  ref->vertexNode = vertices;
  ref->indexNode = indices;
  ref->primitiveType = uint32_t(mesh.primitiveType);
  ref->vertexOffset = vertices->used;
  ref->indexOffset = indices ? indices->used : 0;
  ref->vertexCount = uint32_t(mesh.vertexCount);
  ref->indexCount = indices ? uint32_t(mesh.indexData.size()) : 0;
  ref->drawVertexCount = uint32_t(std::max(mesh.drawVertexCount, 0));
  ref->drawPrimitiveCount = uint32_t(std::max(mesh.drawPrimitiveCount, 0));
  ref->vertexSize = blend.vertexSize;
  ref->fvf = blend.fvf;
  ref->vertexBlend = blend.vertexBlend;
  ref->contentHash = hash;
  CopyVertices(*vertices, ref->vertexOffset, blended ? blend.data.data() : mesh.vertexData.data(), blend.vertexSize, 0,
               ref->vertexCount);
  if (indices) {
    void* data = nullptr;
    if (indices->buffer->Lock(ref->indexOffset * 2, ref->indexCount * 2, &data, 0) == gfx::D3D_OK && data) {
      auto* out = static_cast<uint16_t*>(data);
      for (uint32_t i = 0; i < ref->indexCount; ++i) {
        // An index past the mesh's vertices would read another mesh's: it is pinned to vertex 0.
        const uint32_t index = mesh.indexData[i] < ref->vertexCount ? mesh.indexData[i] : 0;
        out[i] = uint16_t(index + ref->vertexOffset);
      }
      indices->buffer->Unlock();
    }
    indices->used += ref->indexCount;
  }
  vertices->used += ref->vertexCount;
  if (hash) {
    ref->placedVertices = std::move(blend.data);
    ref->placedIndices = mesh.indexData;
  }
  mesh.buffer.ref = std::move(ref);
  if (hash) State().manager.sharedPlaces[hash] = mesh.buffer.ref;
  mesh.buffersLost = 0;
  mesh.verticesChanged = 0;
  return true;
}

void RemoveMeshFromBuffers(MeshRecord& mesh) {
  MeshRecord* one[] = {&mesh};
  RemoveMeshesFromBuffers(one);
}

void RemoveMeshesFromBuffers(std::span<MeshRecord* const> meshes) {
  std::vector<const VertexBufferNode*> vertices;
  std::vector<const IndexBufferNode*> indices;
  for (MeshRecord* mesh : meshes) {
    if (!mesh->buffer.ref) continue;
    vertices.push_back(mesh->buffer.ref->vertexNode);
    if (mesh->buffer.ref->indexNode) indices.push_back(mesh->buffer.ref->indexNode);
    mesh->buffer.ref.reset();
  }
  if (vertices.empty()) return;
  std::sort(vertices.begin(), vertices.end());
  std::sort(indices.begin(), indices.end());
  auto freed = [](const auto& nodes, const auto* node) { return std::binary_search(nodes.begin(), nodes.end(), node); };
  // A node is freed with every mesh in it; the others are placed again before the next draw.
  ForEachPlacedMesh([&](ObjectRecord&, MeshRecord& other) {
    if (!other.buffer.ref) return;
    if (freed(vertices, other.buffer.ref->vertexNode) || freed(indices, other.buffer.ref->indexNode)) {
      other.buffer.ref.reset();
      other.buffersLost = 1;
    }
  });
  ObjectManager& m = State().manager;
  // Draw state may still name the buffers: forget them before they go.
  m.cache.streamSource = nullptr;
  m.cache.indices = nullptr;
  if (gfx::Device* device = Device()) {
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
  }
  m.vertexNodes.remove_if([&](const VertexBufferNode& n) { return freed(vertices, &n); });
  if (!indices.empty()) m.indexNodes.remove_if([&](const IndexBufferNode& n) { return freed(indices, &n); });
}

void RefreshMeshVertices(MeshRecord& mesh) {
  if (!mesh.buffer.ref) return;
  // The device skins from the rest pose it was given; vertexData holds a pose only.
  if (!mesh.buffer.ref->vertexBlend)
    CopyVertices(*mesh.buffer.ref->vertexNode, mesh.buffer.ref->vertexOffset, mesh.vertexData.data(), mesh.vertexSize, 0,
                 std::min<uint32_t>(mesh.buffer.ref->vertexCount, uint32_t(std::max(mesh.vertexCount, 0))));
  mesh.verticesChanged = 0;
}

void ReleaseAllBuffers() {
  ObjectsState& s = State();
  ForEachPlacedMesh([](ObjectRecord& object, MeshRecord& mesh) {
    mesh.buffer.ref.reset();
    object.bufferRefresh = 1;
  });
  for (auto& [id, object] : s.objects) object->bufferRefresh = object->instanceSource ? 0 : 1;
  s.manager.cache = StateCache{};
  if (gfx::Device* device = Device()) {
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
  }
  s.manager.vertexNodes.clear();
  s.manager.indexNodes.clear();
}

void RefreshBuffers() {
  ObjectsState& s = State();
  bool any = false;
  for (auto& [id, object] : s.objects) {
    if (!object->bufferRefresh || object->instanceSource || !object->root) continue;
    any = true;
    WalkFrames(object->root.get(), [](FrameRecord* f) {
      for (std::unique_ptr<MeshRecord>* m : {&f->mesh, &f->boundBoxMesh, &f->boundSphereMesh, &f->lodMesh1, &f->lodMesh2})
        if (*m) RemoveMeshFromBuffers(**m);
    });
  }
  // One walk over every mesh, every frame: what was lost, and what changed.
  bool lost = false;
  std::vector<MeshRecord*> changed;
  ForEachPlacedMesh([&](ObjectRecord&, MeshRecord& mesh) {
    lost = lost || mesh.buffersLost;
    if (mesh.verticesChanged) changed.push_back(&mesh);
  });
  if (!any && !lost) {
    for (MeshRecord* mesh : changed) RefreshMeshVertices(*mesh);
    return;
  }
  // Place in render-list order, so that meshes created together sit together.
  for (int id : s.renderList) {
    ObjectRecord* object = FindObject(id);
    if (!object || object->instanceSource || !object->root) continue;
    WalkFrames(object->root.get(), [&](FrameRecord* f) {
      for (std::unique_ptr<MeshRecord>* m : {&f->mesh, &f->boundBoxMesh, &f->boundSphereMesh, &f->lodMesh1, &f->lodMesh2}) {
        if (!*m) continue;
        MeshRecord& mesh = **m;
        if (!mesh.buffer.ref) {
          if (mesh.buffersLost || object->bufferRefresh) AddMeshToBuffers(mesh, !object->sharedBuffers);
        } else if (mesh.verticesChanged) {
          RefreshMeshVertices(mesh);
        }
        mesh.buffersLost = 0;
      }
    });
    object->bufferRefresh = 0;
  }
}

void RemoveObjectFromRenderer(ObjectRecord& object) {
  ObjectManager& m = State().manager;
  std::erase(m.textureOrdered, &object);
  std::erase(m.visible, &object);
  std::erase(m.transparent, &object);
  std::erase(m.drawnThisFrame, &object);
  RequestResort();
}

void RemoveObjectsFromRenderer(std::vector<const ObjectRecord*> objects) {
  std::sort(objects.begin(), objects.end());
  ObjectManager& m = State().manager;
  // The texture order is read only after a resort, which builds it afresh: emptied now, it costs
  // nothing to the deletions that follow.
  m.textureOrdered.clear();
  for (std::vector<ObjectRecord*>* list : {&m.visible, &m.transparent, &m.drawnThisFrame})
    EraseSorted(*list, std::span<const ObjectRecord* const>(objects), list != &m.drawnThisFrame);
  RequestResort();
}

void RequestResort() { State().manager.resortRequested = true; }

}  // namespace zarvo::objects
