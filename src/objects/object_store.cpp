// The object table, the render list and the rules for creating, copying, instancing and
// deleting objects.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include <span>
#include <unordered_map>

#include "core/errors.h"
#include "images/image_lookups.h"
#include "objects/effect_objects.h"
#include "objects/model_loading.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "objects/object_file.h"
#include "platform/gfx/resources.h"

namespace zarvo::objects {

FrameRecord::~FrameRecord() {
  std::vector<std::unique_ptr<FrameRecord>> pending;
  if (child) pending.push_back(std::move(child));
  if (sibling) pending.push_back(std::move(sibling));
  while (!pending.empty()) {
    std::unique_ptr<FrameRecord> f = std::move(pending.back());
    pending.pop_back();
    if (f->child) pending.push_back(std::move(f->child));
    if (f->sibling) pending.push_back(std::move(f->sibling));
  }
}

namespace {

bool InObjectRange(int id) { return id >= 1 && id <= kMaxObjectId; }

std::string KeptName(const char* name) {
  if (!name) return {};
  const size_t n = strnlen(name, kNameLength);
  return n >= kNameLength ? std::string() : std::string(name, n);
}

void GrowObjectTable(int id) {
  int& length = State().tableLength;
  if (id < length) return;
  // Slot 0 is never used: an empty table takes it with its first fifty.
  int grown = (length == 0 ? 1 : length) + 50;
  if (id >= grown) grown = id + 5;
  length = grown;
}

}  // namespace

ObjectRecord* AddObjectRecord(int id, std::unique_ptr<ObjectRecord> record) {
  ObjectsState& s = State();
  GrowObjectTable(id);
  ObjectRecord* r = record.get();
  r->serial = s.objectsMade++;
  if (r->instanceSource) r->instanceSource->instanceIds.push_back(id);
  s.objects[id] = std::move(record);
  if (std::find(s.renderList.begin(), s.renderList.end(), id) == s.renderList.end()) s.renderList.push_back(id);
  RequestResort();
  return r;
}

namespace {

template <typename Fn>
void ForEachFrameMesh(FrameRecord* root, Fn&& fn) {
  WalkFrames(root, [&](FrameRecord* f) {
    for (std::unique_ptr<MeshRecord>* m :
         {&f->mesh, &f->shadowMesh, &f->boundBoxMesh, &f->boundSphereMesh, &f->lodMesh1, &f->lodMesh2})
      if (*m) fn(**m);
  });
}

}  // namespace

// ---- lookups and checks ---------------------------------------------------------------------

ObjectRecord* FindObject(int id) {
  if (!InObjectRange(id)) return nullptr;
  auto& objects = State().objects;
  auto it = objects.find(id);
  return it == objects.end() ? nullptr : it->second.get();
}

ObjectRecord* CheckObjectOrInstance(int id) {
  if (!InObjectRange(id)) {
    RaiseRuntimeError(kErrObjectIdRange);
    return nullptr;
  }
  ObjectRecord* object = FindObject(id);
  if (!object) RaiseRuntimeError(kErrObjectMissing);
  return object;
}

ObjectRecord* CheckObject(int id) {
  ObjectRecord* object = CheckObjectOrInstance(id);
  if (object && object->instanceSource && !State().instancesAllowed) return nullptr;
  return object;
}

bool CheckNewObject(int id) {
  if (!InObjectRange(id)) {
    RaiseRuntimeError(kErrObjectIdRange);
    return false;
  }
  if (FindObject(id)) {
    RaiseRuntimeError(kErrObjectExists);
    return false;
  }
  return true;
}

FrameRecord* CheckFrame(ObjectRecord& object, int frame) {
  if (frame < 0 || frame > kMaxFrameIndex) {
    RaiseRuntimeError(kErrFrameIndexRange);
    return nullptr;
  }
  const auto& frames = object.Frames().frameList;
  if (static_cast<size_t>(frame) >= frames.size()) {
    RaiseRuntimeError(kErrFrameMissing);
    return nullptr;
  }
  return frames[frame];
}

// ---- creation -------------------------------------------------------------------------------

ObjectRecord* CreateObjectRecord(int id, const char* name) { return CreateObjectWithFrames(id, name, 1); }

ObjectRecord* CreateObjectWithFrames(int id, const char* name, int frameCount) {
  if (!CheckNewObject(id)) return nullptr;
  if (frameCount > kMaxFrameIndex) {
    RaiseRuntimeError(kErrFrameIndexRange);
    return nullptr;
  }
  auto record = std::make_unique<ObjectRecord>();
  record->root = std::make_unique<FrameRecord>();
  record->root->name = KeptName(name);
  record->root->mesh = std::make_unique<MeshRecord>();
  FrameRecord* last = record->root.get();
  for (int i = 1; i < frameCount; ++i) {
    last->child = std::make_unique<FrameRecord>();
    last->child->parent = last;
    last = last->child.get();
    last->mesh = std::make_unique<MeshRecord>();
  }
  RebuildObjectLists(*record);
  return AddObjectRecord(id, std::move(record));
}

void RebuildObjectLists(ObjectRecord& object) {
  object.meshList.clear();
  object.frameList.clear();
  WalkFrames(object.root.get(), [&](FrameRecord* f) {
    f->index = static_cast<int32_t>(object.frameList.size());
    object.frameList.push_back(f);
    if (f->mesh) object.meshList.push_back(f->mesh.get());
  });
  object.noMeshes = object.meshList.empty() ? 1 : 0;
}

void ResolveBones(ObjectRecord& object) {
  for (MeshRecord* mesh : object.meshList) {
    if (mesh->bones.empty()) continue;
    mesh->boneFrames.assign(mesh->bones.size(), nullptr);
    mesh->boneMatrices.assign(mesh->bones.size(), nullptr);
  }
  for (FrameRecord* frame : object.frameList) {
    for (MeshRecord* mesh : object.meshList) {
      for (size_t b = 0; b < mesh->bones.size(); ++b) {
        if (strcasecmp(mesh->bones[b].frameName.c_str(), frame->name.c_str()) != 0) continue;
        mesh->boneFrames[b] = frame;
        mesh->boneMatrices[b] = &frame->combined;
        break;
      }
    }
  }
}

std::unique_ptr<MeshRecord> CopyMesh(const MeshRecord& source) {
  EnsureSkinned(source);
  auto mesh = std::make_unique<MeshRecord>(source);
  mesh->boneFrames.clear();
  mesh->boneMatrices.clear();
  mesh->buffersLost = 0;
  mesh->verticesChanged = 0;
  return mesh;
}

void CopyFrameTree(const FrameRecord& source, FrameRecord& into, bool withSiblings) {
  std::vector<std::pair<const FrameRecord*, FrameRecord*>> stack{{&source, &into}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    to->name = from->name;
    to->base = from->base;
    to->local = from->local;
    to->combined = from->combined;
    to->world = from->world;
    to->useOverride = from->useOverride;
    to->overrideMatrix = from->overrideMatrix;
    to->user = from->user;
    to->offset = from->offset;
    to->scale = from->scale;
    to->rotation = from->rotation;
    if (from->mesh) to->mesh = CopyMesh(*from->mesh);
    if (from->lodMesh1) to->lodMesh1 = CopyMesh(*from->lodMesh1);
    if (from->lodMesh2) to->lodMesh2 = CopyMesh(*from->lodMesh2);
    if (from->child) {
      to->child = std::make_unique<FrameRecord>();
      to->child->parent = to;
      stack.push_back({from->child.get(), to->child.get()});
    }
    if (from->sibling && (withSiblings || from != &source)) {
      to->sibling = std::make_unique<FrameRecord>();
      to->sibling->parent = to->parent;
      stack.push_back({from->sibling.get(), to->sibling.get()});
    }
  }
}

namespace {

// With sharing, each track of the copy reads the keys and matrices of the source's matching
// track (or of the track that one reads) and frees its own, and the sets share their bounds.
void ShareAnimation(ObjectRecord& copy, ObjectRecord& source) {
  AnimationSet* from = source.animation.get();
  for (AnimationSet* set = copy.animation.get(); set && from; set = set->next.get(), from = from->next.get()) {
    set->bounds = from->bounds;
    for (size_t i = 0; i < set->tracks.size() && i < from->tracks.size(); ++i) {
      AnimationTrack& track = *set->tracks[i];
      const std::shared_ptr<AnimationTrack>& original = from->tracks[i];
      track.sharedSource = original->sharedSource ? original->sharedSource : original;
      std::vector<PositionKey>().swap(track.positionKeys);
      std::vector<RotationKey>().swap(track.rotationKeys);
      std::vector<PositionKey>().swap(track.scaleKeys);
      std::vector<MatrixKey>().swap(track.matrixKeys);
      std::vector<int32_t>().swap(track.matrixIndices);
      std::vector<Matrix>().swap(track.matrices);
    }
  }
}

}  // namespace
}  // namespace zarvo::objects

