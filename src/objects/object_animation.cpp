// Keyframe animation of frames, blending, skinning and the per-frame advance of animations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <unordered_set>

#include "objects/module.h"
#include "objects/object_manager.h"

namespace zarvo::objects {

// ---- vertex components ----------------------------------------------------------------------

void MeshVertexComponents(const MeshRecord& mesh, int table[48]) {
  if (mesh.fvf != 0 || mesh.declaration.size() != kDeclarationBytes) {
    VertexComponents(mesh.fvf, table);
  } else {
    std::fill(table, table + 48, -1);
    table[0] = int(mesh.vertexSize / 4);
    table[1] = int(mesh.vertexSize);
    for (size_t e = 0; e + 8 <= kDeclarationBytes; e += 8) {
      const uint8_t* el = mesh.declaration.data() + e;
      const uint16_t stream = uint16_t(el[0] | el[1] << 8);
      const uint16_t offset = uint16_t(el[2] | el[3] << 8);
      const uint8_t type = el[4], usage = el[6], usageIndex = el[7];
      if (stream == 0xFF || type == 17) break;  // the end element
      if (stream != 0 || offset % 4 != 0) continue;
      const int at = offset / 4;
      // Floats per element: FLOAT1..FLOAT4 give 1..4; a packed colour is one word.
      const int floats = type <= 3 ? type + 1 : 1;
      auto fill = [&](int first, int count) {
        for (int i = 0; i < count && i < floats; ++i) table[first + i] = at + i;
      };
      auto set = [&](int n) {
        if (n < 0 || n > 7) return;
        for (int c = 0; c < floats && c < 4; ++c) table[16 + 8 * c + n] = at + c;
      };
      switch (usage) {
        case 0:  // position
        case 9:  // transformed position
          fill(3, 4);
          break;
        case 3: fill(10, 3); break;  // normal
        case 4: table[13] = at; break;  // point size
        case 10:  // colour
          if (usageIndex == 0) table[14] = at;
          if (usageIndex == 1) table[15] = at;
          break;
        case 5: set(usageIndex); break;  // texture coordinates
        case 6: set(1); break;           // tangent
        case 7: set(2); break;           // binormal
        default: break;
      }
    }
  }
  // Nothing may be read past the vertex, whatever the format claims.
  for (int i = 3; i < 48; ++i)
    if (table[i] >= 0 && (size_t(table[i]) + 1) * 4 > mesh.vertexSize) table[i] = -1;
}

// ---- tracks ---------------------------------------------------------------------------------

void ResolveAnimationTracks(ObjectRecord& object) {
  for (AnimationSet* set = object.animation.get(); set; set = set->next.get())
    for (auto& track : set->tracks) {
      // A track keeps its frame while that frame is still in the object under the same name
      // (frames may share a name); otherwise it is bound again by name, or to nothing.
      FrameRecord* kept = track->target;
      track->target = nullptr;
      if (kept && std::find(object.frameList.begin(), object.frameList.end(), kept) != object.frameList.end() &&
          strcasecmp(kept->name.c_str(), track->frameName.c_str()) == 0) {
        track->target = kept;
        continue;
      }
      for (FrameRecord* frame : object.frameList)
        if (strcasecmp(frame->name.c_str(), track->frameName.c_str()) == 0) {
          track->target = frame;
          break;
        }
    }
}

int ComputeAnimationLength(const ObjectRecord& object) {
  size_t vertexFrames = 0;
  for (const MeshRecord* mesh : object.meshList) vertexFrames = std::max(vertexFrames, mesh->vertexAnimation.frames.size());
  if (vertexFrames > 0) return int(std::min<size_t>(vertexFrames, size_t(kMaxFrameIndex)));
  const AnimationSet* first = object.animation.get();
  if (!first || first->tracks.empty()) return 0;
  const AnimationTrack& track = *first->tracks.front();
  if (track.keys) {
    int32_t length = 0;
    for (const AnimationSet* set = first; set; set = set->next.get()) length = std::max(length, set->length);
    return length;
  }
  return std::max(TrackData(track).matrixSets - 1, 0);
}

void ReleaseAnimation(ObjectRecord& dying) {
  for (AnimationSet* set = dying.animation.get(); set; set = set->next.get())
    for (const auto& track : set->tracks) track->target = nullptr;
}

AnimationTrack& OwnTrack(std::shared_ptr<AnimationTrack>& track) {
  if (track.use_count() > 1) track = std::make_shared<AnimationTrack>(*track);
  if (track->sharedSource) {
    const AnimationTrack& source = *track->sharedSource;
    track->positionKeys = source.positionKeys;
    track->rotationKeys = source.rotationKeys;
    track->scaleKeys = source.scaleKeys;
    track->matrixKeys = source.matrixKeys;
    track->matrixIndices = source.matrixIndices;
    track->matrixSets = source.matrixSets;
    track->matricesPerSet = source.matricesPerSet;
    track->matrices = source.matrices;
    track->sharedSource.reset();
  }
  return *track;
}

}  // namespace zarvo::objects

