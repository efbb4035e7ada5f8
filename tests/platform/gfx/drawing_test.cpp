// Pixels drawn through the fixed-function emulation, read back through GetRenderTargetData.
#include <random>

#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

uint32_t Checker(uint32_t x, uint32_t y) { return 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | ((x + y) & 1) * 0xFF; }

TEST_F(GfxTest, PreTransformedQuadSamplesEachTexelOnce) {
  auto tex = MakeTexture(64, 64, Checker);
  SpriteState();
  for (uint32_t filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
    SCOPED_TRACE(filter);
    dev().SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    dev().SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    dev().SetTexture(0, tex.get());
    DrawQuad(Quad(-0.5f, -0.5f, 63.5f, 63.5f));
    // Moved by (64, 20): the same texels land shifted, nothing blurred or skipped.
    DrawQuad(Quad(64 - 0.5f, 20 - 0.5f, 128 - 0.5f, 84 - 0.5f));
    auto px = ReadTarget();
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        ASSERT_EQ(Rgb(px[y * kWidth + x]), Rgb(Checker(x, y))) << x << "," << y;
        ASSERT_EQ(Rgb(px[(y + 20) * kWidth + x + 64]), Rgb(Checker(x, y))) << x << "," << y;
      }
    EXPECT_EQ(Rgb(px[64 * kWidth]), 0x102030u);  // just below the first quad
    EXPECT_EQ(Rgb(px[19 * kWidth + 64]), 0x102030u);
  }
}

TEST_F(GfxTest, AlphaBlendingAndKeyedTexelsStayTransparent) {
  // Left half: transparent black (a colour-keyed texel); right half: red at alpha 128.
  auto tex = MakeTexture(2, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0x00000000u : 0x80FF0000u; });
  SpriteState();
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
  dev().SetTexture(0, tex.get());
  DrawQuad(Quad(-0.5f, -0.5f, 15.5f, 7.5f));
  auto px = ReadTarget();
  EXPECT_EQ(Rgb(px[3 * kWidth + 2]), 0x0000FFu);  // background untouched
  const uint32_t blended = Rgb(px[3 * kWidth + 12]);
  EXPECT_NEAR(int(blended >> 16), 128, 1);         // red * 128/255
  EXPECT_EQ((blended >> 8) & 0xFF, 0u);
  EXPECT_NEAR(int(blended & 0xFF), 127, 1);        // blue * (1 - 128/255)
}

TEST_F(GfxTest, AlphaTestDiscardsBelowReference) {
  struct Case {
    uint32_t func, ref;
    bool passesAt100, passesAt200;
  };
  const Case cases[] = {
      {D3DCMP_GREATER, 150, false, true},
      {D3DCMP_LESS, 150, true, false},
      {D3DCMP_GREATEREQUAL, 200, false, true},
      {D3DCMP_EQUAL, 100, true, false},
      {D3DCMP_NEVER, 0, false, false},
      {D3DCMP_ALWAYS, 0, true, true},
  };
  auto tex = MakeTexture(2, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0x6400FF00u : 0xC800FF00u; });
  dev().SetTexture(0, tex.get());
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev().SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  for (const Case& c : cases) {
    dev().SetRenderState(D3DRS_ALPHAFUNC, c.func);
    dev().SetRenderState(D3DRS_ALPHAREF, c.ref);
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    DrawQuad(Quad(-0.5f, -0.5f, 3.5f, 1.5f));
    auto px = ReadTarget();
    EXPECT_EQ(Rgb(px[0]), c.passesAt100 ? 0x00FF00u : 0u) << c.func;
    EXPECT_EQ(Rgb(px[2]), c.passesAt200 ? 0x00FF00u : 0u) << c.func;
  }
}

