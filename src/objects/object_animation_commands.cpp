// Frame (limb) commands, keyframe animation commands and the queries on both.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "objects/object_manager.h"
#include "zarvo/objects.h"

namespace zarvo {

using namespace objects;

namespace {

// Factor from degrees to radians, so 90 * kDegrees is about 1.5708; every angle in this file is
// taken in degrees and multiplied by it.
constexpr float kDegrees = 0.017453292f;

// Multiplies scale, then X, Y and Z rotation, then translation. Translation sits in row 3
// (FramePositionPart reads m[3]), so a vertex is scaled, turned about X, Y, Z in that order, and
// then moved by the offset.
void RebuildUserMatrix(FrameRecord& f) {
  Matrix m = mathx::MatrixScaling(f.scale.x, f.scale.y, f.scale.z);
  m = mathx::MatrixMultiply(m, mathx::MatrixRotationX(f.rotation.x * kDegrees));
  m = mathx::MatrixMultiply(m, mathx::MatrixRotationY(f.rotation.y * kDegrees));
  m = mathx::MatrixMultiply(m, mathx::MatrixRotationZ(f.rotation.z * kDegrees));
  f.user = mathx::MatrixMultiply(m, mathx::MatrixTranslation(f.offset.x, f.offset.y, f.offset.z));
}

// What follows every change of a frame's offset, rotation or scale.
void FrameMoved(ObjectRecord& o, FrameRecord& f, int rebound) {
  // combined takes the frame's own matrix only; the parents' matrices are applied to it when
  // ComputeFrameMatrices runs, either just below or in a later pass.
  RebuildUserMatrix(f);
  f.combined = f.user;
  // The changed flag and any rebuild go to the record Frames() returns, while updatePending is set
  // on o itself.
  ObjectRecord& frames = o.Frames();
  frames.animationState.frameChanged = 1;
  // With rebound nonzero, matrices, pose and bounds are worked out now; with zero, only the flags
  // are set and that work waits.
  if (rebound) {
    ComputeFrameMatrices(frames);
    UpdatePose(frames);
    ComputeBounds(frames);
  }
  o.updatePending = 1;
}

// After frames were added, removed or moved: lists, bones, tracks, instances and buffers.
void FramesChanged(ObjectRecord& o) {
  // Lists are rebuilt first, then bones and tracks are bound again, and only then are frame
  // matrices computed. Frame indices in the commands below are checked against frameList.
  RebuildObjectLists(o);
  ResolveBones(o);
  ResolveAnimationTracks(o);
  ComputeFrameMatrices(o);
  o.animationState.frameChanged = 1;
  // Each instance of o gets one visibility entry per frame. When growing from 5 to 6 frames, the
  // old entries keep their values and entry 5 starts at 255, which is shown.
  for (auto& [id, other] : State().objects)
    if (other && other->instanceSource == &o) {
      other->limbVisibility.resize(o.frameList.size(), 255);
      other->noMeshes = o.noMeshes;
    }
  // RefreshBuffers takes every mesh of an object with bufferRefresh out of the shared buffers and
  // places it again.
  o.bufferRefresh = 1;
  o.updatePending = 1;
  RequestResort();
}

// Takes the subtree's meshes out of the shared device buffers before its frames are destroyed or
// relinked.
void ForgetMeshes(FrameRecord& subtree) {
  // The subtree's frames only: its root's siblings stay.
  std::unique_ptr<FrameRecord> sibling = std::move(subtree.sibling);
  WalkFrames(&subtree, [](FrameRecord* f) {
    for (std::unique_ptr<MeshRecord>* m :
         {&f->mesh, &f->shadowMesh, &f->boundBoxMesh, &f->boundSphereMesh, &f->lodMesh1, &f->lodMesh2})
      if (*m) RemoveMeshFromBuffers(**m);
  });
  // The sibling chain must be back before Unlink, which moves the root's sibling into the freed
  // slot; otherwise the siblings would be dropped.
  subtree.sibling = std::move(sibling);
}

// The owning pointer that holds the frame: its parent's child chain, or the root's chain.
std::unique_ptr<FrameRecord>* SlotOf(ObjectRecord& o, FrameRecord* frame) {
  // Root-level frames have no parent and are chained from o.root through sibling links, which is
  // how AddFrameWithMesh appends them. Returns null when the frame is not on the chain.
  std::unique_ptr<FrameRecord>* slot = frame->parent ? &frame->parent->child : &o.root;
  while (*slot && slot->get() != frame) slot = &(*slot)->sibling;
  return *slot ? slot : nullptr;
}

// Takes the frame (with its children) out of the tree.
std::unique_ptr<FrameRecord> Unlink(ObjectRecord& o, FrameRecord* frame) {
  std::unique_ptr<FrameRecord>* slot = SlotOf(o, frame);
  if (!slot) return nullptr;
  // The frame's sibling takes its slot, so the chain stays whole. The taken frame keeps its
  // children and its parent pointer.
  std::unique_ptr<FrameRecord> taken = std::move(*slot);
  *slot = std::move(taken->sibling);
  return taken;
}

// True when top is the frame itself or any of its ancestors, found by walking parent pointers
// upward.
bool IsInSubtree(const FrameRecord* frame, const FrameRecord* top) {
  for (const FrameRecord* f = frame; f; f = f->parent)
    if (f == top) return true;
  return false;
}

// The play commands go through CheckObject, while the getters further down accept instances
// through CheckObjectOrInstance.
ObjectRecord* Animated(int object) { return CheckObject(object); }

// Only flags are set here; the pose is worked out on the object's next update.
void RequestPose(ObjectRecord& o) {
  o.animationState.frameChanged = 1;
  o.updatePending = 1;
}

// What every play and loop command shares: the object's animation runs (once or looping) from
// the frames `place` sets, and the object takes that pose.
template <typename Place>
void StartAnimation(int object, int looping, Place&& place) {
  // place runs after playing and looping are set and before the pose is requested, so it can read
  // and override the state.
  ObjectRecord* o = Animated(object);
  if (!o) return;
  AnimationState& a = o->animationState;
  a.playing = 1, a.looping = looping;
  place(a);
  RequestPose(*o);
}

// Plays the whole animation: with totalFrames 40, it runs from 0 to 40, starting at 0.
void WholeAnimation(AnimationState& a) {
  a.currentFrame = 0.0f;
  a.startFrame = 0.0f;
  a.endFrame = float(a.totalFrames);
}

}  // namespace

// ---- frames ---------------------------------------------------------------------------------

void SetFrameOffset(int object, int frame, float x, float y, float z, int rebound) {
  ObjectRecord* o = CheckObject(object);
  // A missing object or frame makes the command return without change.
  FrameRecord* f = o ? CheckFrame(*o, frame) : nullptr;
  if (!f) return;
  f->offset = {x, y, z};
  // Afterwards the object's stored scale factor is handed back in percent, so 0.5 becomes 50.
  FrameMoved(*o, *f, rebound);
  // The object's scale is applied again to the (possibly new) radius.
  SetObjectScale(object, o->transform.scale.x * 100.0f, o->transform.scale.y * 100.0f, o->transform.scale.z * 100.0f);
}

void SetFrameRotation(int object, int frame, float angleX, float angleY, float angleZ, int rebound) {
  ObjectRecord* o = CheckObject(object);
  FrameRecord* f = o ? CheckFrame(*o, frame) : nullptr;
  if (!f) return;
  f->rotation = {angleX, angleY, angleZ};
  FrameMoved(*o, *f, rebound);
}

void SetFrameScale(int object, int frame, float xPercent, float yPercent, float zPercent, int rebound) {
  ObjectRecord* o = CheckObject(object);
  FrameRecord* f = o ? CheckFrame(*o, frame) : nullptr;
  if (!f) return;
  // Percent becomes a factor: 150 becomes 1.5, and 100 leaves the frame unscaled.
  f->scale = {xPercent / 100.0f, yPercent / 100.0f, zPercent / 100.0f};
  FrameMoved(*o, *f, rebound);
}

void AddFrameWithMesh(int object, int expectedFrames, int mesh) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  // Instances share their source's frames and cannot gain one.
  if (o->instanceSource) return RaiseRuntimeError(kErrAddFrame);
  if (mesh < 1 || mesh > kMaxMeshId) return RaiseRuntimeError(kErrMeshIdRange);
  auto found = State().meshes.find(mesh);
  if (found == State().meshes.end() || !found->second) return RaiseRuntimeError(kErrMeshMissing);
  // A negative expectedFrames skips this check; otherwise, for example, 5 requires exactly 5
  // frames now.
  if (expectedFrames >= 0 && size_t(expectedFrames) != o->frameList.size())
    return RaiseRuntimeError(kErrExpectedFrameCount);
  if (!o->root) return RaiseRuntimeError(kErrAddFrame);
  // The new frame is the root frame's last sibling.
  std::unique_ptr<FrameRecord>* slot = &o->root->sibling;
  while (*slot) slot = &(*slot)->sibling;
  *slot = std::make_unique<FrameRecord>();
  // The new frame has no parent, and its index becomes the old frame count once FramesChanged
  // rebuilds frameList.
  FrameRecord& added = **slot;
  added.name = "new limb";
  added.mesh = CopyMesh(*found->second);
  // savedVertexData keeps the vertices as copied; MakeBlendVertices uses it as the rest pose when
  // its size matches vertexData.
  added.mesh->savedVertexData = added.mesh->vertexData;
  ComputeMeshBounds(*added.mesh);
  // Only the first animation set gets a track for the new frame; the track has no keys but names
  // and targets the frame.
  if (o->animation) {
    auto track = std::make_unique<AnimationTrack>();
    track->frameName = added.name;
    track->target = &added;
    o->animation->tracks.push_back(std::move(track));
  }
  FramesChanged(*o);
  ComputeBounds(*o);
}

