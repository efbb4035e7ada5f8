// Keyframe animation of frames, blending, skinning and the per-frame advance of animations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <unordered_set>

#include "objects/module.h"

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
      track->target = nullptr;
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
  const AnimationTrack& data = track.sharedSource ? *track.sharedSource : track;
  return std::max(data.matrixSets - 1, 0);
}

void DetachSharedTracks(ObjectRecord& dying) {
  std::unordered_set<const AnimationTrack*> tracks;
  for (const AnimationSet* set = dying.animation.get(); set; set = set->next.get())
    for (const auto& track : set->tracks) tracks.insert(track.get());
  if (tracks.empty()) return;
  for (auto& [id, object] : State().objects) {
    if (!object || object.get() == &dying) continue;
    for (AnimationSet* set = object->animation.get(); set; set = set->next.get())
      for (auto& track : set->tracks) {
        if (!track->sharedSource || !tracks.count(track->sharedSource)) continue;
        const AnimationTrack& source = *track->sharedSource;
        track->matrixKeys = source.matrixKeys;
        track->matrices = source.matrices;
        track->matrixIndices = source.matrixIndices;
        track->matrixSets = source.matrixSets;
        track->matricesPerSet = source.matricesPerSet;
        track->sharedSource = nullptr;
      }
  }
}

}  // namespace zarvo::objects

namespace zarvo::objects {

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
}

}  // namespace zarvo::objects