TEST_F(GfxTest, StageOperationsAndArguments) {
  auto tex = MakeTexture(1, 1, [](uint32_t, uint32_t) { return 0xFF806040u; });
  dev().SetTexture(0, tex.get());
  dev().SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF102030u);
  struct Case {
    uint32_t op, arg1, arg2;
    uint32_t diffuse, expected;
  };
  const Case cases[] = {
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFFFFFF, 0x806040},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF0A0B0C, 0x0A0B0C},
      {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0xFFFFFFFF, 0x102030},
      {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFFFFFFFF, 0x908070},
      {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFA0A0A0, 0xFFFFE0},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF000000, 0x000000},
      {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, 0xFF123456, 0x123456},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0xFFFFFFFF, 0x7F9FBF},
  };
  for (const Case& c : cases) {
    dev().SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    dev().SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    dev().SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    DrawQuad(Quad(-0.5f, -0.5f, 3.5f, 3.5f, c.diffuse));
    auto px = ReadTarget();
    EXPECT_EQ(Rgb(px[kWidth + 1]), c.expected) << "op " << c.op << " args " << c.arg1 << "," << c.arg2;
  }
  // A stage without a texture samples white, so modulation keeps the vertex colour.
  dev().SetTexture(0, nullptr);
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  DrawQuad(Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF336699u));
  EXPECT_EQ(Rgb(ReadTarget()[kWidth + 1]), 0x336699u);
}

TEST_F(GfxTest, CullModesFollowScreenWinding) {
  // Clockwise on screen (y down): top-left, top-right, bottom-left.
  const ScreenVertex cw[3] = {{0, 0, 0.5f, 1, 0xFFFF0000u, 0, 0}, {8, 0, 0.5f, 1, 0xFFFF0000u, 0, 0},
                              {0, 8, 0.5f, 1, 0xFFFF0000u, 0, 0}};
  const ScreenVertex ccw[3] = {cw[0], cw[2], cw[1]};
  dev().SetTexture(0, nullptr);
  struct Case {
    uint32_t cull;
    bool cwDrawn, ccwDrawn;
  };
  for (const Case& c : {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true}}) {
    dev().SetRenderState(D3DRS_CULLMODE, c.cull);
    for (int which = 0; which < 2; ++which) {
      dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
      dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, which ? ccw : cw, sizeof(ScreenVertex));
      const bool drawn = Rgb(ReadTarget()[kWidth + 1]) == 0xFF0000u;
      EXPECT_EQ(drawn, which ? c.ccwDrawn : c.cwDrawn) << "cull " << c.cull << " ccw " << which;
    }
  }
}

TEST_F(GfxTest, ClearHonoursRectanglesAndViewport) {
  dev().Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  const Rect rects[2] = {{2, 3, 6, 5}, {100, 90, 200, 200}};  // the second is clipped to the target
  ASSERT_EQ(dev().Clear(2, rects, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
  auto px = ReadTarget();
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool inside = (x >= 2 && x < 6 && y >= 3 && y < 5) || (x >= 100 && y >= 90);
      ASSERT_EQ(Rgb(px[y * kWidth + x]), inside ? 0xFF0000u : 0u) << x << "," << y;
    }
  Viewport vp{10, 10, 4, 4, 0.0f, 1.0f};
  ASSERT_EQ(dev().SetViewport(&vp), D3D_OK);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
  px = ReadTarget();
  EXPECT_EQ(Rgb(px[10 * kWidth + 10]), 0x00FF00u);
  EXPECT_EQ(Rgb(px[14 * kWidth + 14]), 0u);
  EXPECT_EQ(Rgb(px[9 * kWidth + 10]), 0u);
  // Stencil needs a depth-stencil surface with stencil; rectangles need a pointer.
  EXPECT_EQ(dev().Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  dev().SetDepthStencilSurface(nullptr);
  EXPECT_EQ(dev().Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(GfxTest, DepthTestWithAutomaticDepthBuffer) {
  dev().SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev().SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  auto near = Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF00FF00u);
  for (auto& v : near) v.z = 0.2f;
  auto far = Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFF0000u);
  for (auto& v : far) v.z = 0.8f;
  dev().SetTexture(0, nullptr);
  DrawQuad(near);
  DrawQuad(far);
  EXPECT_EQ(Rgb(ReadTarget()[kWidth + 1]), 0x00FF00u);
}

// 2D drawing runs without the depth buffer attached; a depth clear made meanwhile must still
// reach it, and a later depth test must find it.
TEST_F(GfxTest, DepthClearedWhileNoTestUsesItHoldsForLaterDraws) {
  dev().SetTexture(0, nullptr);
  dev().SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  DrawQuad(Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFF0000FFu));
  dev().Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  DrawQuad(Quad(-0.5f, -0.5f, 15.5f, 7.5f, 0xFF00FF00u));  // depth off: drawn, depth kept
  dev().SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev().SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  auto behind = Quad(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFF0000u);
  for (auto& v : behind) v.z = 0.8f;
  auto before = Quad(7.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFF00u);
  for (auto& v : before) v.z = 0.2f;
  DrawQuad(behind);
  DrawQuad(before);
  const auto px = ReadTarget();
  EXPECT_EQ(Rgb(px[kWidth + 1]), 0x00FF00u);
  EXPECT_EQ(Rgb(px[kWidth + 9]), 0xFFFF00u);
}

// A long triangle list goes to GL in several runs; every triangle of every run is drawn.
TEST_F(GfxTest, LongTriangleListsDrawEveryTriangle) {
  dev().SetTexture(0, nullptr);
  std::vector<ScreenVertex> vertices;
  std::vector<uint16_t> indices;
  for (uint16_t y = 0; y < 20; ++y)
    for (uint16_t x = 0; x < 40; ++x) {  // 800 one-pixel quads: 4,800 indices
      const auto q = Quad(x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f, 0xFF000000u | (x * 6u) << 16 | (y * 12u));
      const auto base = uint16_t(vertices.size());
      vertices.insert(vertices.end(), q.begin(), q.end());
      indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 1),
                                     uint16_t(base + 3), uint16_t(base + 2)});
    }
  ASSERT_EQ(dev().DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, uint32_t(vertices.size()), uint32_t(indices.size() / 3),
                                         indices.data(), FMT_INDEX16, vertices.data(), sizeof(ScreenVertex)),
            D3D_OK);
  const auto px = ReadTarget();
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 40; ++x) ASSERT_EQ(Rgb(px[y * kWidth + x]), (x * 6u) << 16 | (y * 12u)) << x << "," << y;
}

