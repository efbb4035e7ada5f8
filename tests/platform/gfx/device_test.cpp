// The interface object, device lifetime, resources, copies, gamma and state blocks.
#include <algorithm>

#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

TEST_F(GfxTest, ModesAreListedPerFormatInDirect3DOrder) {
  DisplayMode desktop;
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  EXPECT_EQ(desktop.Format, FMT_X8R8G8B8);
  EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
  // Every listed format must list at least 27 modes, sorted by width, then height, then refresh
  // rate. The first mode is 320 x 200 and the second 320 x 240.
  for (Format f : {FMT_X8R8G8B8, FMT_A8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5}) {
    const uint32_t count = d3d_->GetAdapterModeCount(0, f);
    ASSERT_GE(count, 27u) << f;
    std::vector<DisplayMode> modes(count);
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(d3d_->EnumAdapterModes(0, f, i, &modes[i]), D3D_OK);
    EXPECT_EQ(modes.front().Width, 320u);
    EXPECT_EQ(modes.front().Height, 200u);
    EXPECT_EQ(modes[1].Height, 240u);
    // The list ends at 1920 wide unless the desktop is wider, in which case the desktop's width
    // ends it.
    EXPECT_EQ(modes.back().Width, std::max(1920u, desktop.Width));
    for (uint32_t i = 1; i < count; ++i) {
      const auto& a = modes[i - 1];
      const auto& b = modes[i];
      // The order is strict in all three keys, so no mode appears twice.
      EXPECT_TRUE(a.Width < b.Width || (a.Width == b.Width && a.Height < b.Height) ||
                  (a.Width == b.Width && a.Height == b.Height && a.RefreshRate < b.RefreshRate));
      EXPECT_EQ(b.Format, f);
      EXPECT_GT(b.RefreshRate, 0u);
    }
    EXPECT_TRUE(std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
      return m.Width == desktop.Width && m.Height == desktop.Height;
    }));
    DisplayMode out;
    // Index count is one past the last mode and is refused.
    EXPECT_EQ(d3d_->EnumAdapterModes(0, f, count, &out), D3DERR_INVALIDCALL);
  }
  // A format with no modes gives a count of 0, as does the absent second adapter.
  EXPECT_EQ(d3d_->GetAdapterModeCount(0, FMT_A2R10G10B10), 0u);
  EXPECT_EQ(d3d_->GetAdapterModeCount(1, FMT_X8R8G8B8), 0u);
  AdapterIdentifier id;
  ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_GT(std::strlen(id.Description), 6u);
}

TEST_F(GfxTest, FormatChecksAcceptWhatTheDeviceCanMake) {
  const Format adapter = FMT_X8R8G8B8;
  // D24S8 is accepted as a depth-stencil format; a colour format and D15S1 are not.
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, FMT_D24S8),
            D3D_OK);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, FMT_A8R8G8B8),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, FMT_D15S1),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, adapter, adapter, FMT_D16), D3D_OK);
  // L8 is not a depth format, so it cannot match the adapter.
  EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, adapter, adapter, FMT_L8), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, FMT_L8),
            D3DERR_NOTAVAILABLE);
  for (Format f : {FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_R5G6B5, FMT_A1R5G5B5, FMT_X1R5G5B5, FMT_A4R4G4B4, FMT_X4R4G4B4,
                   FMT_A8, FMT_L8, FMT_A8L8, FMT_G16R16, FMT_A2B10G10R10, FMT_DXT1, FMT_DXT3, FMT_DXT5}) {
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, 0, D3DRTYPE_TEXTURE, f), D3D_OK) << f;
    std::unique_ptr<Texture> t;
    // A level count of 0 asks for the full chain. For 16 x 8 that is 16x8, 8x4, 4x2, 2x1 and 1x1:
    // five levels, the last being 1 x 1. This holds for DXT formats too, despite their 4 x 4
    // blocks.
    EXPECT_EQ(dev().CreateTexture(16, 8, 0, 0, f, D3DPOOL_MANAGED, &t), D3D_OK) << f;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLevelCount(), 5u);
    SurfaceDesc d;
    ASSERT_EQ(t->GetLevelDesc(4, &d), D3D_OK);
    EXPECT_EQ(d.Width, 1u);
    EXPECT_EQ(d.Height, 1u);
    EXPECT_EQ(d.Format, f);
  }
  DeviceCaps caps;
  ASSERT_EQ(dev().GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
}

