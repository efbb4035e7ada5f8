// Draws stream through rings of mapped memory that wrap several times within one scene, moving
// from segment to segment; every draw must still land exactly once.
#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

using RingTest = GfxTest;

TEST_F(RingTest, DrawsSurviveRingWrapsWithinOneScene) {
  // Each one-pixel quad adds 1 to its pixel, so a lost, repeated or misplaced quad shows as a
  // wrong count. 400000 quads (45 MB of vertices) take several laps of the vertex ring, which
  // doubles on the way while GL still reads the segment it would move to.
  constexpr uint32_t kQuads = 400000, kPixels = kWidth * kHeight;
  dev().SetTexture(0, nullptr);
  dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  std::vector<uint32_t> expected(kPixels, 0);
  // Rings start at a frame of a few thousand sprites and keep that size for such frames.
  constexpr uint64_t kFirstRings = (1u << 20) + (256u << 10) + (256u << 10);
  EXPECT_EQ(dev().Stats().ringBytes, kFirstRings);
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_EQ(dev().BeginScene(), D3D_OK);
    for (uint32_t i = 0; i < 2000; ++i)
      ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad(0, 0, 1, 1, 0).data(), sizeof(ScreenVertex)),
                D3D_OK);
    ASSERT_EQ(dev().EndScene(), D3D_OK);
    ASSERT_EQ(dev().Present(nullptr, nullptr), D3D_OK);
  }
  EXPECT_EQ(dev().Stats().ringBytes, kFirstRings);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(dev().BeginScene(), D3D_OK);
  for (uint32_t i = 0; i < kQuads; ++i) {
    const uint32_t p = uint32_t((uint64_t(i) * 7919u) % kPixels);
    const float x = float(p % kWidth) - 0.5f, y = float(p / kWidth) - 0.5f;
    ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad(x, y, x + 1.0f, y + 1.0f, 0x00010101u).data(),
                                    sizeof(ScreenVertex)),
              D3D_OK);
    ++expected[p];
  }
  ASSERT_EQ(dev().EndScene(), D3D_OK);
  const std::vector<uint32_t> pixels = ReadTarget();
  size_t wrong = 0;
  for (uint32_t p = 0; p < kPixels; ++p) {
    const uint32_t n = std::min<uint32_t>(expected[p], 255);
    wrong += (pixels[p] & 0xFFFFFFu) != (n << 16 | n << 8 | n);
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_LT(dev().Stats().glDraws, uint64_t(kQuads) / 100);  // still merged between wraps
  EXPECT_LE(dev().Stats().ringBytes, uint64_t(600) << 20);
}

}  // namespace
}  // namespace zarvo::gfx::test