TEST_F(GfxTest, BatchingGivesTheSamePixelsAsSeparateDraws) {
  auto texA = MakeTexture(16, 16, Checker);
  auto texB = MakeTexture(8, 8, [](uint32_t x, uint32_t y) { return (x ^ y) & 1 ? 0x80FFFFFFu : 0x00000000u; });
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-20.0f, 120.0f), size(1.0f, 40.0f), angle(0.0f, 6.28f);
  struct Sprite {
    std::array<ScreenVertex, 4> quad;
    bool useB;
  };
  std::vector<Sprite> sprites;
  for (int i = 0; i < 300; ++i) {
    float x = pos(rng), y = pos(rng), w = size(rng), h = size(rng), a = angle(rng);
    auto q = Quad(x - 0.5f, y - 0.5f, x + w - 0.5f, y + h - 0.5f, 0xFFFFFFFFu - uint32_t(rng() % 0x60) * 0x01010101u);
    for (auto& v : q) {  // rotate about the first corner
      const float dx = v.x - x, dy = v.y - y;
      v.x = x + dx * std::cos(a) - dy * std::sin(a);
      v.y = y + dx * std::sin(a) + dy * std::cos(a);
    }
    sprites.push_back({q, (i / 25) % 2 == 1});  // runs of 25 sprites on one texture
  }
  auto render = [&](bool batching) {
    dev().SetBatchingEnabled(batching);
    SpriteState();
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
    const uint64_t before = dev().Stats().glDraws;
    for (const auto& s : sprites) {
      dev().SetTexture(0, s.useB ? texB.get() : texA.get());
      DrawQuad(s.quad);
    }
    dev().Flush();
    return std::make_pair(ReadTarget(), dev().Stats().glDraws - before);
  };
  auto [unbatched, unbatchedDraws] = render(false);
  auto [batched, batchedDraws] = render(true);
  EXPECT_EQ(unbatchedDraws, sprites.size());
  // One GL draw per run of sprites on one texture, and a few more for those reaching past the
  // target's edges, which are drawn apart.
  EXPECT_GE(batchedDraws, 12u);
  EXPECT_LE(batchedDraws, 36u);
  ASSERT_EQ(batched.size(), unbatched.size());
  EXPECT_TRUE(batched == unbatched);
}

