// What the light module offers the other 3D modules: its records, and the scene states it keeps
// on the device (ambient, fog). Lights are sent to the device as they change; a renderer draws
// with whatever the device holds and reads CoreData's fog flag for whether fog is on.
#pragma once

#include <cstdint>

#include "platform/gfx/types.h"

namespace zarvo::light {

constexpr int kMaxLightId = 22000000;

struct LightRecord {
  gfx::Light d3dLight;   // exactly as handed to the device
  int32_t kind = 1;      // 1 directional, 2 point, 3 spot
  uint8_t enabled = 1;
  float range = 1000.0f;  // kept apart: a directional light carries its own fixed range
};

// The light's record, or null (no error).
const LightRecord* GetLightRecord(int light);
// The ambient state the scene commands last applied (D3DRS_AMBIENT's value).
uint32_t GetSceneAmbient();
// The packed colour the next EnableFog applies.
uint32_t GetStoredFogColor();
float GetFogStart();
float GetFogEnd();

}  // namespace zarvo::light
