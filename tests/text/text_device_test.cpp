// Text drawn through a real device on a hidden window; pixels are read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/coredata.h"
#include "core/errors.h"
#include "platform/gfx/device.h"
#include "text/module.h"

namespace zarvo::text {
namespace {

using namespace zarvo::gfx;

// Fixture that opens a hidden SDL window and creates a device on it with a 320 by 200 X8R8G8B8
// back buffer. It then constructs the text module against that device with red ink and Courier New
// at size 20.
class TextDeviceTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 200;

  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("text test", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    d3d_ = Direct3D::Create();
    ASSERT_NE(d3d_, nullptr);
    PresentParameters pp;
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = FMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = 1;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
    // The render target is handed to the module through CoreData, and Read copies that same
    // surface back.
    ASSERT_EQ(device_->GetRenderTarget(0, &core_.renderSurface), D3D_OK);
    core_.inkForeground = 0xFFFF0000;
    core_.inkBackground = 0;
    // The device is set before Constructor, and the error handler is installed before
    // PassCoreData, so errors raised from that point on land in errors_.
    SetDevice(device_.get());
    ASSERT_TRUE(Constructor());
    zarvo::SetErrorHandler(&errors_);
    PassCoreData(&core_, 0);
    SelectTextFontWithSet("Courier New", 0);
    ChooseTextSize(20);
  }

  // Teardown runs in reverse order: the module is destroyed and detached from the device before
  // the device and the Direct3D object are released.
  void TearDown() override {
    Destructor();
    SetDevice(nullptr);
    device_.reset();
    d3d_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void ClearScreen(uint32_t colour = 0xFF000000) { device_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0); }

  // Clears to opaque black, runs the drawing inside one scene, and returns the pixels as
  // 0x00RRGGBB with alpha masked off.
  std::vector<uint32_t> Draw(const std::function<void()>& draw) {
    ClearScreen();
    device_->BeginScene();
    draw();
    device_->EndScene();
    return Read();
  }

  std::vector<uint32_t> Read() {
    std::unique_ptr<Surface> copy;
    // GetRenderTargetData needs a system-memory destination of matching size and format, so the
    // render target is copied there before locking.
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(kWidth, kHeight, FMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
    EXPECT_EQ(device_->GetRenderTargetData(core_.renderSurface, copy.get()), D3D_OK);
    LockedRect lr;
    EXPECT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      // Rows are stepped by Pitch, which may exceed kWidth times four bytes.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch);
      for (int x = 0; x < kWidth; ++x) pixels[size_t(y) * kWidth + x] = row[x] & 0xFFFFFF;
    }
    copy->UnlockRect();
    return pixels;
  }

  // Pixels are stored row-major, kWidth per row.
  static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * kWidth + x]; }

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Direct3D> d3d_;
  std::unique_ptr<Device> device_;
  CoreData core_;
  ErrorRecord errors_;
};

TEST_F(TextDeviceTest, TextAppearsAtItsPositionInTheInkColour) {
  const int x = 30, y = 40;
  const auto pixels = Draw([&] { DrawTextAt(x, y, "HIH"); });
  EXPECT_EQ(TextColour(), 0xFFFF0000u);
  EXPECT_EQ(BackgroundColour(), 0u);
  const int w = MeasureTextWidth("HIH"), h = MeasureTextHeight("HIH");
  int inked = 0;
  for (int py = 0; py < kHeight; ++py) {
    for (int px = 0; px < kWidth; ++px) {
      const uint32_t c = At(pixels, px, py);
      // The cell bounds are inclusive, allowing one pixel beyond the measured width and height;
      // everything outside the cell must stay black.
      const bool inCell = px >= x && px <= x + w && py >= y && py <= y + h;
      if (!inCell) {
        ASSERT_EQ(c, 0u) << px << "," << py;
      }
      if (c == 0xFF0000u) ++inked;
      if (c != 0) {
        // Edge pixels may be partial shades, but their green and blue must be zero.
        ASSERT_EQ(c & 0x00FFFF, 0u) << "only shades of red at " << px << "," << py;
      }
    }
  }
  // More than 30 fully red pixels, about ten for each character of HIH.
  EXPECT_GT(inked, 3 * 10);
  EXPECT_EQ(errors_.code, 0);
}

