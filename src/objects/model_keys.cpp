// Animation keys and vertex-animation frames of converted models.
#include <algorithm>

#include "objects/model_loading.h"

namespace zarvo::objects {

namespace {

Vector3 ToVector(const models::Vec3& v) { return {v.x, v.y, v.z}; }

// Keys in time order, with each key's change per frame towards the next (the last key none).
template <typename Key, typename Source, typename Convert, typename Delta>
std::vector<Key> MakeKeys(const std::vector<Source>& source, Convert convert, Delta delta) {
  // The caller's list is copied before sorting, so it stays unchanged. A stable sort keeps keys
  // with equal times in their file order.
  std::vector<Source> sorted = source;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Source& a, const Source& b) { return a.time < b.time; });
  std::vector<Key> keys;
  keys.reserve(sorted.size());
  for (const Source& s : sorted) keys.push_back(convert(s));
  // The condition `i + 1 < keys.size()` cannot underflow when the list is empty. The last key is
  // never visited, so it keeps the delta its convert step gave it.
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    // After sorting, the next time is never smaller, so this unsigned difference does not wrap.
    // For example, keys at times 10 and 30 give a span of 20 and a per-frame factor of 0.05, so
    // values 0 and 4 give a delta of 0.2.
    const uint32_t span = keys[i + 1].time - keys[i].time;
    // Keys sharing a time have a span of zero. They are skipped to avoid dividing by zero and keep
    // their default delta.
    if (span) delta(keys[i], keys[i + 1], 1.0f / float(span));
  }
  return keys;
}

// Shared by position and scale keys. It is the linear change per frame, on each axis.
void VectorDelta(PositionKey& key, const PositionKey& next, float perFrame) {
  key.delta = {(next.value.x - key.value.x) * perFrame, (next.value.y - key.value.y) * perFrame,
               (next.value.z - key.value.z) * perFrame};
}

}  // namespace

int32_t FillTrackKeys(AnimationTrack& track, const models::Animation& animation) {
  // The delta starts empty and is filled by MakeKeys, except on the last key and on keys whose
  // next key has the same time.
  auto vectorKey = [](const models::TimedKey<models::Vec3>& k) { return PositionKey{k.time, ToVector(k.value), {}}; };
  track.positionKeys = MakeKeys<PositionKey>(animation.positionKeys, vectorKey, VectorDelta);
  track.scaleKeys = MakeKeys<PositionKey>(animation.scaleKeys, vectorKey, VectorDelta);
  track.rotationKeys = MakeKeys<RotationKey>(
      animation.rotationKeys,
      [](const models::TimedKey<models::Quaternion>& k) {
        return RotationKey{k.time, mathx::Quaternion{k.value.x, k.value.y, k.value.z, k.value.w}};
      },
      [](RotationKey&, const RotationKey&, float) {});
  track.matrixKeys = MakeKeys<MatrixKey>(
      animation.matrixKeys,
      [](const models::TimedKey<models::Matrix>& k) {
        MatrixKey key;
        key.time = k.time;
        std::copy(std::begin(k.value.m), std::end(k.value.m), key.matrix.data());
        return key;
      },
      [](MatrixKey& key, const MatrixKey& next, float perFrame) {
        // Each of the 16 elements gets its own linear change per frame, computed like VectorDelta.
        for (int i = 0; i < 16; ++i) key.delta.data()[i] = (next.matrix.data()[i] - key.matrix.data()[i]) * perFrame;
      });
  // Spline positions give interpolation 0; anything else gives 1.
  track.interpolation = animation.splinePositions ? 0 : 1;
  uint32_t last = 0;
  // All four lists are scanned, because any of them may be empty and the longest one sets the
  // track length.
  for (const auto& k : track.positionKeys) last = std::max(last, k.time);
  for (const auto& k : track.rotationKeys) last = std::max(last, k.time);
  for (const auto& k : track.scaleKeys) last = std::max(last, k.time);
  for (const auto& k : track.matrixKeys) last = std::max(last, k.time);
  // The clamp keeps the result non-negative as an int32_t: a last time of 0x80000000 returns
  // 0x7FFFFFFF.
  return int32_t(std::min<uint32_t>(last, 0x7FFFFFFF));
}

void StoreVertexAnimation(MeshRecord& mesh, std::vector<std::unique_ptr<FrameRecord>> frames) {
  // The mesh takes ownership of the frames and replaces any it held before.
  mesh.vertexAnimation.frames = std::move(frames);
}

}  // namespace zarvo::objects