namespace zarvo::objects {

// ---- key sampling ---------------------------------------------------------------------------

// The whole frame at or below t among count frames (count > 0), also for frames outside the
// range or not numbers at all.
size_t FrameIndex(float t, size_t count) {
  if (!(t >= 1.0f)) return 0;
  if (t >= float(count - 1)) return count - 1;
  return size_t(t);
}

namespace {

// The last key whose time is at or before t (the first key when none is), and the parameter
// towards the next key, 0 before the first key.
// A search starts from the hint when the hint is at or before t and its next key is not far
// (playing moves forward a key at a time); otherwise it halves the keys.
template <typename Key>
size_t FindKey(const std::vector<Key>& keys, float t, size_t hint = 0) {
  if (hint < keys.size() && float(keys[hint].time) <= t) {
    size_t k = hint;
    for (int steps = 0; steps < 4 && k + 1 < keys.size() && float(keys[k + 1].time) <= t; ++steps) ++k;
    if (k + 1 >= keys.size() || float(keys[k + 1].time) > t) return k;
  }
  const auto after = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& key) { return v < float(key.time); });
  return after == keys.begin() ? 0 : size_t(after - keys.begin() - 1);
}

template <typename Key>
float Parameter(const std::vector<Key>& keys, size_t k, float t) {
  if (k + 1 >= keys.size()) return 0.0f;
  const float span = float(keys[k + 1].time) - float(keys[k].time);
  if (span <= 0.0f) return 0.0f;
  return std::clamp((t - float(keys[k].time)) / span, 0.0f, 1.0f);
}

Vector3 SamplePositions(const std::vector<PositionKey>& keys, float t, bool spline) {
  const size_t k = FindKey(keys, t);
  if (k + 1 >= keys.size() || t <= float(keys[k].time)) return keys[k].value;
  if (!spline) return mathx::Add(keys[k].value, mathx::Scale(keys[k].delta, t - float(keys[k].time)));
  // The spline's outer keys are clamped to the ends, so the first and last spans stay inside.
  const size_t last = keys.size() - 1;
  const Vector3& v0 = keys[k > 0 ? k - 1 : 0].value;
  const Vector3& v3 = keys[std::min(k + 2, last)].value;
  return mathx::CatmullRom(v0, keys[k].value, keys[k + 1].value, v3, Parameter(keys, k, t));
}

mathx::Quaternion SampleRotation(const std::vector<RotationKey>& keys, float t) {
  const size_t k = FindKey(keys, t);
  if (k + 1 >= keys.size()) return mathx::QuaternionNormalize(keys[k].value);
  return mathx::QuaternionSlerp(mathx::QuaternionNormalize(keys[k].value), mathx::QuaternionNormalize(keys[k + 1].value),
                                Parameter(keys, k, t));
}