namespace zarvo {
using namespace objects;

void InstanceObject(int id, int sourceId) {
  ObjectRecord* source = CheckObject(sourceId);
  if (!source || !CheckNewObject(id)) return;
  ObjectRecord& frames = source->Frames();
  auto record = std::make_unique<ObjectRecord>();
  record->instanceSource = &frames;
  record->collision = frames.collision;
  record->lodDistance1 = frames.lodDistance1;
  record->lodDistance2 = frames.lodDistance2;
  record->lodBuilt = frames.lodBuilt;
  record->transform.usePivot = frames.transform.usePivot;
  record->transform.pivot = frames.transform.pivot;
  record->limbVisibility.assign(frames.frameList.size(), 255);
  record->noMeshes = frames.noMeshes;
  record->sharedBuffers = frames.sharedBuffers;
  AddObjectRecord(id, std::move(record));
}

void CloneObject(int id, int sourceId, int shareAnimation) {
  ObjectRecord* found = CheckObject(sourceId);
  if (!found || !CheckNewObject(id)) return;
  ObjectRecord& source = found->Frames();
  // A clone is the source written as an object stream and read back, keeping its image IDs.
  std::vector<uint8_t> stream;
  SerialiseOptions options;
  options.keepImageIds = true;
  if (!SerialiseObject(source, stream, options)) return RaiseRuntimeError(kErrMeshAllocation);
  ObjectRecord* object = CreateObjectFromStream(id, stream.data(), stream.size());
  if (!object) return;
  // Textures handed over directly (not by image) are not part of the stream.
  for (size_t i = 0; i < object->meshList.size() && i < source.meshList.size(); ++i) {
    MeshRecord& to = *object->meshList[i];
    const MeshRecord& from = *source.meshList[i];
    for (size_t t = 0; t < to.textures.size() && t < from.textures.size(); ++t) {
      to.textures[t].texture = from.textures[t].texture;
      to.textures[t].secondTexture = from.textures[t].secondTexture;
    }
    for (size_t g = 0; g < to.materialGroups.size() && g < from.materialGroups.size(); ++g)
      to.materialGroups[g].texture = from.materialGroups[g].texture;
    // The stream names the effect file only; the copy draws through the source's own effect,
    // with whatever textures and settings it was given.
    if (from.effect) AttachEffect(to, from.effect, from.effectShared != 0);
  }
  if (shareAnimation) ShareAnimation(*object, source);
  object->lodDistance1 = source.lodDistance1;
  object->lodDistance2 = source.lodDistance2;
  // The copy stands where the named object stands, also when that is an instance.
  object->collision = found->collision;
  object->transform = found->transform;
  object->updatePending = 1;
}

}  // namespace zarvo

