// Device state: render, texture-stage and sampler states, transforms, state blocks.
#include <algorithm>
#include <cstring>

#include "platform/gfx/device.h"

namespace zarvo::gfx {
namespace {

// Reinterprets a float's bits as a uint32_t so float-valued render states such as fog range and
// point size fit in the uint32_t state array; memcpy copies the bits without converting the value.
// For example, FloatBits(1.0f) gives 0x3F800000.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof(u));
  return u;
}

// Transform slots: 0 view, 1 projection, 2-9 texture 0-7, 10-265 world matrices 0-255; -1
// otherwise.
int TransformSlot(uint32_t state) {
  if (state == D3DTS_VIEW) return 0;
  if (state == D3DTS_PROJECTION) return 1;
  if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return 2 + int(state - D3DTS_TEXTURE0);
  // World matrices occupy a contiguous range of states, so the upper bound uses index
  // kMaxWorldMatrices as its exclusive end. For example, D3DTS_WORLDMATRIX(5) maps to slot 15 and
  // D3DTS_TEXTURE3 maps to slot 5.
  if (state >= D3DTS_WORLD && state < D3DTS_WORLDMATRIX(kMaxWorldMatrices)) return 10 + int(state - D3DTS_WORLD);
  return -1;
}

// Inverse of TransformSlot, used by ApplyFrom to turn a stored slot back into a transform state.
// Every slot from 10 up is treated as a world matrix and there is no bounds check, so callers must
// pass slot < transforms.size().
TransformStateType SlotTransform(size_t slot) {
  if (slot == 0) return D3DTS_VIEW;
  if (slot == 1) return D3DTS_PROJECTION;
  if (slot < 10) return TransformStateType(D3DTS_TEXTURE0 + (slot - 2));
  return TransformStateType(D3DTS_WORLDMATRIX(uint32_t(slot - 10)));
}

// States that belong to the pixel-state and vertex-state blocks.
constexpr uint32_t kPixelRenderStates[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE, D3DRS_LASTPIXEL,
    D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZFUNC, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_DITHERENABLE,
    D3DRS_ALPHABLENDENABLE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_STENCILENABLE, D3DRS_STENCILFAIL,
    D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR, D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP, D3DRS_SCISSORTESTENABLE,
    D3DRS_SLOPESCALEDEPTHBIAS, D3DRS_ANTIALIASEDLINEENABLE, D3DRS_TWOSIDEDSTENCILMODE, D3DRS_CCW_STENCILFAIL,
    D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS, D3DRS_CCW_STENCILFUNC, D3DRS_COLORWRITEENABLE1,
    D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3, D3DRS_BLENDFACTOR, D3DRS_SRGBWRITEENABLE, D3DRS_DEPTHBIAS,
    D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA, D3DRS_BLENDOPALPHA};
// FOGSTART, FOGEND, FOGDENSITY and SHADEMODE are in both lists, so pixel-state and vertex-state
// blocks each capture them.
constexpr uint32_t kVertexRenderStates[] = {
    D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_FOGCOLOR, D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND,
    D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE, D3DRS_AMBIENT, D3DRS_COLORVERTEX, D3DRS_FOGVERTEXMODE, D3DRS_CLIPPING,
    D3DRS_LIGHTING, D3DRS_LOCALVIEWER, D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE, D3DRS_VERTEXBLEND, D3DRS_CLIPPLANEENABLE,
    D3DRS_POINTSIZE, D3DRS_POINTSIZE_MIN, D3DRS_POINTSPRITEENABLE, D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B, D3DRS_POINTSCALE_C, D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK, D3DRS_PATCHEDGESTYLE,
    D3DRS_POINTSIZE_MAX, D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_TWEENFACTOR, D3DRS_POSITIONDEGREE,
    D3DRS_NORMALDEGREE, D3DRS_MINTESSELLATIONLEVEL, D3DRS_MAXTESSELLATIONLEVEL, D3DRS_ADAPTIVETESS_X,
    D3DRS_ADAPTIVETESS_Y, D3DRS_ADAPTIVETESS_Z, D3DRS_ADAPTIVETESS_W, D3DRS_ENABLEADAPTIVETESSELLATION,
    D3DRS_NORMALIZENORMALS, D3DRS_SPECULARENABLE, D3DRS_SHADEMODE};

}  // namespace