void RemoveFrame(int object, int frame) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  // Frame 0 cannot be removed.
  if (frame == 0) return RaiseRuntimeError(kErrFrameIndexRange);
  FrameRecord* f = CheckFrame(*o, frame);
  if (!f) return;
  if (o->instanceSource) return RaiseRuntimeError(kErrFrameMissing);
  // The meshes leave the device buffers while their frames still exist.
  ForgetMeshes(*f);
  std::unique_ptr<FrameRecord> removed = Unlink(*o, f);
  if (!removed) return RaiseRuntimeError(kErrFrameMissing);
  // Tracks and bones that named the removed frames are bound again (to nothing) below.
  for (AnimationSet* set = o->animation.get(); set; set = set->next.get())
    for (auto& track : set->tracks)
      if (track->target && IsInSubtree(track->target, removed.get())) track->target = nullptr;
  // Both lists are emptied before the frames are destroyed, so they name no freed frame;
  // FramesChanged rebuilds them.
  o->meshList.clear();
  o->frameList.clear();
  removed.reset();
  FramesChanged(*o);
  ComputeBounds(*o);
}

void LinkFrame(int object, int parent, int child) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  // Frame 0 cannot be moved, and a frame cannot become its own parent.
  if (child == 0 || parent == child) return RaiseRuntimeError(kErrFrameIndexRange);
  FrameRecord* p = CheckFrame(*o, parent);
  FrameRecord* c = p ? CheckFrame(*o, child) : nullptr;
  if (!c) return;
  // A frame cannot hang below its own subtree.
  if (o->instanceSource || IsInSubtree(p, c)) return RaiseRuntimeError(kErrFrameMissing);
  // Unlink finds the old slot through the frame's current parent pointer, so the pointer may only
  // change afterwards.
  std::unique_ptr<FrameRecord> moved = Unlink(*o, c);
  if (!moved) return RaiseRuntimeError(kErrFrameMissing);
  moved->parent = p;
  // The moved frame becomes p's last child; its own children move with it and keep pointing at it.
  std::unique_ptr<FrameRecord>* slot = &p->child;
  while (*slot) slot = &(*slot)->sibling;
  *slot = std::move(moved);
  FramesChanged(*o);
}

