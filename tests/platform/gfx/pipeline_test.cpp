// Clip planes, texture coordinate generation and transforms, points and depth bias of the
// fixed-function emulation, against values worked out from Direct3D's formulas.
#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

struct NormalTexVertex {  // XYZ | NORMAL | TEX1
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
constexpr uint32_t kNormalTexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

class PipelineTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    SetPixelProjection();
    dev().SetFVF(kNormalTexFvf);
  }

  // A square covering pixels [l, r) x [t, b) at depth z, every vertex with normal n.
  void DrawSquare(float l, float t, float r, float b, float z = 0.5f, Vector3 n = {0, 0, -1}) {
    const NormalTexVertex v[4] = {{l - 0.5f, t - 0.5f, z, n.x, n.y, n.z, 0, 0},
                                  {r - 0.5f, t - 0.5f, z, n.x, n.y, n.z, 1, 0},
                                  {l - 0.5f, b - 0.5f, z, n.x, n.y, n.z, 0, 1},
                                  {r - 0.5f, b - 0.5f, z, n.x, n.y, n.z, 1, 1}};
    ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(NormalTexVertex)), D3D_OK);
  }

  void ClearBlack() { dev().Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0); }

  // Lit pixels of row y between columns [from, to).
  static std::vector<uint32_t> LitColumns(const std::vector<uint32_t>& pixels, uint32_t y, uint32_t from = 0,
                                          uint32_t to = kWidth) {
    std::vector<uint32_t> lit;
    for (uint32_t x = from; x < to; ++x)
      if (Rgb(pixels[y * kWidth + x]) != 0) lit.push_back(x);
    return lit;
  }

  // A texture whose texel (x, y) of w x h has colour fn(x, y).
  template <typename Fn>
  void UseTexture(uint32_t w, uint32_t h, Fn fn) {
    texture_ = MakeTexture(w, h, fn);
    dev().SetTexture(0, texture_.get());
    dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  }
  std::unique_ptr<Texture> texture_;
};

