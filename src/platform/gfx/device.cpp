// The device's lifetime: creation on a window's GL context, loss and reset, the GL objects it
// keeps, render targets and clearing, and the bookkeeping of the resources it made.
#include "platform/gfx/device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gfx/device_failure.h"
#include "platform/gfx/device_internal.h"
#include "platform/gfx/fixed_function.h"

namespace zarvo::gfx {
namespace {

// The rings' first sizes: a frame of about a thousand sprites fits a segment. Larger frames
// double them (GL fills new buffers with zeros, so every byte of a ring is memory the process
// holds).
constexpr size_t kVertexRingBytes = size_t(512) << 10;
constexpr size_t kIndexRingBytes = size_t(128) << 10;
constexpr size_t kUniformRingBytes = size_t(64) << 10;

// The device whose GL context was last made current. MakeCurrent skips the SDL call while it
// matches, so every context change must keep it accurate.
Device* g_currentDevice = nullptr;

// Initialise clears this text before creating a context, and NoteMissingGl fills it in.
std::string& DeviceFailure() {
  static std::string text;
  return text;
}

// The OpenGL version the system offers when asked for no particular one, for telling the user
// what was found when 4.5 was not.
std::string OfferedGlVersion(SDL_Window* window) {
  // Resets SDL's GL attributes so the probe context is made without the version and profile
  // request. The probe is unbound and deleted after reading, and the attributes stay reset.
  SDL_GL_ResetAttributes();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return "no OpenGL context at all (" + std::string(SDL_GetError()) + ")";
  std::string version = "no version";
  if (SDL_GL_MakeCurrent(window, context) == 0) {
    if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION))) version = text;
    if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
      version += std::string(" on ") + renderer;
  }
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  return "OpenGL " + version;
}

void NoteMissingGl(SDL_Window* window) {
  DeviceFailure() = "OpenGL 4.5 (compatibility profile) is needed; this system offers " + OfferedGlVersion(window);
}

// Mesa's software rasterisers bin each frame's triangles into memory allocated for that frame
// and freed once it is drawn: tens of megabytes a frame for a crowd of models. glibc gives freed
// memory at the top of its heap back to the system, so every frame faulted the same pages in
// again, which cost more than drawing them. On such a renderer the process keeps what it frees
// (its peak stays what it was), unless the user tuned the allocator already.
void KeepFreedHeapForSoftwareRenderer() {
#ifdef __GLIBC__
  // Runs the tuning at most once per process. It reads the renderer string of the current context,
  // so it must be called with a context current, as CreateGlObjects does.
  static bool kept = false;
  if (kept) return;
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer || !(std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                     std::strstr(renderer, "Software Rasterizer")))
    return;
  // Any allocator tuning the user set through GLIBC_TUNABLES takes precedence, and nothing is
  // changed.
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, "malloc")) return;
  kept = true;
  // Fixed values turn glibc's own adjustment off, so the mmap threshold is set to the largest
  // value that adjustment would reach.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // Memory freed at the top of the heap is returned to the system only when more than 256 MiB is
  // free there.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

}  // namespace

std::string LastDeviceFailure() { return DeviceFailure(); }

Device::Device() : programs_(std::make_unique<ProgramCache>()) {}

// GL objects can only be deleted with the context current, so resources are detached and GL
// objects destroyed only when MakeCurrent succeeds. Resources are detached from a copied list
// before the set is cleared. The surfaces and the SDL context are released either way, and a
// full-screen window is returned to windowed mode last.
Device::~Device() {
  if (glContext_ && MakeCurrent()) {
    std::vector<Resource*> live(resources_.begin(), resources_.end());
    for (Resource* r : live) r->Detach();
    resources_.clear();
    recording_.reset();
    if (backBuffer_) backBuffer_->Detach();
    if (autoDepthStencil_) autoDepthStencil_->Detach();
    DestroyGlObjects();
  }
  backBuffer_.reset();
  autoDepthStencil_.reset();
  if (glContext_) {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
  }
  if (g_currentDevice == this) g_currentDevice = nullptr;
  if (window_ && !params_.Windowed) SetFullScreen(false);
}

// Cached through g_currentDevice. On a real switch, the drawable size is read again, since the
// window may have changed size meanwhile.
bool Device::MakeCurrent() {
  if (!glContext_) return false;
  if (g_currentDevice == this) return true;
  if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(glContext_)) != 0) return false;
  g_currentDevice = this;
  SDL_GL_GetDrawableSize(window_, &boundWidth_, &boundHeight_);
  return true;
}

// Full screen is the window made as large as its display. Without a window manager nothing
// moves the window onto the display's origin and part of it would lie off the screen: it is
// put there first (while windowed, where a move still applies) and put back on leaving.
void Device::SetFullScreen(bool on) {
  // The windowed position is saved on entering and restored on leaving, so on and off calls must
  // alternate. A failed display-index query falls back to display 0.
  if (on) {
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds) == 0)
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowPosition(window_, windowedX_, windowedY_);
  }
}