// Maps a render state to the dirty bits a change must raise. A result of 0 means the value is only
// stored, and SetRenderState then also skips flushing the pending batch.
uint32_t Device::RenderStateGroup(uint32_t state) {
  switch (state) {
    case D3DRS_ZENABLE: case D3DRS_ZWRITEENABLE: case D3DRS_ZFUNC: case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
      return kDirtyDepth;
    case D3DRS_SRCBLEND: case D3DRS_DESTBLEND: case D3DRS_ALPHABLENDENABLE: case D3DRS_BLENDOP:
    case D3DRS_SEPARATEALPHABLENDENABLE: case D3DRS_SRCBLENDALPHA: case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA: case D3DRS_BLENDFACTOR: case D3DRS_COLORWRITEENABLE:
      return kDirtyBlend;
    case D3DRS_STENCILENABLE: case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC: case D3DRS_STENCILREF: case D3DRS_STENCILMASK: case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE: case D3DRS_CCW_STENCILFAIL: case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS: case D3DRS_CCW_STENCILFUNC:
      return kDirtyStencil;
    case D3DRS_FILLMODE:
      return kDirtyRaster | kDirtyProgram;  // the point fill mode has the program size points
    case D3DRS_CULLMODE: case D3DRS_SCISSORTESTENABLE:
      return kDirtyRaster;
    case D3DRS_POINTSIZE: case D3DRS_POINTSIZE_MIN: case D3DRS_POINTSIZE_MAX: case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B: case D3DRS_POINTSCALE_C:
      return kDirtyUniforms;
    case D3DRS_CLIPPLANEENABLE: case D3DRS_POINTSCALEENABLE: case D3DRS_POINTSPRITEENABLE:
      return kDirtyProgram;
    case D3DRS_SHADEMODE: case D3DRS_ALPHATESTENABLE: case D3DRS_ALPHAFUNC: case D3DRS_SPECULARENABLE:
    case D3DRS_LIGHTING: case D3DRS_COLORVERTEX: case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE: case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_FOGENABLE: case D3DRS_FOGTABLEMODE: case D3DRS_FOGVERTEXMODE: case D3DRS_RANGEFOGENABLE:
    case D3DRS_NORMALIZENORMALS: case D3DRS_LOCALVIEWER: case D3DRS_VERTEXBLEND: case D3DRS_INDEXEDVERTEXBLENDENABLE:
      return kDirtyProgram;
    case D3DRS_ALPHAREF: case D3DRS_TEXTUREFACTOR: case D3DRS_AMBIENT: case D3DRS_FOGCOLOR: case D3DRS_FOGSTART:
    case D3DRS_FOGEND: case D3DRS_FOGDENSITY:
      return kDirtyUniforms;
    default:
      // States such as LASTPIXEL, DITHERENABLE and CLIPPING land here, so changing them never
      // breaks a batch.
      return 0;  // no effect on drawing here
  }
}