// A draw with a vertex outside the viewport is clipped as a whole by Mesa, which then no longer
// fills its rectangles as such; quads reaching outside go to GL apart from the runs between them,
// unless those runs are short. Vertices right on the far edges count as inside.
TEST_F(GfxTest, QuadsReachingPastTheEdgesAreDrawnApart) {
  SpriteState();
  dev().SetTexture(0, nullptr);
  constexpr int kQuads = 40;
  // Quad i: 8 x 8, translucent, overlapping the next one, inside the target unless moved.
  auto quadAt = [](int i, float dx, float dy) {
    const float l = 20.0f + float(i % 20) * 4.0f + dx - 0.5f, t = 20.0f + float(i / 20) * 30.0f + dy - 0.5f;
    return Quad(l, t, l + 8.0f, t + 8.0f, 0x80000000u | uint32_t(i * 6) << 16 | uint32_t(255 - i * 6));
  };
  struct Moved {
    int quad;
    float dx, dy;
  };
  struct Case {
    const char* name;
    std::vector<Moved> moved;
    uint64_t draws;
    Viewport viewport = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
  };
  const Viewport inner = {16, 16, 96, 64, 0.0f, 1.0f};  // holds every quad left in place
  const Case cases[] = {
      {"all inside", {}, 1},
      {"one past the top", {{20, 0, -55}}, 3},
      {"the first past the left", {{0, -25, 0}}, 2},
      {"the last past the bottom", {{39, 0, 45}}, 2},
      {"two close together", {{20, 0, -55}, {23, 90, 0}}, 3},
      {"one after a short run", {{3, 0, -30}}, 2},
      {"right on the far edges", {{10, 60, 0}, {30, 0, 38}}, 1},
      {"just past them", {{10, 60.25f, 0}, {30, 0, 38.25f}}, 5},
      {"all inside a smaller viewport", {}, 1, inner},
      {"past its top, inside the target", {{20, 0, -35}}, 3, inner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(dev().SetViewport(&c.viewport), D3D_OK);
    std::vector<std::array<ScreenVertex, 4>> quads;
    for (int i = 0; i < kQuads; ++i) quads.push_back(quadAt(i, 0, 0));
    for (const Moved& m : c.moved) quads[size_t(m.quad)] = quadAt(m.quad, m.dx, m.dy);
    auto render = [&](bool batching) {
      dev().SetBatchingEnabled(batching);
      dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
      const uint64_t before = dev().Stats().glDraws;
      for (const auto& q : quads) DrawQuad(q);
      dev().Flush();
      return std::make_pair(ReadTarget(), dev().Stats().glDraws - before);
    };
    const auto unbatched = render(false).first;
    const auto [batched, draws] = render(true);
    EXPECT_EQ(draws, c.draws);
    EXPECT_TRUE(batched == unbatched);
  }
  dev().SetBatchingEnabled(true);
  const Viewport full = {0, 0, kWidth, kHeight, 0.0f, 1.0f};
  dev().SetViewport(&full);
}

// Pre-transformed vertices interpolate perspective-correctly by their rhw; a batch whose
// vertices share one rhw may interpolate linearly, which gives the same pixels.
TEST_F(GfxTest, PreTransformedRhwInterpolatesWithPerspective) {
  auto ramp = MakeTexture(64, 1, [](uint32_t x, uint32_t) { return 0xFF000000u | (x * 4) << 16; });
  SpriteState();
  dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  dev().SetTexture(0, ramp.get());
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  auto band = [](float top, float rhwLeft, float rhwRight) {
    auto q = Quad(-0.5f, top - 0.5f, 63.5f, top + 3.5f);
    q[0].rhw = q[2].rhw = rhwLeft;
    q[1].rhw = q[3].rhw = rhwRight;
    return q;
  };
  DrawQuad(band(0, 1.0f, 0.25f));
  dev().Flush();
  const uint64_t before = dev().Stats().glDraws;
  DrawQuad(band(10, 0.5f, 0.5f));  // one rhw: linear on its own...
  DrawQuad(band(20, 1.0f, 0.25f));  // ...but merged with this one the batch needs perspective
  dev().Flush();
  EXPECT_EQ(dev().Stats().glDraws - before, 1u);
  const auto pixels = ReadTarget();
  auto texelAt = [&](uint32_t x, uint32_t y) { return int((pixels[y * kWidth + x] >> 16) & 0xFF) / 4; };
  for (uint32_t x : {0u, 10u, 31u, 50u, 63u}) {
    SCOPED_TRACE(x);
    const double s = (x + 0.5) / 64.0;
    const int perspective = int(s * 0.25 / (s * 0.25 + (1.0 - s)) * 64.0);
    for (uint32_t y : {1u, 21u}) EXPECT_NEAR(texelAt(x, y), perspective, 1) << "row " << y;
    EXPECT_EQ(texelAt(x, 11), int(x));
  }
}

// A batch whose vertex colours are all white (or all opaque) needs no colour (or alpha);
// tinted or translucent vertices merged into it must still count.
TEST_F(GfxTest, VertexColoursModulateAlsoWhenMergedWithWhiteOnes) {
  auto grey = MakeTexture(4, 4, [](uint32_t, uint32_t) { return 0xFF808080u; });
  SpriteState();  // blending on, over black
  dev().SetTexture(0, grey.get());
  struct Case {
    uint32_t colour, expected;
  };
  const Case cases[] = {{0xFF00FF00u, 0x008000u}, {0x80FFFFFFu, 0x404040u}, {0x8000FF00u, 0x004000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    const uint64_t before = dev().Stats().glDraws;
    DrawQuad(Quad(-0.5f, -0.5f, 7.5f, 7.5f));
    DrawQuad(Quad(15.5f, -0.5f, 23.5f, 7.5f, c.colour));
    dev().Flush();
    EXPECT_EQ(dev().Stats().glDraws - before, 1u);
    const auto pixels = ReadTarget();
    auto channels = [&](uint32_t x, uint32_t y) {
      const uint32_t p = pixels[y * kWidth + x];
      return std::array<int, 3>{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    };
    EXPECT_EQ(channels(3, 3), (std::array<int, 3>{0x80, 0x80, 0x80}));
    const auto tinted = channels(19, 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(tinted[i], int(c.expected >> (16 - 8 * i) & 0xFF), 1) << "channel " << i;
  }
}

TEST_F(GfxTest, VertexAndIndexBuffersDraw) {
  std::unique_ptr<VertexBuffer> vb;
  ASSERT_EQ(dev().CreateVertexBuffer(4 * sizeof(ScreenVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kScreenFvf,
                                     D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  auto q = Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFF00FFFFu);
  std::memcpy(data, q.data(), sizeof(q));
  vb->Unlock();
  std::unique_ptr<IndexBuffer> ib;
  ASSERT_EQ(dev().CreateIndexBuffer(6 * 2, 0, FMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(data, idx, sizeof(idx));
  ib->Unlock();
  dev().SetTexture(0, nullptr);
  dev().SetStreamSource(0, vb.get(), 0, sizeof(ScreenVertex));
  dev().SetIndices(ib.get());
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(dev().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(Rgb(ReadTarget()[2 * kWidth + 2]), 0x00FFFFu);
  ASSERT_EQ(dev().DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  // Out-of-range requests are refused instead of reading past the buffers.
  EXPECT_EQ(dev().DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL);  // index 3 too big
  EXPECT_EQ(dev().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 1, 2), D3DERR_INVALIDCALL);
  const uint16_t bad[3] = {0, 1, 9};
  EXPECT_EQ(dev().DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, bad, FMT_INDEX16, q.data(), 28),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q.data(), 12), D3DERR_INVALIDCALL);  // stride too small
}

TEST_F(GfxTest, TransformedVerticesFollowDirect3DPixelCentres) {
  SetPixelProjection();
  struct V {
    float x, y, z;
    uint32_t c;
  };
  const V tri[6] = {{-0.5f, -0.5f, 0.5f, 0xFFFFFF00u}, {9.5f, -0.5f, 0.5f, 0xFFFFFF00u}, {-0.5f, 9.5f, 0.5f, 0xFFFFFF00u},
                    {9.5f, -0.5f, 0.5f, 0xFFFFFF00u},  {9.5f, 9.5f, 0.5f, 0xFFFFFF00u},  {-0.5f, 9.5f, 0.5f, 0xFFFFFF00u}};
  dev().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev().SetTexture(0, nullptr);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tri, sizeof(V)), D3D_OK);
  auto px = ReadTarget();
  EXPECT_EQ(Rgb(px[0]), 0xFFFF00u);
  EXPECT_EQ(Rgb(px[9 * kWidth + 9]), 0xFFFF00u);
  EXPECT_EQ(Rgb(px[10 * kWidth + 9]), 0u);
  EXPECT_EQ(Rgb(px[9 * kWidth + 10]), 0u);
}

TEST_F(GfxTest, EdgesThroughPixelCentresFillTopAndLeftOnly) {
  // Direct3D fills a pixel whose centre lies exactly on a top or left edge, never one on a
  // bottom or right edge: a quad from (2, 2) to (6, 6) covers rows and columns 2 to 5, whether
  // it comes pre-transformed or through an orthographic projection onto the same pixels.
  SetPixelProjection();
  dev().SetTexture(0, nullptr);
  for (bool transformed : {false, true}) {
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    if (transformed) {
      struct V {
        float x, y, z;
        uint32_t c;
      };
      const V tri[6] = {{2, 2, 0.5f, 0xFFFF0000u}, {6, 2, 0.5f, 0xFFFF0000u}, {2, 6, 0.5f, 0xFFFF0000u},
                        {6, 2, 0.5f, 0xFFFF0000u}, {6, 6, 0.5f, 0xFFFF0000u}, {2, 6, 0.5f, 0xFFFF0000u}};
      dev().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
      ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tri, sizeof(V)), D3D_OK);
    } else {
      DrawQuad(Quad(2, 2, 6, 6, 0xFFFF0000u));
    }
    auto px = ReadTarget();
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
        EXPECT_EQ(Rgb(px[y * kWidth + x]), inside ? 0xFF0000u : 0u) << x << "," << y << " transformed " << transformed;
      }
  }
}

TEST_F(GfxTest, LinesCoverTheirPixels) {
  const ScreenVertex line[2] = {{2, 5, 0, 1, 0xFFFFFFFFu, 0, 0}, {12, 5, 0, 1, 0xFFFFFFFFu, 0, 0}};
  dev().SetFVF(kScreenFvf);
  dev().SetTexture(0, nullptr);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(ScreenVertex)), D3D_OK);
  auto px = ReadTarget();
  for (uint32_t x = 2; x < 12; ++x) EXPECT_EQ(Rgb(px[5 * kWidth + x]), 0xFFFFFFu) << x;
  EXPECT_EQ(Rgb(px[4 * kWidth + 5]), 0u);
  EXPECT_EQ(Rgb(px[6 * kWidth + 5]), 0u);
}