void HideFrame(int object, int frame) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  FrameRecord* f = o ? CheckFrame(*o, frame) : nullptr;
  if (!f) return;
  // Instances keep visibility per frame index, 0 hidden and 255 shown; an index past
  // limbVisibility is ignored. Other objects flag the frame's mesh, and a frame without a mesh is
  // left alone.
  if (o->instanceSource) {
    if (size_t(frame) < o->limbVisibility.size()) o->limbVisibility[size_t(frame)] = 0;
  } else if (f->mesh) {
    f->mesh->visible = 0;
  }
}

void ShowFrame(int object, int frame) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  FrameRecord* f = o ? CheckFrame(*o, frame) : nullptr;
  if (!f) return;
  if (o->instanceSource) {
    if (size_t(frame) < o->limbVisibility.size()) o->limbVisibility[size_t(frame)] = 255;
  } else if (f->mesh) {
    f->mesh->visible = 1;
  }
}

int FrameExists(int object, int frame) {
  const ObjectRecord* o = FindObject(object);
  // With 3 frames, indices 0 to 2 give 1. The lookup uses FindObject rather than a Check function.
  return o && frame >= 0 && size_t(frame) < o->Frames().frameList.size() ? 1 : 0;
}

int GetFrameCount(int object) {
  const ObjectRecord* o = CheckObjectOrInstance(object);
  return o ? int(o->Frames().frameList.size()) : 0;
}