uint32_t ThreeByThree(uint32_t x, uint32_t y) {
  static const uint32_t kColours[9] = {0xFF000040u, 0xFF004000u, 0xFF400000u, 0xFF000080u, 0xFF008000u,
                                       0xFF800000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  return kColours[y * 3 + x];
}

TEST_F(PipelineTest, ClipPlanesCutInWorldSpace) {
  DeviceCaps caps;
  dev().GetDeviceCaps(&caps);
  EXPECT_EQ(caps.MaxUserClipPlanes, 6u);
  dev().SetTexture(0, nullptr);
  // Plane 0 keeps x >= 15.5: of a square over columns 0..31 exactly the right half stays.
  const float plane[4] = {1.0f, 0.0f, 0.0f, -15.5f};
  ASSERT_EQ(dev().SetClipPlane(0, plane), D3D_OK);
  float back[4] = {};
  dev().GetClipPlane(0, back);
  EXPECT_EQ(back[3], -15.5f);
  EXPECT_EQ(dev().SetClipPlane(6, plane), D3DERR_INVALIDCALL);
  dev().SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  ClearBlack();
  DrawSquare(0, 0, 32, 8);
  auto lit = LitColumns(ReadTarget(), 4);
  ASSERT_EQ(lit.size(), 16u);
  EXPECT_EQ(lit.front(), 16u);
  // The plane stays in world space when the view moves: 8 pixels further right.
  Matrix view;
  view.m[3][0] = 8.0f;
  dev().SetTransform(D3DTS_VIEW, &view);
  ClearBlack();
  DrawSquare(0, 0, 32, 8);
  lit = LitColumns(ReadTarget(), 4);
  ASSERT_EQ(lit.size(), 16u);
  EXPECT_EQ(lit.front(), 24u);
  const Matrix identity;
  dev().SetTransform(D3DTS_VIEW, &identity);
  // Planes 1..5 together with 0 leave a box: 15.5 <= x <= 19.5, y >= 2.5, y <= 4.5 (plane 4
  // keeps z <= 0.75, plane 5 is enabled but keeps everything).
  const float planes[5][4] = {{-1, 0, 0, 19.5f}, {0, 1, 0, -2.5f}, {0, -1, 0, 4.5f}, {0, 0, -1, 0.75f}, {0, 0, 0, 1}};
  for (uint32_t i = 0; i < 5; ++i) dev().SetClipPlane(i + 1, planes[i]);
  dev().SetRenderState(D3DRS_CLIPPLANEENABLE, 0x3F);
  ClearBlack();
  DrawSquare(0, 0, 32, 8);
  auto pixels = ReadTarget();
  EXPECT_EQ(LitColumns(pixels, 3), (std::vector<uint32_t>{16, 17, 18, 19}));
  EXPECT_TRUE(LitColumns(pixels, 2).empty());
  EXPECT_TRUE(LitColumns(pixels, 5).empty());
  ClearBlack();
  DrawSquare(0, 0, 32, 8, 0.8f);  // beyond plane 4
  EXPECT_TRUE(LitColumns(ReadTarget(), 3).empty());
  // Disabled planes cut nothing.
  dev().SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  ClearBlack();
  DrawSquare(0, 0, 32, 8);
  EXPECT_EQ(LitColumns(ReadTarget(), 4).size(), 32u);
}

TEST_F(PipelineTest, SphereMapAndCameraSpaceNormal) {
  UseTexture(3, 3, ThreeByThree);
  dev().SetRenderState(D3DRS_LOCALVIEWER, 0);  // the eye direction is +z everywhere
  // Facing the camera the reflection is (0, 0, -1) and the sphere map gives (0.5, 0.5): the
  // centre texel.
  dev().SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_SPHEREMAP);
  ClearBlack();
  DrawSquare(0, 0, 8, 8);
  EXPECT_EQ(Rgb(ReadTarget()[4 * kWidth + 4]), Rgb(ThreeByThree(1, 1)));
  // A normal turned 30 degrees towards +x: R = (sin 60, 0, -cos 60), m = 4 cos 30, so
  // u = sin 30 / 2 + 0.5 = 0.75 (texel 2) and v = 0.5.
  const float a = 30.0f * 3.14159265f / 180.0f;
  ClearBlack();
  DrawSquare(0, 0, 8, 8, 0.5f, {std::sin(a), 0.0f, -std::cos(a)});
  EXPECT_EQ(Rgb(ReadTarget()[4 * kWidth + 4]), Rgb(ThreeByThree(2, 1)));
  // The engine's own sphere mapping: the camera-space normal scaled by (0.5, -0.5) and moved by
  // (0.5, 0.5): u = 0.5 sin 30 + 0.5 = 0.75 as well; a normal turned up gives v < 1/3.
  Matrix sphere;
  sphere.m[0][0] = 0.5f;
  sphere.m[1][1] = -0.5f;
  sphere.m[3][0] = sphere.m[3][1] = 0.5f;
  dev().SetTransform(D3DTS_TEXTURE0, &sphere);
  dev().SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  dev().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  ClearBlack();
  DrawSquare(0, 0, 8, 8, 0.5f, {std::sin(a), 0.0f, -std::cos(a)});
  DrawSquare(8, 0, 16, 8, 0.5f, {0.0f, 0.8f, -0.6f});  // v = -0.4 + 0.5 = 0.1
  const auto pixels = ReadTarget();
  EXPECT_EQ(Rgb(pixels[4 * kWidth + 4]), Rgb(ThreeByThree(2, 1)));
  EXPECT_EQ(Rgb(pixels[4 * kWidth + 12]), Rgb(ThreeByThree(1, 0)));
}