// Puts every render, stage and sampler state and every binding back to its default, then marks all
// groups and samplers dirty so the next draw rebuilds everything.
void Device::ResetStates() {
  auto& rs = renderStates_;
  // Zero the whole array first so any state not named below defaults to 0.
  rs.fill(0);
  // The depth test starts on only when the device owns an automatic depth-stencil surface, which
  // matches the depthStencil_ choice below.
  rs[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_LASTPIXEL] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGSTART] = FloatBits(0.0f);
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
  rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  // MarkAll leaves this state out of D3DSBT_ALL blocks, so applying a block never overwrites it.
  rs[D3DRS_DEBUGMONITORTOKEN] = 0xBAADCAFEu;
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE2] =
      rs[D3DRS_COLORWRITEENABLE3] = 0xF;
  rs[D3DRS_BLENDOP] = rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  rs[D3DRS_POSITIONDEGREE] = 3;  // cubic
  rs[D3DRS_NORMALDEGREE] = 1;    // linear
  rs[D3DRS_MINTESSELLATIONLEVEL] = rs[D3DRS_MAXTESSELLATIONLEVEL] = FloatBits(1.0f);
  rs[D3DRS_ADAPTIVETESS_Z] = FloatBits(1.0f);
  rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;

  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    auto& t = stageStates_[s];
    t.fill(0);
    // Only stage 0 modulates the texture with the current colour; every later stage starts
    // disabled, so by default one texture stage is active.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage reads the texture coordinate set with its own number, for example stage 2 reads
    // set 2.
    t[D3DTSS_TEXCOORDINDEX] = s;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  for (auto& s : samplerStates_) {
    s.fill(0);
    s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    s[D3DSAMP_MAXANISOTROPY] = 1;
  }
  textures_.fill(nullptr);
  for (auto& m : transforms_) m = Matrix{};
  projectiveTransforms_.reset();
  // Counts world matrices in use as the highest world index set plus one; SetTransform only raises
  // it, and this is the only place it drops back to 1.
  worldMatricesSet_ = 1;
  material_ = Material{};
  for (auto& plane : clipPlanes_) plane.fill(0.0f);
  lights_.clear();
  fvf_ = 0;
  declaration_ = nullptr;
  streams_.fill(StreamBinding{});
  indices_ = nullptr;
  renderTarget_ = backBuffer_.get();
  depthStencil_ = params_.EnableAutoDepthStencil ? autoDepthStencil_.get() : nullptr;
  viewport_ = Viewport{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
  scissor_ = Rect{0, 0, int32_t(params_.BackBufferWidth), int32_t(params_.BackBufferHeight)};
  // ~0u raises every dirty group and every per-sampler bit.
  dirty_ = ~0u;
  dirtySamplers_ = ~0u;
}

// While a state block records, the value goes only into the block and its mask, and live state and
// dirty bits stay untouched. Otherwise an equal value returns early. A state that affects drawing
// flushes the batch before the write, so draws already queued render with the old value.
HRESULT Device::SetRenderState(RenderStateType state, uint32_t value) {
  if (uint32_t(state) >= kRenderStateCount) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.renderStates[state] = value;
    recording_->state_.renderStateSet.set(state);
    return D3D_OK;
  }
  if (renderStates_[state] == value) return D3D_OK;
  const uint32_t group = RenderStateGroup(state);
  if (group) FlushBatch();
  renderStates_[state] = value;
  dirty_ |= group;
  return D3D_OK;
}

// Always returns the live value; values recorded into a block are not visible here until the block
// is applied.
HRESULT Device::GetRenderState(RenderStateType state, uint32_t* value) const {
  if (uint32_t(state) >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
  *value = renderStates_[state];
  return D3D_OK;
}

// Follows the same record, skip-if-equal, flush-then-write pattern as SetRenderState. Stage
// operations, arguments, coordinate index and transform flags alter the generated program, and
// D3DTSS_CONSTANT alters only uniforms. Any other type is stored without a flush.
HRESULT Device::SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) {
  if (stage >= kMaxTextureStages || uint32_t(type) >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.stageStates[stage][type] = value;
    recording_->state_.stageStateSet[stage].set(type);
    return D3D_OK;
  }
  if (stageStates_[stage][type] == value) return D3D_OK;
  uint32_t group = 0;
  switch (type) {
    case D3DTSS_COLOROP: case D3DTSS_COLORARG1: case D3DTSS_COLORARG2: case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1: case D3DTSS_ALPHAARG2: case D3DTSS_TEXCOORDINDEX: case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0: case D3DTSS_RESULTARG: case D3DTSS_TEXTURETRANSFORMFLAGS:
      group = kDirtyProgram;
      break;
    case D3DTSS_CONSTANT:
      group = kDirtyUniforms;
      break;
    default:
      break;
  }
  if (group) FlushBatch();
  stageStates_[stage][type] = value;
  dirty_ |= group;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) const {
  if (stage >= kMaxTextureStages || uint32_t(type) >= kTextureStageStateCount || !value) return D3DERR_INVALIDCALL;
  *value = stageStates_[stage][type];
  return D3D_OK;
}

