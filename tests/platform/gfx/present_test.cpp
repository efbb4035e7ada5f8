// Presenting with the identity gamma ramp copies the back buffer; any other ramp maps it through
// the ramp pass. Both must show the same window pixels when the ramp changes nothing.
#include <functional>

#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

class PresentTest : public GfxTest {
 protected:
  static GammaRamp Identity() {
    GammaRamp ramp;
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(i * 257);
    return ramp;
  }
};

TEST_F(PresentTest, CopyAndRampPassShowTheSamePixels) {
  SDL_ShowWindow(window_);
  // Every byte value in every channel, so that any rounding difference would show.
  auto texture = MakeTexture(64, 64, [](uint32_t x, uint32_t y) {
    const uint32_t v = y * 64 + x;
    return 0xFF000000u | ((v & 0xFF) << 16) | (((v * 7) & 0xFF) << 8) | ((255 - v) & 0xFF);
  });
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
  dev().SetTexture(0, texture.get());
  ASSERT_EQ(dev().BeginScene(), D3D_OK);
  DrawQuad(Quad(-0.5f, -0.5f, 63.5f, 63.5f));
  DrawQuad(Quad(63.5f, 10.5f, 127.5f, 74.5f, 0x80FFFFFFu));
  ASSERT_EQ(dev().EndScene(), D3D_OK);

  struct Case {
    const char* name;
    const Rect* source;
    const Rect* dest;
  };
  const Rect band{0, 20, 128, 60}, shifted{0, 30, 128, 70};
  const Case cases[] = {{"whole", nullptr, nullptr}, {"band", &band, &band}, {"moved band", &band, &shifted}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GammaRamp ramp = Identity();
    dev().SetGammaRamp(0, 0, &ramp);
    ASSERT_EQ(dev().Present(c.source, c.dest), D3D_OK);
    const std::vector<uint32_t> copied = Shown();
    // Level 0 mapped to 1/65535 still shows 0, but takes the ramp pass.
    ramp.red[0] = 1;
    dev().SetGammaRamp(0, 0, &ramp);
    ASSERT_EQ(dev().Present(c.source, c.dest), D3D_OK);
    EXPECT_EQ(Shown(), copied);
  }
  GammaRamp ramp = Identity();
  dev().SetGammaRamp(0, 0, &ramp);
}

// A present of the whole window shows the back buffer straight away; the kept front image (read
// by GetFrontBufferData, and kept around a partial present's rectangle) takes the picture over
// only when the back buffer is next written. Every way of writing must leave the presented
// picture there and keep the rest of the back buffer, which the copy swap effect preserves.
TEST_F(PresentTest, WritingAfterAPresentKeepsThePresentedPicture) {
  SDL_ShowWindow(window_);
  constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;
  Surface* backBuffer = nullptr;
  ASSERT_EQ(dev().GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  const Rect corner{8, 8, 24, 24};
  std::unique_ptr<Surface> greenTarget, greenMemory;
  ASSERT_EQ(dev().CreateRenderTarget(16, 16, FMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &greenTarget), D3D_OK);
  ASSERT_EQ(dev().ColorFill(greenTarget.get(), nullptr, kGreen), D3D_OK);
  ASSERT_EQ(dev().CreateOffscreenPlainSurface(16, 16, FMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &greenMemory), D3D_OK);
  ASSERT_EQ(dev().GetRenderTargetData(greenTarget.get(), greenMemory.get()), D3D_OK);
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);  // the vertex colour
  dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);

  struct Writer {
    const char* name;
    std::function<void()> write;
    bool whole;  // every pixel becomes green, else the corner
  };
  const Writer writers[] = {
      {"clear everything", [&] { dev().Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0); }, true},
      {"clear a rectangle", [&] { dev().Clear(1, &corner, D3DCLEAR_TARGET, kGreen, 1.0f, 0); }, false},
      {"fill everything", [&] { dev().ColorFill(backBuffer, nullptr, kGreen); }, true},
      {"fill a rectangle", [&] { dev().ColorFill(backBuffer, &corner, kGreen); }, false},
      {"draw",
       [&] {
         DrawQuad(Quad(7.5f, 7.5f, 23.5f, 23.5f, kGreen));
         dev().Flush();
       },
       false},
      {"stretch", [&] { dev().StretchRect(greenTarget.get(), nullptr, backBuffer, &corner, D3DTEXF_NONE); }, false},
      {"update",
       [&] {
         const Point at{corner.left, corner.top};
         dev().UpdateSurface(greenMemory.get(), nullptr, backBuffer, &at);
       },
       false},
      {"lock",
       [&] {
         LockedRect lr;
         ASSERT_EQ(backBuffer->LockRect(&lr, &corner, 0), D3D_OK);
         for (int y = 0; y < 16; ++y)
           for (int x = 0; x < 16; ++x)
             std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &kGreen, 4);
         backBuffer->UnlockRect();
       },
       false},
  };
  auto rgb = [](std::vector<uint32_t> pixels) {
    for (uint32_t& p : pixels) p &= 0xFFFFFFu;
    return pixels;
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    const Rect stripe{0, 40, 128, 48};
    dev().Clear(1, &stripe, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    const std::vector<uint32_t> presented = rgb(ReadTarget());
    ASSERT_EQ(dev().Present(nullptr, nullptr), D3D_OK);
    w.write();
    std::vector<uint32_t> expected = presented;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        if (w.whole || (x >= 8 && x < 24 && y >= 8 && y < 24)) expected[y * kWidth + x] = kGreen & 0xFFFFFFu;
    EXPECT_EQ(rgb(ReadTarget()), expected);
    EXPECT_EQ(rgb(Shown()), presented);
    // A partial present then shows the written band over the picture presented before.
    const Rect band{0, 0, 128, 16};
    ASSERT_EQ(dev().Present(&band, &band), D3D_OK);
    std::vector<uint32_t> mixed = presented;
    std::copy(expected.begin(), expected.begin() + 16 * kWidth, mixed.begin());
    EXPECT_EQ(rgb(Shown()), mixed);
  }
}

}  // namespace
}  // namespace zarvo::gfx::test
