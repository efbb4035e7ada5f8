// The module's state, its entry points and frame hooks, and the hooks it gives the image store
// and memory blocks.
#include <algorithm>
#include <cstring>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "images/image_lookups.h"
#include "memoryblocks/conversion_hooks.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "platform/gfx/device.h"

namespace zarvo::objects {

namespace {

// Created on first use by State() and destroyed by Destructor; every function here reaches the
// module's data through it.
std::unique_ptr<ObjectsState> g_state;

// Mesh to memory block: the vertices as an unindexed triangle list.
void GetMeshData(int id, memoryblocks::MeshData* out, int take) {
  if (!out) return;
  // A call with take 0 gives back the buffer a take 1 call handed out: the unique_ptr frees it and
  // the pointer is cleared.
  if (!take) {
    std::unique_ptr<uint8_t[]> owned(out->data);  // frees what take 1 handed out
    out->data = nullptr;
    return;
  }
  *out = {};
  if (id < 1 || id > kMaxMeshId) return RaiseRuntimeError(kErrMeshIdRange);
  auto it = State().meshes.find(id);
  if (it == State().meshes.end() || !it->second) return RaiseRuntimeError(kErrMeshMissing);
  const MeshRecord& mesh = *it->second;
  EnsureSkinned(mesh);
  const uint32_t size = mesh.vertexSize;
  const bool indexed = !mesh.indexData.empty();
  // An indexed mesh is expanded to one vertex per index: 36 indices over 24 vertices of 32 bytes
  // give a vertexCount of 36 and 1152 bytes.
  const uint32_t count = indexed ? uint32_t(mesh.indexData.size()) : uint32_t(std::max(mesh.vertexCount, 0));
  out->fvf = mesh.fvf;
  out->vertexSize = size;
  out->vertexCount = count;
  out->size = count * size;
  // At least one byte is allocated, so even an empty mesh hands out a buffer for a take 0 call to
  // free.
  auto data = std::make_unique<uint8_t[]>(std::max<uint32_t>(out->size, 1));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = indexed ? mesh.indexData[i] : i;
    // An index past the last vertex copies vertex 0 instead of reading beyond the vertex data.
    if (v >= uint32_t(mesh.vertexCount)) v = 0;
    std::memcpy(data.get() + size_t(i) * size, mesh.vertexData.data() + size_t(v) * size, size);
  }
  out->data = data.release();
}

// Memory block to mesh: a new triangle list stored under the mesh ID.
void SetMeshData(int id, uint32_t fvf, uint32_t vertexSize, const uint8_t* vertices, uint32_t vertexCount) {
  if (id < 1 || id > kMaxMeshId) return RaiseRuntimeError(kErrMeshIdRange);
  auto mesh = std::make_unique<MeshRecord>();
  // The stated vertex size must match the FVF's, and the count must fit an int before AllocateMesh
  // sees it.
  if (gfx::Device::VertexSize(fvf) != vertexSize || vertexCount > 0x7FFFFFFF ||
      !AllocateMesh(*mesh, fvf, int(vertexCount), 0))
    return RaiseRuntimeError(kErrMeshAllocation);
  if (vertexCount) std::memcpy(mesh->vertexData.data(), vertices, size_t(vertexCount) * vertexSize);
  mesh->primitiveType = 4;
  mesh->drawVertexCount = int(vertexCount);
  // The vertices form an unindexed triangle list; leftover vertices make no triangle, so 7
  // vertices give 2.
  mesh->drawPrimitiveCount = int(vertexCount / 3);
  ComputeMeshBounds(*mesh);
  ObjectsState& s = State();
  // Same growth rule as MakeMeshFromObject: the table length moves to five past any ID at or
  // beyond it.
  if (id >= s.meshTableLength) s.meshTableLength = id + 5;
  s.meshes[id] = std::move(mesh);
}

bool Constructor() {
  // Makes sure the state exists before the hooks that reach it are installed.
  State();
  images::SetClearObjectsOfTextureRef(&ClearObjectsOfTextureRef);
  memoryblocks::SetMeshConversionHooks(&GetMeshData, &SetMeshData);
  StartEffects();
  return true;
}

void Destructor() {
  // With state present, objects are deleted in batches taken from a copy of renderList, repeating
  // until it is empty, because deleting changes that list.
  if (!g_state) return;
  while (!g_state->renderList.empty()) DeleteObjects(std::vector<int>(g_state->renderList));
  ReleaseAllBuffers();
  ResetEffects();
  // The hooks are cleared before the state is freed, so the image store and memory blocks no
  // longer call into it.
  images::SetClearObjectsOfTextureRef(nullptr);
  memoryblocks::SetMeshConversionHooks(nullptr, nullptr);
  g_state.reset();
}


void PassCoreData(CoreData* core, int /*mode*/) {
  State().core = core;
  // The default material is rebuilt each time core data arrives: white diffuse and ambient, no
  // specular or emissive, power 10.
  State().manager.defaultMaterial = gfx::Material{};
  gfx::Material& m = State().manager.defaultMaterial;
  m.Diffuse = m.Ambient = {1, 1, 1, 1};
  m.Specular = m.Emissive = {0, 0, 0, 0};
  m.Power = 10.0f;
}

// The buffers live in the device's default pool: they go before a reset and every mesh is
// placed again before the next frame.
void RefreshD3D(int mode) {
  if (!g_state) return;
  if (mode == 0) ReleaseAllBuffers();
  if (mode == 1) {
    // Only objects without an instance source are flagged for a buffer rebuild, and the cached
    // render state is cleared so nothing from before the reset is reused.
    for (auto& [id, object] : g_state->objects)
      if (!object->instanceSource) object->bufferRefresh = 1;
    g_state->manager.cache = StateCache{};
  }
}

}  // namespace

ObjectsState& State() {
  // Lazily creates the state, so a call made before Constructor still finds one.
  if (!g_state) g_state = std::make_unique<ObjectsState>();
  return *g_state;
}

// The objects module draws with the display module's device.
gfx::Device* Device() { return display::GetDisplayDevice(); }

void SetModelCreatedHook(ModelCreatedFn fn) { State().modelCreated = fn; }

void Register(ModuleHooks& hooks) {
  ModuleEntry& entry = hooks.Module(ModuleId::Objects);
  entry.Constructor = &Constructor;
  entry.Destructor = &Destructor;
  entry.PassCoreData = &PassCoreData;
  entry.RefreshD3D = &RefreshD3D;
  // The module is marked present alongside its entry points and the per-frame update and draw
  // hooks.
  hooks.present[static_cast<int>(ModuleId::Objects)] = true;
  hooks.ObjectsPreUpdate = &ObjectsPreUpdate;
  hooks.ObjectsPostUpdate = &ObjectsPostUpdate;
  hooks.BeginStencilEffects = &BeginStencilEffects;
  hooks.DrawObjectsMainPass = &DrawObjectsMainPass;
  hooks.DrawObjectsSortedPass = &DrawObjectsSortedPass;
  hooks.EndStencilEffects = &EndStencilEffects;
  hooks.DrawObjectsOverlayPass = &DrawObjectsOverlayPass;
}

}  // namespace zarvo::objects