namespace {

// The frame's world matrix: its combined matrix placed by the object.
bool FrameWorld(int object, int frame, Matrix& out) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  FrameRecord* f = o ? CheckFrame(*o, frame) : nullptr;
  if (!f) return false;
  // Stale or glued object matrices are updated first, so the result matches the object's current
  // place.
  if (o->updatePending || o->transform.glued) UpdateObjectMatrices(*o);
  // The frame's combined matrix comes first, then the object's world matrix, following the
  // row-vector order of RebuildUserMatrix.
  out = mathx::MatrixMultiply(f->combined, o->transform.world);
  return true;
}

float FramePositionPart(int object, int frame, int axis) {
  Matrix w;
  // Row 3 holds the world translation; a missing frame gives 0.
  return FrameWorld(object, frame, w) ? w.m[3][axis] : 0.0f;
}

float FrameAnglePart(int object, int frame, int axis) {
  Matrix w;
  if (!FrameWorld(object, frame, w)) return 0.0f;
  // The turn alone: each row divided by its scale.
  for (int r = 0; r < 3; ++r) {
    // Each row's length is the scale on that axis: a row (2, 0, 0) becomes (1, 0, 0). A zero row
    // is left as it is.
    const float length = std::sqrt(w.m[r][0] * w.m[r][0] + w.m[r][1] * w.m[r][1] + w.m[r][2] * w.m[r][2]);
    if (length > 0.0f)
      for (int c = 0; c < 3; ++c) w.m[r][c] /= length;
  }
  const Vector3 a = AnglesFromMatrix(w);
  return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
}

const Vector3* FrameVector(int object, int frame, int which) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  FrameRecord* f = o ? CheckFrame(*o, frame) : nullptr;
  if (!f) return nullptr;
  // Which 0 gives the offset, 1 the rotation and any other value the scale, all as they were set
  // locally, not in world space.
  return which == 0 ? &f->offset : which == 1 ? &f->rotation : &f->scale;
}