// A depth-only clear leaves every stencil value as it was: after a whole stencil clear, after a
// draw that wrote stencil, and after a stencil clear of part of the target. Each case then
// paints the whole target green where stencil equals `probe` and counts the green columns of
// the middle row: 128 columns in all, the left half being 0..63.
TEST_F(GfxTest, DepthOnlyClearsKeepTheStencil) {
  auto paintWhere = [&](uint32_t probe) {
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    dev().SetRenderState(D3DRS_STENCILENABLE, 1);
    dev().SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    dev().SetRenderState(D3DRS_STENCILREF, probe);
    dev().SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    DrawQuad(Quad(0, 0, kWidth, kHeight, 0xFF00FF00u));
    dev().SetRenderState(D3DRS_STENCILENABLE, 0);
    const auto px = ReadTarget();
    int green = 0;
    for (uint32_t x = 0; x < kWidth; ++x) green += Rgb(px[size_t(kHeight / 2) * kWidth + x]) == 0x00FF00u;
    return green;
  };
  auto writeLeftHalf = [&](uint32_t value) {
    dev().SetRenderState(D3DRS_STENCILENABLE, 1);
    dev().SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev().SetRenderState(D3DRS_STENCILREF, value);
    dev().SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    DrawQuad(Quad(0, 0, kWidth / 2, kHeight, 0xFF0000FFu));
    dev().SetRenderState(D3DRS_STENCILENABLE, 0);
  };

  ASSERT_EQ(dev().Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 5), D3D_OK);
  ASSERT_EQ(dev().Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
  EXPECT_EQ(paintWhere(5), 128);

  writeLeftHalf(9);
  ASSERT_EQ(dev().Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(paintWhere(9), 64);
  EXPECT_EQ(paintWhere(5), 64);

  ASSERT_EQ(dev().Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5), D3D_OK);
  const Rect rightHalf{int32_t(kWidth / 2), 0, int32_t(kWidth), int32_t(kHeight)};
  ASSERT_EQ(dev().Clear(1, &rightHalf, D3DCLEAR_STENCIL, 0, 1.0f, 3), D3D_OK);
  ASSERT_EQ(dev().Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(paintWhere(3), 64);
  EXPECT_EQ(paintWhere(5), 64);
}

}  // namespace
}  // namespace zarvo::gfx::test
