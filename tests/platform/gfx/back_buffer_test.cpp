// An X8R8G8B8 back buffer has no alpha: whatever blending leaves in its unused byte, destination
// alpha reads as 1, reads give 0xFF there and copies into surfaces with alpha give them alpha 1.
#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

class BackBufferTest : public GfxTest {
 protected:
  void Blend(uint32_t source, uint32_t dest) {
    dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev().SetRenderState(D3DRS_SRCBLEND, source);
    dev().SetRenderState(D3DRS_DESTBLEND, dest);
  }
};

TEST_F(BackBufferTest, DestinationAlphaIsOneWhateverBlendingWrote) {
  SpriteState();  // diffuse alpha reaches the blender
  dev().SetTexture(0, nullptr);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
  ASSERT_EQ(dev().BeginScene(), D3D_OK);
  // A half-transparent grey over black: a target with alpha would keep 0.25 + 0.5 there.
  Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  DrawQuad(Quad(-0.5f, -0.5f, 63.5f, 95.5f, 0x80808080u));
  struct Case {
    const char* name;
    uint32_t source, dest;
    uint32_t colour;  // drawn over the left half
    uint32_t expected;
  };
  const Case cases[] = {
      {"source times destination alpha", D3DBLEND_DESTALPHA, D3DBLEND_ZERO, 0xFF20A0F0u, 0x20A0F0u},
      {"inverse destination alpha adds nothing", D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, 0xFFFFFFFFu, 0x404040u},
      {"destination kept by its alpha", D3DBLEND_ZERO, D3DBLEND_DESTALPHA, 0xFFFFFFFFu, 0x404040u},
  };
  float top = -0.5f;
  for (const Case& c : cases) {
    Blend(c.source, c.dest);
    DrawQuad(Quad(-0.5f, top, 63.5f, top + 8.0f, c.colour));
    top += 8.0f;
  }
  ASSERT_EQ(dev().EndScene(), D3D_OK);
  const std::vector<uint32_t> pixels = ReadTarget();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(pixels[(i * 8 + 4) * kWidth + 10] & 0xFFFFFFu, cases[i].expected);
  }
  for (uint32_t p : pixels) ASSERT_EQ(p >> 24, 0xFFu);

  // A copy into a target with alpha gets alpha 1.
  std::unique_ptr<Surface> target;
  ASSERT_EQ(dev().CreateRenderTarget(kWidth, kHeight, FMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target), D3D_OK);
  Surface* back = nullptr;
  ASSERT_EQ(dev().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(dev().StretchRect(back, nullptr, target.get(), nullptr, D3DTEXF_NONE), D3D_OK);
  const std::vector<uint32_t> copied = ReadSurface(target.get());
  EXPECT_EQ(copied, pixels);
}

}  // namespace
}  // namespace zarvo::gfx::test