namespace zarvo::objects {

// ---- deletion -------------------------------------------------------------------------------

namespace {

// Deletes objects in the order given, each followed by its instances. Each leaves the table
// and has its callbacks run one by one; what the deletions share (the buffers, the draw lists,
// the universe, the render list) is swept once for all of them, so deleting every object costs
// about as much as walking them once, and deleting one costs about as much as finding it in
// those lists. Before a callback runs, everything deleted so far is gone as a deletion of its
// own would have left it.
class Deletion {
 public:
  Deletion() : firstMadeAfter_(State().objectsMade) {}
  ~Deletion() {
    // Instances a callback made of objects deleted here go with their sources, at the end.
    std::vector<int> orphans;
    for (const auto& record : dying_)
      if (!record->instanceSource)
        orphans.insert(orphans.end(), record->instanceIds.begin(), record->instanceIds.end());
    std::sort(orphans.begin(), orphans.end());
    for (int id : orphans) Delete(id);
    Sweep();
    // Instances before their sources; frames before the records, as their meshes are the mesh
    // lists' entries.
    for (auto it = dying_.rbegin(); it != dying_.rend(); ++it) {
      (*it)->meshList.clear();
      (*it)->frameList.clear();
      it->reset();
    }
  }
  Deletion(const Deletion&) = delete;
  Deletion& operator=(const Deletion&) = delete;