Matrix SampleMatrix(const AnimationTrack& track, const std::vector<MatrixKey>& keys, float t) {
  const size_t k = FindKey(keys, t, track.lastMatrixKey);
  track.lastMatrixKey = k;
  const MatrixKey& key = keys[k];
  if (k + 1 >= keys.size() || t <= float(key.time)) return key.matrix;
  const float dt = t - float(key.time);
  Matrix m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = key.matrix.m[r][c] + key.delta.m[r][c] * dt;
  return m;
}

// Blending mixes quaternions on the shorter arc and keeps them unit length.
mathx::Quaternion Blend(mathx::Quaternion a, mathx::Quaternion b, float s) {
  if (mathx::QuaternionDot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  const mathx::Quaternion q{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s, a.w + (b.w - a.w) * s};
  return mathx::QuaternionNormalize(q);
}

Matrix Lerp(const Matrix& a, const Matrix& b, float s) {
  Matrix m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = a.m[r][c] + (b.m[r][c] - a.m[r][c]) * s;
  return m;
}

// The local matrix of a track's frame at time t, or at two times mixed by s while blending.
Matrix PoseTrack(const AnimationTrack& track, const FrameRecord& frame, float t, bool blending, float t2, float s) {
  const AnimationTrack& data = TrackData(track);
  if (!data.keys) {
    // Pre-computed matrices: one set per animation frame, the set's first matrix for the track.
    if (data.matrixSets <= 0 || data.matricesPerSet <= 0 || data.matrices.empty()) return frame.user;
    auto at = [&](float time) {
      const size_t set = FrameIndex(time, size_t(data.matrixSets));
      return data.matrices[set * size_t(data.matricesPerSet)];
    };
    const Matrix m = blending ? Lerp(at(t), at(t2), s) : at(t);
    return mathx::MatrixMultiply(m, frame.user);
  }
  const bool spline = track.interpolation != 1;
  if (data.matrixKeys.empty() && mathx::MatrixIsIdentity(frame.user)) {
    // A frame nobody moved by hand: user x scaling x rotation x translation written out, each
    // row of the rotation scaled and the translation as the last row, which is what the
    // products give (their other terms are zeros).
    Vector3 v{1.0f, 1.0f, 1.0f}, move{0.0f, 0.0f, 0.0f};
    if (!data.scaleKeys.empty()) {
      v = SamplePositions(data.scaleKeys, t, false);
      if (blending) v = mathx::Lerp(v, SamplePositions(data.scaleKeys, t2, false), s);
    }
    Matrix local = Identity();
    if (!data.rotationKeys.empty()) {
      mathx::Quaternion q = SampleRotation(data.rotationKeys, t);
      if (blending) q = Blend(q, SampleRotation(data.rotationKeys, t2), s);
      local = mathx::MatrixRotationQuaternion(q);
    }
    const float scale[3] = {v.x, v.y, v.z};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) local.m[r][c] *= scale[r];
    if (!data.positionKeys.empty()) {
      move = SamplePositions(data.positionKeys, t, spline);
      if (blending) move = mathx::Lerp(move, SamplePositions(data.positionKeys, t2, spline), s);
    }
    local.m[3][0] = move.x, local.m[3][1] = move.y, local.m[3][2] = move.z;
    return local;
  }
  Matrix local = frame.user;
  if (!data.scaleKeys.empty()) {
    Vector3 v = SamplePositions(data.scaleKeys, t, false);
    if (blending) v = mathx::Lerp(v, SamplePositions(data.scaleKeys, t2, false), s);
    local = mathx::MatrixMultiply(local, mathx::MatrixScaling(v.x, v.y, v.z));
  }
  if (!data.rotationKeys.empty()) {
    mathx::Quaternion q = SampleRotation(data.rotationKeys, t);
    if (blending) q = Blend(q, SampleRotation(data.rotationKeys, t2), s);
    local = mathx::MatrixMultiply(local, mathx::MatrixRotationQuaternion(q));
  }
  if (!data.positionKeys.empty()) {
    Vector3 v = SamplePositions(data.positionKeys, t, spline);
    if (blending) v = mathx::Lerp(v, SamplePositions(data.positionKeys, t2, spline), s);
    local = mathx::MatrixMultiply(local, mathx::MatrixTranslation(v.x, v.y, v.z));
  }
  if (!data.matrixKeys.empty()) {
    Matrix m = SampleMatrix(track, data.matrixKeys, t);
    if (blending) m = Lerp(m, SampleMatrix(track, data.matrixKeys, t2), s);
    local = mathx::MatrixMultiply(m, local);
  }
  return local;
}

}  // namespace