TEST_F(PipelineTest, CameraSpacePositionAndReflection) {
  UseTexture(3, 3, ThreeByThree);
  // Position divided by 24 through the transform: pixel column c sits at x = c, so columns
  // 0..7 read u < 1/3, 8..15 the middle third, 16..23 the last.
  Matrix scale;
  scale.m[0][0] = scale.m[1][1] = 1.0f / 24.0f;
  dev().SetTransform(D3DTS_TEXTURE0, &scale);
  dev().SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  dev().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  ClearBlack();
  DrawSquare(0, 0, 24, 4);
  auto pixels = ReadTarget();
  EXPECT_EQ(Rgb(pixels[kWidth + 3]), Rgb(ThreeByThree(0, 0)));
  EXPECT_EQ(Rgb(pixels[kWidth + 12]), Rgb(ThreeByThree(1, 0)));
  EXPECT_EQ(Rgb(pixels[kWidth + 21]), Rgb(ThreeByThree(2, 0)));
  // The reflection vector of a camera-facing surface is (0, 0, -1); mapped by x / 2 + 0.5 and
  // z / 4 + 0.5 it reads u = 0.5, v = 0.25.
  Matrix reflect{};
  reflect.m[0][0] = 0.5f;
  reflect.m[2][1] = 0.25f;
  reflect.m[3][0] = 0.5f;
  reflect.m[3][1] = 0.5f;
  reflect.m[1][1] = reflect.m[2][2] = reflect.m[3][3] = 0.0f;
  dev().SetTransform(D3DTS_TEXTURE0, &reflect);
  dev().SetRenderState(D3DRS_LOCALVIEWER, 0);
  dev().SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  ClearBlack();
  DrawSquare(0, 0, 8, 8);
  EXPECT_EQ(Rgb(ReadTarget()[4 * kWidth + 4]), Rgb(ThreeByThree(1, 0)));
}

TEST_F(PipelineTest, TextureTransformsPadAndProject) {
  // Left half red, right half green.
  UseTexture(2, 2, [](uint32_t x, uint32_t) { return x == 0 ? 0xFFFF0000u : 0xFF00FF00u; });
  auto row = [&] {
    ClearBlack();
    DrawSquare(0, 0, 32, 4);
    const auto pixels = ReadTarget();
    return std::pair{Rgb(pixels[kWidth + 4]), Rgb(pixels[kWidth + 28])};
  };
  EXPECT_EQ(row(), (std::pair{0xFF0000u, 0x00FF00u}));
  // Two coordinates are transformed as (u, v, 1, 0): a translation of 2D coordinates sits in the
  // third row. u + 0.5 wraps the halves round.
  Matrix shift;
  shift.m[2][0] = 0.5f;
  dev().SetTransform(D3DTS_TEXTURE0, &shift);
  dev().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  EXPECT_EQ(row(), (std::pair{0x00FF00u, 0xFF0000u}));
  // The fourth row does nothing to them.
  Matrix fourth;
  fourth.m[3][0] = 0.5f;
  dev().SetTransform(D3DTS_TEXTURE0, &fourth);
  EXPECT_EQ(row(), (std::pair{0xFF0000u, 0x00FF00u}));
  // Projected: (u, v, 2) divided by its third coordinate reads u / 2 < 0.5 everywhere.
  Matrix twice;
  twice.m[2][2] = 2.0f;
  dev().SetTransform(D3DTS_TEXTURE0, &twice);
  dev().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
  EXPECT_EQ(row(), (std::pair{0xFF0000u, 0xFF0000u}));
  dev().SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  EXPECT_EQ(row(), (std::pair{0xFF0000u, 0x00FF00u}));
}

