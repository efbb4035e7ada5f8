// Animation keys and vertex-animation frames of converted models.
#include <algorithm>

#include "objects/model_loading.h"

namespace zarvo::objects {

int32_t FillTrackKeys(AnimationTrack&, const models::Animation& animation) {
  uint32_t last = 0;
  for (const auto& k : animation.positionKeys) last = std::max(last, k.time);
  for (const auto& k : animation.rotationKeys) last = std::max(last, k.time);
  for (const auto& k : animation.scaleKeys) last = std::max(last, k.time);
  for (const auto& k : animation.matrixKeys) last = std::max(last, k.time);
  return int32_t(std::min<uint32_t>(last, 0x7FFFFFFF));
}

void StoreVertexAnimation(MeshRecord&, std::vector<std::unique_ptr<FrameRecord>>) {}

}  // namespace zarvo::objects