// True when the magnification or minification filter is anything other than none or point; the mip
// filter does not count.
bool Device::BlendsTexels(const std::array<uint32_t, kSamplerStateCount>& sampler) {
  auto blends = [](uint32_t filter) { return filter != D3DTEXF_NONE && filter != D3DTEXF_POINT; };
  return blends(sampler[D3DSAMP_MAGFILTER]) || blends(sampler[D3DSAMP_MINFILTER]);
}

// Unlike render states, any change to a sampler flushes, because every sampler state is uploaded.
// The program is rebuilt only when BlendsTexels flips: with MAGFILTER at POINT, changing MINFILTER
// from POINT to LINEAR turns false into true. dirtySamplers_ keeps one bit per sampler, and 1u <<
// sampler needs kMaxSamplers to be at most 32.
HRESULT Device::SetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t value) {
  if (sampler >= kMaxSamplers || uint32_t(type) >= kSamplerStateCount) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.samplerStates[sampler][type] = value;
    recording_->state_.samplerStateSet[sampler].set(type);
    return D3D_OK;
  }
  if (samplerStates_[sampler][type] == value) return D3D_OK;
  FlushBatch();
  // Read the filtering status before the write so the comparison below can detect a flip.
  const bool blended = BlendsTexels(samplerStates_[sampler]);
  samplerStates_[sampler][type] = value;
  if (BlendsTexels(samplerStates_[sampler]) != blended) dirty_ |= kDirtyProgram;  // texture coordinates change
  dirtySamplers_ |= 1u << sampler;
  dirty_ |= kDirtySamplers;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t* value) const {
  if (sampler >= kMaxSamplers || uint32_t(type) >= kSamplerStateCount || !value) return D3DERR_INVALIDCALL;
  *value = samplerStates_[sampler][type];
  return D3D_OK;
}

// Stages 256 through 260 succeed without storing anything; any other stage past kMaxSamplers, and
// any texture owned by another device, is rejected.
HRESULT Device::SetTexture(uint32_t stage, BaseTexture* texture) {
  if (stage >= kMaxSamplers)  // the displacement and vertex samplers are accepted and unused
    return stage >= 256 && stage <= 260 ? D3D_OK : D3DERR_INVALIDCALL;
  if (texture && texture->GetDevice() != this) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.textures[stage] = texture;
    recording_->state_.textureSet.set(stage);
    return D3D_OK;
  }
  if (textures_[stage] == texture) return D3D_OK;
  FlushBatch();
  // A null texture counts as a 2D texture. Unbinding or swapping 2D textures changes only the
  // texture bindings, while a switch to or from a cube or volume texture also rebuilds the
  // program.
  auto kind = [](const BaseTexture* t) { return t ? t->GetType() : D3DRTYPE_TEXTURE; };
  if (kind(textures_[stage]) != kind(texture)) dirty_ |= kDirtyProgram;  // the sampler type changes
  textures_[stage] = texture;
  dirty_ |= kDirtyTextures;
  return D3D_OK;
}

HRESULT Device::GetTexture(uint32_t stage, BaseTexture** texture) const {
  if (stage >= kMaxSamplers || !texture) return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  return D3D_OK;
}

