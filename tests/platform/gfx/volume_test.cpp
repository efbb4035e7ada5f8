// Volume textures: levels, locking by box with row and slice pitches, sampling with three
// texture coordinates by the fixed-function stages and by a pixel shader's sampler3D.
#include <string>

#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

struct VolumeVertex {  // XYZRHW | DIFFUSE | TEX1 with three coordinates
  float x, y, z, rhw;
  uint32_t color;
  float u, v, w;
};
constexpr uint32_t kVolumeFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

class VolumeTest : public GfxTest {
 protected:
  // A managed A8R8G8B8 volume of one level filled by fn(x, y, z), written through one lock.
  template <typename Fn>
  std::unique_ptr<VolumeTexture> MakeVolume(uint32_t w, uint32_t h, uint32_t d, Fn fn) {
    std::unique_ptr<VolumeTexture> t;
    EXPECT_EQ(dev().CreateVolumeTexture(w, h, d, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    if (!t) return t;
    LockedBox box;
    EXPECT_EQ(t->LockBox(0, &box, nullptr, 0), D3D_OK);
    for (uint32_t z = 0; z < d; ++z)
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          const uint32_t v = fn(x, y, z);
          std::memcpy(
              static_cast<uint8_t*>(box.pBits) + z * uint32_t(box.SlicePitch) + y * uint32_t(box.RowPitch) + x * 4, &v,
              4);
        }
    EXPECT_EQ(t->UnlockBox(0), D3D_OK);
    return t;
  }

  // A quad over pixels [l, l + 64) x [0, 64) with coordinates u, v from 0 to 1 and w fixed.
  void DrawVolumeQuad(float left, float w) {
    const float l = left - 0.5f, r = left + 63.5f, t = -0.5f, b = 63.5f;
    const VolumeVertex q[4] = {{l, t, 0.5f, 1, 0xFFFFFFFFu, 0, 0, w},
                               {r, t, 0.5f, 1, 0xFFFFFFFFu, 1, 0, w},
                               {l, b, 0.5f, 1, 0xFFFFFFFFu, 0, 1, w},
                               {r, b, 0.5f, 1, 0xFFFFFFFFu, 1, 1, w}};
    ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(VolumeVertex)), D3D_OK);
  }

  void SetFilter(uint32_t filter) {
    dev().SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    dev().SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    for (auto address : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW})
      dev().SetSamplerState(0, address, D3DTADDRESS_CLAMP);
  }
};

// Texel (x, y, z) of the 2 x 2 x 2 volume: red for x = 1, green for y = 1, blue for z = 1.
uint32_t Corner(uint32_t x, uint32_t y, uint32_t z) {
  return 0xFF000000u | (x ? 0xFF0000u : 0) | (y ? 0xFF00u : 0) | (z ? 0xFFu : 0);
}

