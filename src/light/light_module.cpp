// Numbered device lights and the scene-wide lighting states: ambient, fog, specular and the
// renormalisation of normals.
#include <bit>
#include <cmath>

#include "common/idlist.h"
#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "light/light_services.h"
#include "light/module.h"
#include "maths/vector_services.h"
#include "platform/gfx/device.h"
#include "platform/mathx/mathx.h"
#include "zarvo/light.h"

namespace zarvo::light {

namespace {

constexpr ErrorCode kErrorLightNumber = kLightNumberIllegal;
constexpr ErrorCode kErrorLightExists = kLightAlreadyExists;
constexpr ErrorCode kErrorLightMissing = kLightNotFound;
constexpr ErrorCode kErrorLightZero = kLightZeroFixed;
constexpr ErrorCode kErrorVectorMissing = kVectorNotFound;
// Pi over 180: degrees times this gives radians.
constexpr float kDegToRad = 0.017453292f;

// One static instance holds the module's lights and scene states; Constructor and Destructor
// restore the same defaults as these initialisers.
struct LightState {
  IdList<LightRecord> lights;
  int ambientLevel = 25;
  int ambient[3] = {255, 255, 255};
  int fog[3] = {0, 0, 0};
  float fogStart = 0.0f;
  float fogEnd = 3000.0f;
  // Matches ApplyAmbient for level 25 and white: 255 * 0.25 = 63.75 truncates to 63, 0x3F per
  // channel, with full alpha.
  uint32_t ambientState = 0xFF3F3F3Fu;
  gfx::Device* device = nullptr;
  CoreData* core = nullptr;
};

LightState& State() {
  static LightState state;
  return state;
}

// Without a device, only the stored record changes.
void Send(int id, const LightRecord& r) {
  if (gfx::Device* d = State().device) d->SetLight(static_cast<uint32_t>(id), &r.d3dLight);
}

void SetState(gfx::RenderStateType state, uint32_t value) {
  if (gfx::Device* d = State().device) d->SetRenderState(state, value);
}

// Each channel is masked to its low byte, so 300 packs as 44; the top byte stays 0.
uint32_t PackRgb(const int rgb[3]) {
  return (uint32_t(rgb[0] & 0xFF) << 16) | (uint32_t(rgb[1] & 0xFF) << 8) | uint32_t(rgb[2] & 0xFF);
}

// The number check of most commands (negative numbers included), then existence.
LightRecord* Checked(int id) {
  // Casting to unsigned turns negatives into large values, so one comparison rejects anything
  // below 0 or above kMaxLightId while allowing light 0.
  if (static_cast<uint32_t>(id) > static_cast<uint32_t>(kMaxLightId)) {
    RaiseRuntimeError(kErrorLightNumber);
    return nullptr;
  }
  LightRecord* r = State().lights.Find(id);
  if (!r) RaiseRuntimeError(kErrorLightMissing);
  return r;
}

// The stored-only setters test existence alone.
LightRecord* Existing(int id) {
  // No number check here: an id outside the range is simply not found.
  LightRecord* r = State().lights.Find(id);
  if (!r) RaiseRuntimeError(kErrorLightMissing);
  return r;
}

// Attenuation from range: 1 / (range / 3)^2, so the light falls to a tenth at its range. A
// range of 0 (or less) reaches nothing, instead of an infinite factor.
void SetRangeFields(LightRecord& r) {
  // Worked: range 300 gives q = 100 and Attenuation2 = 0.0001; at distance 300, the factor 1 / (1
  // + 0.0001 * 90000) is 1/10.
  const float range = r.range > 0.0f ? r.range : 0.0f;
  r.d3dLight.Range = range;
  r.d3dLight.Attenuation0 = 1.0f;
  const float q = range / 3.0f;
  r.d3dLight.Attenuation2 = range > 0.0f ? 1.0f / (q * q) : 0.0f;
}

void MakeDirectional(int id, LightRecord& r, float dx, float dy, float dz) {
  // kind is what GetLightKind reports: 1 directional, 2 point, 3 spot.
  r.kind = 1;
  r.d3dLight = gfx::Light{};
  r.d3dLight.Type = gfx::D3DLIGHT_DIRECTIONAL;
  r.d3dLight.Diffuse = {1, 1, 1, 0};
  r.d3dLight.Direction = {dx, dy, dz};
  // A directional light gets a fixed range of 5000 and leaves the record's range as it was.
  r.d3dLight.Range = 5000.0f;
  r.d3dLight.Attenuation0 = 1.0f;
  Send(id, r);
}

void MakePoint(int id, LightRecord& r, float x, float y, float z) {
  r.kind = 2;
  r.d3dLight = gfx::Light{};
  r.d3dLight.Type = gfx::D3DLIGHT_POINT;
  r.d3dLight.Diffuse = {1, 1, 1, 0};
  r.d3dLight.Position = {x, y, z};
  SetRangeFields(r);
  r.d3dLight.Specular = {1, 1, 1, 1};
  Send(id, r);
}

void AddLight(int id) {
  auto record = std::make_unique<LightRecord>();
  LightRecord& r = *State().lights.AddOrReplace(id, std::move(record));
  // Light 0 starts directional; every other new light starts as a point light at the origin. Both
  // are enabled on the device, so a new light shines at once.
  if (id == 0) MakeDirectional(0, r, 0.1f, -0.7f, 0.2f);
  else MakePoint(id, r, 0, 0, 0);
  if (gfx::Device* d = State().device) d->LightEnable(static_cast<uint32_t>(id), 1);
}

gfx::Vector3 DirectionFromAngles(float ax, float ay, float az) {
  // The forward axis (0, 0, 1) is transformed by the X, Y and Z rotations multiplied in that
  // order; all angles 0 leave it at (0, 0, 1).
  const mathx::Matrix rot = mathx::MatrixMultiply(
      mathx::MatrixMultiply(mathx::MatrixRotationX(ax * kDegToRad), mathx::MatrixRotationY(ay * kDegToRad)),
      mathx::MatrixRotationZ(az * kDegToRad));
  const mathx::Vector3 d = mathx::TransformCoord(mathx::Vector3{0, 0, 1}, rot);
  return {d.x, d.y, d.z};
}

void ApplyAmbient() {
  LightState& s = State();
  const double share = s.ambientLevel / 100.0;
  uint32_t channel[3];
  for (int i = 0; i < 3; ++i)
    channel[i] = static_cast<uint32_t>(static_cast<int64_t>(static_cast<float>(s.ambient[i] * share)));
  s.ambientState = 0xFF000000u | ((channel[0] & 0xFF) << 16) | ((channel[1] & 0xFF) << 8) | (channel[2] & 0xFF);
  SetState(gfx::D3DRS_AMBIENT, s.ambientState);
}

void SetFogDistances() {
  // Render states take fog distances as the bit pattern of the float.
  SetState(gfx::D3DRS_FOGSTART, std::bit_cast<uint32_t>(State().fogStart));
  SetState(gfx::D3DRS_FOGEND, std::bit_cast<uint32_t>(State().fogEnd));
}

bool VectorPresent(int vector) {
  if (maths::VectorExists(vector)) return true;
  RaiseRuntimeError(kErrorVectorMissing);
  return false;
}

bool Constructor() {
  LightState& s = State();
  s.device = display::GetDisplayDevice();
  s.fogStart = 0.0f;
  s.fogEnd = 3000.0f;
  s.ambientLevel = 25;
  s.ambient[0] = s.ambient[1] = s.ambient[2] = 255;
  s.fog[0] = s.fog[1] = s.fog[2] = 0;
  // Light 0 exists from construction, which is why CreateLight and DestroyLight refuse it.
  AddLight(0);
  ApplyAmbient();
  SetState(gfx::D3DRS_FOGENABLE, 0);
  return true;
}

void FreeLights() { State().lights.Clear(); }

void Destructor() {
  // The engine may start again in this process: nothing of this run carries over.
  LightState& s = State();
  FreeLights();
  s.ambientLevel = 25;
  s.ambient[0] = s.ambient[1] = s.ambient[2] = 255;
  s.fog[0] = s.fog[1] = s.fog[2] = 0;
  s.fogStart = 0.0f;
  s.fogEnd = 3000.0f;
  s.ambientState = 0xFF3F3F3Fu;
  s.device = nullptr;
  s.core = nullptr;
}

void PassCoreData(CoreData* core, int) {
  State().core = core;
  // Matches the fog that Constructor switches off.
  if (core) core->fogFlag = 0;
}

void RefreshD3D(int mode) {
  // Mode 0 frees every light record. Mode 1 rebuilds the defaults through Constructor, so after it
  // only light 0 exists, fog is off and the ambient is back to its default. The core pointer is
  // saved and passed again to reset its fog flag.
  if (mode == 0) {
    FreeLights();
  } else if (mode == 1) {
    CoreData* core = State().core;
    Constructor();
    PassCoreData(core, 0);
  }
}

}  // namespace

const LightRecord* GetLightRecord(int id) { return State().lights.Find(id); }
uint32_t GetSceneAmbient() { return State().ambientState; }
uint32_t GetStoredFogColor() { return PackRgb(State().fog); }
float GetFogStart() { return State().fogStart; }
float GetFogEnd() { return State().fogEnd; }

void Register(ModuleHooks& hooks) {
  ModuleEntry& e = hooks.Module(ModuleId::Lights);
  e.Constructor = &Constructor;
  e.Destructor = &Destructor;
  e.PassCoreData = &PassCoreData;
  e.RefreshD3D = &RefreshD3D;
  hooks.present[static_cast<int>(ModuleId::Lights)] = true;
}

}  // namespace zarvo::light