namespace {

// The bones' matrices of the current pose: each bone's offset, then its frame's combined matrix.
void PoseSkinMatrices(MeshRecord& mesh) {
  mesh.skinMatrices.resize(mesh.bones.size());
  for (size_t b = 0; b < mesh.bones.size(); ++b) {
    const FrameRecord* frame = b < mesh.boneFrames.size() ? mesh.boneFrames[b] : nullptr;
    mesh.skinMatrices[b] = frame ? mathx::MatrixMultiply(mesh.bones[b].offset, frame->combined) : mesh.bones[b].offset;
  }
}

// Whether the device's blending gives what the CPU does: it turns normals by each matrix's
// inverse transpose and does not divide by w, the CPU by the matrix itself after dividing. The
// two agree for rotations with translations. Matrix keys mixed linearly between two rotations
// shrink a little (a tenth of a percent in common models); rows within half a percent of unit
// length leave the lit colour within one percent.
bool RigidMatrices(const std::vector<Matrix>& matrices) {
  constexpr float kAxisTolerance = 1e-2f, kProjectionTolerance = 1e-4f;
  for (const Matrix& m : matrices) {
    const auto& a = m.m;
    if (std::fabs(a[0][3]) > kProjectionTolerance || std::fabs(a[1][3]) > kProjectionTolerance ||
        std::fabs(a[2][3]) > kProjectionTolerance || std::fabs(a[3][3] - 1.0f) > kProjectionTolerance)
      return false;
    for (int i = 0; i < 3; ++i)
      for (int j = i; j < 3; ++j) {
        const float dot = a[i][0] * a[j][0] + a[i][1] * a[j][1] + a[i][2] * a[j][2];
        if (std::fabs(dot - (i == j ? 1.0f : 0.0f)) > kAxisTolerance) return false;
      }
  }
  return true;
}

// The CPU's skinning of vertexData from the rest pose, by skinMatrices.
bool SkinVertices(MeshRecord& mesh) {
  int table[48];
  MeshVertexComponents(mesh, table);
  // Position and normal are three consecutive floats each, where the format places them.
  const bool hasPosition = table[3] >= 0 && table[5] == table[3] + 2;
  const bool hasNormal = table[10] >= 0 && table[12] == table[10] + 2;
  if (!hasPosition) return false;
  if (mesh.savedVertexData.size() != mesh.vertexData.size()) mesh.savedVertexData = mesh.vertexData;
  // TransformCoord and TransformNormal written out here, in the same order of operations: this
  // loop runs for every weight of every vertex of every skinned object each frame.
  auto point = [](const float* p, const Matrix& m, float w, float* out, bool add) {
    const auto& a = m.m;
    const float h = p[0] * a[0][3] + p[1] * a[1][3] + p[2] * a[2][3] + a[3][3];
    for (int c = 0; c < 3; ++c) {
      const float v = (p[0] * a[0][c] + p[1] * a[1][c] + p[2] * a[2][c] + a[3][c]) / h * w;
      out[c] = add ? v + out[c] : v;
    }
  };
  auto direction = [](const float* n, const Matrix& m, float w, float* out, bool add) {
    const auto& a = m.m;
    for (int c = 0; c < 3; ++c) {
      const float v = (n[0] * a[0][c] + n[1] * a[1][c] + n[2] * a[2][c]) * w;
      out[c] = add ? v + out[c] : v;
    }
  };
  const size_t stride = mesh.vertexSize, positionAt = size_t(table[3]) * 4, normalAt = size_t(table[10]) * 4;
  if (mesh.savedVertexData.size() < size_t(mesh.vertexCount) * stride) return false;
  if (mesh.skinMatrices.size() != mesh.bones.size()) PoseSkinMatrices(mesh);
  std::vector<uint8_t> touched(size_t(mesh.vertexCount), 0);
  for (size_t b = 0; b < mesh.bones.size(); ++b) {
    const BoneRecord& bone = mesh.bones[b];
    const Matrix& m = mesh.skinMatrices[b];
    const size_t n = std::min(bone.vertices.size(), bone.weights.size());
    for (size_t i = 0; i < n; ++i) {
      const int v = bone.vertices[i];
      if (v < 0 || v >= mesh.vertexCount) continue;
      const uint8_t* from = mesh.savedVertexData.data() + size_t(v) * stride;
      uint8_t* to = mesh.vertexData.data() + size_t(v) * stride;
      const bool add = touched[size_t(v)] != 0;
      float in[3], out[3];
      std::memcpy(in, from + positionAt, sizeof in);
      std::memcpy(out, to + positionAt, sizeof out);
      point(in, m, bone.weights[i], out, add);
      std::memcpy(to + positionAt, out, sizeof out);
      if (hasNormal) {
        std::memcpy(in, from + normalAt, sizeof in);
        std::memcpy(out, to + normalAt, sizeof out);
        direction(in, m, bone.weights[i], out, add);
        std::memcpy(to + normalAt, out, sizeof out);
      }
      touched[size_t(v)] = 1;
    }
  }
  return true;
}

}  // namespace