// A null matrix is rejected even for an unknown state, and unknown states (slot -1) then succeed
// without effect. The equality test is bytewise, so -0.0f versus 0.0f counts as a change.
HRESULT Device::SetTransform(TransformStateType state, const Matrix* matrix) {
  const int slot = TransformSlot(state);
  if (!matrix) return D3DERR_INVALIDCALL;
  if (slot < 0) return D3D_OK;
  if (IsRecording()) {
    recording_->state_.transforms[size_t(slot)] = *matrix;
    recording_->state_.transformSet.set(size_t(slot));
    return D3D_OK;
  }
  if (std::memcmp(&transforms_[size_t(slot)], matrix, sizeof(Matrix)) == 0) return D3D_OK;
  FlushBatch();
  transforms_[size_t(slot)] = *matrix;
  if (slot == 0 || slot >= 10) {
    // Blending programs send an affine palette in fewer rows (see ApplyState).
    const bool wasAffine = projectiveTransforms_.none();
    const auto& m = matrix->m;
    // A matrix counts as projective when its last column is not (0,0,0,1). Only the view and world
    // slots are tracked. The program is dirtied only when the whole set flips between all-affine
    // and some-projective.
    projectiveTransforms_.set(size_t(slot), m[0][3] != 0.0f || m[1][3] != 0.0f || m[2][3] != 0.0f || m[3][3] != 1.0f);
    if (projectiveTransforms_.none() != wasAffine) dirty_ |= kDirtyProgram;
  }
  // The world matrix changes only the object's block; the view also moves lights and clip
  // planes, and the projection tells fog whether it is perspective.
  if (slot >= 10) {
    dirty_ |= kDirtyObject;
    // World index i sits in slot 10+i, so slot - 9 is i+1. Raising the count from 15 to 16 moves
    // set/16 from 0 to 1 and rebuilds the program, while going from 1 to 15 does not.
    const uint32_t set = std::max(worldMatricesSet_, uint32_t(slot - 9));
    if (set / 16 != worldMatricesSet_ / 16) dirty_ |= kDirtyProgram;  // a longer palette (see ApplyProgram)
    worldMatricesSet_ = set;
  }
  else if (slot >= 2)
    dirty_ |= kDirtyUniforms;
  else
    dirty_ |= kDirtyObject | kDirtyUniforms;
  return D3D_OK;
}

// An unknown state yields a value-initialised Matrix and D3D_OK rather than an error.
HRESULT Device::GetTransform(TransformStateType state, Matrix* matrix) const {
  const int slot = TransformSlot(state);
  if (!matrix) return D3DERR_INVALIDCALL;
  *matrix = slot >= 0 ? transforms_[size_t(slot)] : Matrix{};
  return D3D_OK;
}

// Computes r = current × argument: r[i][j] is row i of the current matrix dotted with column j of
// the argument. It reads the live matrix even while recording, and SetTransform then routes the
// product into the block.
HRESULT Device::MultiplyTransform(TransformStateType state, const Matrix* matrix) {
  const int slot = TransformSlot(state);
  if (!matrix) return D3DERR_INVALIDCALL;
  if (slot < 0) return D3D_OK;
  const Matrix& a = transforms_[size_t(slot)];
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * matrix->m[0][j] + a.m[i][1] * matrix->m[1][j] + a.m[i][2] * matrix->m[2][j] +
                  a.m[i][3] * matrix->m[3][j];
  return SetTransform(state, &r);
}

// Compared bytewise like transforms. The program is rebuilt only when NoSpecularLight differs
// between the old and new material, but uniforms are dirtied on any change.
HRESULT Device::SetMaterial(const Material* material) {
  if (!material) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.material = *material;
    recording_->state_.materialSet = true;
    return D3D_OK;
  }
  if (std::memcmp(&material_, material, sizeof(Material)) == 0) return D3D_OK;
  FlushBatch();
  // Whether lighting can give a specular colour at all is part of the program (see ApplyProgram).
  if (NoSpecularLight(material_) != NoSpecularLight(*material)) dirty_ |= kDirtyProgram;
  material_ = *material;
  dirty_ |= kDirtyUniforms;
  return D3D_OK;
}

HRESULT Device::GetMaterial(Material* material) const {
  if (!material) return D3DERR_INVALIDCALL;
  *material = material_;
  return D3D_OK;
}

// The type check relies on the enum order POINT..DIRECTIONAL. The !(Range >= 0) form also rejects
// a NaN range. There is no recording branch, so this always edits live lights, and it flushes even
// when nothing changes.
HRESULT Device::SetLight(uint32_t index, const Light* light) {
  if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  if (light->Type != D3DLIGHT_DIRECTIONAL && !(light->Range >= 0.0f)) return D3DERR_INVALIDCALL;
  FlushBatch();
  for (auto& slot : lights_) {
    if (slot.index != index) continue;
    // Only an enabled light whose type changes alters the program; a disabled light's new values
    // become uniforms only when it is enabled.
    if (slot.light.Type != light->Type && slot.enabled) dirty_ |= kDirtyProgram;
    slot.light = *light;
    dirty_ |= kDirtyUniforms;
    return D3D_OK;
  }
  // A new index is appended disabled and raises no dirty bit, since it cannot affect drawing yet.
  lights_.push_back({index, *light, false});
  return D3D_OK;
}

