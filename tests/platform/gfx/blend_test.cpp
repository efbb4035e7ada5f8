// Vertex blending in the generated programs: world matrices mixed by the vertices' weights, picked
// by their indices when indexed, with normals through each matrix's inverse transpose.
#include <cmath>

#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

class BlendTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    if (HasFatalFailure()) return;
    SetPixelProjection();
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  }

  static Matrix Translation(float x, float y) {
    Matrix m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
  }

  void SetWorld(uint32_t index, const Matrix& m) {
    ASSERT_EQ(dev().SetTransform(TransformStateType(D3DTS_WORLDMATRIX(index)), &m), D3D_OK);
  }

  // Indexed blending of one weight, the indices packed in the last beta (vertices x, y, z,
  // weight, four index bytes, then what `rest` adds): the first index's matrix takes the weight,
  // the second the remainder.
  void BlendIndexedOneWeight(uint32_t rest) {
    dev().SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    dev().SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 1);
    dev().SetFVF(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | rest);
  }

  // Pixel (x, y) of the target, without its unused top byte.
  uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[size_t(y) * kWidth + x] & 0xFFFFFFu; }
};

// A 10 x 10 square from (x, y), two triangles of six vertices of type V made by make(px, py).
template <typename V, typename Make>
std::array<V, 6> Square(float x, float y, Make make) {
  const float c[6][2] = {{x, y}, {x + 10, y}, {x, y + 10}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}};
  std::array<V, 6> out;
  for (int i = 0; i < 6; ++i) out[size_t(i)] = make(c[i][0], c[i][1]);
  return out;
}

TEST_F(BlendTest, CapsOfferFourMatricesAndAnIndexedPalette) {
  DeviceCaps caps;
  ASSERT_EQ(dev().GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.MaxVertexBlendMatrices, 4u);
  EXPECT_EQ(caps.MaxVertexBlendMatrixIndex, 255u);  // llvmpipe holds 4,096 vertex uniforms
}

TEST_F(BlendTest, WeightsMixTheFirstWorldMatrices) {
  // One weight in the vertex: world 0 takes 0.25, world 1 the remaining 0.75. World 0 leaves the
  // square at x 10, world 1 moves it 40 to the right: 0.25 * 10 + 0.75 * 50 = 40.
  struct V {
    float x, y, z, weight;
    uint32_t colour;
  };
  SetWorld(0, Matrix{});
  SetWorld(1, Translation(40, 0));
  dev().SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
  dev().SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
  const auto square = Square<V>(10, 10, [](float x, float y) { return V{x, y, 0.5f, 0.25f, 0xFF20C040u}; });
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, square.data(), sizeof(V)), D3D_OK);
  // Blending off again: the same square through world 0 alone stays at x 10 (drawn in blue).
  dev().SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  auto plain = Square<V>(10, 30, [](float x, float y) { return V{x, y, 0.5f, 0.25f, 0xFF0000FFu}; });
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, plain.data(), sizeof(V)), D3D_OK);
  const auto pixels = ReadTarget();
  EXPECT_EQ(At(pixels, 45, 15), 0x20C040u);
  EXPECT_EQ(At(pixels, 15, 15), 0u);
  EXPECT_EQ(At(pixels, 39, 15), 0u);
  EXPECT_EQ(At(pixels, 50, 15), 0u);
  EXPECT_EQ(At(pixels, 15, 35), 0x0000FFu);
  EXPECT_EQ(At(pixels, 45, 35), 0u);
}

TEST_F(BlendTest, IndicesPickMatricesOfThePalette) {
  // Indexed, one weight: 0.5 on the first index, the rest (0.5) on the second. Indices 5 and 9:
  // world 5 moves by (60, 0), world 9 by (20, 40), so the square lands 40 right and 20 down.
  struct V {
    float x, y, z, weight;
    uint8_t index[4];
    uint32_t colour;
  };
  SetWorld(5, Translation(60, 0));
  SetWorld(9, Translation(20, 40));
  BlendIndexedOneWeight(D3DFVF_DIFFUSE);
  const auto square = Square<V>(10, 10, [](float x, float y) { return V{x, y, 0.5f, 0.5f, {5, 9, 0, 0}, 0xFFFF8000u}; });
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, square.data(), sizeof(V)), D3D_OK);

  // No weight at all: the first index's matrix alone, world 12 moving by (90, 60).
  struct W {
    float x, y, z;
    uint8_t index[4];
    uint32_t colour;
  };
  SetWorld(12, Translation(90, 60));
  dev().SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_0WEIGHTS);
  dev().SetFVF(D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);
  const auto single = Square<W>(10, 10, [](float x, float y) { return W{x, y, 0.5f, {12, 3, 3, 3}, 0xFF00FF00u}; });
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, single.data(), sizeof(W)), D3D_OK);
  // A matrix never set is the identity: the square stays where it is.
  const auto unset = Square<W>(10, 70, [](float x, float y) { return W{x, y, 0.5f, {200, 3, 3, 3}, 0xFF0000FFu}; });
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, unset.data(), sizeof(W)), D3D_OK);

  const auto pixels = ReadTarget();
  EXPECT_EQ(At(pixels, 55, 35), 0xFF8000u);
  EXPECT_EQ(At(pixels, 15, 15), 0u);
  EXPECT_EQ(At(pixels, 105, 75), 0x00FF00u);
  EXPECT_EQ(At(pixels, 15, 75), 0x0000FFu);
}