// Cube textures take the formats and usages of 2D textures; the check says so, and what it
// accepts can be made.
TEST_F(GfxTest, FormatChecksAnswerForCubeTexturesAsFor2D) {
  const Format adapter = FMT_X8R8G8B8;
  struct Case {
    uint32_t usage;
    Format format;
    HRESULT expected;
  };
  const Case cases[] = {
      {0, FMT_A8R8G8B8, D3D_OK},
      {0, FMT_R5G6B5, D3D_OK},
      {0, FMT_L8, D3D_OK},
      {0, FMT_DXT1, D3D_OK},
      {0, FMT_DXT5, D3D_OK},
      {D3DUSAGE_RENDERTARGET, FMT_X8R8G8B8, D3D_OK},
      {D3DUSAGE_RENDERTARGET, FMT_A8R8G8B8, D3D_OK},
      {D3DUSAGE_RENDERTARGET, FMT_L8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_AUTOGENMIPMAP, FMT_A8R8G8B8, D3D_OK},
      {D3DUSAGE_AUTOGENMIPMAP, FMT_DXT1, D3DOK_NOAUTOGEN},
      {D3DUSAGE_DEPTHSTENCIL, FMT_D24S8, D3DERR_NOTAVAILABLE},
      {0, FMT_D24S8, D3DERR_NOTAVAILABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "usage " << c.usage << " format " << c.format);
    // Cube and 2D checks must give the same answer for each usage and format pair.
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, c.usage, D3DRTYPE_CUBETEXTURE, c.format), c.expected);
    EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, adapter, c.usage, D3DRTYPE_TEXTURE, c.format), c.expected);
    // D3DOK_NOAUTOGEN means the format is usable without automatic mipmaps. It is not D3D_OK, so
    // that case is checked but not created.
    if (c.expected != D3D_OK) continue;
    // Render targets are made in the default pool, since a managed render-target texture is
    // refused.
    const Pool pool = (c.usage & D3DUSAGE_RENDERTARGET) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    std::unique_ptr<CubeTexture> cube;
    EXPECT_EQ(dev().CreateCubeTexture(8, 1, c.usage, c.format, pool, &cube), D3D_OK);
    EXPECT_NE(cube, nullptr);
  }
}

