// Sprites through the engine's own frame: drawn over the backdrop colour and presented.
#include <memory>

#include "display/module.h"
#include "platform/gfx/device.h"
#include "sprite_fixture.h"
#include "zarvo/core.h"
#include "zarvo/sprites.h"

namespace zarvo::test {
namespace {

// Set by the present observer while RenderFrame runs, so the test sees the frame as it was
// presented.
Rgb g_inside{}, g_outside{};
int g_presented = 0;

Rgb PixelAt(gfx::Device* d, int x, int y) {
  gfx::Surface* rt = nullptr;
  if (gfx::Failed(d->GetRenderTarget(0, &rt)) || !rt) return {};
  gfx::SurfaceDesc desc;
  rt->GetDesc(&desc);
  std::unique_ptr<gfx::Surface> copy;
  if (gfx::Failed(d->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, gfx::D3DPOOL_SYSTEMMEM, &copy)))
    return {};
  d->GetRenderTargetData(rt, copy.get());
  gfx::LockedRect lr;
  copy->LockRect(&lr, nullptr, gfx::D3DLOCK_READONLY);
  // Reads four bytes per pixel stored blue, green, red, then the unused byte, and returns them as
  // red, green, blue.
  const uint8_t* p = static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4;
  Rgb c{p[2], p[1], p[0]};
  copy->UnlockRect();
  return c;
}

void Observe(gfx::Device* d, int, int) {
  ++g_presented;
  // Point (45, 45) lies inside the 16 by 16 sprite placed at (40, 40), which covers 40 to 55;
  // point (200, 200) shows only the backdrop.
  g_inside = PixelAt(d, 45, 45);
  g_outside = PixelAt(d, 200, 200);
}

using SpriteFrameTest = SpriteTest;

TEST_F(SpriteFrameTest, PresentedFramesShowSpritesOverTheBackdropColour) {
  MakeSolidImage(1, 16, 16, 0xFFFF0000);
  zarvo::PlaceSprite(1, 40, 40, 1);
  display::SetPresentObserver(&Observe);
  g_presented = 0;
  for (int i = 0; i < 3; ++i) zarvo::RenderFrame();
  display::SetPresentObserver(nullptr);
  // Without at least one present, the two colour checks would compare default values.
  ASSERT_GT(g_presented, 0);
  EXPECT_EQ(g_inside, (Rgb{255, 0, 0}));
  EXPECT_EQ(g_outside, (Rgb{0, 0, 0x80}));
}

}  // namespace
}  // namespace zarvo::test