namespace zarvo {
using namespace light;

void CreateLight(int id) {
  if (id == 0) return RaiseRuntimeError(kErrorLightZero);
  if (id < 1 || id > kMaxLightId) return RaiseRuntimeError(kErrorLightNumber);
  // An existing number is refused rather than replaced, although AddLight itself would replace it.
  if (State().lights.Find(id)) return RaiseRuntimeError(kErrorLightExists);
  AddLight(id);
}

void DestroyLight(int id) {
  if (id == 0) return RaiseRuntimeError(kErrorLightZero);
  if (id < 1 || id > kMaxLightId) return RaiseRuntimeError(kErrorLightNumber);
  if (!State().lights.Find(id)) return RaiseRuntimeError(kErrorLightMissing);
  // The device stops using the slot before the record goes.
  if (gfx::Device* d = State().device) d->LightEnable(static_cast<uint32_t>(id), 0);
  State().lights.Remove(id);
}

int LightExists(int id) {
  if (static_cast<uint32_t>(id) > static_cast<uint32_t>(kMaxLightId)) {
    RaiseRuntimeError(kErrorLightNumber);
    return 0;
  }
  // Light 0 passes the number check, so it normally reports 1.
  return State().lights.Find(id) ? 1 : 0;
}

void MakeLightDirectional(int id, float dx, float dy, float dz) {
  if (LightRecord* r = Checked(id)) MakeDirectional(id, *r, dx, dy, dz);
}

void MakeLightPoint(int id, float x, float y, float z) {
  if (LightRecord* r = Checked(id)) MakePoint(id, *r, x, y, z);
}

void MakeLightSpot(int id, float inner, float outer) {
  LightRecord* r = Checked(id);
  if (!r) return;
  r->kind = 3;
  r->d3dLight = gfx::Light{};
  r->d3dLight.Type = gfx::D3DLIGHT_SPOT;
  r->d3dLight.Diffuse = {1, 1, 1, 0};
  r->d3dLight.Direction = {0, -1, 0};
  SetRangeFields(*r);
  // Spot lights keep the range but drop the squared attenuation that SetRangeFields set; the cone
  // angles arrive in degrees, and the direction starts straight down.
  r->d3dLight.Attenuation2 = 0.0f;
  r->d3dLight.Theta = inner * kDegToRad;
  r->d3dLight.Phi = outer * kDegToRad;
  r->d3dLight.Falloff = 1.0f;
  r->d3dLight.Specular = {1, 1, 1, 1};
  Send(id, *r);
}

void SetLightRange(int id, float range) {
  LightRecord* r = Checked(id);
  if (!r) return;
  // The raw value is stored and returned by GetLightRange, while the device gets 0 for a negative
  // range.
  r->range = range;
  SetRangeFields(*r);
  Send(id, *r);
}

void SetLightPosition(int id, float x, float y, float z) {
  if (LightRecord* r = Checked(id)) {
    r->d3dLight.Position = {x, y, z};
    Send(id, *r);
  }
}

void SetLightAngles(int id, float ax, float ay, float az) {
  if (LightRecord* r = Checked(id)) {
    r->d3dLight.Direction = DirectionFromAngles(ax, ay, az);
    Send(id, *r);
  }
}

void AimLightAt(int id, float x, float y, float z) {
  if (LightRecord* r = Checked(id)) {
    // The direction points from the stored position towards (x, y, z) and is normalised.
    const gfx::Vector3& p = r->d3dLight.Position;
    const mathx::Vector3 d = mathx::Normalize(mathx::Vector3{x - p.x, y - p.y, z - p.z});
    r->d3dLight.Direction = {d.x, d.y, d.z};
    Send(id, *r);
  }
}

void SetLightColor(int id, uint32_t colour) {
  if (LightRecord* r = Checked(id)) {
    // The colour is 0xRRGGBB and its top byte is ignored: 0xFF8000 gives 1, about 0.502 and 0.
    r->d3dLight.Diffuse.r = float((colour >> 16) & 0xFF) / 255.0f;
    r->d3dLight.Diffuse.g = float((colour >> 8) & 0xFF) / 255.0f;
    r->d3dLight.Diffuse.b = float(colour & 0xFF) / 255.0f;
    Send(id, *r);
  }
}

void SetLightColorRGB(int id, int red, int green, int blue) {
  if (LightRecord* r = Checked(id)) {
    r->d3dLight.Diffuse.r = float(red) / 255.0f;
    r->d3dLight.Diffuse.g = float(green) / 255.0f;
    r->d3dLight.Diffuse.b = float(blue) / 255.0f;
    Send(id, *r);
  }
}

void SetLightSpecular(int id, float alpha, float red, float green, float blue) {
  // The stored-only setters change the record without sending it; ApplyLight or any setter that
  // sends pushes the change. Alpha comes first in the arguments but last in the colour.
  if (LightRecord* r = Existing(id)) r->d3dLight.Specular = {red, green, blue, alpha};
}

void SetLightAmbient(int id, float alpha, float red, float green, float blue) {
  if (LightRecord* r = Existing(id)) r->d3dLight.Ambient = {red, green, blue, alpha};
}

void SetLightFalloff(int id, float value) {
  if (LightRecord* r = Existing(id)) r->d3dLight.Falloff = value;
}

void SetLightAttenuation0(int id, float value) {
  if (LightRecord* r = Existing(id)) r->d3dLight.Attenuation0 = value;
}

void SetLightAttenuation1(int id, float value) {
  if (LightRecord* r = Existing(id)) r->d3dLight.Attenuation1 = value;
}

void SetLightAttenuation2(int id, float value) {
  if (LightRecord* r = Existing(id)) r->d3dLight.Attenuation2 = value;
}

void ApplyLight(int id) {
  // Pushes the whole stored record to the device, including stored-only changes.
  if (LightRecord* r = Checked(id)) Send(id, *r);
}

void EnableLight(int id) {
  if (LightRecord* r = Checked(id)) {
    if (gfx::Device* d = State().device) d->LightEnable(static_cast<uint32_t>(id), 1);
    // enabled follows the call even without a device.
    r->enabled = 1;
  }
}

void DisableLight(int id) {
  if (LightRecord* r = Checked(id)) {
    if (gfx::Device* d = State().device) d->LightEnable(static_cast<uint32_t>(id), 0);
    r->enabled = 0;
  }
}

int GetLightKind(int id) {
  const LightRecord* r = Checked(id);
  return r ? r->kind : -1;
}

float GetLightPositionX(int id) { const LightRecord* r = Checked(id); return r ? r->d3dLight.Position.x : 0.0f; }
float GetLightPositionY(int id) { const LightRecord* r = Checked(id); return r ? r->d3dLight.Position.y : 0.0f; }
float GetLightPositionZ(int id) { const LightRecord* r = Checked(id); return r ? r->d3dLight.Position.z : 0.0f; }
float GetLightDirectionX(int id) { const LightRecord* r = Checked(id); return r ? r->d3dLight.Direction.x : 0.0f; }
float GetLightDirectionY(int id) { const LightRecord* r = Checked(id); return r ? r->d3dLight.Direction.y : 0.0f; }
float GetLightDirectionZ(int id) { const LightRecord* r = Checked(id); return r ? r->d3dLight.Direction.z : 0.0f; }
int GetLightEnabled(int id) { const LightRecord* r = Checked(id); return r && r->enabled == 1 ? 1 : 0; }
float GetLightRange(int id) { const LightRecord* r = Checked(id); return r ? r->range : 0.0f; }

void SetLightPositionFromVector(int id, int vector) {
  LightRecord* r = Checked(id);
  // The light is checked before the vector, so only the first missing one raises an error.
  if (!r || !VectorPresent(vector)) return;
  mathx::Vector3 v;
  maths::GetVector3(&v, vector);
  r->d3dLight.Position = {v.x, v.y, v.z};
  Send(id, *r);
}

void SetLightAnglesFromVector(int id, int vector) {
  LightRecord* r = Checked(id);
  if (!r || !VectorPresent(vector)) return;
  mathx::Vector3 v;
  maths::GetVector3(&v, vector);
  r->d3dLight.Direction = DirectionFromAngles(v.x, v.y, v.z);
  Send(id, *r);
}

void StoreLightPositionInVector(int vector, int id) {
  LightRecord* r = Checked(id);
  if (!r || !VectorPresent(vector)) return;
  // The vector number comes first in these commands, the reverse of the setters.
  zarvo::SetVector3(vector, r->d3dLight.Position.x, r->d3dLight.Position.y, r->d3dLight.Position.z);
}

void StoreLightDirectionInVector(int vector, int id) {
  LightRecord* r = Checked(id);
  if (!r || !VectorPresent(vector)) return;
  zarvo::SetVector3(vector, r->d3dLight.Direction.x, r->d3dLight.Direction.y, r->d3dLight.Direction.z);
}

void SetAmbientLevel(int percent) {
  // The percentage is not range-checked; ApplyAmbient shows what values above 100 do.
  State().ambientLevel = percent;
  ApplyAmbient();
}

void SetAmbientColor(uint32_t colour) {
  LightState& s = State();
  s.ambient[0] = int((colour >> 16) & 0xFF);
  s.ambient[1] = int((colour >> 8) & 0xFF);
  s.ambient[2] = int(colour & 0xFF);
  ApplyAmbient();
}

void EnableFog() {
  LightState& s = State();
  if (s.core) s.core->fogFlag = 1;
  SetState(gfx::D3DRS_FOGENABLE, 1);
  // The stored RGB fog colour is sent, not one set by SetFogColor.
  SetState(gfx::D3DRS_FOGCOLOR, PackRgb(s.fog));
  SetState(gfx::D3DRS_FOGVERTEXMODE, gfx::D3DFOG_LINEAR);
  SetFogDistances();
}

void DisableFog() {
  if (State().core) State().core->fogFlag = 0;
  SetState(gfx::D3DRS_FOGENABLE, 0);
}

// Sent only and never stored, so GetStoredFogColor and the next EnableFog ignore it.
void SetFogColor(uint32_t colour) { SetState(gfx::D3DRS_FOGCOLOR, colour); }

void SetFogColorRGB(int red, int green, int blue) {
  LightState& s = State();
  s.fog[0] = red;
  s.fog[1] = green;
  s.fog[2] = blue;
  SetState(gfx::D3DRS_FOGCOLOR, PackRgb(s.fog));
}

void SetFogEnd(int distance) {
  // The start distance stays as it was set before.
  State().fogEnd = float(distance);
  SetFogDistances();
}

void SetFogRange(int start, int end) {
  State().fogStart = float(start);
  State().fogEnd = float(end);
  SetFogDistances();
}

void EnableSpecular() { SetState(gfx::D3DRS_SPECULARENABLE, 1); }
void DisableSpecular() { SetState(gfx::D3DRS_SPECULARENABLE, 0); }
void EnableNormalization() { SetState(gfx::D3DRS_NORMALIZENORMALS, 1); }
void DisableNormalization() { SetState(gfx::D3DRS_NORMALIZENORMALS, 0); }

}  // namespace zarvo