TEST_F(VolumeTest, LevelsAndBoxLocksFollowTheFormatsLayout) {
  DeviceCaps caps;
  ASSERT_EQ(dev().GetDeviceCaps(&caps), D3D_OK);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP);
  EXPECT_EQ(caps.MaxVolumeExtent, 2048u);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, FMT_X8R8G8B8, 0, D3DRTYPE_VOLUMETEXTURE, FMT_A8R8G8B8), D3D_OK);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, FMT_X8R8G8B8, 0, D3DRTYPE_VOLUMETEXTURE, FMT_DXT1),
            D3DERR_NOTAVAILABLE);

  // 4 x 2 x 8: the longest side makes the chain 8, 4, 2, 1.
  std::unique_ptr<VolumeTexture> t;
  ASSERT_EQ(dev().CreateVolumeTexture(4, 2, 8, 0, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t->GetType(), D3DRTYPE_VOLUMETEXTURE);
  EXPECT_EQ(t->GetLevelCount(), 4u);
  VolumeDesc desc;
  ASSERT_EQ(t->GetLevelDesc(1, &desc), D3D_OK);
  EXPECT_EQ(desc.Type, D3DRTYPE_VOLUME);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Height, 1u);
  EXPECT_EQ(desc.Depth, 4u);
  ASSERT_EQ(t->GetLevelDesc(3, &desc), D3D_OK);
  EXPECT_EQ(desc.Width * desc.Height * desc.Depth, 1u);
  Volume* level1 = nullptr;
  ASSERT_EQ(t->GetVolumeLevel(1, &level1), D3D_OK);
  EXPECT_EQ(level1->GetContainer(), t.get());

  // Whole level 0: rows of 4 texels (16 bytes), slices of 2 rows (32 bytes).
  LockedBox whole;
  ASSERT_EQ(t->LockBox(0, &whole, nullptr, 0), D3D_OK);
  EXPECT_EQ(whole.RowPitch, 16);
  EXPECT_EQ(whole.SlicePitch, 32);
  for (uint32_t z = 0; z < 8; ++z)
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 4; ++x) {
        const uint32_t v = x | y << 8 | z << 16;
        std::memcpy(static_cast<uint8_t*>(whole.pBits) + z * 32 + y * 16 + x * 4, &v, 4);
      }
  EXPECT_EQ(t->LockBox(0, &whole, nullptr, 0), D3DERR_INVALIDCALL);  // locked already
  ASSERT_EQ(t->UnlockBox(0), D3D_OK);
  EXPECT_EQ(t->UnlockBox(0), D3DERR_INVALIDCALL);

  // A box lock points at its first texel, with the level's pitches.
  const Box box{1, 1, 3, 2, 2, 5};
  LockedBox part;
  ASSERT_EQ(t->LockBox(0, &part, &box, 0), D3D_OK);
  EXPECT_EQ(part.RowPitch, 16);
  EXPECT_EQ(part.SlicePitch, 32);
  uint32_t first = 0, last = 0;
  std::memcpy(&first, part.pBits, 4);
  std::memcpy(&last, static_cast<uint8_t*>(part.pBits) + 2 * 32 + 0 * 16 + 1 * 4, 4);
  EXPECT_EQ(first, 1u | 1u << 8 | 2u << 16);
  EXPECT_EQ(last, 2u | 1u << 8 | 4u << 16);
  ASSERT_EQ(t->UnlockBox(0), D3D_OK);

  // Level 1 (2 x 1 x 4): rows of 8 bytes, slices of one row.
  ASSERT_EQ(level1->LockBox(&part, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(part.RowPitch, 8);
  EXPECT_EQ(part.SlicePitch, 8);
  ASSERT_EQ(level1->UnlockBox(), D3D_OK);

  struct BadBox {
    const char* name;
    Box box;
  };
  const BadBox bad[] = {{"beyond the width", {0, 0, 5, 1, 0, 1}},
                        {"beyond the depth", {0, 0, 1, 1, 7, 9}},
                        {"empty", {1, 0, 1, 1, 0, 1}},
                        {"back before front", {0, 0, 1, 1, 3, 2}}};
  for (const BadBox& c : bad) {
    EXPECT_EQ(t->LockBox(0, &part, &c.box, 0), D3DERR_INVALIDCALL) << c.name;
    EXPECT_EQ(part.pBits, nullptr) << c.name;
  }
  EXPECT_EQ(t->LockBox(4, &part, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);

  struct BadCreate {
    const char* name;
    uint32_t w, h, d, levels, usage;
    Format format;
    Pool pool;
  };
  const BadCreate refused[] = {
      {"no depth", 4, 4, 0, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"beyond the extent", 2049, 1, 1, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"more levels than a chain", 4, 4, 8, 5, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED},
      {"render target", 4, 4, 4, 1, D3DUSAGE_RENDERTARGET, FMT_A8R8G8B8, D3DPOOL_DEFAULT},
      {"compressed", 4, 4, 4, 1, 0, FMT_DXT1, D3DPOOL_MANAGED},
      {"depth format", 4, 4, 4, 1, 0, FMT_D16, D3DPOOL_MANAGED},
  };
  for (const BadCreate& c : refused) {
    std::unique_ptr<VolumeTexture> none;
    EXPECT_EQ(dev().CreateVolumeTexture(c.w, c.h, c.d, c.levels, c.usage, c.format, c.pool, &none), D3DERR_INVALIDCALL)
        << c.name;
    EXPECT_EQ(none, nullptr) << c.name;
  }
}

TEST_F(VolumeTest, DynamicVolumesTakeUpdatesFromSystemMemoryAndLockFromGl) {
  std::unique_ptr<VolumeTexture> source, dest;
  ASSERT_EQ(dev().CreateVolumeTexture(2, 2, 2, 1, 0, FMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source), D3D_OK);
  ASSERT_EQ(dev().CreateVolumeTexture(2, 2, 2, 1, D3DUSAGE_DYNAMIC, FMT_A8R8G8B8, D3DPOOL_DEFAULT, &dest), D3D_OK);
  LockedBox box;
  ASSERT_EQ(source->LockBox(0, &box, nullptr, 0), D3D_OK);
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t v = Corner(i & 1, (i >> 1) & 1, i >> 2);
    std::memcpy(static_cast<uint8_t*>(box.pBits) + i * 4, &v, 4);
  }
  ASSERT_EQ(source->UnlockBox(0), D3D_OK);
  ASSERT_EQ(dev().UpdateTexture(source.get(), dest.get()), D3D_OK);
  EXPECT_EQ(dev().UpdateTexture(dest.get(), source.get()), D3DERR_INVALIDCALL);

  // Texel (1, 0, 1) read back from GL, then replaced through a one-texel box.
  const Box one{1, 0, 2, 1, 1, 2};
  ASSERT_EQ(dest->LockBox(0, &box, &one, 0), D3D_OK);
  uint32_t v = 0;
  std::memcpy(&v, box.pBits, 4);
  EXPECT_EQ(v, Corner(1, 0, 1));
  v = 0xFF123456u;
  std::memcpy(box.pBits, &v, 4);
  ASSERT_EQ(dest->UnlockBox(0), D3D_OK);
  ASSERT_EQ(dest->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t all[8];
  std::memcpy(all, box.pBits, sizeof all);
  ASSERT_EQ(dest->UnlockBox(0), D3D_OK);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(all[i], i == 5 ? 0xFF123456u : Corner(i & 1, (i >> 1) & 1, i >> 2)) << i;
}

TEST_F(VolumeTest, FixedFunctionStagesSampleSliceCentresAndBlendBetweenThem) {
  auto volume = MakeVolume(2, 2, 2, Corner);
  ASSERT_NE(volume, nullptr);
  dev().SetFVF(kVolumeFvf);
  dev().SetTexture(0, volume.get());
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  SetFilter(D3DTEXF_POINT);
  ASSERT_EQ(dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev().BeginScene(), D3D_OK);
  // w = 1/4 is the centre of slice 0, w = 3/4 that of slice 1. Pixel x of a 64-pixel quad has
  // u = (x + 0.5) / 64, which lies in texel 0 for x < 32 and texel 1 after (v likewise).
  DrawVolumeQuad(0, 0.25f);
  DrawVolumeQuad(64, 0.75f);
  ASSERT_EQ(dev().EndScene(), D3D_OK);
  const auto pixels = ReadTarget();
  for (uint32_t y : {0u, 31u, 32u, 63u})
    for (uint32_t x : {0u, 31u, 32u, 63u, 64u, 95u, 96u, 127u}) {
      const uint32_t expected = Corner((x % 64) >= 32, y >= 32, x >= 64);
      EXPECT_EQ(Rgb(pixels[y * kWidth + x]), Rgb(expected)) << x << ", " << y;
    }
  EXPECT_EQ(Rgb(pixels[64 * kWidth + 10]), 0x808080u);  // below the quads

  // Linear filtering in depth between two slices of one texel each (black, blue): at w = 1/2
  // halfway, 255 / 2 = 127.5; at w = 3/8 a quarter of the way from slice 0, 255 / 4 = 63.75.
  auto slices = MakeVolume(1, 1, 2, [](uint32_t, uint32_t, uint32_t z) { return z ? 0xFF0000FFu : 0xFF000000u; });
  dev().SetTexture(0, slices.get());
  SetFilter(D3DTEXF_LINEAR);
  ASSERT_EQ(dev().BeginScene(), D3D_OK);
  DrawVolumeQuad(0, 0.5f);
  DrawVolumeQuad(64, 0.375f);
  ASSERT_EQ(dev().EndScene(), D3D_OK);
  const auto blended = ReadTarget();
  EXPECT_NEAR(double(blended[20 * kWidth + 20] & 0xFF), 127.5, 1.0);
  EXPECT_NEAR(double(blended[20 * kWidth + 90] & 0xFF), 63.75, 1.0);
  EXPECT_EQ(Rgb(blended[20 * kWidth + 20]) & 0xFFFF00u, 0u);
}

TEST_F(VolumeTest, PixelShadersSampleVolumesThroughSampler3D) {
  auto volume = MakeVolume(2, 2, 2, Corner);
  ASSERT_NE(volume, nullptr);
  // The fixed-function vertex half passes coordinate set 0 on at location 3.
  const std::string source = std::string("#version 450 core\n") + kShaderInterfaceGlsl + R"(
layout(location = 3) in vec4 texCoord0;
layout(location = 0) out vec4 colour;
layout(binding = 0) uniform sampler3D volume;
void main() { colour = texture(volume, texCoord0.xyz); }
)";
  std::unique_ptr<PixelShader> ps;
  std::string log;
  ASSERT_EQ(dev().CreatePixelShader(ShaderCode{ShaderLanguage::Glsl, source.data(), source.size()}, &ps, &log), D3D_OK)
      << log;
  dev().SetFVF(kVolumeFvf);
  dev().SetTexture(0, volume.get());
  SetFilter(D3DTEXF_POINT);
  ASSERT_EQ(dev().SetPixelShader(ps.get()), D3D_OK);
  ASSERT_EQ(dev().BeginScene(), D3D_OK);
  DrawVolumeQuad(0, 0.75f);
  DrawVolumeQuad(64, 0.25f);
  ASSERT_EQ(dev().EndScene(), D3D_OK);
  const auto pixels = ReadTarget();
  EXPECT_EQ(Rgb(pixels[10 * kWidth + 10]), Rgb(Corner(0, 0, 1)));
  EXPECT_EQ(Rgb(pixels[40 * kWidth + 40]), Rgb(Corner(1, 1, 1)));
  EXPECT_EQ(Rgb(pixels[40 * kWidth + 74]), Rgb(Corner(0, 1, 0)));
  EXPECT_EQ(Rgb(pixels[10 * kWidth + 120]), Rgb(Corner(1, 0, 0)));
}

}  // namespace
}  // namespace zarvo::gfx::test