float Part(const Vector3* v, int axis, float factor = 1.0f) {
  if (!v) return 0.0f;
  // A null vector gives 0, so the getters return 0 for a missing frame.
  return (axis == 0 ? v->x : axis == 1 ? v->y : v->z) * factor;
}

}  // namespace

float GetFramePositionX(int object, int frame) { return FramePositionPart(object, frame, 0); }
float GetFramePositionY(int object, int frame) { return FramePositionPart(object, frame, 1); }
float GetFramePositionZ(int object, int frame) { return FramePositionPart(object, frame, 2); }
float GetFrameAngleX(int object, int frame) { return FrameAnglePart(object, frame, 0); }
float GetFrameAngleY(int object, int frame) { return FrameAnglePart(object, frame, 1); }
float GetFrameAngleZ(int object, int frame) { return FrameAnglePart(object, frame, 2); }
float GetFrameOffsetX(int object, int frame) { return Part(FrameVector(object, frame, 0), 0); }
float GetFrameOffsetY(int object, int frame) { return Part(FrameVector(object, frame, 0), 1); }
float GetFrameOffsetZ(int object, int frame) { return Part(FrameVector(object, frame, 0), 2); }
float GetFrameRotationX(int object, int frame) { return Part(FrameVector(object, frame, 1), 0); }
float GetFrameRotationY(int object, int frame) { return Part(FrameVector(object, frame, 1), 1); }
float GetFrameRotationZ(int object, int frame) { return Part(FrameVector(object, frame, 1), 2); }
// Scale is stored as a factor and read back in percent: 1.5 gives 150.
float GetFrameScaleX(int object, int frame) { return Part(FrameVector(object, frame, 2), 0, 100.0f); }
float GetFrameScaleY(int object, int frame) { return Part(FrameVector(object, frame, 2), 1, 100.0f); }
float GetFrameScaleZ(int object, int frame) { return Part(FrameVector(object, frame, 2), 2, 100.0f); }

// ---- playing --------------------------------------------------------------------------------

void PlayObject(int object) { StartAnimation(object, 0, WholeAnimation); }

void PlayObjectFrom(int object, float start) {
  StartAnimation(object, 0, [start](AnimationState& a) {
    a.currentFrame = start;
    // startFrame is untouched. endFrame is kept unless start is past it: with end 20 and start 30,
    // end becomes totalFrames.
    if (a.endFrame < start) a.endFrame = float(a.totalFrames);
  });
}

void PlayObjectRange(int object, float start, float end) {
  StartAnimation(object, 0, [start, end](AnimationState& a) {
    // startFrame is not changed here, only the current and end frames.
    a.currentFrame = start;
    a.endFrame = end;
  });
}

void LoopObject(int object) { StartAnimation(object, 1, WholeAnimation); }

void LoopObjectFrom(int object, float start) {
  StartAnimation(object, 1, [start](AnimationState& a) {
    a.startFrame = start;
    // The current frame only moves forward to the start: current 5 with start 10 becomes 10, while
    // current 15 stays.
    if (start > a.currentFrame) a.currentFrame = start;
  });
}

void LoopObjectRange(int object, float start, float end) {
  StartAnimation(object, 1, [start, end](AnimationState& a) {
    a.startFrame = start;
    a.endFrame = end;
    // The current frame is pulled into the range: with a range of 10 to 20, current 5 or 25
    // becomes 10.
    if (a.currentFrame < start) a.currentFrame = start;
    if (end < a.currentFrame) a.currentFrame = start;
  });
}

void StopObject(int object) {
  // currentFrame is kept, so the object holds its pose.
  if (ObjectRecord* o = Animated(object)) o->animationState.playing = 0, o->animationState.looping = 0;
}

void SetObjectSpeed(int object, float percent) {
  // 50 percent is stored as 0.5.
  if (ObjectRecord* o = Animated(object)) o->animationState.speed = percent / 100.0f;
}