// Normalises the parameters in place. Windowed becomes 0 or 1. In windowed mode, zero sizes come
// from the window (at least 1) and an unknown format from the desktop mode. Full screen needs an
// adapter mode matching format and size exactly, and the refresh rate too when one is given. Both
// modes then share the limits: surface size, a render-target format, 1 to 3 back buffers (0
// becomes 1), COPY only with one buffer, no multisampling, a depth format when auto depth is on,
// and three presentation intervals.
HRESULT Device::ValidateParameters(PresentParameters* p) const {
  p->Windowed = p->Windowed ? 1 : 0;
  if (p->Windowed) {
    if (p->FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    int w = 0, h = 0;
    SDL_GetWindowSize(p->hDeviceWindow ? p->hDeviceWindow : window_, &w, &h);
    if (p->BackBufferWidth == 0) p->BackBufferWidth = uint32_t(std::max(w, 1));
    if (p->BackBufferHeight == 0) p->BackBufferHeight = uint32_t(std::max(h, 1));
    if (p->BackBufferFormat == FMT_UNKNOWN) {
      DisplayMode desktop;
      d3d_->GetAdapterDisplayMode(0, &desktop);
      p->BackBufferFormat = desktop.Format;
    }
  } else {
    if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0 || p->BackBufferFormat == FMT_UNKNOWN)
      return D3DERR_INVALIDCALL;
    bool found = false;
    const uint32_t count = d3d_->GetAdapterModeCount(0, p->BackBufferFormat);
    for (uint32_t i = 0; i < count && !found; ++i) {
      DisplayMode m;
      d3d_->EnumAdapterModes(0, p->BackBufferFormat, i, &m);
      found = m.Width == p->BackBufferWidth && m.Height == p->BackBufferHeight &&
              (p->FullScreen_RefreshRateInHz == 0 || p->FullScreen_RefreshRateInHz == m.RefreshRate);
    }
    if (!found) return D3DERR_INVALIDCALL;
  }
  if (p->BackBufferWidth > kMaxSurfaceSize || p->BackBufferHeight > kMaxSurfaceSize) return D3DERR_INVALIDCALL;
  if (!Direct3D::IsRenderTargetFormat(p->BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (p->BackBufferCount == 0) p->BackBufferCount = 1;
  if (p->BackBufferCount > 3) return D3DERR_INVALIDCALL;
  if (p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  if (p->SwapEffect == D3DSWAPEFFECT_COPY && p->BackBufferCount != 1) return D3DERR_INVALIDCALL;
  if (p->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (p->EnableAutoDepthStencil && !Direct3D::IsDepthStencilFormat(p->AutoDepthStencilFormat))
    return D3DERR_INVALIDCALL;
  const uint32_t interval = p->PresentationInterval;
  if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
      interval != D3DPRESENT_INTERVAL_IMMEDIATE)
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Validates a copy first and writes the normalised parameters back only on success. The context is
// requested as 4.5 compatibility, made current, and version-checked before any GL object is
// created. The implicit surfaces, swap chain, gamma ramp and states follow, and the window goes
// full screen last.
HRESULT Device::Initialise(Direct3D* d3d, SDL_Window* window, uint32_t behaviorFlags, PresentParameters* params) {
  d3d_ = d3d;
  window_ = window;
  behaviorFlags_ = behaviorFlags;
  PresentParameters p = *params;
  p.hDeviceWindow = window;
  HRESULT hr = ValidateParameters(&p);
  if (Failed(hr)) return hr;
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps_);

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Everything is drawn into our own surfaces and only colour is copied to the window: a depth
  // and stencil buffer for the window itself would be a screen's worth of memory never used.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  DeviceFailure().clear();
  glContext_ = SDL_GL_CreateContext(window);
  if (!glContext_) {
    NoteMissingGl(window);
    return D3DERR_NOTAVAILABLE;
  }
  // Cleared so that MakeCurrent does the full bind and reads the drawable size instead of
  // returning early.
  g_currentDevice = nullptr;
  if (!MakeCurrent()) return D3DERR_NOTAVAILABLE;
  // epoxy reports major * 10 + minor, so 4.6 is 46. Below 45 the context is torn down and the
  // failure text records what was offered.
  if (epoxy_gl_version() < 45) {
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
    glContext_ = nullptr;
    g_currentDevice = nullptr;
    NoteMissingGl(window);
    return D3DERR_NOTAVAILABLE;
  }
  if (!CreateGlObjects()) return D3DERR_NOTAVAILABLE;
  params_ = p;
  hr = CreateImplicitSurfaces();
  if (Failed(hr)) return hr;
  swapChain_.reset(new SwapChain(this));
  // An identity ramp: i * 257 spreads 0..255 over 0..65535, so 255 maps to 65535.
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = uint16_t(i * 257);
  gammaDirty_ = true;
  ResetStates();
  if (!params_.Windowed) SetFullScreen(true);
  // Only INTERVAL_ONE waits for vertical sync; DEFAULT and IMMEDIATE both present without waiting.
  SDL_GL_SetSwapInterval(params_.PresentationInterval == D3DPRESENT_INTERVAL_ONE ? 1 : 0);
  *params = params_;
  return D3D_OK;
}

// On reset, the existing Surface objects are reused, so pointers to them stay the same, and only
// their descriptions and GL textures are replaced. The back buffer gets a new texture even when
// its size is unchanged.
HRESULT Device::CreateImplicitSurfaces() {
  SurfaceDesc d;
  d.Format = params_.BackBufferFormat;
  d.Usage = D3DUSAGE_RENDERTARGET;
  d.Pool = D3DPOOL_DEFAULT;
  d.Width = params_.BackBufferWidth;
  d.Height = params_.BackBufferHeight;
  if (backBuffer_) {
    // Runs before the old texture is deleted, since the kept front image can be holding the back
    // buffer's texture.
    SettleFront();
    if (backBuffer_->glTexture_) DeleteGlTexture(backBuffer_->glTexture_);
    backBuffer_->desc_ = d;
  } else {
    backBuffer_.reset(new Surface(this, d, nullptr, 0, -1, false));
  }
  backBuffer_->glTexture_ = CreateGlTexture(d.Format, d.Width, d.Height, 1, false, true);
  if (!backBuffer_->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
  // True only for the two 32-bit RGB formats.
  bgraBackBuffer_ = d.Format == FMT_A8R8G8B8 || d.Format == FMT_X8R8G8B8;
  if (autoDepthStencil_ && autoDepthStencil_->glTexture_) DeleteGlTexture(autoDepthStencil_->glTexture_);
  // Zeroed even when auto depth is now off, so the surface never keeps a deleted texture name.
  if (autoDepthStencil_) autoDepthStencil_->glTexture_ = 0;
  if (params_.EnableAutoDepthStencil) {
    d.Format = params_.AutoDepthStencilFormat;
    d.Usage = D3DUSAGE_DEPTHSTENCIL;
    if (autoDepthStencil_)
      autoDepthStencil_->desc_ = d;
    else
      autoDepthStencil_.reset(new Surface(this, d, nullptr, 0, -1, false));
    autoDepthStencil_->glTexture_ = CreateGlTexture(d.Format, d.Width, d.Height, 1);
    if (!autoDepthStencil_->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
  }
  // Keep the back buffer's texture black until drawn, as a fresh swap chain is.
  ClearRects(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0, backBuffer_.get());
  return D3D_OK;
}

// Drains any pending GL errors first, so the final glGetError reports only failures from this
// setup. It then sets an upper-left origin with 0..1 depth, the first vertex as provoking vertex,
// and byte-aligned pixel rows for uploads and reads.
bool Device::CreateGlObjects() {
  while (glGetError() != GL_NO_ERROR) {
  }
  KeepFreedHeapForSoftwareRenderer();
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DITHER);
  glEnable(GL_PROGRAM_POINT_SIZE);  // generated programs size points themselves
  glCreateFramebuffers(1, &drawFbo_);
  glCreateFramebuffers(1, &readFbo_);
  glCreateFramebuffers(1, &blitFbo_);
  glCreateFramebuffers(1, &frontFbo_);
  glCreateVertexArrays(1, &vao_);
  ForgetVertexBuffers();
  glBindVertexArray(vao_);

  // Persistent, coherent mappings keep each pointer valid for the buffer's lifetime, and writes
  // reach GL without unmapping or explicit flushes. Storage is immutable, so growing a ring means
  // a new buffer.
  const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
  glCreateBuffers(1, &vertexRing_);
  glNamedBufferStorage(vertexRing_, GLsizeiptr(kVertexRingBytes), nullptr, flags);
  vertexRingPtr_ = static_cast<uint8_t*>(glMapNamedBufferRange(vertexRing_, 0, GLsizeiptr(kVertexRingBytes), flags));
  glCreateBuffers(1, &indexRing_);
  glNamedBufferStorage(indexRing_, GLsizeiptr(kIndexRingBytes), nullptr, flags);
  indexRingPtr_ = static_cast<uint8_t*>(glMapNamedBufferRange(indexRing_, 0, GLsizeiptr(kIndexRingBytes), flags));
  if (!vertexRingPtr_ || !indexRingPtr_) return false;
  vertexRingSize_ = kVertexRingBytes;
  indexRingSize_ = kIndexRingBytes;
  glVertexArrayElementBuffer(vao_, indexRing_);
  vaoElementBuffer_ = indexRing_;

  // Uniform blocks: 4 the fixed-function state (see FixedFunctionUniforms), 1 and 2 the shader
  // constant registers, 3 the clip planes of shaders (see ShaderCode).
  glCreateBuffers(1, &uniformRing_);
  glNamedBufferStorage(uniformRing_, GLsizeiptr(kUniformRingBytes), nullptr, flags);
  uniformRingPtr_ = static_cast<uint8_t*>(glMapNamedBufferRange(uniformRing_, 0, GLsizeiptr(kUniformRingBytes), flags));
  if (!uniformRingPtr_) return false;
  uniformRingSize_ = kUniformRingBytes;
  NoteRingBytes();
  // The blending programs' palette takes up to four vec4 uniforms a matrix, after the object's rows.
  GLint vectors = 0, locations = 0;
  glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
  glGetIntegerv(GL_MAX_UNIFORM_LOCATIONS, &locations);
  // As many matrices fit as (uniform budget - first palette location) / rows per matrix. The
  // highest index is one less, clamped to what the caps already allowed. If fewer fit than the
  // caps claimed, vertex blending is reported as unsupported.
  const int palette = (std::min(vectors, locations) - kBlendMatricesLocation) / kBlendRowsPerMatrix;
  caps_.MaxVertexBlendMatrixIndex = uint32_t(std::clamp(palette - 1, 0, int(caps_.MaxVertexBlendMatrixIndex)));
  if (palette < int(caps_.MaxVertexBlendMatrices)) caps_.MaxVertexBlendMatrices = 0;
  GLint alignment = 256;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
  // At least 16 bytes; uniform block offsets within the ring must be multiples of this.
  uniformAlignment_ = size_t(std::max(alignment, 16));

  glCreateSamplers(GLsizei(kMaxSamplers), samplers_.data());
  glCreateSamplers(1, &presentSampler_);
  glSamplerParameteri(presentSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(presentSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // Stages without a texture sample opaque white.
  glCreateTextures(GL_TEXTURE_2D, 1, &whiteTexture_);
  glTextureStorage2D(whiteTexture_, 1, GL_RGBA8, 1, 1);
  const uint32_t white = 0xFFFFFFFFu;
  glTextureSubImage2D(whiteTexture_, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &white);

  glCreateTextures(GL_TEXTURE_2D, 1, &gammaTexture_);
  // 256 entries of 16-bit RGB, one per input level, with nearest filtering so each entry is read
  // exactly.
  glTextureStorage2D(gammaTexture_, 1, GL_RGB16, 256, 1);
  glTextureParameteri(gammaTexture_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(gammaTexture_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return glGetError() == GL_NO_ERROR;
}

// Ring fences are dropped first, and each mapped ring is unmapped before its buffer is deleted. GL
// ignores zero names in the delete calls, so objects never created are harmless here.
void Device::DestroyGlObjects() {
  DropRingFences();
  for (auto& entry : programs_->programs)
    if (entry.second) glDeleteProgram(entry.second);
  programs_->programs.clear();
  if (presentProgram_) glDeleteProgram(presentProgram_);
  if (vertexRing_) glUnmapNamedBuffer(vertexRing_);
  if (indexRing_) glUnmapNamedBuffer(indexRing_);
  for (auto* map : {&programs_->vertexHalves, &programs_->fragmentHalves}) {
    for (auto& entry : *map)
      if (entry.second) glDeleteProgram(entry.second);
    map->clear();
  }
  if (pipeline_) glDeleteProgramPipelines(1, &pipeline_);
  if (uniformRing_) glUnmapNamedBuffer(uniformRing_);
  const GLuint buffers[] = {vertexRing_, indexRing_, uniformRing_};
  glDeleteBuffers(3, buffers);
  const GLuint fbos[] = {drawFbo_, readFbo_, blitFbo_};
  glDeleteFramebuffers(3, fbos);
  glDeleteVertexArrays(1, &vao_);
  glDeleteSamplers(GLsizei(kMaxSamplers), samplers_.data());
  glDeleteSamplers(1, &presentSampler_);
  const GLuint textures[] = {whiteTexture_, gammaTexture_, frontTexture_};
  glDeleteTextures(3, textures);
  glDeleteFramebuffers(1, &frontFbo_);
  vertexRingPtr_ = indexRingPtr_ = nullptr;
}

// ---- loss and reset -------------------------------------------------------------------------

void Device::UpdateLoss() {
  // Loss comes from the simulation switch or from a full-screen window being minimised. Once the
  // cause is gone, Lost moves to NotReset, and only a successful Reset returns the state to Ok.
  bool cause = simulatedLoss_;
  if (!params_.Windowed && window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) cause = true;
  if (cause)
    loss_ = LossState::Lost;
  else if (loss_ == LossState::Lost)
    loss_ = LossState::NotReset;
}

void Device::SimulateDeviceLoss(bool active) {
  simulatedLoss_ = active;
  UpdateLoss();
}

HRESULT Device::TestCooperativeLevel() {
  UpdateLoss();
  switch (loss_) {
    case LossState::Lost: return D3DERR_DEVICELOST;
    case LossState::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
  }
}

// Refused while the device is still lost. The parameters are validated on a copy, and any
// default-pool resource still tracked blocks the reset; both cases leave NotReset. On success,
// pending work is flushed, recording is dropped, the implicit surfaces are rebuilt, and full
// screen changes only if the windowed flag changed. Any open scene is ended.
HRESULT Device::Reset(PresentParameters* params) {
  if (!params || !MakeCurrent()) return D3DERR_INVALIDCALL;
  UpdateLoss();
  if (loss_ == LossState::Lost) return D3DERR_DEVICELOST;
  PresentParameters p = *params;
  p.hDeviceWindow = window_;
  HRESULT hr = ValidateParameters(&p);
  // Default-pool resources and state blocks must be released by their owners first.
  bool blocked = false;
  for (Resource* r : resources_)
    if (r->pool_ == D3DPOOL_DEFAULT) blocked = true;
  if (Failed(hr) || blocked) {
    loss_ = LossState::NotReset;
    return D3DERR_INVALIDCALL;
  }
  Flush();
  recording_.reset();
  const bool wasWindowed = params_.Windowed != 0;
  params_ = p;
  hr = CreateImplicitSurfaces();
  if (Failed(hr)) {
    loss_ = LossState::NotReset;
    return hr;
  }
  if (wasWindowed != (params_.Windowed != 0))
    SetFullScreen(!params_.Windowed);
  SDL_GL_SetSwapInterval(params_.PresentationInterval == D3DPRESENT_INTERVAL_ONE ? 1 : 0);
  ResetStates();
  inScene_ = false;
  loss_ = LossState::Ok;
  *params = params_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(DeviceCaps* caps) const {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(uint32_t swapChain, DisplayMode* mode) const {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  // Windowed devices report the desktop mode. Full screen reports the back buffer, with 60 Hz when
  // no refresh rate was given.
  if (params_.Windowed) return d3d_->GetAdapterDisplayMode(0, mode);
  *mode = DisplayMode{params_.BackBufferWidth, params_.BackBufferHeight,
                      params_.FullScreen_RefreshRateInHz ? params_.FullScreen_RefreshRateInHz : 60,
                      params_.BackBufferFormat};
  return D3D_OK;
}

HRESULT Device::GetCreationBehaviorFlags(uint32_t* flags) const {
  if (!flags) return D3DERR_INVALIDCALL;
  *flags = behaviorFlags_;
  return D3D_OK;
}

// ---- scenes, render targets, viewport, clearing ---------------------------------------------

HRESULT Device::BeginScene() {
  // Scenes do not nest: a second BeginScene fails, and EndScene flushes the pending batch.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  Flush();
  return D3D_OK;
}

// Only target index 0 exists. Setting the current target again only resets the viewport; a new
// target first flushes the batch drawn for the old one.
HRESULT Device::SetRenderTarget(uint32_t index, Surface* surface) {
  if (index != 0 || !surface || surface->device_ != this || !(surface->desc_.Usage & D3DUSAGE_RENDERTARGET) ||
      !surface->HasGl())
    return D3DERR_INVALIDCALL;
  if (surface == renderTarget_) {
    // Setting a target always resets the viewport to the whole target.
    Viewport full{0, 0, surface->Width(), surface->Height(), 0.0f, 1.0f};
    return SetViewport(&full);
  }
  FlushBatch();
  renderTarget_ = surface;
  viewport_ = Viewport{0, 0, surface->Width(), surface->Height(), 0.0f, 1.0f};
  dirty_ |= kDirtyFramebuffer | kDirtyViewport | kDirtyUniforms | kDirtyBlend;  // blending depends on the target
  return D3D_OK;
}

// For a nonzero index, null is written before the failure is returned.
HRESULT Device::GetRenderTarget(uint32_t index, Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = index == 0 ? renderTarget_ : nullptr;
  if (index != 0) return D3DERR_INVALIDCALL;
  return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

// A null surface is accepted and unbinds depth and stencil.
HRESULT Device::SetDepthStencilSurface(Surface* surface) {
  if (surface && (surface->device_ != this || !(surface->desc_.Usage & D3DUSAGE_DEPTHSTENCIL) || !surface->HasGl()))
    return D3DERR_INVALIDCALL;
  if (surface == depthStencil_) return D3D_OK;
  FlushBatch();
  depthStencil_ = surface;
  dirty_ |= kDirtyFramebuffer | kDirtyDepth | kDirtyStencil;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = depthStencil_;
  return depthStencil_ ? D3D_OK : D3DERR_NOTFOUND;
}

// A non-negative face_ attaches that layer of the texture, -1 the whole level, and null detaches
// the attachment.
void Device::AttachSurface(uint32_t framebuffer, uint32_t attachment, const Surface* surface) {
  if (!surface)
    glNamedFramebufferTexture(framebuffer, attachment, 0, 0);
  else if (surface->face_ >= 0)
    glNamedFramebufferTextureLayer(framebuffer, attachment, surface->GlTexture(), GLint(surface->level_),
                                   surface->face_);
  else
    glNamedFramebufferTexture(framebuffer, attachment, surface->GlTexture(), GLint(surface->level_));
}

// A bound depth surface counts as in use only while depth or stencil testing is enabled.
bool Device::DepthStencilInUse() const {
  return depthStencil_ && (renderStates_[D3DRS_ZENABLE] != D3DZB_FALSE || renderStates_[D3DRS_STENCILENABLE]);
}

// Remembers what is attached to avoid reattaching each draw. The colour attachment is keyed on
// texture, level and face. For depth, both attachment points are cleared before attaching, so
// switching between D24S8 (combined attachment) and depth-only formats leaves nothing stale.
void Device::BindFramebufferForDraw(bool withDepthStencil) {
  const GLuint color = renderTarget_ ? renderTarget_->GlTexture() : 0;
  const uint32_t level = renderTarget_ ? renderTarget_->level_ : 0;
  const int32_t face = renderTarget_ ? renderTarget_->face_ : -1;
  if (color != boundFboColor_ || level != boundFboColorLevel_ || face != boundFboColorFace_) {
    AttachSurface(drawFbo_, GL_COLOR_ATTACHMENT0, renderTarget_);
    boundFboColor_ = color;
    boundFboColorLevel_ = level;
    boundFboColorFace_ = face;
  }
  const GLuint depth = depthStencil_ && withDepthStencil ? depthStencil_->GlTexture() : 0;
  if (depth != boundFboDepth_) {
    glNamedFramebufferTexture(drawFbo_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    glNamedFramebufferTexture(drawFbo_, GL_DEPTH_ATTACHMENT, 0, 0);
    if (depth) {
      const bool stencil = depthStencil_->GetFormat() == FMT_D24S8;
      glNamedFramebufferTexture(drawFbo_, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth, 0);
    }
    boundFboDepth_ = depth;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
}

// While recording, the viewport goes into the state block without checks. The range checks widen
// to 64 bits so X + Width cannot wrap, and the negated comparisons reject NaN depths. An identical
// viewport returns without flushing.
HRESULT Device::SetViewport(const Viewport* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.viewport = *viewport;
    recording_->state_.viewportSet = true;
    return D3D_OK;
  }
  const Surface* rt = renderTarget_ ? renderTarget_ : backBuffer_.get();
  // With no render target set, the viewport is checked against the back buffer.
  if (viewport->Width == 0 || viewport->Height == 0 || uint64_t(viewport->X) + viewport->Width > rt->Width() ||
      uint64_t(viewport->Y) + viewport->Height > rt->Height() || !(viewport->MinZ >= 0.0f) ||
      !(viewport->MaxZ <= 1.0f) || viewport->MinZ > viewport->MaxZ)
    return D3DERR_INVALIDCALL;
  const Viewport& v = viewport_;
  if (v.X == viewport->X && v.Y == viewport->Y && v.Width == viewport->Width && v.Height == viewport->Height &&
      v.MinZ == viewport->MinZ && v.MaxZ == viewport->MaxZ)
    return D3D_OK;
  FlushBatch();
  viewport_ = *viewport;
  dirty_ |= kDirtyViewport | kDirtyUniforms;
  return D3D_OK;
}

HRESULT Device::GetViewport(Viewport* viewport) const {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = viewport_;
  return D3D_OK;
}

// Stored without validation; ClearRects intersects with it only while D3DRS_SCISSORTESTENABLE is
// set.
HRESULT Device::SetScissorRect(const Rect* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.scissor = *rect;
    recording_->state_.scissorSet = true;
    return D3D_OK;
  }
  FlushBatch();
  scissor_ = *rect;
  dirty_ |= kDirtyRaster;
  return D3D_OK;
}

HRESULT Device::GetScissorRect(Rect* rect) const {
  if (!rect) return D3DERR_INVALIDCALL;
  *rect = scissor_;
  return D3D_OK;
}

// Rectangles are required when count is nonzero, and at least one of colour, depth or stencil must
// be chosen. Depth or stencil clears need a bound depth surface, and stencil needs D24S8.
HRESULT Device::Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) {
  if ((count && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && depthStencil_->GetFormat() != FMT_D24S8) return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  ClearRects(count, rects, flags, color, z, stencil, nullptr);
  return D3D_OK;
}

// With fillTarget, that whole surface's colour is cleared, ignoring viewport, scissor and depth;
// CreateImplicitSurfaces uses this. Otherwise the bounds are the viewport, intersected with the
// scissor when it is enabled, and each rectangle is clipped to them.
void Device::ClearRects(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil,
                        Surface* fillTarget) {
  if (!MakeCurrent()) return;
  FlushBatch();
  Rect bounds;
  if (fillTarget) {
    bounds = Rect{0, 0, int32_t(fillTarget->Width()), int32_t(fillTarget->Height())};
  } else {
    bounds = Rect{int32_t(viewport_.X), int32_t(viewport_.Y), int32_t(viewport_.X + viewport_.Width),
                  int32_t(viewport_.Y + viewport_.Height)};
    if (renderStates_[D3DRS_SCISSORTESTENABLE]) {
      bounds.left = std::max(bounds.left, scissor_.left);
      bounds.top = std::max(bounds.top, scissor_.top);
      bounds.right = std::min(bounds.right, scissor_.right);
      bounds.bottom = std::min(bounds.bottom, scissor_.bottom);
    }
  }
  const Surface* target = fillTarget ? fillTarget : renderTarget_;
  if ((flags & D3DCLEAR_TARGET) && target == backBuffer_.get()) {
    // A clear of every back buffer pixel lets the kept front image take the back buffer's
    // texture instead of a copy.
    auto coversAll = [target](const Rect& r) {
      return r.left <= 0 && r.top <= 0 && r.right >= int32_t(target->Width()) && r.bottom >= int32_t(target->Height());
    };
    // Counts as whole when the bounds cover the back buffer and, if rectangles were given, at
    // least one of them also covers it.
    bool whole = coversAll(bounds);
    if (count) whole = whole && std::any_of(rects, rects + count, coversAll);
    if (whole)
      TakeFrontFromBackBuffer();
    else
      SettleFront();
  }
  if (fillTarget) {
    AttachSurface(blitFbo_, GL_COLOR_ATTACHMENT0, fillTarget);
    glNamedFramebufferDrawBuffer(blitFbo_, GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_FRAMEBUFFER, blitFbo_);
    dirty_ |= kDirtyFramebuffer;
  } else {
    // A colour-only clear leaves the depth attachment as it is, so that it does not cut 2D
    // drawing (depth test off, but 3D's render states still on) into two passes.
    BindFramebufferForDraw(boundFboDepth_ != 0 || (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)));
    // The framebuffer now matches the current target, so it is no longer dirty. The fillTarget
    // path above marks it dirty instead.
    dirty_ &= ~uint32_t(kDirtyFramebuffer);
  }
  // Clears are limited with the GL scissor, and all write masks are opened because glClearBuffer
  // honours them. The dirty bits set at the end make the next draw restore the real state.
  glEnable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  float c[4];
  ColorToFloats(color, c);
  const float depth = std::clamp(z, 0.0f, 1.0f);
  const GLint s = GLint(stencil & 0xFF);
  const bool hasStencil = !fillTarget && depthStencil_ && depthStencil_->GetFormat() == FMT_D24S8;
  const uint32_t n = count ? count : 1;
  for (uint32_t i = 0; i < n; ++i) {
    Rect r = count ? rects[i] : bounds;
    r.left = std::max(r.left, bounds.left);
    r.top = std::max(r.top, bounds.top);
    r.right = std::min(r.right, bounds.right);
    r.bottom = std::min(r.bottom, bounds.bottom);
    if (r.left >= r.right || r.top >= r.bottom) continue;
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (flags & D3DCLEAR_TARGET) glClearBufferfv(GL_COLOR, 0, c);
    if (!fillTarget) {
      if ((flags & D3DCLEAR_ZBUFFER) && (flags & D3DCLEAR_STENCIL) && hasStencil)
        glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, s);
      else if ((flags & D3DCLEAR_ZBUFFER) && hasStencil && stencilKnownTexture_ &&
               stencilKnownTexture_ == depthStencil_->GlTexture())
        glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, knownStencil_);  // writes what the stencil holds
      else if (flags & D3DCLEAR_ZBUFFER)
        glClearBufferfv(GL_DEPTH, 0, &depth);
      else if ((flags & D3DCLEAR_STENCIL) && hasStencil)
        glClearBufferiv(GL_STENCIL, 0, &s);
    }
  }
  if (fillTarget) glNamedFramebufferTexture(blitFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
  // A stencil clear covering the whole surface records its texture and value. A partial clear with
  // a different value forgets them, while a partial clear with the same value keeps them.
  // Depth-only clears above rely on this record.
  if ((flags & D3DCLEAR_STENCIL) && hasStencil) {
    const uint32_t texture = depthStencil_->GlTexture();
    auto coversAll = [this](const Rect& r) {
      return r.left <= 0 && r.top <= 0 && r.right >= int32_t(depthStencil_->Width()) &&
             r.bottom >= int32_t(depthStencil_->Height());
    };
    const bool whole = coversAll(bounds) && (!count || std::any_of(rects, rects + count, coversAll));
    if (whole) {
      stencilKnownTexture_ = texture;
      knownStencil_ = uint8_t(s);
    } else if (stencilKnownTexture_ == texture && knownStencil_ != uint8_t(s)) {
      stencilKnownTexture_ = 0;
    }
  }
  // The scissor, masks and framebuffer changed above, so the next draw must reapply its raster,
  // blend, depth and stencil state.
  dirty_ |= kDirtyRaster | kDirtyBlend | kDirtyDepth | kDirtyStencil;
}

// ---- bookkeeping ----------------------------------------------------------------------------

void Device::Untrack(Resource* resource) { resources_.erase(resource); }

// Looks at the implicit surfaces, then tracked standalone surfaces and every level surface of
// tracked textures; the cost is linear in the resources tracked.
bool Device::HasSurface(const void* surface) const {
  if (!surface) return false;
  if (surface == backBuffer_.get() || surface == autoDepthStencil_.get()) return true;
  for (const Resource* r : resources_) {
    if (const auto* s = dynamic_cast<const Surface*>(r)) {
      if (s == surface) return true;
    } else if (const auto* t = dynamic_cast<const BaseTexture*>(r)) {
      for (const auto& level : t->surfaces_)
        if (level.get() == surface) return true;
    }
  }
  return false;
}

// A lost render target falls back to the back buffer with a full-size viewport, or to no target
// when the back buffer itself is going. A colour attachment still naming its texture marks the
// framebuffer for rebinding.
void Device::OnSurfaceGone(Surface* surface) {
  if (surface == renderTarget_) {
    FlushBatch();
    renderTarget_ = backBuffer_.get() != surface ? backBuffer_.get() : nullptr;
    if (renderTarget_) viewport_ = Viewport{0, 0, renderTarget_->Width(), renderTarget_->Height(), 0.0f, 1.0f};
    dirty_ |= kDirtyFramebuffer | kDirtyViewport | kDirtyUniforms | kDirtyBlend;
  }
  if (surface == depthStencil_) {
    FlushBatch();
    depthStencil_ = nullptr;
    dirty_ |= kDirtyFramebuffer;
  }
  if (boundFboColor_ && surface->GlTexture() == boundFboColor_) dirty_ |= kDirtyFramebuffer;
}

// Clears the texture from bound stages, every state block and the recording, so none keeps a
// dangling pointer. The batch is flushed only when a bound stage used it.
void Device::OnTextureGone(BaseTexture* texture) {
  for (auto& t : textures_) {
    if (t == texture) {
      FlushBatch();
      t = nullptr;
      dirty_ |= kDirtyTextures;
    }
  }
  for (Resource* r : resources_)
    if (auto* block = dynamic_cast<StateBlock*>(r))
      for (auto& t : block->state_.textures)
        if (t == texture) t = nullptr;
  if (recording_)
    for (auto& t : recording_->state_.textures)
      if (t == texture) t = nullptr;
}

// A matching stream binding is reset whole, offset and stride included. State blocks and the
// recording lose only the pointer.
void Device::OnBufferGone(Resource* buffer) {
  for (auto& stream : streams_)
    if (stream.buffer == buffer) stream = StreamBinding{};
  if (indices_ == buffer) indices_ = nullptr;
  auto clear = [buffer](DeviceStateSet& s) {
    if (s.streamSource == buffer) s.streamSource = nullptr;
    if (s.indices == buffer) s.indices = nullptr;
  };
  for (Resource* r : resources_)
    if (auto* block = dynamic_cast<StateBlock*>(r)) clear(block->state_);
  if (recording_) clear(recording_->state_);
}

void Device::OnDeclarationGone(VertexDeclaration* declaration) {
  if (declaration_ == declaration) {
    FlushBatch();
    declaration_ = nullptr;
    dirty_ |= kDirtyProgram;
  }
  for (Resource* r : resources_)
    if (auto* block = dynamic_cast<StateBlock*>(r))
      if (block->state_.declaration == declaration) block->state_.declaration = nullptr;
  if (recording_ && recording_->state_.declaration == declaration) recording_->state_.declaration = nullptr;
}

void Device::OnTextureContentChanged() { dirty_ |= kDirtyTextures; }

void Device::Flush() { FlushBatch(); }

// The pending batch is drawn under the old setting before the switch.
void Device::SetBatchingEnabled(bool enabled) {
  FlushBatch();
  batchingEnabled_ = enabled;
}

}  // namespace zarvo::gfx