void SkinMesh(MeshRecord& mesh) {
  if (mesh.bones.empty() || mesh.hardwareSkinning || mesh.vertexCount <= 0) return;
  PoseSkinMatrices(mesh);
  if (mesh.buffer.ref && mesh.buffer.ref->vertexBlend) {
    if (RigidMatrices(mesh.skinMatrices)) {
      mesh.skinPending = 1;
      return;
    }
    // From now on the CPU skins this mesh: placed again, in its own format. Its old place stays
    // unused until the buffer goes.
    mesh.cpuSkinningOnly = 1;
    const bool separate = mesh.buffer.ref->vertexNode->separate;
    mesh.buffer.ref.reset();
    AddMeshToBuffers(mesh, separate);
  }
  mesh.skinPending = 0;
  if (!SkinVertices(mesh)) return;
  mesh.verticesChanged = 1;
  RefreshMeshVertices(mesh);
}

void EnsureSkinned(const MeshRecord& mesh) {
  if (!mesh.skinPending) return;
  // The pose is a cache of the bones' state, brought up to date for whoever reads it.
  auto& skinned = const_cast<MeshRecord&>(mesh);
  skinned.skinPending = 0;
  SkinVertices(skinned);
}

namespace {

// A vertex-animated mesh shows the pose of the current frame.
void ShowVertexFrame(MeshRecord& mesh, float t) {
  const auto& frames = mesh.vertexAnimation.frames;
  if (frames.empty() || !mesh.bones.empty()) return;
  const size_t k = FrameIndex(t, frames.size());
  const MeshRecord* pose = frames[k] ? frames[k]->mesh.get() : nullptr;
  if (!pose || pose->vertexData.size() != mesh.vertexData.size() || pose->vertexSize != mesh.vertexSize) return;
  mesh.vertexData = pose->vertexData;
  mesh.verticesChanged = 1;
  RefreshMeshVertices(mesh);
}

}  // namespace

