// Presenting with the identity gamma ramp copies the back buffer; any other ramp maps it through
// the ramp pass. Both must show the same window pixels when the ramp changes nothing.
#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

class PresentTest : public GfxTest {
 protected:
  std::vector<uint32_t> Shown() {
    DisplayMode desktop;
    d3d_->GetAdapterDisplayMode(0, &desktop);
    std::unique_ptr<Surface> front;
    EXPECT_EQ(dev().CreateOffscreenPlainSurface(desktop.Width, desktop.Height, FMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &front),
              D3D_OK);
    EXPECT_EQ(dev().GetFrontBufferData(0, front.get()), D3D_OK);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) pixels.push_back(ReadSurfaceMemory(front.get(), uint32_t(wx) + x, uint32_t(wy) + y));
    return pixels;
  }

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

}  // namespace
}  // namespace zarvo::gfx::test