void SetObjectFrame(int object, float frame, int mode) {
  ObjectRecord* o = Animated(object);
  if (!o) return;
  AnimationState& a = o->animationState;
  // At full interpolation speed, or while playing, the frame jumps at once. Otherwise a blend
  // starts from the current frame with its progress at 0.
  if (a.interpolationSpeed >= 1.0f || a.playing) {
    a.currentFrame = frame;
    a.blending = 0;
  } else {
    a.blendStart = a.currentFrame;
    a.blendTarget = frame;
    a.blendProgress = 0.0f;
    a.blending = 1;
  }
  // Mode 1 turns poseBounds on. Mode 2 turns it off and computes frame bounds when the first set
  // has none or they are empty. Other modes leave poseBounds as it is.
  if (mode == 1) o->poseBounds = 1;
  if (mode == 2) {
    o->poseBounds = 0;
    if (o->animation && (!o->animation->bounds || o->animation->bounds->radius.empty())) ComputeFrameBounds(*o);
  }
  RequestPose(*o);
}

void SetObjectInterpolation(int object, float percent) {
  ObjectRecord* o = Animated(object);
  if (!o) return;
  AnimationState& a = o->animationState;
  // Below 1 percent a blend would never arrive.
  a.interpolationSpeed = std::clamp(percent, 1.0f, 100.0f) / 100.0f;
  // At full speed, a running blend ends on its target at once.
  if (a.interpolationSpeed >= 1.0f && a.blending) {
    a.blending = 0;
    a.currentFrame = a.blendTarget;
    RequestPose(*o);
  }
}

float GetObjectFrame(int object) {
  const ObjectRecord* o = CheckObjectOrInstance(object);
  return o ? o->animationState.currentFrame : 0.0f;
}
float GetObjectSpeed(int object) {
  const ObjectRecord* o = CheckObjectOrInstance(object);
  // The getters return percent: a speed of 0.5 gives 50.
  return o ? o->animationState.speed * 100.0f : 0.0f;
}
float GetObjectInterpolation(int object) {
  const ObjectRecord* o = CheckObjectOrInstance(object);
  return o ? o->animationState.interpolationSpeed * 100.0f : 0.0f;
}
int GetObjectPlaying(int object) {
  const ObjectRecord* o = CheckObjectOrInstance(object);
  return o && o->animationState.playing ? 1 : 0;
}
int GetObjectLooping(int object) {
  const ObjectRecord* o = CheckObjectOrInstance(object);
  return o && o->animationState.looping ? 1 : 0;
}
int GetObjectTotalFrames(int object) {
  const ObjectRecord* o = CheckObjectOrInstance(object);
  return o ? o->Frames().animationState.totalFrames : 0;
}

// ---- keyframes made by the program ----------------------------------------------------------

