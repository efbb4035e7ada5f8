// Compressed and depth formats, sampler address modes, and device creation choices.
#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

// An 8x4 DXT1 level is two 4x4 blocks side by side in one row of blocks. The test writes each
// block through a whole-level lock, then checks that a block-aligned sub-lock and a draw both see
// what was written.
TEST_F(GfxTest, CompressedTexturesTakeBlocksThroughLocks) {
  std::unique_ptr<Texture> t;
  ASSERT_EQ(dev().CreateTexture(8, 4, 1, 0, FMT_DXT1, D3DPOOL_MANAGED, &t), D3D_OK);
  LockedRect lr;
  // A left edge of 1 is not a multiple of the 4-pixel block width, so this lock is refused.
  const Rect unaligned{1, 0, 4, 4};
  EXPECT_EQ(t->LockRect(0, &lr, &unaligned, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_EQ(lr.Pitch, 16);  // two 8-byte blocks per row of blocks
  // Block 0: colour 0 pure red (5:6:5), every index 0. Block 1: colour 0 pure blue.
  const uint8_t red[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  const uint8_t blue[8] = {0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};
  std::memcpy(lr.pBits, red, 8);
  std::memcpy(static_cast<uint8_t*>(lr.pBits) + 8, blue, 8);
  t->UnlockRect(0);
  // Pixels 4..7 are the second block, so this lock's pointer lands 8 bytes in and must read back
  // the blue block.
  const Rect second{4, 0, 8, 4};
  ASSERT_EQ(t->LockRect(0, &lr, &second, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(lr.pBits, blue, 8), 0);
  t->UnlockRect(0);
  dev().SetTexture(0, t.get());
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Edges at -0.5 and 7.5 with texture coordinates 0..1 map each target pixel of 0..7 x 0..3 onto
  // one texel. Pixel (1, 1) lies in block 0 and pixel (6, 1) in block 1.
  DrawQuad(Quad(-0.5f, -0.5f, 7.5f, 3.5f));
  auto px = ReadTarget();
  EXPECT_EQ(Rgb(px[kWidth + 1]), 0xFF0000u);
  EXPECT_EQ(Rgb(px[kWidth + 6]), 0x0000FFu);
}

TEST_F(GfxTest, XFormatsSampleAsOpaque) {
  // Alpha bytes of 0 in an X8R8G8B8 texture: still drawn opaque under alpha blending.
  auto t = MakeTexture(1, 1, [](uint32_t, uint32_t) { return 0x0000FF00u; }, FMT_X8R8G8B8);
  SpriteState();
  // The texel's alpha byte is 0 and the target starts red. Under SRCALPHA / INVSRCALPHA blending,
  // an alpha read as 0 would leave red, so green shows that the X8 format's alpha is taken as 1.
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
  dev().SetTexture(0, t.get());
  DrawQuad(Quad(-0.5f, -0.5f, 1.5f, 1.5f));
  EXPECT_EQ(Rgb(ReadTarget()[0]), 0x00FF00u);
}

TEST_F(GfxTest, AddressModesWrapClampMirrorAndBorder) {
  // Texel 0 is red and texel 1 green; the border colour set below is blue.
  auto t = MakeTexture(2, 1, [](uint32_t x, uint32_t) { return x ? 0xFF00FF00u : 0xFFFF0000u; });
  dev().SetTexture(0, t.get());
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev().SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF0000FFu);
  struct Case {
    uint32_t mode;
    // Expected colours of pixels 0..3 of row 0, with alpha dropped.
    uint32_t expected[4];
  };
  const Case cases[] = {
      {D3DTADDRESS_WRAP, {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00}},
      {D3DTADDRESS_CLAMP, {0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00}},
      {D3DTADDRESS_MIRROR, {0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000}},
      {D3DTADDRESS_BORDER, {0xFF0000, 0x00FF00, 0x0000FF, 0x0000FF}},
  };
  for (const Case& c : cases) {
    dev().SetSamplerState(0, D3DSAMP_ADDRESSU, c.mode);
    // Four pixels take u from 0 to 2, so their centres sample u = 0.25, 0.75, 1.25 and 1.75, which
    // are texel positions 0.5, 1.5, 2.5 and 3.5 of the 2-texel row. Wrap maps the last two back to
    // texels 0 and 1, clamp holds both at texel 1, mirror reflects them to 1 then 0, and border
    // gives blue. Every sample falls on a texel centre, so the result does not depend on the
    // filter. The quad covers row 0 only.
    DrawQuad(Quad(-0.5f, -0.5f, 3.5f, 0.5f, 0xFFFFFFFFu, 0, 0, 2, 1));
    auto px = ReadTarget();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Rgb(px[size_t(i)]), c.expected[i]) << "mode " << c.mode << " pixel " << i;
  }
}

TEST_F(GfxTest, DepthStencilSurfacesOfEachFormat) {
  for (Format f : {FMT_D16, FMT_D24S8, FMT_D24X8, FMT_D32, FMT_D16_LOCKABLE}) {
    std::unique_ptr<Surface> ds;
    ASSERT_EQ(dev().CreateDepthStencilSurface(kWidth, kHeight, f, D3DMULTISAMPLE_NONE, 0, 0, &ds), D3D_OK) << f;
    ASSERT_EQ(dev().SetDepthStencilSurface(ds.get()), D3D_OK);
    EXPECT_EQ(dev().Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
    // Of the listed formats only D24S8 has stencil bits, so only it accepts a stencil clear.
    EXPECT_EQ(dev().Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 0.5f, 0), f == FMT_D24S8 ? D3D_OK : D3DERR_INVALIDCALL);
    LockedRect lr;
    if (f == FMT_D16_LOCKABLE) {
      // Only the lockable D16 format may be locked; the others must refuse.
      ASSERT_EQ(ds->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
      uint16_t z;
      std::memcpy(&z, lr.pBits, 2);
      // Depth 0.5 in 16 bits is 0.5 x 65535 = 32767.5, so either rounding, 32767 or 32768, passes.
      EXPECT_NEAR(int(z), 32768, 1);
      ds->UnlockRect();
    } else {
      EXPECT_EQ(ds->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
    }
    // Unbinds ds before it is destroyed at the end of this iteration; the next iteration binds a
    // fresh surface.
    dev().SetDepthStencilSurface(nullptr);
  }
  std::unique_ptr<Surface> ds;
  // D15S1 and a colour format are both refused as depth formats, and the same ds is passed to both
  // calls.
  EXPECT_EQ(dev().CreateDepthStencilSurface(8, 8, FMT_D15S1, D3DMULTISAMPLE_NONE, 0, 0, &ds), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().CreateDepthStencilSurface(8, 8, FMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &ds), D3DERR_INVALIDCALL);
}

TEST_F(GfxTest, DeviceCreationChoices) {
  // The fixture's device is destroyed so that new ones can be created on the same window.
  device_.reset();
  PresentParameters pp;
  pp.Windowed = 1;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  // Sizes and format 0 take the window's client size and the desktop format.
  d3d_->SetHardwareVertexProcessingAvailable(false);
  // With hardware vertex processing reported unavailable, asking for it fails with NOTAVAILABLE
  // and leaves device_ null. Software vertex processing then succeeds.
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device_, nullptr);
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_),
            D3D_OK);
  // CreateDevice writes the chosen values back into pp: the window's 128x96 client size, the
  // desktop format and one back buffer.
  EXPECT_EQ(pp.BackBufferWidth, kWidth);
  EXPECT_EQ(pp.BackBufferHeight, kHeight);
  EXPECT_EQ(pp.BackBufferFormat, FMT_X8R8G8B8);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  Surface* ds = nullptr;
  // pp never enabled an automatic depth surface, so none is bound.
  EXPECT_EQ(dev().GetDepthStencilSurface(&ds), D3DERR_NOTFOUND);
  device_.reset();
  d3d_->SetHardwareVertexProcessingAvailable(true);
  struct Bad {
    const char* what;
    void (*change)(PresentParameters&);
  };
  // Each case alone makes CreateDevice refuse. The null case keeps the parameters but passes only
  // MULTITHREADED, with no vertex processing flag. The others pass hardware vertex processing, so
  // the changed fields are the only fault.
  const Bad bad[] = {
      {"no vertex processing flag", nullptr},
      {"full screen at a size that is no mode", [](PresentParameters& p) { p.Windowed = 0; p.BackBufferWidth = 250; p.BackBufferHeight = 220; p.BackBufferFormat = FMT_X8R8G8B8; }},
      {"refresh rate in a window", [](PresentParameters& p) { p.FullScreen_RefreshRateInHz = 60; }},
      {"multisampling", [](PresentParameters& p) { p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE; }},
      {"colour format for depth", [](PresentParameters& p) { p.EnableAutoDepthStencil = 1; p.AutoDepthStencilFormat = FMT_X8R8G8B8; }},
      {"four back buffers", [](PresentParameters& p) { p.BackBufferCount = 4; p.SwapEffect = D3DSWAPEFFECT_DISCARD; }},
  };
  for (const Bad& b : bad) {
    // Every case starts from a fresh p whose only set field is the COPY swap effect.
    PresentParameters p;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    if (b.change) b.change(p);
    const uint32_t flags = b.change ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_MULTITHREADED;
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, flags, &p, &device_), D3DERR_INVALIDCALL) << b.what;
  }
  // Full screen at a listed mode.
  PresentParameters fs;
  fs.Windowed = 0;
  fs.BackBufferWidth = 320;
  fs.BackBufferHeight = 240;
  fs.BackBufferFormat = FMT_X8R8G8B8;
  fs.SwapEffect = D3DSWAPEFFECT_COPY;
  // 320x240 is a listed mode, so full screen succeeds and the display mode read next reports that
  // width.
  ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &fs, &device_), D3D_OK);
  DisplayMode mode;
  ASSERT_EQ(dev().GetDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 320u);
  EXPECT_EQ(dev().Present(nullptr, nullptr), D3D_OK);
  // Back to a window through Reset.
  PresentParameters windowed;
  windowed.Windowed = 1;
  windowed.SwapEffect = D3DSWAPEFFECT_COPY;
  windowed.BackBufferWidth = 100;
  windowed.BackBufferHeight = 50;
  EXPECT_EQ(dev().Reset(&windowed), D3D_OK);
  // Reset fills in format 0 with the desktop format, as CreateDevice did.
  EXPECT_EQ(windowed.BackBufferFormat, FMT_X8R8G8B8);
}

}  // namespace
}  // namespace zarvo::gfx::test