TEST_F(PipelineTest, PointSizesSpritesAndScaling) {
  struct Point {
    float x, y, z;
    uint32_t colour;
  };
  struct SizedPoint {
    float x, y, z, size;
    uint32_t colour;
  };
  dev().SetTexture(0, nullptr);
  dev().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  auto drawPoint = [&](float z = 0.5f) {
    const Point p{20.0f, 20.0f, z, 0xFFFFFFFFu};
    ClearBlack();
    EXPECT_EQ(dev().DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof p), D3D_OK);
    return ReadTarget();
  };
  // A point of size 8 at pixel 20 covers [16, 24).
  dev().SetRenderState(D3DRS_POINTSIZE, FloatBits(8.0f));
  auto pixels = drawPoint();
  EXPECT_EQ(LitColumns(pixels, 20), (std::vector<uint32_t>{16, 17, 18, 19, 20, 21, 22, 23}));
  EXPECT_EQ(LitColumns(pixels, 16).size(), 8u);
  EXPECT_TRUE(LitColumns(pixels, 15).empty());
  EXPECT_TRUE(LitColumns(pixels, 24).empty());

  // The point fill mode draws a triangle's corners as points of the set size: 3 pixels wide
  // about (20, 20), (60, 20) and (20, 60), columns and rows 19 to 21 about each.
  dev().SetRenderState(D3DRS_POINTSIZE, FloatBits(3.0f));
  dev().SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT);
  const Point corners[3] = {{20.0f, 20.0f, 0.5f, 0xFFFFFFFFu}, {60.0f, 20.0f, 0.5f, 0xFFFFFFFFu},
                            {20.0f, 60.0f, 0.5f, 0xFFFFFFFFu}};
  ClearBlack();
  EXPECT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, corners, sizeof(Point)), D3D_OK);
  pixels = ReadTarget();
  dev().SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  for (uint32_t row : {19u, 20u, 21u}) {
    EXPECT_EQ(LitColumns(pixels, row), (std::vector<uint32_t>{19, 20, 21, 59, 60, 61})) << "row " << row;
    EXPECT_EQ(LitColumns(pixels, row + 40), (std::vector<uint32_t>{19, 20, 21})) << "row " << row + 40;
  }
  for (uint32_t row : {18u, 22u, 58u, 62u}) EXPECT_TRUE(LitColumns(pixels, row).empty()) << "row " << row;
  dev().SetRenderState(D3DRS_POINTSIZE, FloatBits(8.0f));

  // Scaled by distance: size = viewport height x size x sqrt(1 / (A + B De + C De^2)). With
  // A = B = 0, C = 1 and size 1/24 that is 96 / 24 / De: 8 pixels at De = 0.5, 16 at 0.25.
  // The projection puts the view-space origin on pixel (20, 20), so De = z.
  Matrix proj;
  proj.m[0][0] = 2.0f / kWidth;
  proj.m[1][1] = -2.0f / kHeight;
  proj.m[3][0] = -1.0f + 20.0f * 2.0f / kWidth;
  proj.m[3][1] = 1.0f - 20.0f * 2.0f / kHeight;
  dev().SetTransform(D3DTS_PROJECTION, &proj);
  dev().SetRenderState(D3DRS_POINTSCALEENABLE, 1);
  dev().SetRenderState(D3DRS_POINTSIZE, FloatBits(1.0f / 24.0f));
  dev().SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
  dev().SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
  dev().SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));
  auto drawAtOrigin = [&](float z) {
    const Point p{0.0f, 0.0f, z, 0xFFFFFFFFu};
    ClearBlack();
    EXPECT_EQ(dev().DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof p), D3D_OK);
    return LitColumns(ReadTarget(), 20);
  };
  auto lit = drawAtOrigin(0.5f);
  ASSERT_EQ(lit.size(), 8u);
  EXPECT_EQ(lit.front(), 16u);
  lit = drawAtOrigin(0.25f);
  ASSERT_EQ(lit.size(), 16u);
  EXPECT_EQ(lit.front(), 12u);
  // The maximum bounds it.
  dev().SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(12.0f));
  EXPECT_EQ(drawAtOrigin(0.25f).size(), 12u);
  dev().SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(64.0f));
  dev().SetRenderState(D3DRS_POINTSCALEENABLE, 0);
  SetPixelProjection();

  // Each vertex may carry its size.
  dev().SetFVF(D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE);
  const SizedPoint sized[2] = {{20.0f, 20.0f, 0.5f, 4.0f, 0xFFFFFFFFu}, {60.0f, 20.0f, 0.5f, 6.0f, 0xFFFFFFFFu}};
  ClearBlack();
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_POINTLIST, 2, sized, sizeof(SizedPoint)), D3D_OK);
  pixels = ReadTarget();
  EXPECT_EQ(LitColumns(pixels, 20, 0, 40), (std::vector<uint32_t>{18, 19, 20, 21}));
  EXPECT_EQ(LitColumns(pixels, 20, 40, 128), (std::vector<uint32_t>{57, 58, 59, 60, 61, 62}));

  // Point sprites: the texture spans the point, top left (0, 0) to bottom right (1, 1).
  dev().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  UseTexture(2, 2, [](uint32_t x, uint32_t y) {
    static const uint32_t kCorners[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    return kCorners[y * 2 + x];
  });
  dev().SetRenderState(D3DRS_POINTSIZE, FloatBits(8.0f));
  dev().SetRenderState(D3DRS_POINTSPRITEENABLE, 1);
  pixels = drawPoint();
  EXPECT_EQ(Rgb(pixels[17 * kWidth + 17]), 0xFF0000u);
  EXPECT_EQ(Rgb(pixels[17 * kWidth + 22]), 0x00FF00u);
  EXPECT_EQ(Rgb(pixels[22 * kWidth + 17]), 0x0000FFu);
  EXPECT_EQ(Rgb(pixels[22 * kWidth + 22]), 0xFFFFFFu);
  // Triangles drawn meanwhile keep their own coordinates.
  ClearBlack();
  dev().SetFVF(kNormalTexFvf);
  DrawSquare(0, 0, 8, 8);
  pixels = ReadTarget();
  EXPECT_EQ(Rgb(pixels[kWidth + 1]), 0xFF0000u);
  EXPECT_EQ(Rgb(pixels[kWidth + 6]), 0x00FF00u);
}