HRESULT Device::GetLight(uint32_t index, Light* light) const {
  if (!light) return D3DERR_INVALIDCALL;
  for (const auto& slot : lights_)
    if (slot.index == index) {
      *light = slot.light;
      return D3D_OK;
    }
  return D3DERR_INVALIDCALL;
}

// Finds the light by index. An index never set is first appended with a default light, so even
// disabling an unknown index creates it and returns D3D_OK. Enabling fails once kMaxActiveLights
// lights are already on; disabling is always allowed.
HRESULT Device::LightEnable(uint32_t index, int32_t enable) {
  LightSlot* found = nullptr;
  for (auto& slot : lights_)
    if (slot.index == index) found = &slot;
  if (!found) {
    // Enabling a light never set gives Direct3D's default: white, pointing along +z.
    Light light;
    light.Diffuse = ColorValue{1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = Vector3{0.0f, 0.0f, 1.0f};
    lights_.push_back({index, light, false});
    // The pointer stays valid because nothing more is pushed onto lights_ before it is used.
    found = &lights_.back();
  }
  const bool on = enable != 0;
  if (found->enabled == on) return D3D_OK;
  if (on) {
    uint32_t active = 0;
    for (const auto& slot : lights_) active += slot.enabled ? 1 : 0;
    if (active >= kMaxActiveLights) return D3DERR_INVALIDCALL;
  }
  FlushBatch();
  found->enabled = on;
  dirty_ |= kDirtyProgram | kDirtyUniforms;
  return D3D_OK;
}

// Fails for an index never passed to SetLight or LightEnable.
HRESULT Device::GetLightEnable(uint32_t index, int32_t* enable) const {
  if (!enable) return D3DERR_INVALIDCALL;
  for (const auto& slot : lights_)
    if (slot.index == index) {
      *enable = slot.enabled ? 1 : 0;
      return D3D_OK;
    }
  return D3DERR_INVALIDCALL;
}

// Copies four floats. It neither compares with the old plane nor records into a state block, and
// it always flushes.
HRESULT Device::SetClipPlane(uint32_t index, const float* plane) {
  if (index >= kMaxClipPlanes || !plane) return D3DERR_INVALIDCALL;
  FlushBatch();
  std::memcpy(clipPlanes_[index].data(), plane, 4 * sizeof(float));
  dirty_ |= kDirtyUniforms;
  return D3D_OK;
}

HRESULT Device::GetClipPlane(uint32_t index, float* plane) const {
  if (index >= kMaxClipPlanes || !plane) return D3DERR_INVALIDCALL;
  std::memcpy(plane, clipPlanes_[index].data(), 4 * sizeof(float));
  return D3D_OK;
}

// Reports a single pass whatever the current state.
HRESULT Device::ValidateDevice(uint32_t* passes) const {
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 1;
  return D3D_OK;
}

// FVF and declaration are exclusive. When recording, setting an FVF clears declarationSet; when
// live, it unbinds the declaration. The early return applies only when the same FVF is already in
// use without a declaration.
HRESULT Device::SetFVF(uint32_t fvf) {
  if (IsRecording()) {
    recording_->state_.fvf = fvf;
    recording_->state_.fvfSet = true;
    recording_->state_.declarationSet = false;
    return D3D_OK;
  }
  if (fvf == fvf_ && !declaration_) return D3D_OK;
  FlushBatch();
  fvf_ = fvf;
  declaration_ = nullptr;
  dirty_ |= kDirtyProgram;
  return D3D_OK;
}

HRESULT Device::GetFVF(uint32_t* fvf) const {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

// Strides up to 1020 bytes (255*4) and 4-byte aligned offsets are accepted. A recorded block keeps
// stream 0 only and silently drops others. The live path writes without comparing, flushing or
// dirtying.
HRESULT Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  if (stream >= kMaxStreams || (buffer && buffer->GetDevice() != this) || stride > 255 * 4 || (offset & 3))
    return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    if (stream != 0) return D3D_OK;  // state blocks keep stream 0
    recording_->state_.streamSource = buffer;
    recording_->state_.streamOffset = offset;
    recording_->state_.streamStride = stride;
    recording_->state_.streamSet = true;
    return D3D_OK;
  }
  // Merged draws copied their vertices already; nothing to flush.
  streams_[stream] = StreamBinding{buffer, offset, stride};
  return D3D_OK;
}

