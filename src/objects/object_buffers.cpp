// Shared vertex and index buffers on the device: meshes of the same vertex format are packed
// into large default-pool buffers so that many small meshes draw from few buffers, and static
// meshes are sent to the device once, not every frame.
#include <algorithm>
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

VertexBufferNode* FindOrMakeVertexNode(MeshRecord& mesh, bool separate) {
  ObjectManager& m = State().manager;
  const bool points = mesh.primitiveType == gfx::D3DPT_POINTLIST;
  const uint32_t count = uint32_t(mesh.vertexCount);
  if (!separate)
    for (VertexBufferNode& node : m.vertexNodes)
      if (!node.separate && node.fvf == mesh.fvf && node.points == points && node.capacity - node.used > count)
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
    if (device->CreateVertexBuffer(capacity * mesh.vertexSize, usage, mesh.fvf, gfx::D3DPOOL_DEFAULT, &buffer) ==
            gfx::D3D_OK &&
        buffer) {
      VertexBufferNode& node = m.vertexNodes.emplace_back();
      node.buffer = std::move(buffer);
      node.fvf = mesh.fvf;
      node.vertexSize = mesh.vertexSize;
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

void CopyVertices(VertexBufferNode& node, uint32_t offset, const MeshRecord& mesh, uint32_t first, uint32_t count) {
  if (count == 0) return;
  void* data = nullptr;
  const uint32_t bytes = count * mesh.vertexSize;
  if (node.buffer->Lock((offset + first) * mesh.vertexSize, bytes, &data, 0) != gfx::D3D_OK || !data) return;
  std::memcpy(data, mesh.vertexData.data() + size_t(first) * mesh.vertexSize, bytes);
  node.buffer->Unlock();
}

}  // namespace

bool AddMeshToBuffers(MeshRecord& mesh, bool separate) {
  if (mesh.buffer.ref) return true;
  if (mesh.vertexCount <= 0 || mesh.vertexSize == 0 || mesh.vertexData.size() < size_t(mesh.vertexCount) * mesh.vertexSize)
    return false;
  VertexBufferNode* vertices = FindOrMakeVertexNode(mesh, separate);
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
  ref->vertexSize = mesh.vertexSize;
  CopyVertices(*vertices, ref->vertexOffset, mesh, 0, ref->vertexCount);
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
  mesh.buffer.ref = std::move(ref);
  mesh.buffersLost = 0;
  mesh.verticesChanged = 0;
  return true;
}

void RemoveMeshFromBuffers(MeshRecord& mesh) {
  if (!mesh.buffer.ref) return;
  VertexBufferNode* vertices = mesh.buffer.ref->vertexNode;
  IndexBufferNode* indices = mesh.buffer.ref->indexNode;
  mesh.buffer.ref.reset();
  // A node is freed with every mesh in it; the others are placed again before the next draw.
  ForEachPlacedMesh([&](ObjectRecord&, MeshRecord& other) {
    if (!other.buffer.ref) return;
    if (other.buffer.ref->vertexNode == vertices || (indices && other.buffer.ref->indexNode == indices)) {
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
  m.vertexNodes.remove_if([&](const VertexBufferNode& n) { return &n == vertices; });
  if (indices) m.indexNodes.remove_if([&](const IndexBufferNode& n) { return &n == indices; });
}

void RefreshMeshVertices(MeshRecord& mesh) {
  if (!mesh.buffer.ref) return;
  CopyVertices(*mesh.buffer.ref->vertexNode, mesh.buffer.ref->vertexOffset, mesh, 0,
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
  bool lost = false;
  ForEachPlacedMesh([&](ObjectRecord&, MeshRecord& mesh) { lost = lost || mesh.buffersLost; });
  if (!any && !lost) {
    ForEachPlacedMesh([](ObjectRecord&, MeshRecord& mesh) {
      if (mesh.verticesChanged) RefreshMeshVertices(mesh);
    });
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

void RequestResort() { State().manager.resortRequested = true; }

}  // namespace zarvo::objects