TEST_F(GfxTest, BadRequestsAreRefused) {
  std::unique_ptr<Texture> t;
  // Refused in turn: zero width, an oversized width, 4 levels where 4 x 4 has only 3 (4, 2, 1), a
  // render target in the managed pool, and an unknown format. Each refusal leaves t null.
  EXPECT_EQ(dev().CreateTexture(0, 4, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().CreateTexture(100000, 4, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().CreateTexture(4, 4, 4, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, FMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().CreateTexture(4, 4, 1, 0, Format(12345), D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);
  ASSERT_EQ(dev().CreateTexture(8, 8, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  LockedRect lr;
  // Right edge 9 passes the 8-wide texture, so the lock fails and pBits is left null.
  const Rect outside{4, 4, 9, 8};
  EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(lr.pBits, nullptr);
  // The texture has one level, so level 1 is refused, as is unlocking a level that is not locked.
  EXPECT_EQ(t->LockRect(1, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  std::unique_ptr<VertexBuffer> vb;
  EXPECT_EQ(dev().CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev().CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  void* p = nullptr;
  // Offset 60 plus 8 bytes reaches 68, past the 64-byte buffer.
  EXPECT_EQ(vb->Lock(60, 8, &p, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(dev().SetRenderState(RenderStateType(5000), 1), D3DERR_INVALIDCALL);
  // Stage 8 is past the eight texture stages 0 to 7.
  EXPECT_EQ(dev().SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
}

// Writes through LockRect, copies to a render target, reads back: bytes survive as laid out.
TEST_F(GfxTest, LockLayoutsMatchTheFormat) {
  struct Case {
    Format format;
    std::vector<uint8_t> texel;  // the bytes of one texel as stored in memory
    uint32_t drawn;              // what it draws as on an X8R8G8B8 target (RGB only)
  };
  const Case cases[] = {
      {FMT_A8R8G8B8, {0x30, 0x20, 0x10, 0xFF}, 0x102030},
      {FMT_X8R8G8B8, {0x30, 0x20, 0x10, 0x00}, 0x102030},
      {FMT_R5G6B5, {0x1F, 0xF8}, 0xFF00FF},           // red 31, green 0, blue 31
      {FMT_X1R5G5B5, {0xE0, 0x03}, 0x00FF00},         // green 31
      {FMT_A1R5G5B5, {0x1F, 0xFC}, 0xFF00FF},         // alpha 1, red 31, blue 31
      {FMT_A4R4G4B4, {0x0F, 0xFF}, 0xFF00FF},         // alpha 15, red 15, blue 15
      {FMT_X4R4G4B4, {0xF0, 0x00}, 0x00FF00},
      {FMT_L8, {0x80}, 0x808080},
      {FMT_A8L8, {0x40, 0xFF}, 0x404040},
      {FMT_A2B10G10R10, {0xFF, 0x03, 0x00, 0xC0}, 0xFF0000},  // red 1023, alpha 3
  };
  // Stage 0 passes its first argument through for colour and alpha, so the target shows each texel
  // as the format decodes it.
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  for (const Case& c : cases) {
    std::unique_ptr<Texture> t;
    ASSERT_EQ(dev().CreateTexture(4, 2, 1, 0, c.format, D3DPOOL_MANAGED, &t), D3D_OK) << c.format;
    LockedRect lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // The pitch holds at least the four texels of a row. Rows are then addressed by Pitch, which
    // may exceed the row's bytes.
    EXPECT_GE(size_t(lr.Pitch), 4 * c.texel.size());
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * int(c.texel.size()), c.texel.data(),
                    c.texel.size());
    t->UnlockRect(0);
    // Read-only lock of one texel: same bytes, pointer at that texel.
    const Rect one{2, 1, 3, 2};
    ASSERT_EQ(t->LockRect(0, &lr, &one, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(lr.pBits, c.texel.data(), c.texel.size()), 0) << c.format;
    t->UnlockRect(0);
    dev().SetTexture(0, t.get());
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawQuad(Quad(-0.5f, -0.5f, 3.5f, 1.5f));
    // All texels are equal, so pixel (1, 0) of the drawn 4 x 2 quad shows the decoded colour.
    EXPECT_EQ(Rgb(ReadTarget()[1]), c.drawn) << "format " << c.format;
  }
}

TEST_F(GfxTest, RenderTargetFormatsReadBackInTheirLayout) {
  struct Case {
    Format format;
    Color clear;
    std::vector<uint8_t> bytes;
  };
  // ColorFill converts the ARGB colour into each layout. For R5G6B5, red 31 gives 0xF800, stored
  // low byte first as 00 F8. For A1R5G5B5, alpha 1 and blue 31 give 0x801F. For A4R4G4B4, alpha 0
  // with full RGB gives 0x0FFF.
  const Case cases[] = {
      {FMT_A8R8G8B8, 0x80102030u, {0x30, 0x20, 0x10, 0x80}},
      {FMT_R5G6B5, 0xFFFF0000u, {0x00, 0xF8}},
      {FMT_A1R5G5B5, 0xFF0000FFu, {0x1F, 0x80}},
      {FMT_A4R4G4B4, 0x00FFFFFFu, {0xFF, 0x0F}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Surface> rt;
    ASSERT_EQ(dev().CreateRenderTarget(8, 4, c.format, D3DMULTISAMPLE_NONE, 0, 1, &rt), D3D_OK);
    ASSERT_EQ(dev().ColorFill(rt.get(), nullptr, c.clear), D3D_OK);
    LockedRect lr;
    ASSERT_EQ(rt->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Row 3 is the last row of the 4-high target, so this checks both the fill's reach and the
    // Pitch addressing.
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(lr.pBits) + 3 * lr.Pitch, c.bytes.data(), c.bytes.size()), 0)
        << c.format;
    rt->UnlockRect();
  }
}

TEST_F(GfxTest, WritingARenderTargetThroughALockShowsWhenDrawn) {
  std::unique_ptr<Texture> target;
  ASSERT_EQ(dev().CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, FMT_A8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  dev().ColorFill(level, nullptr, 0xFF0000FFu);
  LockedRect lr;
  const Rect r{1, 1, 2, 2};
  ASSERT_EQ(level->LockRect(&lr, &r, 0), D3D_OK);
  const uint32_t green = 0xFF00FF00u;
  std::memcpy(lr.pBits, &green, 4);
  level->UnlockRect();
  auto px = ReadSurface(level);
  // Texel (1, 1) of a 4-wide surface is index 5. Its neighbours 0 and 6 keep the blue fill.
  EXPECT_EQ(px[5], green);
  EXPECT_EQ(px[0], 0xFF0000FFu);
  EXPECT_EQ(px[6], 0xFF0000FFu);
  // Render to it, then sample it on the back buffer.
  ASSERT_EQ(dev().SetRenderTarget(0, level), D3D_OK);
  Viewport vp;
  dev().GetViewport(&vp);
  // Setting a render target resets the viewport to that target's 4 x 4 size.
  EXPECT_EQ(vp.Width, 4u);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
  Surface* back = nullptr;
  dev().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  dev().SetRenderTarget(0, back);
  dev().SetTexture(0, target.get());
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawQuad(Quad(-0.5f, -0.5f, 3.5f, 3.5f));
  // The red clear reached the texture, and pixel (1, 1) of the back buffer samples it.
  EXPECT_EQ(Rgb(ReadTarget()[kWidth + 1]), 0xFF0000u);
  // A texture that goes away while bound is unbound, not used.
  target.reset();
  DrawQuad(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF00FF00u));
  // White rather than the quad's green shows the stage still takes its texture argument, which now
  // reads as no texture.
  EXPECT_EQ(Rgb(ReadTarget()[kWidth + 1]), 0xFFFFFFu);
}

TEST_F(GfxTest, StretchRectScalesBetweenTargets) {
  std::unique_ptr<Surface> src, dst;
  ASSERT_EQ(dev().CreateRenderTarget(4, 4, FMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &src), D3D_OK);
  ASSERT_EQ(dev().CreateRenderTarget(8, 8, FMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &dst), D3D_OK);
  dev().ColorFill(src.get(), nullptr, 0xFF000000u);
  const Rect quarter{0, 0, 2, 2};
  dev().ColorFill(src.get(), &quarter, 0xFFFFFFFFu);
  dev().ColorFill(dst.get(), nullptr, 0xFF0000FFu);
  const Rect to{2, 2, 6, 6};
  // The 2 x 2 white quarter is point-stretched onto the 4 x 4 rectangle 2..5, so each source pixel
  // covers 2 x 2. Pixels 2 and 5 turn white, while 1 and 6 stay blue.
  ASSERT_EQ(dev().StretchRect(src.get(), &quarter, dst.get(), &to, D3DTEXF_POINT), D3D_OK);
  auto px = ReadSurface(dst.get());
  EXPECT_EQ(Rgb(px[2 * 8 + 2]), 0xFFFFFFu);
  EXPECT_EQ(Rgb(px[5 * 8 + 5]), 0xFFFFFFu);
  EXPECT_EQ(Rgb(px[6 * 8 + 6]), 0x0000FFu);
  EXPECT_EQ(Rgb(px[1 * 8 + 1]), 0x0000FFu);
  const Rect bad{0, 0, 9, 9};
  // A 9 x 9 rectangle exceeds the 4 x 4 source. Copying a surface onto itself and stretching into
  // system memory are also refused.
  EXPECT_EQ(dev().StretchRect(src.get(), &bad, dst.get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().StretchRect(src.get(), nullptr, src.get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  std::unique_ptr<Surface> sys;
  dev().CreateOffscreenPlainSurface(4, 4, FMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys);
  EXPECT_EQ(dev().StretchRect(src.get(), nullptr, sys.get(), nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
  // UpdateSurface sends a system-memory rectangle to a point of a target.
  LockedRect lr;
  sys->LockRect(&lr, nullptr, 0);
  for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(lr.pBits)[i] = 0xFF00FF00u;
  sys->UnlockRect();
  const Rect part{0, 0, 2, 1};
  const Point at{6, 7};
  // The first two pixels of row 0 land at (6, 7) and (7, 7). Row 6 is untouched.
  ASSERT_EQ(dev().UpdateSurface(sys.get(), &part, dst.get(), &at), D3D_OK);
  px = ReadSurface(dst.get());
  EXPECT_EQ(Rgb(px[7 * 8 + 6]), 0x00FF00u);
  EXPECT_EQ(Rgb(px[7 * 8 + 7]), 0x00FF00u);
  EXPECT_EQ(Rgb(px[6 * 8 + 6]), 0x0000FFu);
}

TEST_F(GfxTest, ForcedLossAndReset) {
  EXPECT_EQ(dev().TestCooperativeLevel(), D3D_OK);
  auto managed = MakeTexture(2, 2, [](uint32_t, uint32_t) { return 0xFFABCDEFu; });
  std::unique_ptr<Texture> defaultPool;
  ASSERT_EQ(dev().CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, FMT_A8R8G8B8, D3DPOOL_DEFAULT, &defaultPool), D3D_OK);

  dev().SimulateDeviceLoss(true);
  EXPECT_EQ(dev().TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev().Present(nullptr, nullptr), D3DERR_DEVICELOST);
  PresentParameters pp = params_;
  // Reset is refused while the device is still lost. Once loss ends, the device waits in
  // DEVICENOTRESET.
  EXPECT_EQ(dev().Reset(&pp), D3DERR_DEVICELOST);
  dev().SimulateDeviceLoss(false);
  EXPECT_EQ(dev().TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Default-pool resources must go first; managed ones survive the reset.
  EXPECT_EQ(dev().Reset(&pp), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  defaultPool.reset();
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 32;
  ASSERT_EQ(dev().Reset(&pp), D3D_OK);
  EXPECT_EQ(dev().TestCooperativeLevel(), D3D_OK);
  Surface* back = nullptr;
  ASSERT_EQ(dev().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  EXPECT_EQ(back->Width(), 64u);
  uint32_t lighting = 0;
  dev().GetRenderState(D3DRS_LIGHTING, &lighting);
  // Reset returns states to their defaults, where lighting is on. The following lines set again
  // what drawing a screen-space quad needs.
  EXPECT_EQ(lighting, 1u);  // states are back at their defaults
  dev().SetRenderState(D3DRS_LIGHTING, 0);
  dev().SetRenderState(D3DRS_ZENABLE, 0);
  dev().SetFVF(kScreenFvf);
  dev().SetTexture(0, managed.get());
  DrawQuad(Quad(-0.5f, -0.5f, 1.5f, 1.5f));
  // The managed texture's contents survived the loss and reset.
  EXPECT_EQ(Rgb(ReadTarget()[0]), 0xABCDEFu);
  EXPECT_EQ(dev().Present(nullptr, nullptr), D3D_OK);
}

TEST_F(GfxTest, ResourcesOutlivingTheirDeviceAreInert) {
  auto tex = MakeTexture(2, 2, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
  std::unique_ptr<Surface> rt;
  ASSERT_EQ(dev().CreateRenderTarget(4, 4, FMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &rt), D3D_OK);
  std::unique_ptr<StateBlock> block;
  ASSERT_EQ(dev().CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
  device_.reset();
  LockedRect lr;
  // Once the device is gone, the managed texture keeps its memory and still locks. The render
  // target and the state block refuse every call.
  EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);  // managed memory is still there
  tex->UnlockRect(0);
  EXPECT_EQ(rt->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(block->Apply(), D3DERR_INVALIDCALL);
}

TEST_F(GfxTest, GammaRampIsKeptAndApplied) {
  GammaRamp ramp;
  dev().GetGammaRamp(0, &ramp);
  // The default ramp is the identity, entry i holding i * 257, so 128 gives 32896 and 255 gives
  // 65535.
  EXPECT_EQ(ramp.red[0], 0);
  EXPECT_EQ(ramp.green[128], 128 * 257);
  EXPECT_EQ(ramp.blue[255], 65535);
  for (int i = 0; i < 256; ++i) {
    // After the clear, each channel sits at entry 255. Red 255 * 255 = 65025 has a top byte of
    // 254; green 255 * 257 / 2 = 32767 is about half, 127 or 128; blue is 0.
    ramp.red[i] = uint16_t(i * 255);
    ramp.green[i] = uint16_t(uint32_t(i) * 257u / 2u);
    ramp.blue[i] = 0;
  }
  dev().SetGammaRamp(0, 0, &ramp);
  GammaRamp back;
  dev().GetGammaRamp(0, &back);
  EXPECT_EQ(std::memcmp(&ramp, &back, sizeof(ramp)), 0);
  // The presented image goes through the ramp; the back buffer itself does not.
  SDL_ShowWindow(window_);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  ASSERT_EQ(dev().Present(nullptr, nullptr), D3D_OK);
  // The back buffer still reads white, and only the window image from Shown() carries the ramp.
  EXPECT_EQ(Rgb(ReadTarget()[0]), 0xFFFFFFu);
  const uint32_t px = Shown()[5 * kWidth + 5];
  EXPECT_NEAR(int((px >> 16) & 0xFF), 254, 1);
  EXPECT_NEAR(int((px >> 8) & 0xFF), 128, 1);
  EXPECT_EQ(px & 0xFF, 0u);
}

TEST_F(GfxTest, PresentStretchesTheSourceRectangle) {
  SDL_ShowWindow(window_);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
  const Rect topLeft{0, 0, 16, 12};
  dev().Clear(1, &topLeft, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
  const Rect source{0, 0, 32, 24};  // the red block fills the top-left quarter of the window
  // The 32 x 24 source is scaled to fill the window. The 16 x 12 red block, half of it each way,
  // therefore covers the top-left quarter.
  ASSERT_EQ(dev().Present(&source, nullptr), D3D_OK);
  std::vector<uint32_t> shown = Shown();
  auto at = [&](uint32_t x, uint32_t y) { return Rgb(shown[y * kWidth + x]); };
  EXPECT_EQ(at(10, 10), 0xFF0000u);
  EXPECT_EQ(at(100, 80), 0x0000FFu);
  EXPECT_EQ(at(40, 20), 0xFF0000u);
  EXPECT_EQ(at(70, 20), 0x0000FFu);
  // A destination rectangle updates only that part of the window.
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
  const Rect band{0, 0, 128, 10};
  // Only the top 10 rows are presented. Rows below keep the previous red and blue image.
  ASSERT_EQ(dev().Present(&band, &band), D3D_OK);
  shown = Shown();
  EXPECT_EQ(at(70, 5), 0x00FF00u);
  EXPECT_EQ(at(70, 20), 0x0000FFu);
  EXPECT_EQ(at(10, 20), 0xFF0000u);
}

TEST_F(GfxTest, StateBlocksRecordCaptureAndApply) {
  ASSERT_EQ(dev().BeginStateBlock(), D3D_OK);
  dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev().SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  std::unique_ptr<StateBlock> block;
  ASSERT_EQ(dev().EndStateBlock(&block), D3D_OK);
  uint32_t v = 0;
  dev().GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  // Sets made while recording go into the block only; Apply makes them take effect.
  EXPECT_EQ(v, 0u);  // recording does not change the device
  ASSERT_EQ(block->Apply(), D3D_OK);
  dev().GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, uint32_t(D3DBLEND_SRCALPHA));
  dev().GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, uint32_t(D3DTOP_SELECTARG2));
  // Capture takes the device's values for the recorded states only.
  dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev().SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  // Capture refreshes only states the block recorded. SRCBLEND takes ONE, while FILLMODE was never
  // recorded, so Apply leaves it SOLID.
  ASSERT_EQ(block->Capture(), D3D_OK);
  dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  dev().SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  block->Apply();
  dev().GetRenderState(D3DRS_SRCBLEND, &v);
  EXPECT_EQ(v, uint32_t(D3DBLEND_ONE));
  dev().GetRenderState(D3DRS_FILLMODE, &v);
  EXPECT_EQ(v, uint32_t(D3DFILL_SOLID));
  // A whole-state block brings everything back, textures included.
  auto tex = MakeTexture(1, 1, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
  dev().SetTexture(1, tex.get());
  std::unique_ptr<StateBlock> all;
  // A D3DSBT_ALL block snapshots every state, including texture bindings. Apply restores texture 1
  // and the cull mode held when the block was made.
  ASSERT_EQ(dev().CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  dev().SetTexture(1, nullptr);
  dev().SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  all->Apply();
  BaseTexture* bound = nullptr;
  dev().GetTexture(1, &bound);
  EXPECT_EQ(bound, tex.get());
  dev().GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, uint32_t(D3DCULL_NONE));
  // Ending a state block with none being recorded is refused.
  EXPECT_EQ(dev().EndStateBlock(&block), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace zarvo::gfx::test