TEST_F(PipelineTest, DepthBiasSettlesCoplanarDraws) {
  DeviceCaps caps;
  dev().GetDeviceCaps(&caps);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS);
  dev().SetTexture(0, nullptr);
  dev().SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev().SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  dev().SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0000u);
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  // A red square, then a green one over it at depth `second` with the given biases; returns
  // the colour where both lie.
  auto overlay = [&](float first, float second, float bias, float slope, Vector3 tilt = {0, 0, 0}) {
    ClearBlack();
    dev().SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0000u);
    dev().SetRenderState(D3DRS_DEPTHBIAS, 0);
    dev().SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, 0);
    const auto square = [&](float z) {
      const NormalTexVertex v[4] = {{-0.5f, -0.5f, z, 0, 0, -1, 0, 0},
                                    {31.5f, -0.5f, z + tilt.x, 0, 0, -1, 0, 0},
                                    {-0.5f, 15.5f, z + tilt.y, 0, 0, -1, 0, 0},
                                    {31.5f, 15.5f, z + tilt.x + tilt.y, 0, 0, -1, 0, 0}};
      EXPECT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(NormalTexVertex)), D3D_OK);
    };
    square(first);
    dev().SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00u);
    dev().SetRenderState(D3DRS_DEPTHBIAS, FloatBits(bias));
    dev().SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, FloatBits(slope));
    square(second);
    return Rgb(ReadTarget()[8 * kWidth + 16]);
  };
  // Coplanar: the second draw loses every depth test without a bias and wins with one that
  // pulls it nearer.
  EXPECT_EQ(overlay(0.5f, 0.5f, 0.0f, 0.0f), 0xFF0000u);
  EXPECT_EQ(overlay(0.5f, 0.5f, -1e-5f, 0.0f), 0x00FF00u);
  EXPECT_EQ(overlay(0.5f, 0.5f, 1e-5f, 0.0f), 0xFF0000u);
  // The bias is in depth units: -1e-5 beats a square 0.5e-5 nearer, not one 2e-5 nearer.
  EXPECT_EQ(overlay(0.5f - 0.5e-5f, 0.5f, -1e-5f, 0.0f), 0x00FF00u);
  EXPECT_EQ(overlay(0.5f - 2e-5f, 0.5f, -1e-5f, 0.0f), 0xFF0000u);
  // Slope-scaled: a sloped square pulled nearer by its slope (0.25 / 32 per pixel).
  EXPECT_EQ(overlay(0.25f, 0.25f, 0.0f, 0.0f, {0.25f, 0.0f, 0.0f}), 0xFF0000u);
  EXPECT_EQ(overlay(0.25f, 0.25f, 0.0f, -1.0f, {0.25f, 0.0f, 0.0f}), 0x00FF00u);
}

}  // namespace
}  // namespace zarvo::gfx::test