TEST_F(BlendTest, MatricesThatChangeWBlendTheirW) {
  // Half of world 2 and half of world 3 (the identity). First world 2 moves by (60, 40): the
  // square at (15, 30) moves by (30, 20). Then it also doubles w and moves by (60, 20), giving
  // (x + 30, y + 10, z, 1.5): the projection's divide by w puts the square at (15, 15) at
  // 30..36.7 across and 16.7..23.3 down.
  struct V {
    float x, y, z, weight;
    uint8_t index[4];
    uint32_t colour;
  };
  SetWorld(2, Translation(60, 40));
  SetWorld(3, Matrix{});
  BlendIndexedOneWeight(D3DFVF_DIFFUSE);
  auto draw = [&](float x, float y, uint32_t colour) {
    const auto square = Square<V>(x, y, [&](float px, float py) { return V{px, py, 0.5f, 0.5f, {2, 3, 0, 0}, colour}; });
    ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, square.data(), sizeof(V)), D3D_OK);
  };
  draw(15, 30, 0xFF2040C0u);
  Matrix doubling = Translation(60, 20);
  doubling.m[3][3] = 2;
  SetWorld(2, doubling);
  draw(15, 15, 0xFF40C020u);
  const auto pixels = ReadTarget();
  EXPECT_EQ(At(pixels, 50, 55), 0x2040C0u);
  for (auto [x, y] : {std::pair{20, 35}, {43, 55}, {57, 55}}) EXPECT_EQ(At(pixels, x, y), 0u) << x << ", " << y;
  EXPECT_EQ(At(pixels, 33, 20), 0x40C020u);
  for (auto [x, y] : {std::pair{20, 20}, {28, 20}, {38, 20}, {33, 15}, {33, 25}})
    EXPECT_EQ(At(pixels, x, y), 0u) << x << ", " << y;
}

TEST_F(BlendTest, NormalsFollowTheBlendedMatrices) {
  // A square around the origin with normal +x, lit by a white light shining down the screen
  // (direction -y, so the lit side faces +y). World 3 turns a quarter about z and moves the
  // square to the middle: the normal turns to +y, N.L = 1 and the square shows its colour. World 4
  // only moves it: +x gets no light. Half of each: N = (0.5, 0.5, 0), N.L = 0.5.
  struct V {
    float x, y, z, weight;
    uint8_t index[4];
    float nx, ny, nz;
    uint32_t colour;
  };
  Matrix turn;
  turn.m[0][0] = 0, turn.m[0][1] = 1, turn.m[1][0] = -1, turn.m[1][1] = 0;
  turn.m[3][0] = 32, turn.m[3][1] = 48;
  SetWorld(3, turn);
  SetWorld(4, Translation(32, 48));
  Matrix right = turn;
  right.m[3][0] = 96;
  SetWorld(6, right);
  SetWorld(7, Translation(96, 48));
  Light light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, -1, 0};
  dev().SetLight(0, &light);
  dev().LightEnable(0, 1);
  dev().SetRenderState(D3DRS_LIGHTING, 1);
  dev().SetRenderState(D3DRS_AMBIENT, 0);
  BlendIndexedOneWeight(D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  auto draw = [&](uint8_t first, uint8_t second, float weight) {
    const auto square = Square<V>(-5, -5, [&](float x, float y) {
      return V{x, y, 0.5f, weight, {first, second, 0, 0}, 1, 0, 0, 0xFFC08040u};
    });
    ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, square.data(), sizeof(V)), D3D_OK);
  };
  draw(3, 4, 1.0f);  // turned alone
  draw(6, 7, 0.5f);  // half turned
  const auto pixels = ReadTarget();
  EXPECT_EQ(At(pixels, 32, 48), 0xC08040u);
  const uint32_t half = At(pixels, 96, 48);
  EXPECT_NEAR(double(half >> 16), 0xC0 / 2.0, 1.0);
  EXPECT_NEAR(double((half >> 8) & 0xFF), 0x80 / 2.0, 1.0);
  EXPECT_NEAR(double(half & 0xFF), 0x40 / 2.0, 1.0);
}

}  // namespace
}  // namespace zarvo::gfx::test