TEST_F(TextDeviceTest, OpaqueBackgroundFillsTheCell) {
  // The background colour is read from the core data, here opaque blue.
  core_.inkBackground = 0xFF0000FF;
  MakeTextBackgroundOpaque();
  const int x = 20, y = 30;
  const auto pixels = Draw([&] { DrawTextAt(x, y, "Hi"); });
  const int w = MeasureTextWidth("Hi"), h = MeasureTextHeight("Hi");
  int text = 0;
  for (int py = y; py < y + h; ++py) {
    for (int px = x; px < x + w; ++px) {
      const uint32_t c = At(pixels, px, py);
      // With the background opaque, no partial shades appear inside the cell.
      ASSERT_TRUE(c == 0x0000FFu || c == 0xFF0000u) << std::hex << c << " at " << std::dec << px << "," << py;
      text += c == 0xFF0000u;
    }
  }
  EXPECT_GT(text, 10);
  // Two pixels to the left of and above the cell stay black, so the fill does not spill past the
  // cell.
  EXPECT_EQ(At(pixels, x - 2, y), 0u);
  EXPECT_EQ(At(pixels, x, y - 2), 0u);
}

TEST_F(TextDeviceTest, LineFeedContinuesAtTheStartOneLineLower) {
  const FontAtlas& atlas = *Atlas();
  // Line height is the space glyph's texture-space height scaled by the atlas size and rounded; it
  // is one pixel more than the measured height.
  const int lineHeight =
      int((atlas.GlyphTable[' '].bottom - atlas.GlyphTable[' '].top) * float(atlas.size) + 0.5f);
  EXPECT_EQ(lineHeight, MeasureTextHeight(" ") + 1);
  const auto together = Draw([] { DrawTextAt(15, 20, "AB\nCD"); });
  const auto apart = Draw([&] {
    DrawTextAt(15, 20, "AB");
    DrawTextAt(15, 20 + lineHeight, "CD");
  });
  // A line feed returns to the starting x and moves down exactly lineHeight, and the inequality
  // below shows the second line really is drawn.
  EXPECT_EQ(together, apart);
  const auto firstLine = Draw([] { DrawTextAt(15, 20, "AB"); });
  EXPECT_NE(together, firstLine);
}

TEST_F(TextDeviceTest, LongTextIsDrawnInBatchesOf49Characters) {
  ChooseTextSize(8);
  const std::string line(120, 'H');
  // Draw calls are counted as a difference, since setup may already have issued some.
  const uint64_t before = device_->Stats().drawCalls;
  const auto pixels = Draw([&] { DrawTextAt(0, 0, (line + "\n" + line).c_str()); });
  // 240 characters: four full batches of 49 and one of 44.
  EXPECT_EQ(device_->Stats().drawCalls - before, 5u);
  // The last character of the second row is inked (the rows run off the right edge).
  bool secondRowInked = false;
  // The band from y 9 to 17 and x 0 to 39 covers the start of the second row at size 8.
  for (int py = 9; py < 18; ++py)
    for (int px = 0; px < 40; ++px) secondRowInked |= At(pixels, px, py) != 0;
  EXPECT_TRUE(secondRowInked);
}

