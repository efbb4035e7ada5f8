// A large scene of mixed priorities, images, blend modes and transforms drawn by DrawSprites (quads
// merged into few device draws) shows the same pixels as each sprite pasted alone, in priority
// order, with the device's own merging off.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "images/image_lookups.h"
#include "platform/gfx/device.h"
#include "sprite_fixture.h"
#include "sprites/module.h"

namespace zarvo::test {
namespace {

using namespace zarvo::sprites;

// llvmpipe fills a screen tile on its fast "linear" path only when everything drawn into that
// tile in one scene can take it, and that path rounds the texel lookups of a scaled image apart
// from its general path. Which tiles qualify then depends on how the draws fall into scenes, so
// two ways of drawing the same quads (merged, one by one) are compared with that path off. The
// rasteriser reads the setting once, before the first GL context of the process.
[[maybe_unused]] const bool kLinearPathOff = [] {
  if (!std::getenv("LP_PERF")) setenv("LP_PERF", "no_rast_linear", 1);
  return true;
}();

class SpriteBatchTest : public SpriteTest {
 protected:
  // An image whose texels vary in colour and alpha, so that order and blending show.
  void MakePatternImage(int image, int size, uint32_t seed) {
    gfx::Texture* t = images::MakeImage(image, size, size);
    ASSERT_NE(t, nullptr);
    gfx::LockedRect lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), gfx::D3D_OK);
    for (int y = 0; y < size; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
      for (int x = 0; x < size; ++x) {
        const uint32_t v = uint32_t(x * 37 + y * 11) * seed;
        row[x] = (uint32_t(x * 16 + y * 3) & 0xFF) << 24 | (v & 0xFFFFFF);
      }
    }
    t->UnlockRect(0);
  }
};

TEST_F(SpriteBatchTest, MergedQuadsShowTheSamePixelsAsSpritesDrawnOneByOne) {
  MakePatternImage(1, 32, 2654435761u);
  MakePatternImage(2, 16, 40503u);
  MakePatternImage(3, 8, 97u);
  // More than four merged draws hold (4096 quads each) of one image at priority 0, then a mix.
  constexpr int kPlain = 16500, kMixed = 900, kCount = kPlain + kMixed;
  for (int id = 1; id <= kPlain; ++id) PlaceSprite(id, (id * 37) % 600, (id * 53) % 440, 1);
  auto priority = [&](int id) { return id <= kPlain ? 0 : id % 5 - 1; };  // -1 is never drawn
  auto hidden = [&](int id) { return id > kPlain && id % 7 == 0; };
  for (int id = kPlain + 1; id <= kCount; ++id) {
    PlaceSprite(id, (id * 29) % 620, (id * 31) % 460, 1 + id % 3);
    SetSpritePriority(id, priority(id));
    if (hidden(id)) HideSprite(id);
    if (id % 11 == 0) RotateSprite(id, float(id % 360) + (id % 2 ? 0.5f : 0.0f));
    if (id % 13 == 0) SetSpriteAlpha(id, id % 256);
    if (id % 17 == 0) MirrorSprite(id);
    if (id % 19 == 0) SetSpriteDrawMode(id, 0, 0);  // opaque: blending switches within the pass
    if (id % 23 == 0) ScaleSprite(id, 150.0f);
  }
  ASSERT_EQ(errorCode(), 0);

  gfx::Device* d = device();
  ClearBackBuffer(0xFF203040);
  const uint64_t drawsBefore = d->Stats().drawCalls;
  DrawSprites();
  const uint64_t merged = d->Stats().drawCalls - drawsBefore;
  const std::vector<uint32_t> batched = ReadBackBuffer();
  EXPECT_LE(merged, uint64_t(kMixed) + 5);  // the 16500 quads of one image take five draws

  // Reference: priority order, ties in creation order, each sprite drawn alone.
  std::vector<int> order(kCount);
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return priority(a) < priority(b); });
  d->SetBatchingEnabled(false);
  ClearBackBuffer(0xFF203040);
  int drawn = 0;
  for (int id : order) {
    if (priority(id) < 0 || hidden(id)) continue;
    PasteSprite(id, SpriteX(id), SpriteY(id));
    ++drawn;
  }
  d->SetBatchingEnabled(true);
  EXPECT_GT(drawn, kPlain);
  const std::vector<uint32_t> single = ReadBackBuffer();
  ASSERT_EQ(batched.size(), single.size());
  size_t differing = 0;
  for (size_t i = 0; i < batched.size(); ++i) differing += batched[i] != single[i];
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace zarvo::test