void UpdatePose(ObjectRecord& object) {
  AnimationState& a = object.animationState;
  for (FrameRecord* frame : object.frameList) {
    frame->matrixValid = 0;
    frame->posedByTrack = 0;
  }
  if (const AnimationSet* set = object.animation.get()) {
    const bool blending = a.blending != 0;
    const float t = blending ? a.blendStart : a.currentFrame;
    for (const auto& track : set->tracks)
      if (track->target) {
        track->target->local = PoseTrack(*track, *track->target, t, blending, a.blendTarget, a.blendProgress);
        track->target->posedByTrack = 1;
      }
  }
  // The frames no track poses keep their own matrix (a model's frames are mostly bones, which
  // tracks pose).
  for (FrameRecord* frame : object.frameList)
    if (!frame->posedByTrack) frame->local = mathx::MatrixMultiply(frame->user, frame->base);
  if (!object.transform.frozen) {
    for (FrameRecord* frame : object.frameList) {
      frame->combined = frame->parent ? mathx::MatrixMultiply(frame->local, frame->parent->combined) : frame->local;
      if (frame->combined.m[3][3] == 0.0f) frame->combined.m[3][3] = 1.0f;
    }
  }
  const bool changed = a.frameChanged || a.currentFrame != a.previousFrame || a.blendProgress != a.previousProgress;
  if (changed)
    for (MeshRecord* mesh : object.meshList) {
      SkinMesh(*mesh);
      ShowVertexFrame(*mesh, a.currentFrame);
    }
  a.previousFrame = a.currentFrame;
  a.previousProgress = a.blendProgress;
  a.frameChanged = 0;
}

void ComputeFrameBounds(ObjectRecord& object) {
  AnimationSet* set = object.animation.get();
  if (!set) return;
  AnimationState& a = object.animationState;
  // Posing every frame of a very long animation would stall the program; such objects keep
  // the bounds of their current pose.
  if (a.totalFrames < 0 || a.totalFrames > kMaxBoundsFrames) return;
  const AnimationState saved = a;
  const size_t frames = size_t(a.totalFrames) + 1;
  auto bounds = std::make_shared<FrameBounds>();
  bounds->min.resize(frames), bounds->max.resize(frames), bounds->centre.resize(frames), bounds->radius.resize(frames);
  const CollisionShape collision = object.collision;
  for (size_t f = 0; f < frames; ++f) {
    a.blending = 0;
    a.currentFrame = float(f);
    a.frameChanged = 1;
    UpdatePose(object);
    ComputeBounds(object);
    bounds->min[f] = object.collision.min;
    bounds->max[f] = object.collision.max;
    bounds->centre[f] = object.collision.centre;
    bounds->radius[f] = object.collision.radius;
  }
  set->bounds = std::move(bounds);
  object.collision = collision;
  a = saved;
  a.frameChanged = 1;
}

// ---- per-frame advance ----------------------------------------------------------------------

void AdvanceAnimation(ObjectRecord& object) {
  AnimationState& a = object.animationState;
  if (a.playing) {
    a.currentFrame += a.speed;
    if (a.currentFrame >= a.endFrame && a.speed >= 0.0f) {
      if (a.looping)
        a.currentFrame = a.startFrame;
      else
        a.playing = 0;
    }
    if (a.speed < 0.0f && a.startFrame > a.currentFrame) {
      if (a.looping)
        a.currentFrame = a.endFrame;
      else
        a.playing = 0;
    }
  } else if (a.blending) {
    a.blendProgress += a.interpolationSpeed;
    if (a.blendProgress >= 1.0f) {
      a.blending = 0;
      a.blendProgress = 1.0f;
      a.currentFrame = a.blendTarget;
    }
  }
  if (a.currentFrame != a.previousFrame) a.frameChanged = 1;
  const AnimationSet* set = object.animation.get();
  if (set && set->bounds && !set->bounds->radius.empty()) {
    const FrameBounds& bounds = *set->bounds;
    const size_t k = FrameIndex(a.currentFrame, bounds.radius.size());
    if (bounds.min.size() > k && bounds.max.size() > k && bounds.centre.size() > k) {
      CollisionShape& c = object.collision;
      c.min = bounds.min[k], c.max = bounds.max[k], c.centre = bounds.centre[k];
      c.radius = bounds.radius[k];
      if (!object.meshList.empty()) {
        CollisionShape& b = object.meshList[0]->bounds;
        b.min = c.min, b.max = c.max, b.centre = c.centre, b.radius = c.radius;
      }
    }
  }
}

}  // namespace zarvo::objects
