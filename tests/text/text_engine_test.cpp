// The text module inside a started engine: the start-up font, drawing on the display's
// device, and the core's print service.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/gfx/device.h"
#include "support/engine_fixture.h"
#include "text/module.h"

namespace zarvo::text {
namespace {

// Builds on the shared engine fixture and adds only a read-back of the engine's render surface.
class TextEngineTest : public test::EngineTest {
 protected:
  // The render surface as 0x00RRGGBB words.
  std::vector<uint32_t> ReadScreen(int* width) {
    // Returns an empty vector and leaves width unset when there is no device or surface, or when
    // any copy or lock step fails.
    gfx::Device* device = GetDevice();
    gfx::Surface* surface = core().renderSurface;
    std::vector<uint32_t> pixels;
    if (!device || !surface) return pixels;
    std::unique_ptr<gfx::Surface> copy;
    // The system-memory copy takes the surface's own size and format, as GetRenderTargetData
    // requires.
    if (gfx::Failed(device->CreateOffscreenPlainSurface(surface->Width(), surface->Height(), surface->GetFormat(),
                                                        gfx::D3DPOOL_SYSTEMMEM, &copy)) ||
        gfx::Failed(device->GetRenderTargetData(surface, copy.get()))) {
      return pixels;
    }
    gfx::LockedRect lr;
    if (gfx::Failed(copy->LockRect(&lr, nullptr, gfx::D3DLOCK_READONLY))) return pixels;
    *width = int(surface->Width());
    pixels.resize(size_t(surface->Width()) * surface->Height());
    for (uint32_t y = 0; y < surface->Height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch);
      for (uint32_t x = 0; x < surface->Width(); ++x) pixels[size_t(y) * surface->Width() + x] = row[x] & 0xFFFFFF;
    }
    copy->UnlockRect();
    return pixels;
  }
};

TEST_F(TextEngineTest, StartUpFontDrawingAndPrinting) {
  ASSERT_EQ(StartEngine(0), 0);
  // The started engine selects Fixedsys, whose atlas is 256 pixels square.
  EXPECT_EQ(std::string(QueryTextFont()), "Fixedsys");
  ASSERT_NE(Atlas(), nullptr);
  EXPECT_EQ(Atlas()->size, 256);
  ASSERT_NE(GetDevice(), nullptr);

  ClearConsole();
  EXPECT_EQ(core().textCursorX, 0);
  EXPECT_EQ(core().textCursorY, 0);
  core().inkForeground = 0xFF00FF00;
  // Printing without a new line advances x by the measured width; with one, y moves down by the
  // space's height.
  core().PrintString("Hello", false);
  EXPECT_EQ(core().textCursorX, MeasureTextWidth("Hello"));
  core().PrintString("", true);
  EXPECT_EQ(core().textCursorY, MeasureTextHeight(" "));

  int width = 0;
  const std::vector<uint32_t> screen = ReadScreen(&width);
  ASSERT_FALSE(screen.empty());
  const int w = MeasureTextWidth("Hello"), h = MeasureTextHeight("Hello");
  int green = 0, outside = 0;
  for (size_t i = 0; i < screen.size(); ++i) {
    const int x = int(i % size_t(width)), y = int(i / size_t(width));
    // Text printed from the cleared cursor sits at the top-left, so its cell runs from 0 to w and
    // 0 to h inclusive.
    const bool inCell = x <= w && y <= h;
    if (screen[i] == 0x00FF00u && inCell) ++green;
    if (screen[i] != 0 && !inCell) ++outside;
  }
  EXPECT_GT(green, 10);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(errorCode(), 0);
  StopEngine();
  // Stopping the engine releases the atlas.
  EXPECT_EQ(Atlas(), nullptr);
}

}  // namespace
}  // namespace zarvo::text
