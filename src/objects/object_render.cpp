// Drawing objects: the per-frame preparation, the draw lists and the passes the core calls in
// every camera view, with the render states each mesh asks for.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "camera/camera_services.h"
#include "core/coredata.h"
#include "images/image_lookups.h"
#include "objects/module.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"

namespace zarvo::objects {

namespace {

// Vertical angle in degrees that DrawOverlayPass gives objects locked to the camera; DrawObject
// leaves these objects' own field of view unapplied, so this angle holds while they draw.
constexpr float kLockedFieldOfView = 61.962135f;
// Largest primitive count per draw when Draw splits a non-indexed draw that the device refused.
constexpr uint32_t kPrimitivesPerPiece = 21845;

gfx::Matrix ToGfx(const Matrix& m) {
  gfx::Matrix g;
  std::memcpy(g.m, m.m, sizeof g.m);
  return g;
}
Matrix FromGfx(const gfx::Matrix& g) {
  Matrix m;
  std::memcpy(m.m, g.m, sizeof m.m);
  return m;
}
// Float render and sampler states travel as the raw bits of the float in a 32-bit value, not as a
// converted integer.
uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// The camera whose pass is being drawn; outside the camera loop the camera module's current
// camera (the core's field follows CreateCamera, which does not select the new camera).
int CurrentCamera() {
  const int camera = camera::GetRenderCamera();
  return camera >= 0 ? camera : camera::CurrentCameraNumber();
}

// A camera outside 0..31 has no bit in the 32-bit mask, so every object counts as seen there.
// Example: camera 3 with cameraMask 0b1000 is seen; with mask 0b0100 it is not.
bool SeenByCamera(const ObjectRecord& object) {
  const int camera = CurrentCamera();
  if (camera < 0 || camera >= 32) return true;
  return ((object.cameraMask >> camera) & 1u) != 0;
}

// Adds to the core's per-frame counters; with no core data nothing is counted, but drawing goes
// on.
void CountDraw(uint32_t primitives) {
  if (CoreData* core = State().core) {
    core->polygonsDrawn += int32_t(primitives);
    core->drawCalls += 1;
  }
}

// Sets a render state unless the cache says it already holds the value.
void SetCached(gfx::Device& d, int& cached, gfx::RenderStateType state, uint32_t value) {
  // The cache is only as good as its last write: a field that other code sets to a value no state
  // takes (such as -1) makes the next call send the state again.
  if (cached == int(value)) return;
  cached = int(value);
  d.SetRenderState(state, value);
}

// ---- field of view --------------------------------------------------------------------------

// The projection of the pass with another vertical field of view, the aspect and depth range
// kept: the camera's own lens is left as it is.
void ApplyFieldOfView(float degrees) {
  // Derives the projection from passProjection each time, so repeated calls never compound scales.
  ObjectManager& m = State().manager;
  gfx::Device* d = Device();
  // lastFieldOfView starts at 0 in each pass, and passProjection is already on the device then, so
  // a call with 0 before any other angle changes nothing.
  if (!d || degrees == m.lastFieldOfView) return;
  m.lastFieldOfView = degrees;
  // Zero or a negative angle restores the pass's own projection unchanged.
  if (degrees <= 0.0f) {
    d->SetTransform(gfx::D3DTS_PROJECTION, &m.passProjection);
    return;
  }
  gfx::Matrix p = m.passProjection;
  // Example: 60 degrees gives tan(30°) ≈ 0.577, so yScale ≈ 1.732.
  const float yScale = 1.0f / std::tan(degrees * 0.017453292f / 2.0f);
  // Keeps the lens's width-to-height ratio: if m00 was 1.5 and m11 was 2, x becomes 0.75 × yScale.
  // A zero m11 falls back to a ratio of 1.
  const float aspectScale = p.m[1][1] != 0.0f ? p.m[0][0] / p.m[1][1] : 1.0f;
  p.m[1][1] = yScale;
  p.m[0][0] = yScale * aspectScale;
  d->SetTransform(gfx::D3DTS_PROJECTION, &p);
}

// ---- pass set-up ----------------------------------------------------------------------------

void BeginPass() {
  // Must run at the start of each pass: the later passes read passView, passProjection, the saved
  // ambient and fog colour and the default cull mode that it records here.
  ObjectManager& m = State().manager;
  gfx::Device* d = Device();
  // The cache is cleared even without a device, so no stale entry survives into the next pass.
  ResetStateCache();
  if (!d) return;
  // A view mirrored in a clip plane turns every triangle over.
  m.defaultCullMode = camera::IsMirroredPass() || InReflectedView() ? gfx::D3DCULL_CW : gfx::D3DCULL_CCW;
  d->GetTransform(gfx::D3DTS_PROJECTION, &m.passProjection);
  d->GetTransform(gfx::D3DTS_VIEW, &m.passView);
  m.lastFieldOfView = 0.0f;
  d->GetRenderState(gfx::D3DRS_AMBIENT, &m.savedAmbient);
  d->GetRenderState(gfx::D3DRS_FOGCOLOR, &m.savedFogColour);
  d->SetRenderState(gfx::D3DRS_FILLMODE, gfx::D3DFILL_SOLID);
  d->SetRenderState(gfx::D3DRS_LIGHTING, 1);
  d->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  d->SetRenderState(gfx::D3DRS_AMBIENT, m.savedAmbient);
  d->SetRenderState(gfx::D3DRS_ALPHATESTENABLE, 0);
  d->SetRenderState(gfx::D3DRS_ALPHAFUNC, gfx::D3DCMP_ALWAYS);
  d->SetRenderState(gfx::D3DRS_DEPTHBIAS, 0);
  d->SetRenderState(gfx::D3DRS_SLOPESCALEDEPTHBIAS, 0);
  d->SetRenderState(gfx::D3DRS_ZENABLE, 1);
  d->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 1);
  d->SetRenderState(gfx::D3DRS_ZFUNC, gfx::D3DCMP_LESSEQUAL);
  d->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
  d->SetRenderState(gfx::D3DRS_CULLMODE, m.defaultCullMode);
  d->SetRenderState(gfx::D3DRS_COLORVERTEX, 1);
  d->SetRenderState(gfx::D3DRS_DIFFUSEMATERIALSOURCE, gfx::D3DMCS_COLOR1);
  d->SetRenderState(gfx::D3DRS_SPECULARMATERIALSOURCE, gfx::D3DMCS_MATERIAL);
  d->SetRenderState(gfx::D3DRS_AMBIENTMATERIALSOURCE, gfx::D3DMCS_MATERIAL);
  d->SetRenderState(gfx::D3DRS_EMISSIVEMATERIALSOURCE, gfx::D3DMCS_MATERIAL);
  d->SetRenderState(gfx::D3DRS_SPECULARENABLE, 1);
  d->SetRenderState(gfx::D3DRS_POINTSPRITEENABLE, 0);
  d->SetMaterial(&m.defaultMaterial);
  // Each of the 8 stages returns to wrap addressing, linear filters, its own coordinate set and no
  // texture transform; only stage 0 blends texture and diffuse, later stages are off.
  const gfx::Matrix identity;
  for (uint32_t stage = 0; stage < 8; ++stage) {
    d->SetSamplerState(stage, gfx::D3DSAMP_ADDRESSU, gfx::D3DTADDRESS_WRAP);
    d->SetSamplerState(stage, gfx::D3DSAMP_ADDRESSV, gfx::D3DTADDRESS_WRAP);
    d->SetSamplerState(stage, gfx::D3DSAMP_MAGFILTER, gfx::D3DTEXF_LINEAR);
    d->SetSamplerState(stage, gfx::D3DSAMP_MINFILTER, gfx::D3DTEXF_LINEAR);
    d->SetSamplerState(stage, gfx::D3DSAMP_MIPFILTER, gfx::D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, gfx::D3DTSS_COLOROP, stage == 0 ? gfx::D3DTOP_MODULATE : gfx::D3DTOP_DISABLE);
    d->SetTextureStageState(stage, gfx::D3DTSS_ALPHAOP, stage == 0 ? gfx::D3DTOP_MODULATE : gfx::D3DTOP_DISABLE);
    d->SetTextureStageState(stage, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
    d->SetTextureStageState(stage, gfx::D3DTSS_COLORARG2, gfx::D3DTA_DIFFUSE);
    d->SetTextureStageState(stage, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_TEXTURE);
    d->SetTextureStageState(stage, gfx::D3DTSS_ALPHAARG2, gfx::D3DTA_DIFFUSE);
    d->SetTextureStageState(stage, gfx::D3DTSS_TEXCOORDINDEX, stage);
    d->SetTextureStageState(stage, gfx::D3DTSS_TEXTURETRANSFORMFLAGS, gfx::D3DTTFF_DISABLE);
    d->SetTransform(gfx::TransformStateType(gfx::D3DTS_TEXTURE0 + stage), &identity);
  }
}

// Undoes what BeginPass and the object passes change: a field of view other than the pass's own
// and any view matrix swapped in for locked objects.
void EndPass() {
  ObjectManager& m = State().manager;
  if (gfx::Device* d = Device()) {
    // Only needed when some object moved the projection away from passProjection.
    if (m.lastFieldOfView != 0.0f) d->SetTransform(gfx::D3DTS_PROJECTION, &m.passProjection);
    d->SetTransform(gfx::D3DTS_VIEW, &m.passView);
    // Later 2D drawing expects no stream and solid, uncoloured fixed-function states.
    d->SetRenderState(gfx::D3DRS_FILLMODE, gfx::D3DFILL_SOLID);
    d->SetRenderState(gfx::D3DRS_POINTSPRITEENABLE, 0);
    for (uint32_t stage = 0; stage < 8; ++stage) {
      d->SetTextureStageState(stage, gfx::D3DTSS_TEXCOORDINDEX, stage);
      d->SetTextureStageState(stage, gfx::D3DTSS_TEXTURETRANSFORMFLAGS, gfx::D3DTTFF_DISABLE);
    }
  }
  m.lastFieldOfView = 0.0f;
}

// The inverse view matrix maps camera space to world space, so its translation row is the eye's
// world position. A view matrix with no inverse gives a default Vector3.
Vector3 CameraPosition() {
  Matrix inverse;
  if (!mathx::MatrixInverse(inverse, nullptr, FromGfx(State().manager.passView))) return {};
  return {inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]};
}

// The range of the camera being drawn. Outside the camera loop: where the pass's projection
// reaches depth 1, z = m32 / (1 - m22) for a perspective lens, (1 - m32) / m22 for an
// orthographic one.
float CameraRange() {
  // A render camera's own farRange wins when positive; the projection formula is only the
  // fallback.
  if (const camera::CameraRecord* record = camera::GetRenderCameraRecord(); record && record->farRange > 0.0f)
    return record->farRange;
  const gfx::Matrix& p = State().manager.passProjection;
  // A perspective lens has a nonzero m23 (it copies z into w); an orthographic one has zero there.
  const bool perspective = p.m[2][3] != 0.0f;
  const float denominator = perspective ? 1.0f - p.m[2][2] : p.m[2][2];
  // Example: near 1, far 1000 gives m22 ≈ 1.001 and m32 ≈ -1.001, so m32 / (1 - m22) = 1000. A
  // near-zero denominator or a non-positive result falls back to 3000.
  const float range =
      std::fabs(denominator) > 1e-12f ? (perspective ? p.m[3][2] : 1.0f - p.m[3][2]) / denominator : 3000.0f;
  return range > 0.0f ? range : 3000.0f;
}

// ---- meshes ---------------------------------------------------------------------------------

void SetMeshStates(gfx::Device& d, const MeshRecord& mesh) {
  // Each state is compared with the cache, so consecutive meshes with equal settings send few
  // device calls. Only Draw and the effect path change material or textures in between; they mark
  // the cache so this function re-sends.
  ObjectManager& m = State().manager;
  StateCache& c = m.cache;
  SetCached(d, c.fillMode, gfx::D3DRS_FILLMODE, mesh.wireframe ? gfx::D3DFILL_WIREFRAME : gfx::D3DFILL_SOLID);
  SetCached(d, c.lighting, gfx::D3DRS_LIGHTING, mesh.lighting ? 1u : 0u);
  // cullMode 2 and 3 force a winding even when culling is off, and they ignore the mirrored
  // default, so they stay fixed in reflected views.
  uint32_t cull = mesh.culling ? m.defaultCullMode : uint32_t(gfx::D3DCULL_NONE);
  if (mesh.cullMode == 2) cull = gfx::D3DCULL_CCW;
  if (mesh.cullMode == 3) cull = gfx::D3DCULL_CW;
  SetCached(d, c.cullMode, gfx::D3DRS_CULLMODE, cull);
  // Per-mesh fog only applies when the core has fog on (fogFlag 1); otherwise fog stays as
  // BeginPass set it, disabled.
  if (State().core && State().core->fogFlag == 1) {
    SetCached(d, c.fog, gfx::D3DRS_FOGENABLE, mesh.fog ? 1u : 0u);
    // A fogged ghost mesh fogs towards colour 0 rather than the saved fog colour; this is sent
    // without the cache on every mesh.
    d.SetRenderState(gfx::D3DRS_FOGCOLOR, mesh.ghost && mesh.fog ? 0u : m.savedFogColour);
  }
  uint32_t ambient = m.savedAmbient;
  // A mesh without its own ambient gets full white when its first slot names an image, else zero;
  // for example, a textured mesh stays fully lit by ambient light.
  if (!mesh.ambient) ambient = !mesh.textures.empty() && mesh.textures[0].imageId != 0 ? 0xFFFFFFFFu : 0u;
  SetCached(d, c.ambientColour, gfx::D3DRS_AMBIENT, ambient);

  if (mesh.transparency) {
    SetCached(d, c.transparency, gfx::D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
    d.SetRenderState(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA);
    d.SetRenderState(gfx::D3DRS_ALPHATESTENABLE, 1);
    // alphaTestValue 0 keeps every pixel whose alpha is above zero.
    if (mesh.alphaTestValue == 0) {
      SetCached(d, c.alphaFunc, gfx::D3DRS_ALPHAFUNC, gfx::D3DCMP_GREATER);
      SetCached(d, c.alphaRef, gfx::D3DRS_ALPHAREF, 0);
    } else {
      SetCached(d, c.alphaFunc, gfx::D3DRS_ALPHAFUNC, gfx::D3DCMP_GREATEREQUAL);
      // With an alpha factor, the reference is its top byte scaled into 0..128: factor 0xFF000000
      // gives 128 and 0x80000000 gives 64.
      const uint32_t ref =
          mesh.useAlphaFactor ? uint32_t(float(mesh.alphaFactor >> 24) / 255.0f * 128.0f) : 207u;
      SetCached(d, c.alphaRef, gfx::D3DRS_ALPHAREF, ref);
    }
  } else {
    // The alpha blend itself is switched off below, unless the mesh is a ghost.
    c.transparency = 0;
    d.SetRenderState(gfx::D3DRS_ALPHATESTENABLE, 0);
    SetCached(d, c.alphaFunc, gfx::D3DRS_ALPHAFUNC, gfx::D3DCMP_ALWAYS);
  }
  // Ghost blending is set after the transparency states, so it overrides their blend factors. A
  // ghostMode outside 0..5 leaves the blend factors as they stand.
  if (mesh.ghost) {
    d.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 1);
    static constexpr uint32_t kGhostBlends[6][2] = {
        {gfx::D3DBLEND_ONE, gfx::D3DBLEND_INVSRCCOLOR},    {gfx::D3DBLEND_ZERO, gfx::D3DBLEND_SRCCOLOR},
        {gfx::D3DBLEND_SRCCOLOR, gfx::D3DBLEND_ONE},       {gfx::D3DBLEND_SRCALPHA, gfx::D3DBLEND_SRCALPHA},
        {gfx::D3DBLEND_SRCCOLOR, gfx::D3DBLEND_DESTCOLOR}, {gfx::D3DBLEND_DESTCOLOR, gfx::D3DBLEND_SRCCOLOR}};
    if (mesh.ghostMode >= 0 && mesh.ghostMode < 6) {
      d.SetRenderState(gfx::D3DRS_SRCBLEND, kGhostBlends[mesh.ghostMode][0]);
      d.SetRenderState(gfx::D3DRS_DESTBLEND, kGhostBlends[mesh.ghostMode][1]);
    }
    // -1 matches no value SetCached is given, so the next transparent mesh re-sends its blend
    // enable.
    c.transparency = -1;
  } else if (!mesh.transparency) {
    d.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
  }
  SetCached(d, c.zWrite, gfx::D3DRS_ZWRITEENABLE, mesh.zWrite ? 1u : 0u);
  // Bias values are sent on every biased mesh since each may differ; the cache only remembers
  // whether bias is on, so unbiased meshes after unbiased ones send nothing.
  if (mesh.depthBiasOn) {
    c.depthBias = 1;
    d.SetRenderState(gfx::D3DRS_DEPTHBIAS, FloatBits(mesh.depthBias));
    d.SetRenderState(gfx::D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(mesh.slopeScaleBias));
  } else if (c.depthBias != 0) {
    c.depthBias = 0;
    d.SetRenderState(gfx::D3DRS_DEPTHBIAS, 0);
    d.SetRenderState(gfx::D3DRS_SLOPESCALEDEPTHBIAS, 0);
  }
  SetCached(d, c.zEnable, gfx::D3DRS_ZENABLE, mesh.zRead ? 1u : 0u);
  // A material mesh takes its diffuse colour from the material instead of vertex colours. The
  // defaults return only when the cache says a material was in use, which also happens after the
  // material-group draw sets the entry to -1.
  if (mesh.useMaterial) {
    c.useMaterial = 1;
    d.SetRenderState(gfx::D3DRS_COLORVERTEX, 0);
    d.SetRenderState(gfx::D3DRS_DIFFUSEMATERIALSOURCE, gfx::D3DMCS_MATERIAL);
    d.SetMaterial(&mesh.material);
    c.material = &mesh.material;
  } else if (c.useMaterial != 0) {
    c.useMaterial = 0;
    d.SetRenderState(gfx::D3DRS_COLORVERTEX, 1);
    d.SetRenderState(gfx::D3DRS_DIFFUSEMATERIALSOURCE, gfx::D3DMCS_COLOR1);
    d.SetMaterial(&m.defaultMaterial);
    c.material = nullptr;
  }
  // Only sampler 0 gets the mip bias.
  if (c.mipBias != mesh.mipBias) {
    c.mipBias = mesh.mipBias;
    d.SetSamplerState(0, gfx::D3DSAMP_MIPMAPLODBIAS, FloatBits(mesh.mipBias));
  }
}

// Programs the fixed-function stages and sampler states from the mesh's texture slots and records
// them in the cache, so the next mesh with equal slots skips all of it.
void SetTextureStages(gfx::Device& d, const MeshRecord& mesh) {
  ObjectManager& m = State().manager;
  StateCache& c = m.cache;
  // Meshes drawn one after another mostly share their stages (the draw order follows images).
  if (c.stagesValid && !m.suppressAlphaOps && !m.textureFactorAsColourArg && c.stageSlots == mesh.textures &&
      c.stageAlphaFactor == mesh.useAlphaFactor && c.stageAlphaValue == mesh.alphaFactor)
    return;
  // While alpha ops are held off or the texture factor replaces stage 0's colour argument, the
  // stages are never marked valid, so each mesh reprograms them.
  c.stagesValid = !m.suppressAlphaOps && !m.textureFactorAsColourArg;
  c.stageSlots = mesh.textures;
  c.stageAlphaFactor = mesh.useAlphaFactor;
  c.stageAlphaValue = mesh.alphaFactor;
  // Slots past the eighth are ignored, and each slot's stage is clamped to 0..7.
  const size_t slots = std::min<size_t>(mesh.textures.size(), 8);
  uint32_t highest = 0;
  for (size_t i = 0; i < slots; ++i) {
    const TextureSlot& slot = mesh.textures[i];
    const uint32_t stage = uint32_t(std::clamp(slot.stage, 0, 7));
    highest = std::max(highest, stage + 1);
    d.SetSamplerState(stage, gfx::D3DSAMP_ADDRESSU, uint32_t(slot.addressU));
    d.SetSamplerState(stage, gfx::D3DSAMP_ADDRESSV, uint32_t(slot.addressV));
    d.SetSamplerState(stage, gfx::D3DSAMP_MAGFILTER, uint32_t(slot.magFilter));
    d.SetSamplerState(stage, gfx::D3DSAMP_MINFILTER, uint32_t(slot.minFilter));
    d.SetSamplerState(stage, gfx::D3DSAMP_MIPFILTER, uint32_t(slot.mipFilter));
    // When textureFactorAsColourArg is set, stage 0 blends with the texture factor instead of the
    // slot's second colour argument.
    const uint32_t arg2 = stage == 0 && m.textureFactorAsColourArg ? gfx::D3DTA_TFACTOR : uint32_t(slot.colourArg2);
    d.SetTextureStageState(stage, gfx::D3DTSS_COLOROP, uint32_t(slot.colourOp));
    d.SetTextureStageState(stage, gfx::D3DTSS_COLORARG1, uint32_t(slot.colourArg1));
    d.SetTextureStageState(stage, gfx::D3DTSS_COLORARG2, arg2);
    if (!m.suppressAlphaOps) {
      // Without an alpha factor, alpha is combined exactly as colour; with one, only the last slot
      // writes its stage's alpha, and stage 0's first alpha argument becomes the texture factor,
      // which holds alphaFactor.
      if (!mesh.useAlphaFactor) {
        d.SetTextureStageState(stage, gfx::D3DTSS_ALPHAOP, uint32_t(slot.colourOp));
        d.SetTextureStageState(stage, gfx::D3DTSS_ALPHAARG1, uint32_t(slot.colourArg1));
        d.SetTextureStageState(stage, gfx::D3DTSS_ALPHAARG2, arg2);
      } else if (i + 1 == slots) {
        d.SetTextureStageState(stage, gfx::D3DTSS_ALPHAOP, uint32_t(slot.colourOp));
        d.SetTextureStageState(stage, gfx::D3DTSS_ALPHAARG2, uint32_t(slot.colourArg1));
        d.SetTextureStageState(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_TFACTOR);
        d.SetRenderState(gfx::D3DRS_TEXTUREFACTOR, mesh.alphaFactor);
      }
    }
    const auto transformSlot = gfx::TransformStateType(gfx::D3DTS_TEXTURE0 + stage);
    switch (slot.coordMode) {
      case 0:
        d.SetTextureStageState(stage, gfx::D3DTSS_TEXCOORDINDEX, stage);
        d.SetTextureStageState(stage, gfx::D3DTSS_TEXTURETRANSFORMFLAGS, gfx::D3DTTFF_DISABLE);
        break;
      case 1: {  // sphere map from camera-space normals
        gfx::Matrix t;
        // Maps normal components from -1..1 to 0..1 with v flipped: a normal with x = 1 lands at u
        // = 1, one with y = 1 at v = 0.
        t.m[0][0] = 0.5f, t.m[1][1] = -0.5f, t.m[3][0] = 0.5f, t.m[3][1] = 0.5f;
        d.SetTransform(transformSlot, &t);
        d.SetTextureStageState(stage, gfx::D3DTSS_TEXCOORDINDEX, 0x10000u);
        d.SetTextureStageState(stage, gfx::D3DTSS_TEXTURETRANSFORMFLAGS, 2);
        break;
      }
      case 2: {  // cube map from camera-space reflection vectors, turned back into world space
        Matrix inverse;
        // Rotation alone is needed for direction vectors, so the translation is zeroed; a view
        // with no inverse gives the identity.
        if (!mathx::MatrixInverse(inverse, nullptr, FromGfx(m.passView))) inverse = Identity();
        inverse.m[3][0] = inverse.m[3][1] = inverse.m[3][2] = 0.0f;
        const gfx::Matrix t = ToGfx(inverse);
        d.SetTransform(transformSlot, &t);
        d.SetTextureStageState(stage, gfx::D3DTSS_TEXCOORDINDEX, 0x30000u);
        d.SetTextureStageState(stage, gfx::D3DTSS_TEXTURETRANSFORMFLAGS, 3);
        break;
      }
      // Mode 3 reads coordinate set 0 whatever the stage.
      case 3:
        d.SetTextureStageState(stage, gfx::D3DTSS_TEXCOORDINDEX, 0);
        d.SetTextureStageState(stage, gfx::D3DTSS_TEXTURETRANSFORMFLAGS, gfx::D3DTTFF_DISABLE);
        break;
      // Modes 10 to 17 choose coordinate set mode - 10: mode 12 reads set 2. Other values leave
      // the stage's coordinate states as they were.
      default:
        if (slot.coordMode >= 10 && slot.coordMode <= 17) {
          d.SetTextureStageState(stage, gfx::D3DTSS_TEXCOORDINDEX, uint32_t(slot.coordMode - 10));
          d.SetTextureStageState(stage, gfx::D3DTSS_TEXTURETRANSFORMFLAGS, gfx::D3DTTFF_DISABLE);
        }
        break;
    }
  }
  // Turns off stages the previous mesh used but this one does not. ResetStateCache sets
  // stagesInUse to 8, so the first mesh after a reset clears all higher stages.
  for (uint32_t stage = std::max<uint32_t>(highest, slots ? 1u : 0u); stage < m.cache.stagesInUse; ++stage)
    d.SetTextureStageState(stage, gfx::D3DTSS_COLOROP, gfx::D3DTOP_DISABLE);
  // Here the loop above has disabled stage 0 too, and the lines below switch it on again as a
  // pass-through.
  if (slots == 0) {
    // No slot: the lit colour alone.
    d.SetTextureStageState(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_SELECTARG1);
    d.SetTextureStageState(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_DIFFUSE);
    d.SetTextureStageState(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_SELECTARG1);
    d.SetTextureStageState(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_DIFFUSE);
    highest = 1;
  }
  m.cache.stagesInUse = highest;
}

// An image id wins over a direct texture; when both give null, secondTexture is used.
gfx::BaseTexture* SlotTexture(const TextureSlot& slot) {
  gfx::BaseTexture* texture = slot.imageId != 0 ? images::GetImageBaseTexture(slot.imageId) : slot.texture;
  return texture ? texture : slot.secondTexture;
}

// Binds each slot's texture to its clamped stage, skipping the bind when the mesh has a single
// slot with the image already bound.
void BindTextures(gfx::Device& d, const MeshRecord& mesh) {
  StateCache& c = State().manager.cache;
  if (mesh.textures.empty()) {
    d.SetTexture(0, nullptr);
    c.lastImage = kNoImageCached;
    return;
  }
  // Only single-slot meshes use the shortcut, since lastImage records just the first slot.
  if (mesh.textures.size() == 1 && mesh.textures[0].imageId == c.lastImage) return;
  for (size_t i = 0; i < std::min<size_t>(mesh.textures.size(), 8); ++i) {
    const TextureSlot& slot = mesh.textures[i];
    d.SetTexture(uint32_t(std::clamp(slot.stage, 0, 7)), SlotTexture(slot));
  }
  c.lastImage = mesh.textures[0].imageId;
}

// Requires mesh.buffer.ref to be set; DrawMesh checks this before calling. A zero or negative
// drawPrimitiveCount draws nothing.
void Draw(gfx::Device& d, const MeshRecord& mesh) {
  const BufferReference& ref = *mesh.buffer.ref;
  const auto type = gfx::PrimitiveType(mesh.primitiveType);
  const uint32_t primitives = uint32_t(std::max(mesh.drawPrimitiveCount, 0));
  if (primitives == 0) return;
  if (!ref.indexNode) {
    if (d.DrawPrimitive(type, ref.vertexOffset, primitives) != gfx::D3D_OK) {
      // Some devices refuse long draws: the same triangles in pieces.
      const uint32_t perVertex = type == gfx::D3DPT_TRIANGLELIST ? 3 : type == gfx::D3DPT_LINELIST ? 2 : 1;
      // Example: 50000 triangles in a list draw as 21845, 21845 and 6310, starting at
      // vertexOffset, +65535 and +131070. Each piece counts as its own draw call; the refused
      // attempt is not counted.
      for (uint32_t done = 0; done < primitives; done += kPrimitivesPerPiece) {
        const uint32_t n = std::min(kPrimitivesPerPiece, primitives - done);
        d.DrawPrimitive(type, ref.vertexOffset + done * perVertex, n);
        CountDraw(n);
      }
      return;
    }
    CountDraw(primitives);
    return;
  }
  // Each group binds its own texture to stage 0 and its own material, then draws its index range
  // of the shared buffers.
  if (mesh.useMaterialGroups && !mesh.materialGroups.empty()) {
    for (const MaterialGroup& group : mesh.materialGroups) {
      gfx::BaseTexture* texture = group.imageId != 0 ? images::GetImageBaseTexture(group.imageId) : group.texture;
      d.SetTexture(0, texture);
      d.SetMaterial(&group.material);
      d.DrawIndexedPrimitive(type, 0, ref.vertexOffset, ref.vertexCount, ref.indexOffset + uint32_t(group.firstIndex),
                             uint32_t(group.primitiveCount));
      CountDraw(uint32_t(group.primitiveCount));
    }
    // The groups left texture and material on the device behind the cache's back; these markers
    // make the next mesh rebind its texture and restore default material states.
    State().manager.cache.lastImage = kImageAfterGroups;
    State().manager.cache.useMaterial = -1;
    return;
  }
  d.DrawIndexedPrimitive(type, 0, ref.vertexOffset, ref.vertexCount, ref.indexOffset, primitives);
  CountDraw(primitives);
}

// Sets states, buffers, stages and textures for one mesh and draws it with whatever world
// transform the caller set.
void DrawMesh(const MeshRecord& mesh) {
  if (!mesh.buffer.ref) return;
  // An invisible mesh is still drawn when its visibility mode is 1 and the pass is not camera 0.
  if (!mesh.visible && !(mesh.cameraVisibilityMode == 1 && CurrentCamera() != 0)) return;
  gfx::Device* d = Device();
  if (!d) return;
  StateCache& c = State().manager.cache;
  SetMeshStates(*d, mesh);
  const BufferReference& ref = *mesh.buffer.ref;
  gfx::VertexBuffer* vb = ref.vertexNode->buffer.get();
  // Stream, index buffer and vertex format are re-sent only when they change from the last mesh in
  // the pass.
  if (c.streamSource != vb || c.streamStride != ref.vertexSize) {
    d->SetStreamSource(0, vb, 0, ref.vertexSize);
    c.streamSource = vb;
    c.streamStride = ref.vertexSize;
  }
  if (ref.indexNode && c.indices != ref.indexNode->buffer.get()) {
    c.indices = ref.indexNode->buffer.get();
    d->SetIndices(c.indices);
  }
  if (c.fvf != ref.fvf) {
    c.fvf = ref.fvf;
    d->SetFVF(ref.fvf);
  }
  const bool points = mesh.primitiveType == gfx::D3DPT_POINTLIST;
  if (points) {
    // With the default radius of 50, points start at size 0.5 and grow to at most 50. With scale
    // terms A and B at zero, the device shrinks points in proportion to their distance.
    const float radius = mesh.bounds.radius > 0.0f ? mesh.bounds.radius : 50.0f;
    d->SetRenderState(gfx::D3DRS_POINTSCALEENABLE, 1);
    d->SetRenderState(gfx::D3DRS_POINTSIZE, FloatBits(radius / 100.0f));
    d->SetRenderState(gfx::D3DRS_POINTSIZE_MIN, FloatBits(0.0f));
    d->SetRenderState(gfx::D3DRS_POINTSIZE_MAX, FloatBits(radius));
    d->SetRenderState(gfx::D3DRS_POINTSCALE_A, FloatBits(0.0f));
    d->SetRenderState(gfx::D3DRS_POINTSCALE_B, FloatBits(0.0f));
    d->SetRenderState(gfx::D3DRS_POINTSCALE_C, FloatBits(2.0f));
    d->SetRenderState(gfx::D3DRS_POINTSPRITEENABLE, 1);
  }
  // An effect draws through the given callback and sets textures and stage states of its own, so
  // the cached ones no longer hold.
  if (mesh.effect && mesh.effect->Effect()) {
    DrawMeshWithEffect(*d, mesh, &Draw);
    // The effect bound textures and stage states of its own.
    c.stagesValid = false;
    c.lastImage = kNoImageCached;
  } else {
    SetTextureStages(*d, mesh);
    BindTextures(*d, mesh);
    Draw(*d, mesh);
  }
  if (points) d->SetRenderState(gfx::D3DRS_POINTSPRITEENABLE, 0);
}

// A missing LOD mesh falls back one level: level 2 tries lodMesh2, then lodMesh1, then the base
// mesh. Any other level gives the base mesh.
const MeshRecord* LodMesh(const FrameRecord& frame, int level) {
  if (level == 1 && frame.lodMesh1) return frame.lodMesh1.get();
  if (level == 2) {
    if (frame.lodMesh2) return frame.lodMesh2.get();
    if (frame.lodMesh1) return frame.lodMesh1.get();
  }
  return frame.mesh.get();
}

// A mesh the device skins: the palette its blend vertices index (see MakeBlendVertices) is the
// bones' matrices of the pose, the unskinned place and a zero matrix, each followed by the world
// matrix the mesh would be drawn with; blending is off again for whatever is drawn next.
void DrawBlendedMesh(gfx::Device& d, const MeshRecord& mesh) {
  // The caller has already set the world transform this mesh would use, so it becomes the base of
  // every palette entry.
  gfx::Matrix base;
  d.GetTransform(gfx::D3DTS_WORLD, &base);
  const Matrix world = FromGfx(base);
  const size_t bones = mesh.bones.size();
  // A mesh never posed (skinMatrices empty) shows its rest pose, as unskinned vertices do.
  const bool posed = mesh.skinMatrices.size() == bones;
  for (size_t b = 0; b < bones; ++b) {
    const gfx::Matrix g = ToGfx(posed ? mathx::MatrixMultiply(mesh.skinMatrices[b], world) : world);
    d.SetTransform(gfx::TransformStateType(gfx::D3DTS_WORLDMATRIX(uint32_t(b))), &g);
  }
  // The unskinned slot gets the world matrix as read from the device.
  d.SetTransform(gfx::TransformStateType(gfx::D3DTS_WORLDMATRIX(uint32_t(bones))), &base);
  // The zero matrix keeps w at 1: the weights it takes move nothing, and the others' sum is not
  // divided by their total (as the CPU's is not), so the palette stays affine.
  gfx::Matrix zero;
  std::memset(zero.m, 0, sizeof zero.m);
  zero.m[3][3] = 1.0f;
  d.SetTransform(gfx::TransformStateType(gfx::D3DTS_WORLDMATRIX(uint32_t(bones + 1))), &zero);
  // The blend mode comes from the vertex buffer's own blend setting.
  d.SetRenderState(gfx::D3DRS_VERTEXBLEND, mesh.buffer.ref->vertexBlend);
  d.SetRenderState(gfx::D3DRS_INDEXEDVERTEXBLENDENABLE, 1);
  DrawMesh(mesh);
  d.SetRenderState(gfx::D3DRS_VERTEXBLEND, gfx::D3DVBF_DISABLE);
  d.SetRenderState(gfx::D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
  // World matrix 0 of the palette is the device's world transform, so the caller's matrix must be
  // put back for the next mesh.
  d.SetTransform(gfx::D3DTS_WORLD, &base);
}

// ---- objects --------------------------------------------------------------------------------

void DrawObject(ObjectRecord& object) {
  // Pending matrices are brought up to date before the visibility test, so even a hidden object's
  // matrices are refreshed when its draw is attempted.
  if (object.updatePending) UpdateObjectMatrices(object);
  if (!object.visible || !object.active) return;
  ObjectRecord& frames = object.Frames();
  if (frames.noMeshes) return;
  gfx::Device* d = Device();
  if (!d) return;
  ObjectManager& m = State().manager;
  m.drawnThisFrame.push_back(&object);
  const Matrix world = object.lockedToCamera ? Identity() : object.transform.world;
  if (!object.locked) ApplyFieldOfView(object.fieldOfView);

  // Only instances with a texture factor tint; they put the factor into stage 0's alpha and hold
  // off per-mesh alpha ops so SetTextureStages does not overwrite it.
  const bool tinted = object.instanceSource && object.textureFactorOn && !frames.meshList.empty() &&
                      !frames.meshList[0]->textures.empty();
  if (tinted) {
    const TextureSlot& first = frames.meshList[0]->textures[0];
    d->SetTextureStageState(0, gfx::D3DTSS_ALPHAOP, uint32_t(first.colourOp));
    d->SetTextureStageState(0, gfx::D3DTSS_ALPHAARG2, uint32_t(first.colourArg2));
    d->SetTextureStageState(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_TFACTOR);
    d->SetRenderState(gfx::D3DRS_TEXTUREFACTOR, object.textureFactorColour);
    m.suppressAlphaOps = true;
    m.cache.stagesValid = false;
  }

  // current is the world transform last given to the device; meshes without a frame matrix draw
  // with it and then move it on by their frame's base matrix.
  Matrix current = world;
  for (FrameRecord* frame : frames.frameList) {
    // An instance can hide single limbs; indices beyond limbVisibility count as shown.
    if (object.instanceSource && size_t(frame->index) < object.limbVisibility.size() &&
        object.limbVisibility[frame->index] == 0)
      continue;
    const MeshRecord* mesh = LodMesh(*frame, object.lodLevel);
    if (!mesh) continue;
    // Skinned meshes take the object's world alone, since the bone matrices place each vertex;
    // other meshes take their frame's combined matrix on top of it.
    frame->world = mesh->bones.empty() ? mathx::MatrixMultiply(frame->combined, world) : world;
    // A frame's override matrix replaces its computed world. Objects locked to the camera draw
    // each mesh at the identity.
    if (!mesh->noFrameMatrix && !object.lockedToCamera) {
      current = frame->useOverride ? frame->overrideMatrix : frame->world;
      const gfx::Matrix g = ToGfx(current);
      d->SetTransform(gfx::D3DTS_WORLD, &g);
    } else if (object.lockedToCamera) {
      const gfx::Matrix g;
      d->SetTransform(gfx::D3DTS_WORLD, &g);
    }
    if (mesh->buffer.ref && mesh->buffer.ref->vertexBlend)
      DrawBlendedMesh(*d, *mesh);
    else
      DrawMesh(*mesh);
    if (frames.showBounds || mesh->showBounds) {
      if (frame->boundBoxMesh) DrawMesh(*frame->boundBoxMesh);
      if (frame->boundSphereMesh) DrawMesh(*frame->boundSphereMesh);
    }
    // The next mesh then draws with this frame's base applied on top of the current transform.
    if (mesh->noFrameMatrix) {
      current = mathx::MatrixMultiply(frame->base, current);
      const gfx::Matrix g = ToGfx(current);
      d->SetTransform(gfx::D3DTS_WORLD, &g);
    }
  }
  if (tinted) {
    m.suppressAlphaOps = false;
    m.cache.stagesValid = false;
  }
}

// A sphere test against the pass frustum. A zero cull radius or an object locked to the camera is
// never culled.
bool Culled(const ObjectRecord& object) {
  const CollisionShape& c = object.collision;
  if (c.cullRadius <= 0.0f || object.lockedToCamera) return false;
  const ObjectRecord& frames = object.Frames();
  // The centre is the collision centre, moved by the object's position and by the translation of
  // the first frame's user matrix.
  Vector3 centre = mathx::Add(c.worldCentre, object.transform.position);
  if (!frames.frameList.empty()) {
    const Matrix& user = frames.frameList[0]->user;
    centre = mathx::Add(centre, Vector3{user.m[3][0], user.m[3][1], user.m[3][2]});
  }
  for (const mathx::Plane& p : State().manager.frustum) {
    const float distance = p.a * centre.x + p.b * centre.y + p.c * centre.z + p.d;
    // The margin is 1.25 radii: with radius 10, a centre 12 units outside a plane is kept and 13
    // units outside is culled.
    if (distance < -1.25f * c.cullRadius) return true;
  }
  return false;
}

// Takes each plane from the combined view-projection matrix by adding or subtracting its columns,
// in the row-vector layout of this matrix type.
void ComputeFrustum() {
  ObjectManager& m = State().manager;
  const Matrix vp = mathx::MatrixMultiply(FromGfx(m.passView), FromGfx(m.passProjection));
  auto column = [&](int c) { return mathx::Plane{vp.m[0][c], vp.m[1][c], vp.m[2][c], vp.m[3][c]}; };
  auto add = [](mathx::Plane a, mathx::Plane b, float s) {
    return mathx::Plane{a.a + s * b.a, a.b + s * b.b, a.c + s * b.c, a.d + s * b.d};
  };
  const mathx::Plane w = column(3);
  m.frustum[0] = add(w, column(0), 1.0f);   // left
  m.frustum[1] = add(w, column(0), -1.0f);  // right
  m.frustum[2] = add(w, column(1), 1.0f);   // bottom
  m.frustum[3] = add(w, column(1), -1.0f);  // top
  // Depth runs from 0 to 1 on this device, so the near plane is z ≥ 0, the third column alone.
  m.frustum[4] = column(2);                 // near (depth 0)
  m.frustum[5] = add(w, column(2), -1.0f);  // far
  // Normalised planes give distances in world units, which the radius comparison in Culled needs.
  for (mathx::Plane& p : m.frustum) p = mathx::PlaneNormalize(p);
}

// Objects are grouped by the image id of their first mesh's first slot; objects without one share
// key 0.
int SortKey(const ObjectRecord& object) {
  const ObjectRecord& frames = object.Frames();
  if (frames.meshList.empty() || frames.meshList[0]->textures.empty()) return 0;
  return frames.meshList[0]->textures[0].imageId;
}

}  // namespace

// Called by BeginPass. Any code that changes device state outside the cache must call it or mark
// the entries it touched.
void ResetStateCache() {
  StateCache& c = State().manager.cache;
  c = StateCache{};
  c.stagesInUse = 8;
}

// Runs at most once per frame whatever the number of passes; ObjectsPreUpdate re-arms it.
void PrepareFrame() {
  ObjectsState& s = State();
  ObjectManager& m = s.manager;
  if (m.frameWorkDone) return;
  m.frameWorkDone = true;
  m.drawnThisFrame.clear();
  RefreshBuffers();
  for (int id : s.renderList)
    if (ObjectRecord* object = FindObject(id)) AdvanceAnimation(*object);
  // Poses first (an instance poses its source, once), then the matrices, so that a glued
  // object follows its host's frame as posed in this frame. Each frame tree is posed where it
  // first appears in the render list; sorting finds repeats in N log N, not N^2 (thousands of
  // objects are a common scene).
  std::vector<std::pair<ObjectRecord*, size_t>> order;
  // Only visible, active objects are posed; each entry pairs the frame-tree owner with its place
  // in the render list.
  order.reserve(s.renderList.size());
  for (int id : s.renderList) {
    ObjectRecord* object = FindObject(id);
    if (object && object->visible && object->active) order.push_back({&object->Frames(), order.size()});
  }
  std::vector<std::pair<ObjectRecord*, size_t>> sorted = order;
  // Pairs sort by owner, then by place, so within each owner the first appearance comes first.
  // Example: order A0, B1, A2 sorts to A0, A2, B1, and only A2 is marked a repeat.
  std::sort(sorted.begin(), sorted.end());
  std::vector<bool> repeat(order.size(), false);
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i].first == sorted[i - 1].first) repeat[sorted[i].second] = true;
  for (size_t i = 0; i < order.size(); ++i)
    if (!repeat[i]) UpdatePose(*order[i].first);
  // Runs after every pose, so a glued object reads its host's frame in this frame's pose.
  for (int id : s.renderList) {
    ObjectRecord* object = FindObject(id);
    if (object && (object->updatePending || object->transform.glued)) UpdateObjectMatrices(*object);
  }
}