TEST_F(TextDeviceTest, CentredTextAndDeviceReset) {
  // Centring subtracts half the measured width, by integer division, from x and leaves y
  // unchanged.
  const auto centred = Draw([] { DrawCentredText(160, 50, "Wide"); });
  const int w = MeasureTextWidth("Wide");
  const auto placed = Draw([&] { DrawTextAt(160 - w / 2, 50, "Wide"); });
  EXPECT_EQ(centred, placed);

  // RefreshD3D is called with 0 and then 1 around a device reset; drawing afterwards must give
  // identical pixels.
  RefreshD3D(0);
  EXPECT_EQ(QueryTextSize(), 20);  // the selection outlives the device objects
  RefreshD3D(1);
  const auto again = Draw([&] { DrawTextAt(160 - w / 2, 50, "Wide"); });
  EXPECT_EQ(again, placed);

  SetDevice(nullptr);  // without a device nothing is drawn, and nothing fails
  const auto none = Draw([&] { DrawTextAt(160 - w / 2, 50, "Wide"); });
  EXPECT_EQ(none, std::vector<uint32_t>(size_t(kWidth) * kHeight, 0u));
  SetDevice(device_.get());
  const auto back = Draw([&] { DrawTextAt(160 - w / 2, 50, "Wide"); });
  EXPECT_EQ(back, placed);

  // Through an accessor, as the display module hands its device out.
  static Device* current = nullptr;
  // The device is kept in a static so the accessor lambda can reach it without captures.
  current = device_.get();
  SetDevice(nullptr);
  SetDeviceAccessor([] { return current; });
  EXPECT_EQ(Draw([&] { DrawTextAt(160 - w / 2, 50, "Wide"); }), placed);
  // Clears the accessor so it does not outlive this fixture's device.
  SetDeviceAccessor(nullptr);
}

// Glyphs are laid out when text is first drawn or measured, from the font chosen last: a run of
// changes lays them out once, and the text drawn after it is the text of that font.
TEST_F(TextDeviceTest, TheFontChosenLastIsLaidOutOnceOnFirstUse) {
  // The reference draw builds the Courier New 20 atlas, so the count taken after it excludes that
  // build.
  const auto reference = Draw([] { DrawTextAt(5, 5, "Late"); });
  const int builds = AtlasBuildCount();
  SelectTextFontWithSet("Arial", 0);
  ChooseTextSize(40);
  UseBoldItalicText();
  // Changing font, size and style without drawing builds nothing, and an empty scene leaves the
  // screen black.
  const auto blank = Draw([] {});  // frames without text in between
  EXPECT_EQ(blank, std::vector<uint32_t>(size_t(kWidth) * kHeight, 0u));
  SelectTextFontWithSet("Courier New", 0);
  ChooseTextSize(20);
  UsePlainText();
  EXPECT_EQ(Draw([] { DrawTextAt(5, 5, "Late"); }), reference);
  // Only one build follows all six changes, made when Late is drawn.
  EXPECT_EQ(AtlasBuildCount(), builds + 1);
  EXPECT_EQ(errors_.code, 0);
}

TEST_F(TextDeviceTest, EveryAtlasFormatDrawsTheSamePixels) {
  // A4R4G4B4 is the format chosen by default on this device.
  EXPECT_EQ(TextFormat(), uint32_t(FMT_A4R4G4B4));  // the first choice
  for (bool opaque : {false, true}) {
    core_.inkBackground = opaque ? 0xFF00FF00 : 0;
    if (opaque) MakeTextBackgroundOpaque();
    // ForceTextFormat(0) returns to the default choice; each forced format must match its pixels
    // exactly, with a clear background and with an opaque green one.
    ForceTextFormat(0);
    const auto reference = Draw([] { DrawTextAt(5, 5, "Formats"); });
    for (Format f : {FMT_A8R8G8B8, FMT_A1R5G5B5}) {
      ForceTextFormat(f);
      EXPECT_EQ(TextFormat(), uint32_t(f));
      EXPECT_EQ(Draw([] { DrawTextAt(5, 5, "Formats"); }), reference) << f << (opaque ? " opaque" : "");
    }
  }
  // Restores the automatic choice at the end.
  ForceTextFormat(0);
}

TEST_F(TextDeviceTest, DrawingRestoresTheCallersState) {
  // Caller state is set to distinctive values before drawing, and the same values must be read
  // back after it.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  Draw([] { DrawTextAt(0, 0, "state"); });
  // 9 matches none of the expected values, so a get that writes nothing fails the checks.
  uint32_t blend = 9, cull = 9, filter = 9;
  device_->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  device_->GetRenderState(D3DRS_CULLMODE, &cull);
  device_->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
  EXPECT_EQ(blend, 0u);
  EXPECT_EQ(cull, uint32_t(D3DCULL_NONE));
  EXPECT_EQ(filter, uint32_t(D3DTEXF_POINT));
}

}  // namespace
}  // namespace zarvo::text