HRESULT Device::GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset, uint32_t* stride) const {
  if (stream >= kMaxStreams || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
  *buffer = streams_[stream].buffer;
  *offset = streams_[stream].offset;
  *stride = streams_[stream].stride;
  return D3D_OK;
}

// Binding a declaration zeroes fvf_, while binding null keeps it. With no declaration and fvf_
// 0x142, passing null still flushes and rebuilds the program with fvf_ left at 0x142.
HRESULT Device::SetVertexDeclaration(VertexDeclaration* declaration) {
  if (declaration && declaration->GetDevice() != this) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.declaration = declaration;
    recording_->state_.declarationSet = true;
    if (declaration) recording_->state_.fvfSet = false;
    return D3D_OK;
  }
  if (declaration == declaration_ && (declaration || fvf_ == 0)) return D3D_OK;
  FlushBatch();
  declaration_ = declaration;
  if (declaration) fvf_ = 0;
  dirty_ |= kDirtyProgram;
  return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(VertexDeclaration** declaration) const {
  if (!declaration) return D3DERR_INVALIDCALL;
  *declaration = declaration_;
  return D3D_OK;
}

// Stores the buffer directly, with no flush or dirty bit.
HRESULT Device::SetIndices(IndexBuffer* buffer) {
  if (buffer && buffer->GetDevice() != this) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.indices = buffer;
    recording_->state_.indicesSet = true;
    return D3D_OK;
  }
  indices_ = buffer;
  return D3D_OK;
}

HRESULT Device::GetIndices(IndexBuffer** buffer) const {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = indices_;
  return D3D_OK;
}

// ---- state blocks ---------------------------------------------------------------------------

HRESULT Device::BeginStateBlock() {
  // Recording cannot nest; from here the recording Set* calls write into recording_ until
  // EndStateBlock.
  if (IsRecording()) return D3DERR_INVALIDCALL;
  recording_.reset(new StateBlock(this));
  return D3D_OK;
}

// Clears *block first so callers see null on failure; moving recording_ out leaves it empty, which
// ends recording.
HRESULT Device::EndStateBlock(std::unique_ptr<StateBlock>* block) {
  if (!block) return D3DERR_INVALIDCALL;
  block->reset();
  if (!IsRecording()) return D3DERR_INVALIDCALL;
  *block = std::move(recording_);
  return D3D_OK;
}

// The type check relies on enum order D3DSBT_ALL..D3DSBT_VERTEXSTATE. A block built here is first
// masked by type, then filled with the current values of just the masked states.
HRESULT Device::CreateStateBlock(StateBlockType type, std::unique_ptr<StateBlock>* block) {
  if (!block) return D3DERR_INVALIDCALL;
  block->reset();
  if (type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE || IsRecording()) return D3DERR_INVALIDCALL;
  std::unique_ptr<StateBlock> b(new StateBlock(this));
  MarkAll(b->state_, type);
  CaptureInto(b->state_);
  *block = std::move(b);
  return D3D_OK;
}

// Only sets mask bits, never clears them, so it is meant for a fresh set. Anything not ALL or
// PIXELSTATE is handled as the vertex-state case. The pixel case takes every stage state except
// the two the vertex case takes. Lights and clip planes have no mask here.
void Device::MarkAll(DeviceStateSet& set, StateBlockType type) {
  if (type == D3DSBT_ALL) {
    set.renderStateSet.set();
    set.renderStateSet.reset(D3DRS_DEBUGMONITORTOKEN);
    for (auto& s : set.stageStateSet) s.set();
    for (auto& s : set.samplerStateSet) s.set();
    set.textureSet.set();
    set.fvfSet = set.viewportSet = set.materialSet = set.streamSet = set.indicesSet = set.scissorSet = true;
    set.declarationSet = true;
    set.transformSet.set();
    return;
  }
  if (type == D3DSBT_PIXELSTATE) {
    for (uint32_t s : kPixelRenderStates) set.renderStateSet.set(s);
    for (auto& s : set.stageStateSet) {
      s.set();
      s.reset(D3DTSS_TEXCOORDINDEX);
      s.reset(D3DTSS_TEXTURETRANSFORMFLAGS);
    }
    for (auto& s : set.samplerStateSet) s.set();
    return;
  }
  for (uint32_t s : kVertexRenderStates) set.renderStateSet.set(s);
  for (auto& s : set.stageStateSet) {
    s.set(D3DTSS_TEXCOORDINDEX);
    s.set(D3DTSS_TEXTURETRANSFORMFLAGS);
  }
  set.fvfSet = set.declarationSet = true;
}

