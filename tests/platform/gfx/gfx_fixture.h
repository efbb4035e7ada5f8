// A device on a hidden SDL window, with helpers to draw and read pixels back.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/device.h"

namespace zarvo::gfx::test {

// 28 bytes: a pre-transformed position with rhw, a packed ARGB colour, and one 2D texture
// coordinate.
struct ScreenVertex {  // XYZRHW | DIFFUSE | TEX1, 28 bytes
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
constexpr uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A quad from (l, t) to (r, b) as a two-triangle strip, texture coordinates 0..1.
inline std::array<ScreenVertex, 4> Quad(float l, float t, float r, float b, uint32_t color = 0xFFFFFFFFu,
                                        float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
  // The order top-left, top-right, bottom-left, bottom-right makes a strip. With z 0.5 and rhw 1,
  // positions are target pixels, so callers pass edges at -0.5 to land on pixel boundaries.
  return {{{l, t, 0.5f, 1.0f, color, u0, v0},
           {r, t, 0.5f, 1.0f, color, u1, v0},
           {l, b, 0.5f, 1.0f, color, u0, v1},
           {r, b, 0.5f, 1.0f, color, u1, v1}}};
}

class GfxTest : public ::testing::Test {
 protected:
  // Size of the hidden window and of the back buffer that SetUp asks for.
  static constexpr uint32_t kWidth = 128, kHeight = 96;

  void SetUp() override {
    // An ASSERT failure stops SetUp but TearDown still runs, which is why TearDown checks window_
    // before destroying it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("gfx test", 0, 0, int(kWidth), int(kHeight), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    d3d_ = Direct3D::Create();
    ASSERT_NE(d3d_, nullptr);
    params_ = PresentParameters{};
    params_.BackBufferWidth = kWidth;
    params_.BackBufferHeight = kHeight;
    params_.BackBufferFormat = FMT_X8R8G8B8;
    params_.SwapEffect = D3DSWAPEFFECT_COPY;
    params_.Windowed = 1;
    params_.EnableAutoDepthStencil = 1;
    params_.AutoDepthStencilFormat = FMT_D24S8;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params_, &device_),
              D3D_OK);
    // With lighting, culling and depth testing off, drawn colours come from vertices and textures,
    // and draw order alone decides overlaps.
    dev().SetRenderState(D3DRS_LIGHTING, 0);
    dev().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev().SetRenderState(D3DRS_ZENABLE, 0);
    // Tests draw ScreenVertex data unless they set another format.
    dev().SetFVF(kScreenFvf);
  }

  void TearDown() override {
    // Destroys in reverse order of creation: the device, then the Direct3D object, then the window
    // and the video subsystem.
    device_.reset();
    d3d_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // device_ must be set. Tests that reset it must create another device before calling dev().
  Device& dev() { return *device_; }

  // An orthographic projection onto the target with pixels as units: x' = x / 64 - 1, y' = 1 - y / 48.
  void SetPixelProjection() {
    Matrix proj;
    // For example, x = 128 gives 2 * 128 / 128 - 1 = 1 and y = 96 gives -2 * 96 / 96 + 1 = -1, the
    // right and bottom edges.
    proj.m[0][0] = 2.0f / kWidth;
    proj.m[1][1] = -2.0f / kHeight;
    proj.m[3][0] = -1.0f;
    proj.m[3][1] = 1.0f;
    dev().SetTransform(D3DTS_PROJECTION, &proj);
  }

  // The current render target's pixels as 32-bit words (X8R8G8B8 / A8R8G8B8 targets).
  std::vector<uint32_t> ReadTarget() {
    Surface* rt = nullptr;
    EXPECT_EQ(dev().GetRenderTarget(0, &rt), D3D_OK);
    return ReadSurface(rt);
  }

  std::vector<uint32_t> ReadSurface(Surface* rt) {
    std::unique_ptr<Surface> copy;
    // Copies the target into a system-memory surface of the same size and format, then packs rows
    // that are Pitch bytes apart into width x height words. Only 4-byte formats read correctly.
    EXPECT_EQ(dev().CreateOffscreenPlainSurface(rt->Width(), rt->Height(), rt->GetFormat(), D3DPOOL_SYSTEMMEM, &copy),
              D3D_OK);
    EXPECT_EQ(dev().GetRenderTargetData(rt, copy.get()), D3D_OK);
    LockedRect lr;
    EXPECT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> pixels(size_t(rt->Width()) * rt->Height());
    for (uint32_t y = 0; y < rt->Height(); ++y)
      std::memcpy(&pixels[size_t(y) * rt->Width()], static_cast<uint8_t*>(lr.pBits) + size_t(y) * uint32_t(lr.Pitch),
                  size_t(rt->Width()) * 4);
    copy->UnlockRect();
    return pixels;
  }

  // The window's pixels as the X server shows them (from a copy of the whole desktop), rows top
  // first, kWidth x kHeight.
  std::vector<uint32_t> Shown() {
    DisplayMode desktop;
    d3d_->GetAdapterDisplayMode(0, &desktop);
    std::unique_ptr<Surface> front;
    EXPECT_EQ(dev().CreateOffscreenPlainSurface(desktop.Width, desktop.Height, FMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &front),
              D3D_OK);
    EXPECT_EQ(dev().GetFrontBufferData(0, front.get()), D3D_OK);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) pixels.push_back(ReadSurfaceMemory(front.get(), uint32_t(wx) + x, uint32_t(wy) + y));
    return pixels;
  }

  // One 32-bit pixel of a memory surface.
  static uint32_t ReadSurfaceMemory(Surface* s, uint32_t x, uint32_t y) {
    // Locks and unlocks the whole surface for every pixel read; a lock that gives no bits yields
    // 0.
    LockedRect lr;
    EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t v = 0;
    if (lr.pBits) std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + size_t(y) * uint32_t(lr.Pitch) + x * 4, 4);
    s->UnlockRect();
    return v;
  }

  // A managed A8R8G8B8 texture filled by fn(x, y).
  template <typename Fn>
  std::unique_ptr<Texture> MakeTexture(uint32_t w, uint32_t h, Fn fn, Format format = FMT_A8R8G8B8) {
    // fn's value is written as 4 bytes per texel, so format must be a 32-bit one; rows are Pitch
    // bytes apart.
    std::unique_ptr<Texture> t;
    EXPECT_EQ(dev().CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
    LockedRect lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t v = fn(x, y);
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(y) * uint32_t(lr.Pitch) + x * 4, &v, 4);
      }
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    return t;
  }

  void DrawQuad(const std::array<ScreenVertex, 4>& q) {
    // An ASSERT failure here returns only from DrawQuad, and the calling test goes on.
    ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q.data(), sizeof(ScreenVertex)), D3D_OK);
  }

  // The sprite module's drawing state.
  void SpriteState() {
    // Blending gives src * alpha + dst * (1 - alpha). Sampling is point-filtered without mips, and
    // both colour and alpha are the texture times the diffuse.
    dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev().SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev().SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev().SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev().SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev().SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Direct3D> d3d_;
  std::unique_ptr<Device> device_;
  // Parameters for the fixture's device; CreateDevice can write chosen values back into fields
  // left 0.
  PresentParameters params_;
};

// Drops the alpha byte so pixel checks compare colour only.
inline uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

}  // namespace zarvo::gfx::test