  void Delete(int id) {
    ObjectsState& s = State();
    auto it = s.objects.find(id);
    if (it == s.objects.end()) return;
    // Out of the table before the callbacks run, so that a callback cannot delete it twice.
    std::unique_ptr<ObjectRecord> record = std::move(it->second);
    s.objects.erase(it);
    // Its source is in the table or dying here, so still there to be told.
    if (ObjectRecord* source = record->instanceSource) {
      const int one[] = {id};
      EraseSorted(source->instanceIds, std::span<const int>(one), true);
    }
    if (!record->deletionCallbacks.empty()) {
      Sweep();
      const auto callbacks = record->deletionCallbacks;
      for (const auto& [fn, value] : callbacks)
        if (fn) fn(id, value);
    }
    // A source takes the instances that were there when the deletion began.
    std::vector<int> instances;
    if (!record->instanceSource)
      for (int other : record->instanceIds)
        if (const ObjectRecord* o = FindObject(other); o && o->serial < firstMadeAfter_) instances.push_back(other);
    dying_.push_back(std::move(record));
    ids_.push_back(id);
    for (int other : instances) Delete(other);
  }

 private:
  // Takes everything deleted since the last sweep out of what the objects share. The records
  // themselves live until the end, so that an instance's source outlives it as before.
  void Sweep() {
    if (swept_ == dying_.size()) return;
    std::vector<MeshRecord*> meshes;
    std::vector<const ObjectRecord*> objects;
    for (size_t i = swept_; i < dying_.size(); ++i) {
      ObjectRecord& record = *dying_[i];
      objects.push_back(&record);
      if (!record.instanceSource && record.root)
        ForEachFrameMesh(record.root.get(), [&](MeshRecord& m) { meshes.push_back(&m); });
    }
    RemoveMeshesFromBuffers(meshes);
    RemoveObjectsFromRenderer(objects);
    std::vector<int> ids(ids_.begin() + ptrdiff_t(swept_), ids_.end());
    std::sort(ids.begin(), ids.end());
    UniverseForgetObjects(ids);
    for (size_t i = swept_; i < dying_.size(); ++i) ReleaseAnimation(*dying_[i]);
    EraseSorted(State().renderList, std::span<const int>(ids), true);
    swept_ = dying_.size();
  }

  const uint64_t firstMadeAfter_;  // objects made from this serial on came during the deletion
  std::vector<std::unique_ptr<ObjectRecord>> dying_;
  std::vector<int> ids_;
  size_t swept_ = 0;
};

void DeleteOne(int id) { Deletion().Delete(id); }

}  // namespace
}  // namespace zarvo::objects

namespace zarvo {
using namespace objects;

void DeleteObject3D(int id) {
  if (!FindObject(id)) return;
  DeleteOne(id);
  RequestResort();
}

namespace objects {

void DeleteObjects(std::span<const int> ids) {
  {
    Deletion deletion;
    for (int id : ids) deletion.Delete(id);
  }
  RequestResort();
}

}  // namespace objects

void DeleteObjectRange(int first, int last) {
  if (first == 0 || last == 0 || last < first) return;
  // Only IDs that can hold objects are visited, so a huge or negative bound costs nothing.
  first = std::max(first, 1);
  last = std::min(last, kMaxObjectId);
  if (first > last) return;
  std::vector<int> ids;
  for (const auto& [id, record] : State().objects)
    if (id >= first && id <= last) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  DeleteObjects(ids);
}

}  // namespace zarvo