// Copies live values only where the mask is set and leaves unmasked fields untouched; only stream
// 0 is captured.
void Device::CaptureInto(DeviceStateSet& set) const {
  for (uint32_t i = 0; i < kRenderStateCount; ++i)
    if (set.renderStateSet.test(i)) set.renderStates[i] = renderStates_[i];
  for (uint32_t s = 0; s < kMaxTextureStages; ++s)
    for (uint32_t i = 0; i < kTextureStageStateCount; ++i)
      if (set.stageStateSet[s].test(i)) set.stageStates[s][i] = stageStates_[s][i];
  for (uint32_t s = 0; s < kMaxSamplers; ++s) {
    for (uint32_t i = 0; i < kSamplerStateCount; ++i)
      if (set.samplerStateSet[s].test(i)) set.samplerStates[s][i] = samplerStates_[s][i];
    if (set.textureSet.test(s)) set.textures[s] = textures_[s];
  }
  if (set.fvfSet) set.fvf = fvf_;
  if (set.declarationSet) set.declaration = declaration_;
  if (set.viewportSet) set.viewport = viewport_;
  if (set.materialSet) set.material = material_;
  for (size_t i = 0; i < set.transforms.size(); ++i)
    if (set.transformSet.test(i)) set.transforms[i] = transforms_[i];
  if (set.streamSet) {
    set.streamSource = streams_[0].buffer;
    set.streamOffset = streams_[0].offset;
    set.streamStride = streams_[0].stride;
  }
  if (set.indicesSet) set.indices = indices_;
  if (set.scissorSet) set.scissor = scissor_;
}

// Replays through the public setters, so every value goes through validation, equality skipping,
// flushing and dirty marking. If a block is recording, the setters route these values into it
// instead.
void Device::ApplyFrom(const DeviceStateSet& set) {
  for (uint32_t i = 0; i < kRenderStateCount; ++i)
    if (set.renderStateSet.test(i)) SetRenderState(RenderStateType(i), set.renderStates[i]);
  for (uint32_t s = 0; s < kMaxTextureStages; ++s)
    for (uint32_t i = 0; i < kTextureStageStateCount; ++i)
      if (set.stageStateSet[s].test(i)) SetTextureStageState(s, TextureStageStateType(i), set.stageStates[s][i]);
  for (uint32_t s = 0; s < kMaxSamplers; ++s) {
    for (uint32_t i = 0; i < kSamplerStateCount; ++i)
      if (set.samplerStateSet[s].test(i)) SetSamplerState(s, SamplerStateType(i), set.samplerStates[s][i]);
    if (set.textureSet.test(s)) SetTexture(s, set.textures[s]);
  }
  // A non-null declaration wins over the FVF. A block captured while only an FVF was bound holds a
  // null declaration, so it falls through and restores the FVF.
  if (set.declarationSet && set.declaration) SetVertexDeclaration(set.declaration);
  else if (set.fvfSet) SetFVF(set.fvf);
  if (set.viewportSet) SetViewport(&set.viewport);
  if (set.materialSet) SetMaterial(&set.material);
  for (size_t i = 0; i < set.transforms.size(); ++i)
    if (set.transformSet.test(i)) SetTransform(SlotTransform(i), &set.transforms[i]);
  if (set.streamSet) SetStreamSource(0, set.streamSource, set.streamOffset, set.streamStride);
  if (set.indicesSet) SetIndices(set.indices);
  if (set.scissorSet) SetScissorRect(&set.scissor);
}

}  // namespace zarvo::gfx
