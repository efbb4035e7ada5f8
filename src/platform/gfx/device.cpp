#include "platform/gfx/device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <new>
#include <vector>

#include "platform/gfx/device_failure.h"
#include "platform/gfx/fixed_function.h"
#include "platform/gfx/gl_formats.h"

namespace zarvo::gfx {
namespace {

Device* g_currentDevice = nullptr;

constexpr uint32_t kMaxSurfaceSize = 8192;
constexpr size_t kMaxResourceBytes = size_t(512) << 20;
constexpr uint32_t kMaxBufferBytes = 256u << 20;

bool ValidRect(const Rect& r, uint32_t width, uint32_t height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= width &&
         uint32_t(r.bottom) <= height;
}

Rect FullRect(const Surface* s) { return Rect{0, 0, int32_t(s->Width()), int32_t(s->Height())}; }

std::string& DeviceFailure() {
  static std::string text;
  return text;
}

// The OpenGL version the system offers when asked for no particular one, for telling the user
// what was found when 4.5 was not.
std::string OfferedGlVersion(SDL_Window* window) {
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

}  // namespace

std::string LastDeviceFailure() { return DeviceFailure(); }

Device::Device() : programs_(std::make_unique<ProgramCache>()) {}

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

void Device::FollowWindowSize(int32_t width, int32_t height) {
  if (width == boundWidth_ && height == boundHeight_) return;
  // Mesa sizes the window framebuffer to the window only while that framebuffer is the one
  // drawn to; the device draws to its own, so after a resize the copy to the window would be
  // clipped to the old size and land where the window no longer shows it. A clear of the
  // window framebuffer brings it to the window's size.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const float black[4] = {0, 0, 0, 1};
  glClearBufferfv(GL_COLOR, 0, black);
  dirty_ |= kDirtyFramebuffer | kDirtyRaster | kDirtyBlend;
  boundWidth_ = width;
  boundHeight_ = height;
}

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
  DeviceFailure().clear();
  glContext_ = SDL_GL_CreateContext(window);
  if (!glContext_) {
    NoteMissingGl(window);
    return D3DERR_NOTAVAILABLE;
  }
  g_currentDevice = nullptr;
  if (!MakeCurrent()) return D3DERR_NOTAVAILABLE;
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
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = uint16_t(i * 257);
  gammaDirty_ = true;
  ResetStates();
  if (!params_.Windowed) SetFullScreen(true);
  SDL_GL_SetSwapInterval(params_.PresentationInterval == D3DPRESENT_INTERVAL_ONE ? 1 : 0);
  *params = params_;
  return D3D_OK;
}

HRESULT Device::CreateImplicitSurfaces() {
  SurfaceDesc d;
  d.Format = params_.BackBufferFormat;
  d.Usage = D3DUSAGE_RENDERTARGET;
  d.Pool = D3DPOOL_DEFAULT;
  d.Width = params_.BackBufferWidth;
  d.Height = params_.BackBufferHeight;
  if (backBuffer_) {
    SettleFront();
    if (backBuffer_->glTexture_) DeleteGlTexture(backBuffer_->glTexture_);
    backBuffer_->desc_ = d;
  } else {
    backBuffer_.reset(new Surface(this, d, nullptr, 0, -1, false));
  }
  backBuffer_->glTexture_ = CreateGlTexture(d.Format, d.Width, d.Height, 1, false, true);
  if (!backBuffer_->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
  bgraBackBuffer_ = d.Format == FMT_A8R8G8B8 || d.Format == FMT_X8R8G8B8;
  if (autoDepthStencil_ && autoDepthStencil_->glTexture_) DeleteGlTexture(autoDepthStencil_->glTexture_);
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

// ---------------------------------------------------------------------------------------------
// Loss and reset

void Device::UpdateLoss() {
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

// ---------------------------------------------------------------------------------------------
// Frames

HRESULT Device::BeginScene() {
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

HRESULT Device::Present(const Rect* sourceRect, const Rect* destRect) {
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  UpdateLoss();
  if (loss_ != LossState::Ok) return D3DERR_DEVICELOST;
  Flush();
  Rect src = FullRect(backBuffer_.get());
  if (sourceRect) {
    src.left = std::max(sourceRect->left, 0);
    src.top = std::max(sourceRect->top, 0);
    src.right = std::min(sourceRect->right, int32_t(backBuffer_->Width()));
    src.bottom = std::min(sourceRect->bottom, int32_t(backBuffer_->Height()));
    if (src.left >= src.right || src.top >= src.bottom) return D3DERR_INVALIDCALL;
  }
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &ww, &wh);
  if (ww <= 0 || wh <= 0) return D3D_OK;
  FollowWindowSize(ww, wh);
  Rect dst{0, 0, ww, wh};
  if (destRect) {
    dst = *destRect;
    if (dst.left >= dst.right || dst.top >= dst.bottom) return D3DERR_INVALIDCALL;
  }
  if (gammaDirty_) {
    std::vector<uint16_t> rgb(256 * 3);
    for (int i = 0; i < 256; ++i) {
      rgb[size_t(i) * 3] = gamma_.red[i];
      rgb[size_t(i) * 3 + 1] = gamma_.green[i];
      rgb[size_t(i) * 3 + 2] = gamma_.blue[i];
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTextureSubImage2D(gammaTexture_, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_SHORT, rgb.data());
    gammaDirty_ = false;
    gammaIdentity_ = true;
    for (int i = 0; i < 256; ++i)
      if (gamma_.red[i] != i * 257 || gamma_.green[i] != i * 257 || gamma_.blue[i] != i * 257) gammaIdentity_ = false;
  }
  if (ww != frontWidth_ || wh != frontHeight_) {
    if (frontTexture_) glDeleteTextures(1, &frontTexture_);
    frontPending_ = false;  // what the window showed at its old size is gone
    // The back buffer's storage, so that presenting copies it in without a conversion pass and
    // the two can trade textures (TakeFrontFromBackBuffer).
    frontFormat_ = bgraBackBuffer_ ? backBuffer_->GetFormat() : FMT_UNKNOWN;
    frontTexture_ = bgraBackBuffer_ ? CreateGlTexture(frontFormat_, uint32_t(ww), uint32_t(wh), 1, false, true) : 0;
    if (!frontTexture_) {
      frontFormat_ = FMT_UNKNOWN;
      glCreateTextures(GL_TEXTURE_2D, 1, &frontTexture_);
      glTextureStorage2D(frontTexture_, 1, GL_RGB8, ww, wh);
    }
    glNamedFramebufferTexture(frontFbo_, GL_COLOR_ATTACHMENT0, frontTexture_, 0);
    glNamedFramebufferDrawBuffer(frontFbo_, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferReadBuffer(frontFbo_, GL_COLOR_ATTACHMENT0);
    frontWidth_ = ww;
    frontHeight_ = wh;
    const float black[4] = {0, 0, 0, 1};
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearNamedFramebufferfv(frontFbo_, GL_COLOR, 0, black);
  }
  const bool scaled =
      (src.right - src.left) != (dst.right - dst.left) || (src.bottom - src.top) != (dst.bottom - dst.top);
  const bool wholeWindow = dst.left == 0 && dst.top == 0 && dst.right == ww && dst.bottom == wh;
  if (!scaled && gammaIdentity_ && wholeWindow) {
    // Nothing to map and nothing of the old picture to keep: the back buffer goes straight to
    // the window. The kept front image takes it over when the back buffer is next written.
    CopyBackBuffer(src, 0, Rect{0, wh, ww, 0});  // the window's rows run bottom first
    SDL_GL_SwapWindow(window_);
    frontPending_ = true;
    frontSource_ = src;
    dirty_ = ~0u;
    return D3D_OK;
  }
  SettleFront();
  if (!scaled && gammaIdentity_) {
    // Nothing to map: a plain copy gives the same pixels and is far cheaper than the shader pass.
    CopyBackBuffer(src, frontFbo_, dst);
    glBlitNamedFramebuffer(frontFbo_, 0, 0, 0, ww, wh, 0, wh, ww, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window_);
    dirty_ = ~0u;
    return D3D_OK;
  }
  // The front image keeps rows top first, like every surface here.
  glBindFramebuffer(GL_FRAMEBUFFER, frontFbo_);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Outside the destination rectangle the window keeps what it showed.
  glViewport(dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
  glUseProgram(presentProgram_);
  glUniform4f(presentUniforms_[0], float(src.left), float(src.top), float(src.right - src.left),
              float(src.bottom - src.top));
  glUniform4f(presentUniforms_[1], float(dst.left), float(dst.top), float(dst.right - dst.left),
              float(dst.bottom - dst.top));
  glUniform2f(presentUniforms_[2], float(backBuffer_->Width()), float(backBuffer_->Height()));
  glSamplerParameteri(presentSampler_, GL_TEXTURE_MIN_FILTER, scaled ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(presentSampler_, GL_TEXTURE_MAG_FILTER, scaled ? GL_LINEAR : GL_NEAREST);
  glBindTextureUnit(0, backBuffer_->glTexture_);
  glBindSampler(0, presentSampler_);
  glBindTextureUnit(1, gammaTexture_);
  glBindSampler(1, 0);
  boundTextures_[0] = boundTextures_[1] = 0;
  samplersBound_ = false;
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // The window's rows run bottom first.
  glBlitNamedFramebuffer(frontFbo_, 0, 0, 0, ww, wh, 0, wh, ww, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  SDL_GL_SwapWindow(window_);
  currentProgram_ = 0;
  dirty_ = ~0u;
  return D3D_OK;
}

void Device::SettleFront() {
  if (!frontPending_) return;
  frontPending_ = false;
  const Rect& s = frontSource_;
  CopyBackBuffer(s, frontFbo_, Rect{0, 0, s.right - s.left, s.bottom - s.top});
  dirty_ |= kDirtyRaster | kDirtyBlend;
}

void Device::CopyBackBuffer(const Rect& source, uint32_t framebuffer, const Rect& dest) {
  AttachSurface(readFbo_, GL_COLOR_ATTACHMENT0, backBuffer_.get());
  glNamedFramebufferReadBuffer(readFbo_, GL_COLOR_ATTACHMENT0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlitNamedFramebuffer(readFbo_, framebuffer, source.left, source.top, source.right, source.bottom, dest.left,
                         dest.top, dest.right, dest.bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
}

void Device::TakeFrontFromBackBuffer() {
  if (!frontPending_) return;
  const Surface* bb = backBuffer_.get();
  const Rect& s = frontSource_;
  const bool tradeable = frontFormat_ == bb->GetFormat() && s.left == 0 && s.top == 0 &&
                         s.right == int32_t(bb->Width()) && s.bottom == int32_t(bb->Height()) &&
                         frontWidth_ == s.right && frontHeight_ == s.bottom;
  if (!tradeable) return SettleFront();
  frontPending_ = false;
  std::swap(backBuffer_->glTexture_, frontTexture_);
  glNamedFramebufferTexture(frontFbo_, GL_COLOR_ATTACHMENT0, frontTexture_, 0);
  dirty_ |= kDirtyFramebuffer;  // the draw framebuffer takes the back buffer's new texture
}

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

HRESULT Device::ColorFill(Surface* surface, const Rect* rect, Color color) {
  if (!surface || surface->device_ != this || !surface->HasGl() || surface->KeepsMemory() ||
      !Direct3D::IsRenderTargetFormat(surface->GetFormat()) || surface->IsLocked())
    return D3DERR_INVALIDCALL;
  if (rect && !ValidRect(*rect, surface->Width(), surface->Height())) return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  ClearRects(rect ? 1 : 0, rect, D3DCLEAR_TARGET, color, 1.0f, 0, surface);
  return D3D_OK;
}

HRESULT Device::SetViewport(const Viewport* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  if (IsRecording()) {
    recording_->state_.viewport = *viewport;
    recording_->state_.viewportSet = true;
    return D3D_OK;
  }
  const Surface* rt = renderTarget_ ? renderTarget_ : backBuffer_.get();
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

// ---------------------------------------------------------------------------------------------
// Swap chain, back buffer, gamma

HRESULT Device::GetSwapChain(uint32_t index, SwapChain** swapChain) {
  if (!swapChain) return D3DERR_INVALIDCALL;
  *swapChain = index == 0 ? swapChain_.get() : nullptr;
  return index == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::GetBackBuffer(uint32_t swapChain, uint32_t index, BackBufferType, Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // One back buffer is kept, whatever the count asked for: presenting copies it.
  if (swapChain != 0 || index != 0) return D3DERR_INVALIDCALL;
  *surface = backBuffer_.get();
  return D3D_OK;
}

HRESULT Device::GetFrontBufferData(uint32_t swapChain, Surface* destination) {
  if (swapChain != 0 || !destination || destination->GetFormat() != FMT_A8R8G8B8 || !destination->KeepsMemory() ||
      destination->HasGl() || destination->IsLocked())
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  int ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &ww, &wh);
  if (ww <= 0 || wh <= 0) return D3DERR_INVALIDCALL;
  if (!frontTexture_ || frontWidth_ != ww || frontHeight_ != wh) return D3DERR_INVALIDCALL;  // nothing shown yet
  SettleFront();
  std::vector<uint8_t> pixels(size_t(ww) * size_t(wh) * 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTextureImage(frontTexture_, 0, GL_BGRA, GL_UNSIGNED_BYTE, GLsizei(pixels.size()), pixels.data());
  // The window's client area lands where it is on the desktop (the top-left when the
  // surface is only as large as the window).
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window_, &wx, &wy);
  if (wx < 0 || wy < 0 || destination->Width() < uint32_t(wx + ww) || destination->Height() < uint32_t(wy + wh))
    wx = wy = 0;
  std::fill(destination->memory_.begin(), destination->memory_.end(), 0);
  const size_t pitch = destination->Pitch();
  for (int y = 0; y < wh; ++y) {
    const int dy = wy + y;
    if (dy < 0 || uint32_t(dy) >= destination->Height()) continue;
    const int cols = std::min(ww, int(destination->Width()) - wx);
    if (cols <= 0) break;
    uint8_t* out = destination->memory_.data() + size_t(dy) * pitch + size_t(wx) * 4;
    const uint8_t* in = pixels.data() + size_t(y) * size_t(ww) * 4;
    for (int x = 0; x < cols; ++x) {
      out[x * 4] = in[x * 4];
      out[x * 4 + 1] = in[x * 4 + 1];
      out[x * 4 + 2] = in[x * 4 + 2];
      out[x * 4 + 3] = 0xFF;
    }
  }
  return D3D_OK;
}

void Device::SetGammaRamp(uint32_t swapChain, uint32_t, const GammaRamp* ramp) {
  if (swapChain != 0 || !ramp) return;
  gamma_ = *ramp;
  gammaDirty_ = true;
}

void Device::GetGammaRamp(uint32_t swapChain, GammaRamp* ramp) const {
  if (swapChain != 0 || !ramp) return;
  *ramp = gamma_;
}

// ---------------------------------------------------------------------------------------------
// Render targets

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

HRESULT Device::GetRenderTarget(uint32_t index, Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = index == 0 ? renderTarget_ : nullptr;
  if (index != 0) return D3DERR_INVALIDCALL;
  return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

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

// ---------------------------------------------------------------------------------------------
// Resource creation

HRESULT Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                              Pool pool, std::unique_ptr<Texture>* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  if (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  uint32_t maxLevels = 1;
  while ((std::max(width, height) >> maxLevels) > 0) ++maxLevels;
  if (levels == 0) levels = maxLevels;
  if (levels > maxLevels) return D3DERR_INVALIDCALL;
  if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !Direct3D::IsRenderTargetFormat(format)))
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  const bool gl = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
  if (gl ? !Direct3D::IsTextureFormat(format) : (BitsPerPixel(format) == 0 || IsDepthFormat(format)))
    return D3DERR_INVALIDCALL;
  size_t total = 0;
  for (uint32_t i = 0; i < levels; ++i)
    total += LevelByteSize(format, std::max(1u, width >> i), std::max(1u, height >> i));
  if (total > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  std::unique_ptr<Texture> t;
  try {
    t.reset(new Texture(this, width, height, levels, usage, format, pool));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (gl) {
    t->glTexture_ = CreateGlTexture(format, width, height, levels);
    if (!t->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
    if (pool == D3DPOOL_MANAGED) {
      for (auto& surface : t->surfaces_) surface->dirty_ = true;
      t->dirty_ = true;
    }
  }
  *texture = std::move(t);
  return D3D_OK;
}

HRESULT Device::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                  std::unique_ptr<CubeTexture>* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  if (edge == 0 || edge > kMaxSurfaceSize || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  uint32_t maxLevels = 1;
  while ((edge >> maxLevels) > 0) ++maxLevels;
  if (levels == 0) levels = maxLevels;
  if (levels > maxLevels || (usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !Direct3D::IsRenderTargetFormat(format)))
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  const bool gl = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
  if (gl ? !Direct3D::IsTextureFormat(format) : (BitsPerPixel(format) == 0 || IsDepthFormat(format)))
    return D3DERR_INVALIDCALL;
  size_t total = 0;
  for (uint32_t i = 0; i < levels; ++i) total += 6 * LevelByteSize(format, std::max(1u, edge >> i), std::max(1u, edge >> i));
  if (total > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  std::unique_ptr<CubeTexture> t;
  try {
    t.reset(new CubeTexture(this, edge, levels, usage, format, pool));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (gl) {
    t->glTexture_ = CreateGlTexture(format, edge, edge, levels, true);
    if (!t->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
    if (pool == D3DPOOL_MANAGED) {
      for (auto& surface : t->surfaces_) surface->dirty_ = true;
      t->dirty_ = true;
    }
  }
  *texture = std::move(t);
  return D3D_OK;
}

HRESULT Device::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                    Format format, Pool pool, std::unique_ptr<VolumeTexture>* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  if (width == 0 || height == 0 || depth == 0 || width > kMaxVolumeExtent || height > kMaxVolumeExtent ||
      depth > kMaxVolumeExtent || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  uint32_t maxLevels = 1;
  while ((std::max({width, height, depth}) >> maxLevels) > 0) ++maxLevels;
  if (levels == 0) levels = maxLevels;
  if (levels > maxLevels || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  const bool gl = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
  if (IsCompressed(format) ||
      (gl ? !Direct3D::IsTextureFormat(format) : (BitsPerPixel(format) == 0 || IsDepthFormat(format))))
    return D3DERR_INVALIDCALL;
  size_t total = 0;
  for (uint32_t i = 0; i < levels; ++i)
    total += LevelByteSize(format, std::max(1u, width >> i), std::max(1u, height >> i)) * std::max(1u, depth >> i);
  if (total > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  std::unique_ptr<VolumeTexture> t;
  try {
    t.reset(new VolumeTexture(this, width, height, depth, levels, usage, format, pool));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (gl) {
    t->glTexture_ = CreateGlVolumeTexture(format, width, height, depth, levels);
    if (!t->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
    if (pool == D3DPOOL_MANAGED) {
      for (auto& volume : t->volumes_) volume->dirty_ = true;
      t->dirty_ = true;
    }
  }
  *texture = std::move(t);
  return D3D_OK;
}

namespace {
HRESULT CheckSurfaceSize(uint32_t width, uint32_t height) {
  return (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) ? D3DERR_INVALIDCALL
                                                                                             : D3D_OK;
}
}  // namespace

HRESULT Device::CreateRenderTarget(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                                   uint32_t, int32_t, std::unique_ptr<Surface>* surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  surface->reset();
  if (Failed(CheckSurfaceSize(width, height)) || multiSample != D3DMULTISAMPLE_NONE ||
      !Direct3D::IsRenderTargetFormat(format) || !MakeCurrent())
    return D3DERR_INVALIDCALL;
  SurfaceDesc d;
  d.Format = format;
  d.Usage = D3DUSAGE_RENDERTARGET;
  d.Pool = D3DPOOL_DEFAULT;
  d.Width = width;
  d.Height = height;
  std::unique_ptr<Surface> s(new Surface(this, d, nullptr, 0, -1, true));
  s->glTexture_ = CreateGlTexture(format, width, height, 1);
  if (!s->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
  *surface = std::move(s);
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                          MultiSampleType multiSample, uint32_t, int32_t,
                                          std::unique_ptr<Surface>* surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  surface->reset();
  if (Failed(CheckSurfaceSize(width, height)) || multiSample != D3DMULTISAMPLE_NONE ||
      !Direct3D::IsDepthStencilFormat(format) || !MakeCurrent())
    return D3DERR_INVALIDCALL;
  SurfaceDesc d;
  d.Format = format;
  d.Usage = D3DUSAGE_DEPTHSTENCIL;
  d.Pool = D3DPOOL_DEFAULT;
  d.Width = width;
  d.Height = height;
  std::unique_ptr<Surface> s(new Surface(this, d, nullptr, 0, -1, true));
  s->glTexture_ = CreateGlTexture(format, width, height, 1);
  if (!s->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
  *surface = std::move(s);
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                            std::unique_ptr<Surface>* surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  surface->reset();
  if (Failed(CheckSurfaceSize(width, height)) || pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH ||
      IsDepthFormat(format))
    return D3DERR_INVALIDCALL;
  const bool gl = pool == D3DPOOL_DEFAULT;
  if (gl ? !Direct3D::IsTextureFormat(format) : BitsPerPixel(format) == 0) return D3DERR_INVALIDCALL;
  if (LevelByteSize(format, width, height) > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  SurfaceDesc d;
  d.Format = format;
  d.Pool = pool;
  d.Width = width;
  d.Height = height;
  std::unique_ptr<Surface> s;
  try {
    s.reset(new Surface(this, d, nullptr, 0, -1, true));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (gl) {
    s->glTexture_ = CreateGlTexture(format, width, height, 1);
    if (!s->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
  }
  *surface = std::move(s);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                   std::unique_ptr<VertexBuffer>* buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  buffer->reset();
  if (length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (fvf && (VertexSize(fvf) == 0 || length < VertexSize(fvf))) return D3DERR_INVALIDCALL;
  // Pre-transformed vertices (2D drawing) stay in memory: their draws merge through the ring.
  const bool gl = Buffer::IsStatic(usage, pool) && (fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW;
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  std::unique_ptr<VertexBuffer> b;
  try {
    b.reset(new VertexBuffer(this, length, gl ? usage : usage & ~D3DUSAGE_WRITEONLY, fvf, pool));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  b->desc_.Usage = usage;
  if (gl && !(b->glBuffer_ = CreateGlBuffer(length))) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = std::move(b);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                  std::unique_ptr<IndexBuffer>* buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  buffer->reset();
  if (length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH ||
      (format != FMT_INDEX16 && format != FMT_INDEX32))
    return D3DERR_INVALIDCALL;
  const bool gl = Buffer::IsStatic(usage, pool);
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  std::unique_ptr<IndexBuffer> b;
  try {
    b.reset(new IndexBuffer(this, length, usage, format, pool));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (gl && !(b->glBuffer_ = CreateGlBuffer(length))) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = std::move(b);
  return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const VertexElement* elements,
                                        std::unique_ptr<VertexDeclaration>* declaration) {
  if (!declaration) return D3DERR_INVALIDCALL;
  declaration->reset();
  if (!elements) return D3DERR_INVALIDCALL;
  std::vector<VertexElement> list;
  for (uint32_t i = 0;; ++i) {
    if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;  // no end marker within the limit
    const VertexElement& e = elements[i];
    if (e.Stream == 0xFF) break;
    if (e.Stream >= kMaxStreams || e.Type >= D3DDECLTYPE_UNUSED || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
        e.Usage > D3DDECLUSAGE_SAMPLE || e.UsageIndex > 15 || (e.Offset & 3))
      return D3DERR_INVALIDCALL;
    for (const VertexElement& other : list)
      if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
    list.push_back(e);
  }
  declaration->reset(new VertexDeclaration(this, std::move(list), nextDeclarationId_++));
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Copies

HRESULT Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                            TextureFilterType filter) {
  if (!source || !dest || source == dest || source->device_ != this || dest->device_ != this) return D3DERR_INVALIDCALL;
  if (!source->HasGl() || !dest->HasGl() || dest->KeepsMemory() || source->IsLocked() || dest->IsLocked())
    return D3DERR_INVALIDCALL;
  const Format sf = source->GetFormat(), df = dest->GetFormat();
  if (IsCompressed(sf) || IsCompressed(df)) return D3DERR_INVALIDCALL;
  Rect s = sourceRect ? *sourceRect : FullRect(source);
  Rect d = destRect ? *destRect : FullRect(dest);
  if (!ValidRect(s, source->Width(), source->Height()) || !ValidRect(d, dest->Width(), dest->Height()))
    return D3DERR_INVALIDCALL;
  if (IsDepthFormat(sf) || IsDepthFormat(df)) {
    // Depth copies: whole surfaces of one format, unscaled.
    if (sf != df || sourceRect || destRect || source->Width() != dest->Width() || source->Height() != dest->Height())
      return D3DERR_INVALIDCALL;
  }
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  if (source->container_) source->container_->Upload();
  return BlitSurfaces(source, s, dest, d, filter == D3DTEXF_LINEAR) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
  if (!renderTarget || !destination || renderTarget->device_ != this) return D3DERR_INVALIDCALL;
  if (!renderTarget->HasGl() || renderTarget->KeepsMemory() || destination->HasGl() || !destination->KeepsMemory() ||
      destination->IsLocked() || renderTarget->IsLocked())
    return D3DERR_INVALIDCALL;
  if (renderTarget->GetFormat() != destination->GetFormat() || renderTarget->Width() != destination->Width() ||
      renderTarget->Height() != destination->Height())
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  return ReadLevel(renderTarget->GlTexture(), renderTarget->GetFormat(), renderTarget->level_, renderTarget->Width(),
                   renderTarget->Height(), destination->memory_.data(), renderTarget->face_)
             ? D3D_OK
             : D3DERR_INVALIDCALL;
}

HRESULT Device::UpdateSurface(Surface* source, const Rect* sourceRect, Surface* dest, const Point* destPoint) {
  if (!source || !dest || source->HasGl() || !source->KeepsMemory() || !dest->HasGl() || dest->KeepsMemory() ||
      dest->device_ != this || source->IsLocked() || dest->IsLocked())
    return D3DERR_INVALIDCALL;
  const Format f = source->GetFormat();
  if (f != dest->GetFormat() || IsDepthFormat(f)) return D3DERR_INVALIDCALL;
  Rect s = sourceRect ? *sourceRect : FullRect(source);
  if (!ValidRect(s, source->Width(), source->Height())) return D3DERR_INVALIDCALL;
  const Point p = destPoint ? *destPoint : Point{};
  Rect d{p.x, p.y, p.x + (s.right - s.left), p.y + (s.bottom - s.top)};
  if (!ValidRect(d, dest->Width(), dest->Height())) return D3DERR_INVALIDCALL;
  if (IsCompressed(f) && (s.left || s.top || p.x || p.y || uint32_t(s.right) != dest->Width() ||
                          uint32_t(s.bottom) != dest->Height() || source->Width() != dest->Width() ||
                          source->Height() != dest->Height()))
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  const uint32_t pitch = source->Pitch();
  const uint8_t* start = source->memory_.data() + size_t(s.top) * pitch + size_t(s.left) * (BitsPerPixel(f) / 8);
  if (IsCompressed(f)) start = source->memory_.data();
  UploadRegion(dest->GlTexture(), f, dest->level_, d.left, d.top, uint32_t(d.right - d.left),
               uint32_t(d.bottom - d.top), start, pitch, dest->face_);
  return D3D_OK;
}

HRESULT Device::UpdateTexture(BaseTexture* source, BaseTexture* dest) {
  if (source && dest && source->GetType() == D3DRTYPE_VOLUMETEXTURE)
    return UpdateVolumeTexture(static_cast<VolumeTexture*>(source), dynamic_cast<VolumeTexture*>(dest));
  auto* src = dynamic_cast<Texture*>(source);
  auto* dst = dynamic_cast<Texture*>(dest);
  if (!src || !dst || src->GetPool() != D3DPOOL_SYSTEMMEM || dst->GetPool() != D3DPOOL_DEFAULT ||
      dst->GetDevice() != this || src->GetFormat() != dst->GetFormat() ||
      src->GetLevelCount() < dst->GetLevelCount())
    return D3DERR_INVALIDCALL;
  if (src->At(0, 0)->Width() != dst->At(0, 0)->Width() || src->At(0, 0)->Height() != dst->At(0, 0)->Height())
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  for (uint32_t i = 0; i < dst->GetLevelCount(); ++i) {
    const Surface& s = *src->At(0, i);
    UploadRegion(dst->glTexture_, dst->GetFormat(), i, 0, 0, s.Width(), s.Height(), s.memory_.data(), s.Pitch());
  }
  return D3D_OK;
}

HRESULT Device::UpdateVolumeTexture(VolumeTexture* src, VolumeTexture* dst) {
  if (!src || !dst || src->GetPool() != D3DPOOL_SYSTEMMEM || dst->GetPool() != D3DPOOL_DEFAULT ||
      dst->GetDevice() != this || src->GetFormat() != dst->GetFormat() || src->GetLevelCount() < dst->GetLevelCount())
    return D3DERR_INVALIDCALL;
  const Volume& top = *src->volumes_[0];
  const Volume& destTop = *dst->volumes_[0];
  if (top.Width() != destTop.Width() || top.Height() != destTop.Height() || top.Depth() != destTop.Depth() ||
      top.IsLocked())
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  for (uint32_t i = 0; i < dst->GetLevelCount(); ++i) {
    const Volume& v = *src->volumes_[i];
    UploadBox(dst->glTexture_, dst->GetFormat(), i, Box{0, 0, v.Width(), v.Height(), 0, v.Depth()}, v.memory_.data(),
              v.RowBytes(), v.SliceBytes());
  }
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Bookkeeping

void Device::Untrack(Resource* resource) { resources_.erase(resource); }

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

void Device::SetBatchingEnabled(bool enabled) {
  FlushBatch();
  batchingEnabled_ = enabled;
}

}  // namespace zarvo::gfx