// Rebuilds the image-sorted order only when asked or when the render list's length changes; the
// visible list is rebuilt on every call.
void BuildDrawLists() {
  ObjectsState& s = State();
  ObjectManager& m = s.manager;
  if (m.resortRequested || m.sortedForCount != s.renderList.size()) {
    std::vector<std::pair<int, ObjectRecord*>> keyed;
    keyed.reserve(s.renderList.size());
    for (int id : s.renderList)
      if (ObjectRecord* object = FindObject(id)) keyed.push_back({SortKey(*object), object});
    // Higher image ids first; objects with equal keys keep their render-list order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    m.textureOrdered.clear();
    for (auto& [key, object] : keyed) m.textureOrdered.push_back(object);
    m.resortRequested = false;
    m.sortedForCount = s.renderList.size();
  }
  m.visible.clear();
  for (ObjectRecord* object : m.textureOrdered) {
    if (object->excluded) continue;
    // Objects locked to the camera skip the frustum test.
    if (object->locked || !Culled(*object)) m.visible.push_back(object);
  }
}

// Order matters: BeginPass records the view and projection that ComputeFrustum and CameraPosition
// read, and the visible list built here is reused by the sorted and overlay passes.
void DrawMainPass() {
  ObjectManager& m = State().manager;
  BeginPass();
  PrepareFrame();
  ComputeFrustum();
  BuildDrawLists();
  const Vector3 eye = CameraPosition();
  for (ObjectRecord* object : m.visible) {
    // Objects needing sorting, drawn on top or mirrored are left to the other passes.
    if (!SeenByCamera(*object) || object->needsSorting || object->drawOnTop || object->mirror) continue;
    if (object->lodDistance1 > 0.0f || object->lodDistance2 > 0.0f) {
      object->transform.cameraDistance = mathx::Length(mathx::Subtract(object->transform.position, eye));
      const float distance = object->transform.cameraDistance;
      // Example: lodDistance1 100 and lodDistance2 300 give level 1 at distance 250 and level 2 at
      // 400. Objects without LOD distances keep their level.
      object->lodLevel = object->lodDistance2 > 0.0f && distance > object->lodDistance2   ? 2
                         : object->lodDistance1 > 0.0f && distance > object->lodDistance1 ? 1
                                                                                         : 0;
    }
    DrawObject(*object);
  }
  DrawMirrorPass();
  DrawShadowVolumes();
  EndPass();
}