namespace zarvo::objects {

// ---- matrices and bounds --------------------------------------------------------------------

void ComputeFrameMatrices(ObjectRecord& object) {
  for (FrameRecord* frame : object.frameList) frame->local = mathx::MatrixMultiply(frame->user, frame->base);
  for (FrameRecord* frame : object.frameList) {
    frame->combined =
        frame->parent ? mathx::MatrixMultiply(frame->local, frame->parent->combined) : frame->local;
    if (frame->combined.m[3][3] == 0.0f) frame->combined.m[3][3] = 1.0f;
    frame->matrixValid = 0;
  }
}

void UpdateObjectMatrices(ObjectRecord& object) {
  constexpr float kDegrees = 0.017453292f;
  ObjectTransform& t = object.transform;
  t.scaling = mathx::MatrixScaling(t.scale.x, t.scale.y, t.scale.z);
  t.translation = mathx::MatrixTranslation(t.position.x, t.position.y, t.position.z);
  if (t.freeFlight) {
    t.rotation = t.freeFlightRotation;
  } else {
    t.rotationX = mathx::MatrixRotationX(t.angle.x * kDegrees);
    t.rotationY = mathx::MatrixRotationY(t.angle.y * kDegrees);
    t.rotationZ = mathx::MatrixRotationZ(t.angle.z * kDegrees);
    if (t.rotationOrder == 0)
      t.rotation = mathx::MatrixMultiply(mathx::MatrixMultiply(t.rotationX, t.rotationY), t.rotationZ);
    else if (t.rotationOrder == 1)
      t.rotation = mathx::MatrixMultiply(mathx::MatrixMultiply(t.rotationZ, t.rotationY), t.rotationX);
  }
  if (t.usePivot) t.rotation = mathx::MatrixMultiply(t.pivot, t.rotation);
  t.scaleRotation = mathx::MatrixMultiply(t.scaling, t.rotation);
  t.world = mathx::MatrixMultiply(t.scaleRotation, t.translation);
  if (t.glued) ApplyGlue(object);
  t.look = mathx::TransformNormal(Vector3{0, 0, 1}, t.rotation);
  t.up = mathx::TransformNormal(Vector3{0, 1, 0}, t.rotation);
  t.right = mathx::TransformNormal(Vector3{1, 0, 0}, t.rotation);
  for (FrameRecord* frame : object.Frames().frameList) frame->matrixValid = 0;
  object.collision.worldCentre = mathx::TransformCoord(object.collision.centre, t.scaleRotation);
  object.collision.centreValid = 1;
  object.updatePending = 0;
}

void ComputeMeshBounds(MeshRecord& mesh) {
  EnsureSkinned(mesh);
  int table[48];
  VertexComponents(mesh.fvf, table);
  CollisionShape& b = mesh.bounds;
  b.min = b.max = b.centre = {};
  b.radius = 0.0f;
  if (table[3] < 0 || mesh.vertexCount <= 0 || mesh.vertexSize == 0) return;
  const auto position = [&](int i) {
    Vector3 p;
    std::memcpy(&p, mesh.vertexData.data() + size_t(i) * mesh.vertexSize + size_t(table[3]) * 4, sizeof p);
    return p;
  };
  b.min = b.max = position(0);
  for (int i = 1; i < mesh.vertexCount; ++i) {
    b.min = mathx::Minimize(b.min, position(i));
    b.max = mathx::Maximize(b.max, position(i));
  }
  b.centre = mathx::Scale(mathx::Add(b.min, b.max), 0.5f);
  float r2 = 0.0f;
  for (int i = 0; i < mesh.vertexCount; ++i) r2 = std::max(r2, mathx::LengthSq(mathx::Subtract(position(i), b.centre)));
  b.radius = std::sqrt(r2);
}

void ComputeBounds(ObjectRecord& object) {
  CollisionShape& c = object.collision;
  bool any = false;
  Vector3 lo, hi;
  for (FrameRecord* frame : object.frameList) {
    if (!frame->mesh) continue;
    MeshRecord& mesh = *frame->mesh;
    ComputeMeshBounds(mesh);
    if (mesh.vertexCount <= 0) continue;
    int table[48];
    VertexComponents(mesh.fvf, table);
    if (table[3] < 0) continue;
    for (int i = 0; i < mesh.vertexCount; ++i) {
      Vector3 p;
      std::memcpy(&p, mesh.vertexData.data() + size_t(i) * mesh.vertexSize + size_t(table[3]) * 4, sizeof p);
      // Skinned vertices are already placed by their bones' combined matrices.
      if (mesh.bones.empty()) p = mathx::TransformCoord(p, frame->combined);
      lo = any ? mathx::Minimize(lo, p) : p;
      hi = any ? mathx::Maximize(hi, p) : p;
      any = true;
    }
  }
  c.min = lo;
  c.max = hi;
  c.centre = mathx::Scale(mathx::Add(lo, hi), 0.5f);
  c.radius = mathx::Length(mathx::Subtract(hi, c.centre));
  const Vector3& s = object.transform.scale;
  const float largest = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  c.scaledRadius = c.radius * largest;
  c.baseCullRadius = c.radius;
  if (object.castsShadow)
    c.cullRadius = c.baseCullRadius + 3000.0f;
  else if (c.cullRadius > 0.0f)
    c.cullRadius = c.baseCullRadius * largest;
}

bool FinaliseObject(int id, ObjectRecord& object, float sizeHint) {
  ObjectsState& s = State();
  RebuildObjectLists(object);
  ComputeFrameMatrices(object);
  if (object.frameList.empty()) {
    RaiseRuntimeError(kErrNoFrameList);
    RemoveObjectFromRenderer(object);
    s.objects.erase(id);
    auto pos = std::find(s.renderList.begin(), s.renderList.end(), id);
    if (pos != s.renderList.end()) s.renderList.erase(pos);
    return false;
  }
  if (object.animation && object.animation->tracks.empty()) object.animation.reset();
  if (!object.animation || object.animation->tracks.front()->keys) ResolveBones(object);
  object.animationState.totalFrames = ComputeAnimationLength(object);
  object.animationState.endFrame = static_cast<float>(object.animationState.totalFrames);
  // Skinned meshes keep their rest pose aside only once the processor poses them (see
  // SkinVertices): those the device skins never do. Of the others only vertex-animated meshes
  // need it, whose frames overwrite the vertices; nothing reads a copy of a still mesh.
  for (MeshRecord* mesh : object.meshList)
    if (mesh->savedVertexData.empty() && mesh->bones.empty() && !mesh->vertexAnimation.frames.empty())
      mesh->savedVertexData = mesh->vertexData;
  for (FrameRecord* frame : object.frameList) frame->matrixValid = 0;
  object.collision.cullRadius = 0.001f;
  object.animationState.frameChanged = 1;
  object.transform.position = {};
  object.transform.scale = {1, 1, 1};
  object.transform.angle = {};
  ComputeBounds(object);
  object.collision.collisionType = 1;
  UpdateObjectMatrices(object);
  if (s.modelCreated) {
    const Vector3 c = object.collision.centre;
    s.modelCreated(c.x, c.y, c.z, sizeHint < 0.0f ? object.collision.radius : sizeHint);
  }
  object.bufferRefresh = 1;
  object.sharedBuffers = s.sharedBuffers ? 1 : 0;
  return true;
}

// ---- texture references ---------------------------------------------------------------------

void ClearObjectsOfTextureRef(gfx::Texture* texture) {
  if (!texture) return;
  const gfx::BaseTexture* target = texture;
  // A slot names its image; the image being deleted still answers its ID here.
  auto names = [&](int image) { return image != 0 && images::GetImageBaseTexture(image) == target; };
  auto clearMesh = [&](MeshRecord& mesh) {
    for (TextureSlot& slot : mesh.textures) {
      if (slot.texture == target || names(slot.imageId)) {
        slot.texture = nullptr;
        slot.imageId = 0;
        slot.imageName.clear();
      }
      if (slot.secondTexture == target) slot.secondTexture = nullptr;
    }
    for (MaterialGroup& group : mesh.materialGroups)
      if (group.texture == target || names(group.imageId)) {
        group.texture = nullptr;
        group.imageId = 0;
      }
  };
  ObjectsState& s = State();
  for (auto& [id, object] : s.objects)
    if (object->root) ForEachFrameMesh(object->root.get(), clearMesh);
  for (auto& [id, mesh] : s.meshes)
    if (mesh) clearMesh(*mesh);
  s.manager.cache.lastImage = kNoImageCached;
  RequestResort();
}

}  // namespace zarvo::objects