namespace {

// The first animation set's track for the frame, made when missing.
AnimationTrack* TrackFor(int object, int frame, int time) {
  // Keys are refused for instances and for times outside 0 to kMaxFrameIndex.
  ObjectRecord* o = CheckObject(object);
  FrameRecord* f = o ? CheckFrame(*o, frame) : nullptr;
  if (!f) return nullptr;
  if (o->instanceSource) {
    RaiseRuntimeError(kErrFrameMissing);
    return nullptr;
  }
  if (time < 0 || time > kMaxFrameIndex) {
    RaiseRuntimeError(kErrFrameIndexRange);
    return nullptr;
  }
  // Tracks find their frames by name after a reload: a nameless frame is given one.
  if (f->name.empty()) f->name = "limb" + std::to_string(frame);
  if (!o->animation) o->animation = std::make_unique<AnimationSet>();
  AnimationSet& set = *o->animation;
  AnimationTrack* track = nullptr;
  for (auto& t : set.tracks)
    if (t->target == f) track = &OwnTrack(t);
  if (!track) {
    set.tracks.push_back(std::make_unique<AnimationTrack>());
    track = set.tracks.back().get();
    track->frameName = f->name;
    track->target = f;
  }
  AnimationState& a = o->animationState;
  if (time > set.length) {
    // endFrame follows the new length only if it already reached the old total. With a total of 40
    // and end 40, a key at 60 moves the end along; with end 30, it stays at 30.
    const bool followsLength = a.endFrame >= float(a.totalFrames);
    set.length = time;
    a.totalFrames = ComputeAnimationLength(*o);
    if (followsLength) a.endFrame = float(a.totalFrames);
  }
  // The cached bounds no longer fit the keys; SetObjectFrame mode 2 computes them again when they
  // are missing.
  set.bounds.reset();
  RequestPose(*o);
  return track;
}

template <typename Key>
Key& KeyAt(std::vector<Key>& keys, uint32_t time) {
  // Keys stay sorted by time. A key at the same time is reused; otherwise a new one is inserted in
  // place, so with times 0, 10 and 20 a key at 15 goes between 10 and 20.
  auto it = std::lower_bound(keys.begin(), keys.end(), time, [](const Key& k, uint32_t t) { return k.time < t; });
  if (it == keys.end() || it->time != time) {
    it = keys.insert(it, Key{});
    it->time = time;
  }
  return *it;
}

// Each key's change per frame towards the next key; the last key changes nothing.
void Deltas(std::vector<PositionKey>& keys) {
  for (size_t k = 0; k < keys.size(); ++k) {
    // The change is divided by the time gap: a value of 0 at time 0 and 10 at time 20 gives 0.5
    // per frame. KeyAt keeps times unique, so the gap is never zero.
    keys[k].delta = {};
    if (k + 1 < keys.size())
      keys[k].delta = mathx::Scale(mathx::Subtract(keys[k + 1].value, keys[k].value),
                                   1.0f / float(keys[k + 1].time - keys[k].time));
  }
}

}  // namespace

void AddFramePositionKey(int object, int frame, int time, float x, float y, float z) {
  AnimationTrack* t = TrackFor(object, frame, time);
  if (!t) return;
  KeyAt(t->positionKeys, uint32_t(time)).value = {x, y, z};
  // Deltas are recomputed over all keys after each insert, since the new key changes its
  // neighbour's delta.
  Deltas(t->positionKeys);
}

void AddFrameRotationKey(int object, int frame, int time, float angleX, float angleY, float angleZ) {
  AnimationTrack* t = TrackFor(object, frame, time);
  if (!t) return;
  // The angles are combined as X, then Y, then Z and stored as a quaternion; rotation keys get no
  // deltas.
  const Matrix m = mathx::MatrixMultiply(mathx::MatrixMultiply(mathx::MatrixRotationX(angleX * kDegrees),
                                                               mathx::MatrixRotationY(angleY * kDegrees)),
                                         mathx::MatrixRotationZ(angleZ * kDegrees));
  KeyAt(t->rotationKeys, uint32_t(time)).value = mathx::QuaternionRotationMatrix(m);
}

void AddFrameScaleKey(int object, int frame, int time, float xPercent, float yPercent, float zPercent) {
  AnimationTrack* t = TrackFor(object, frame, time);
  if (!t) return;
  // Percent becomes a factor, as in SetFrameScale.
  KeyAt(t->scaleKeys, uint32_t(time)).value = {xPercent / 100.0f, yPercent / 100.0f, zPercent / 100.0f};
  Deltas(t->scaleKeys);
}

void SetFrameKeyInterpolation(int object, int frame, int mode) {
  ObjectRecord* o = CheckObject(object);
  FrameRecord* f = o ? CheckFrame(*o, frame) : nullptr;
  if (!f) return;
  for (AnimationSet* set = o->Frames().animation.get(); set; set = set->next.get())
    for (auto& t : set->tracks)
      if (t->target == f) t->interpolation = mode == 1 ? 1 : 2;
  RequestPose(*o);
}

}  // namespace zarvo