// Draws from the visible list the main pass built, so that pass must run first in the same view.
void DrawSortedPass() {
  ObjectManager& m = State().manager;
  BeginPass();
  const Vector3 eye = CameraPosition();
  struct Entry {
    ObjectRecord* object;
    float distance;
  };
  std::vector<Entry> entries;
  // lowestWater is the lowest height among objects of transparency type 5.
  float lowestWater = 0.0f;
  bool water = false;
  const float range = CameraRange();
  for (ObjectRecord* object : m.visible) {
    if (!SeenByCamera(*object) || object->drawOnTop || object->locked) continue;
    if (!object->ghost && !object->transparent) continue;
    Entry e{object, mathx::Length(mathx::Subtract(object->transform.position, eye))};
    // Type 5 objects all sort at the camera range, so they draw before anything nearer than that
    // range.
    if (object->transparencyType5) {
      e.distance = range;
      if (!water || object->transform.position.y < lowestWater) lowestWater = object->transform.position.y;
      water = true;
    }
    entries.push_back(e);
  }
  if (water)
    for (Entry& e : entries) {
      if (e.object->transparencyType5) continue;
      const CollisionShape& c = e.object->Frames().collision;
      // The lowest point is the position less the collision height scaled by the object's y scale.
      const float lowest = e.object->transform.position.y - (c.max.y - c.min.y) * e.object->transform.scale.y;
      if (lowest < lowestWater) e.distance += range;
    }
  // Farthest first; equal distances keep the visible-list order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.distance > b.distance; });
  for (const Entry& e : entries) DrawObject(*e.object);
  EndPass();
}