namespace zarvo::gfx::test {
namespace {

TEST_F(GfxTest, CubeTexturesSampleByDirectionAndTakeRenderingPerFace) {
  const uint32_t faceColors[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  std::unique_ptr<CubeTexture> cube;
  ASSERT_EQ(dev().CreateCubeTexture(4, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  for (uint32_t f = 0; f < 6; ++f) {
    LockedRect lr;
    ASSERT_EQ(cube->LockRect(CubeMapFace(f), 0, &lr, nullptr, 0), D3D_OK);
    // Texel i sits at row i / 4, column i % 4. Rows are Pitch bytes apart, which may exceed 16.
    for (int i = 0; i < 16; ++i) std::memcpy(static_cast<uint8_t*>(lr.pBits) + (i / 4) * lr.Pitch + (i % 4) * 4, &faceColors[f], 4);
    cube->UnlockRect(CubeMapFace(f), 0);
  }
  LockedRect lr;
  // Faces are numbered 0..5, so face 6 is refused.
  EXPECT_EQ(cube->LockRect(CubeMapFace(6), 0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
  struct CubeVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v, w;
  };
  // TEXCOORDSIZE3(0) makes texture coordinate set 0 three floats, matching u, v and w of
  // CubeVertex.
  dev().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
  dev().SetTexture(0, cube.get());
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  struct Direction {
    float u, v, w;
    uint32_t face;
  };
  // Each direction points along one axis, and the expected face index follows the face order +X,
  // -X, +Y, -Y, +Z, -Z.
  for (const Direction& d : {Direction{1, 0, 0, 0}, Direction{-1, 0, 0, 1}, Direction{0, 1, 0, 2},
                             Direction{0, -1, 0, 3}, Direction{0, 0, 1, 4}, Direction{0, 0, -1, 5}}) {
    // All four vertices carry the same direction, so every covered pixel of 0..3 x 0..3 samples
    // the centre of one face.
    const CubeVertex q[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, d.u, d.v, d.w},
                             {3.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, d.u, d.v, d.w},
                             {-0.5f, 3.5f, 0.5f, 1, 0xFFFFFFFFu, d.u, d.v, d.w},
                             {3.5f, 3.5f, 0.5f, 1, 0xFFFFFFFFu, d.u, d.v, d.w}};
    ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(CubeVertex)), D3D_OK);
    EXPECT_EQ(Rgb(ReadTarget()[kWidth + 1]), Rgb(faceColors[d.face])) << "face " << d.face;
  }
  // A render-target cube: each face is a target of its own.
  std::unique_ptr<CubeTexture> target;
  ASSERT_EQ(dev().CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, FMT_X8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
  Surface* posY = nullptr;
  Surface* negY = nullptr;
  ASSERT_EQ(target->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &posY), D3D_OK);
  ASSERT_EQ(target->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &negY), D3D_OK);
  // -Y is filled black first, so a clear that reached the wrong face would show.
  dev().ColorFill(negY, nullptr, 0xFF000000u);
  ASSERT_EQ(dev().SetRenderTarget(0, posY), D3D_OK);
  dev().SetDepthStencilSurface(nullptr);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456u, 1.0f, 0);
  // Faces are 8 pixels wide, so index 9 of a face read back is pixel (1, 1).
  EXPECT_EQ(Rgb(ReadSurface(posY)[9]), 0x123456u);
  EXPECT_EQ(Rgb(ReadSurface(negY)[9]), 0u);
  dev().SetTexture(0, nullptr);
  target.reset();  // the bound face goes with it; drawing returns to the back buffer
  Surface* rt = nullptr;
  dev().GetRenderTarget(0, &rt);
  Surface* back = nullptr;
  dev().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  EXPECT_EQ(rt, back);
}

}  // namespace
}  // namespace zarvo::gfx::test
