// Presenting: the back buffer copied onto the window (scaled, through the gamma ramp), the kept
// front image, and the swap chain's views of them.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/device_internal.h"
#include "platform/gfx/fixed_function.h"

namespace zarvo::gfx {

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
  // The program that scales and maps is made when a present first needs it: most programs
  // present the back buffer as it is, through copies alone.
  if (!presentProgram_) {
    std::string log;
    presentProgram_ = BuildPresentProgram(&log);
    if (!presentProgram_) return D3DERR_DRIVERINTERNALERROR;
    presentUniforms_[0] = glGetUniformLocation(presentProgram_, "sourceRect");
    presentUniforms_[1] = glGetUniformLocation(presentProgram_, "destRect");
    presentUniforms_[2] = glGetUniformLocation(presentProgram_, "sourceSize");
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

// ---- swap chain, back buffer, gamma ---------------------------------------------------------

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

}  // namespace zarvo::gfx