// Draws locked objects, then objects drawn on top, each group over a cleared depth buffer so
// nothing drawn earlier hides them.
void DrawOverlayPass() {
  ObjectManager& m = State().manager;
  gfx::Device* d = Device();
  if (!d) return;
  BeginPass();
  bool lockedStarted = false;
  for (ObjectRecord* object : m.visible) {
    // Locked objects get an identity view and the fixed field of view; DrawObject does not apply
    // their own angle.
    if (!SeenByCamera(*object) || !object->locked || object->drawOnTop) continue;
    if (!lockedStarted) {
      lockedStarted = true;
      // The depth buffer is cleared once, before the first locked object, and only when there is
      // one.
      d->Clear(0, nullptr, gfx::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
      const gfx::Matrix identity;
      d->SetTransform(gfx::D3DTS_VIEW, &identity);
      ApplyFieldOfView(kLockedFieldOfView);
      m.cache.stagesValid = false;
    }
    DrawObject(*object);
  }
  if (lockedStarted) {
    d->SetTransform(gfx::D3DTS_VIEW, &m.passView);
    ApplyFieldOfView(0.0f);
    m.cache.stagesValid = false;
  }
  // Objects drawn on top get a second clear, so they also cover locked objects.
  bool cleared = false;
  for (ObjectRecord* object : m.visible) {
    if (!SeenByCamera(*object) || !object->drawOnTop) continue;
    if (!cleared) {
      cleared = true;
      d->Clear(0, nullptr, gfx::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    // A locked object here switches to the identity view and fixed angle around its own draw only.
    if (object->locked) {
      const gfx::Matrix identity;
      d->SetTransform(gfx::D3DTS_VIEW, &identity);
      ApplyFieldOfView(kLockedFieldOfView);
      m.cache.stagesValid = false;
      DrawObject(*object);
      d->SetTransform(gfx::D3DTS_VIEW, &m.passView);
      ApplyFieldOfView(0.0f);
      m.cache.stagesValid = false;
    } else {
      DrawObject(*object);
    }
  }
  EndPass();
}

// ---- frame hooks ----------------------------------------------------------------------------

void ObjectsPreUpdate() { State().manager.frameWorkDone = false; }

// Runs on every stored object, not just the render list, so previous values always trail the
// current ones by one update.
void ObjectsPostUpdate() {
  for (auto& [id, object] : State().objects) {
    ObjectTransform& t = object->transform;
    t.previousPosition = t.position;
    t.previousAngle = t.angle;
    t.previousWorld = t.world;
  }
}

// These forward to the stencil pass functions unchanged.
void BeginStencilEffects() { BeginStencilPass(); }
void EndStencilEffects() { EndStencilPass(); }

// Draws one object without the visibility list, camera mask or frustum test.
void DrawObjectInPass(ObjectRecord& object) { DrawObject(object); }

void DrawObjectsMainPass() { DrawMainPass(); }
void DrawObjectsSortedPass() { DrawSortedPass(); }
void DrawObjectsOverlayPass() { DrawOverlayPass(); }

}  // namespace zarvo::objects
