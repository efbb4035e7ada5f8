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
  // Rings start at a frame of about a thousand sprites and keep that size for such frames. A
  // ring grows only while GL still reads the segment it would move to; reading the target back
  // after each frame lets GL finish, so the sizes do not depend on how fast it draws.
  constexpr uint64_t kVertexRing = 512u << 10, kIndexRing = 128u << 10, kUniformRing = 64u << 10;
  EXPECT_EQ(dev().Stats().ringBytes, kVertexRing + kIndexRing + kUniformRing);
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_EQ(dev().BeginScene(), D3D_OK);
    for (uint32_t i = 0; i < 1000; ++i)
      ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad(0, 0, 1, 1, 0).data(), sizeof(ScreenVertex)),
                D3D_OK);
    ASSERT_EQ(dev().EndScene(), D3D_OK);
    ASSERT_EQ(dev().Present(nullptr, nullptr), D3D_OK);
    ReadTarget();
  }
  EXPECT_EQ(dev().Stats().ringBytes, kVertexRing + kIndexRing + kUniformRing);
  // One draw larger than a quarter of a ring doubles that ring until the draw fits a quarter:
  // 2400 triangles are 201600 bytes of vertices, more than 128 kB and less than 256 kB, and
  // 28800 bytes of indices, less than a quarter of the index ring.
  std::vector<ScreenVertex> triangles(7200, ScreenVertex{0, 0, 0, 1, 0, 0, 0});
  ASSERT_EQ(dev().BeginScene(), D3D_OK);
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2400, triangles.data(), sizeof(ScreenVertex)), D3D_OK);
  ASSERT_EQ(dev().EndScene(), D3D_OK);
  EXPECT_EQ(dev().Stats().ringBytes, 2 * kVertexRing + kIndexRing + kUniformRing);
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
