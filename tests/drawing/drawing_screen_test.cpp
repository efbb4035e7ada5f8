// Drawing on the screen: dots, boxes, lines, gradients, circles, ellipses and copies, read back
// from the back buffer.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "drawing_fixture.h"

namespace zarvo::drawing::test {
namespace {

// Keeps only offsets that fall inside the 640 x 480 screen, to compare with what a clipped draw
// leaves.
PixelSet OnScreen(const PixelSet& pixels) {
  PixelSet out;
  for (const Pixel& p : pixels)
    if (p.first >= 0 && p.second >= 0 && p.first < 640 && p.second < 480) out.insert(p);
  return out;
}

// Each channel keeps its low 8 bits and alpha is always 0xFF, so 256 becomes 0, -1 becomes 0xFF
// and 0x1AB becomes 0xAB. Both spellings of each function give the same result.
TEST(DrawingColours, PackAndUnpack) {
  struct Case {
    int red, green, blue;
    uint32_t colour;
  };
  for (const Case& c : {Case{0, 0, 0, 0xFF000000u}, Case{255, 255, 255, 0xFFFFFFFFu}, Case{256, 0, 0, 0xFF000000u},
                        Case{0x12, 0x34, 0x56, 0xFF123456u}, Case{-1, 0, 0, 0xFFFF0000u},
                        Case{0x1AB, 0x2CD, 0x3EF, 0xFFABCDEFu}}) {
    EXPECT_EQ(zarvo::MakeColor(c.red, c.green, c.blue), c.colour) << c.red << " " << c.green << " " << c.blue;
    EXPECT_EQ(zarvo::MakeColour(c.red, c.green, c.blue), c.colour);
  }
  // The channel readers ignore alpha, so 0x80 at the top does not change them.
  EXPECT_EQ(zarvo::ColorRed(0x80123456u), 0x12);
  EXPECT_EQ(zarvo::ColorGreen(0x80123456u), 0x34);
  EXPECT_EQ(zarvo::ColorBlue(0x80123456u), 0x56);
  EXPECT_EQ(zarvo::ColourRed(0xFFABCDEFu), 0xAB);
  EXPECT_EQ(zarvo::ColourGreen(0xFFABCDEFu), 0xCD);
  EXPECT_EQ(zarvo::ColourBlue(0xFFABCDEFu), 0xEF);
}

TEST_F(DrawingTest, DotsInkAndReadPoint) {
  Start();
  zarvo::ClearSurface(kBlack);
  zarvo::DrawDotColor(10, 20, 0xFF123456u);
  EXPECT_EQ(zarvo::ReadPoint(10, 20), 0xFF123456u);
  EXPECT_EQ(Rgb(11, 20), 0u);

  zarvo::SetInk(kGreen, kRed);
  EXPECT_EQ(core().inkForeground, kGreen);
  EXPECT_EQ(core().inkBackground, kRed);
  zarvo::DrawDot(30, 40);
  zarvo::DrawDot(639, 479);
  EXPECT_EQ(zarvo::ReadPoint(30, 40), kGreen);
  EXPECT_EQ(zarvo::ReadPoint(639, 479), kGreen);

  // Off the surface: nothing is drawn and points read as 0.
  const Pixel outside[] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, 5}};
  for (const Pixel& p : outside) {
    zarvo::DrawDotColor(p.first, p.second, kWhite);
    EXPECT_EQ(zarvo::ReadPoint(p.first, p.second), 0u) << p.first << "," << p.second;
  }
  EXPECT_EQ(PixelsOf(kWhite, 0, 0, 640, 480).size(), 0u);
  EXPECT_EQ(errorCode(), 0);
}

// A display of 250 x 220 is shown from a larger back buffer: dots stop at the display's edge.
TEST_F(DrawingTest, DotsStopAtTheDisplayEdgeOnTheScreen) {
  // At 250 x 220 the back buffer is larger than the display. The edge is the display's, not the
  // surface's.
  Start(250, 220);
  ASSERT_GT(core().renderSurface->Width(), 250u);
  ASSERT_GT(core().renderSurface->Height(), 220u);
  zarvo::ClearSurface(kBlack);
  zarvo::DrawDotColor(249, 10, kRed);
  zarvo::DrawDotColor(250, 10, kRed);
  zarvo::DrawDotColor(10, 220, kRed);
  EXPECT_EQ(zarvo::ReadPoint(249, 10), kRed);
  EXPECT_EQ(zarvo::ReadPoint(250, 10), 0u);

  // Reading raw memory shows that the dots at x = 250 and y = 220 were never written, not just
  // hidden by ReadPoint.
  ASSERT_EQ(zarvo::LockPixels(), 0);
  const uint8_t* bits = zarvo::GetPixelsPointer();
  const int pitch = zarvo::GetPixelsPitch();
  ASSERT_NE(bits, nullptr);
  EXPECT_GE(pitch, int(core().renderSurface->Width()) * 4);
  const auto at = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, bits + size_t(y) * size_t(pitch) + size_t(x) * 4, 4);
    return v & 0xFFFFFF;
  };
  EXPECT_EQ(at(249, 10), 0xFF0000u);
  EXPECT_EQ(at(250, 10), 0u);
  EXPECT_EQ(at(10, 220), 0u);
  zarvo::UnlockPixels();
  EXPECT_EQ(zarvo::GetPixelsPointer(), bits);  // kept after unlocking
}

// Boxes leave out their right and bottom edges, so (10, 10)-(20, 30) fills 10 x 20 = 200 pixels.
TEST_F(DrawingTest, BoxesFillWithTheInk) {
  Start();
  zarvo::ClearSurface(kBlack);
  zarvo::SetInk(kRed, 0);
  zarvo::DrawBox(10, 10, 20, 30);
  EXPECT_EQ(PixelsOf(kRed, 0, 0, 40, 40).size(), 10u * 20u);
  EXPECT_EQ(Rgb(10, 10), 0xFF0000u);
  EXPECT_EQ(Rgb(19, 29), 0xFF0000u);
  EXPECT_EQ(Rgb(20, 10), 0u);
  EXPECT_EQ(Rgb(10, 30), 0u);

  // The corners are reversed, so this draws nothing rather than swapping them.
  zarvo::DrawBox(60, 60, 50, 50);  // reversed: nothing
  EXPECT_EQ(PixelsOf(kRed, 40, 40, 70, 70).size(), 0u);

  zarvo::SetInk(kBlue, 0);
  zarvo::DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // clipped to the surface
  EXPECT_EQ(PixelsOf(kBlue, 0, 0, 640, 480).size(), 640u * 480u);
}

// The checks along each line stop two pixels short of its ends.
TEST_F(DrawingTest, LinesUseTheInkAndTheirOwnVertexBuffer) {
  Start();
  zarvo::ClearSurface(kBlack);
  zarvo::SetInk(kWhite, 0);
  zarvo::DrawLine(10, 30, 100, 30);
  zarvo::DrawLine(200, 10, 200, 100);
  zarvo::DrawLine(300, 300, 350, 350);
  for (int x = 12; x < 98; ++x) EXPECT_EQ(Rgb(x, 30), 0xFFFFFFu) << x;
  // The count in rows 25..35 equals the count in row 30 alone, so the line is one pixel thick.
  EXPECT_EQ(PixelsOf(kWhite, 0, 25, 150, 36).size(), PixelsOf(kWhite, 0, 30, 150, 31).size());
  for (int y = 12; y < 98; ++y) EXPECT_EQ(Rgb(200, y), 0xFFFFFFu) << y;
  EXPECT_EQ(Rgb(325, 325), 0xFFFFFFu);
  EXPECT_EQ(Rgb(325, 330), 0u);

  gfx::Device* d = device();
  uint32_t value = 99;
  d->GetRenderState(gfx::D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, 0u);
  d->GetRenderState(gfx::D3DRS_FOGENABLE, &value);
  EXPECT_EQ(value, 0u);
  d->GetRenderState(gfx::D3DRS_ALPHATESTENABLE, &value);
  EXPECT_EQ(value, 0u);
  d->GetFVF(&value);
  EXPECT_EQ(value, gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE);
  gfx::VertexBuffer* stream = nullptr;
  uint32_t offset = 1, stride = 0;
  d->GetStreamSource(0, &stream, &offset, &stride);
  EXPECT_EQ(static_cast<const void*>(stream), LineVertexBuffer());
  ASSERT_NE(stream, nullptr);
  // An XYZRHW plus diffuse vertex is four floats and a colour, 20 bytes, so the 80-byte buffer
  // holds four vertices.
  EXPECT_EQ(stream->Size(), 80u);
  EXPECT_EQ(stride, 20u);

  // Lines spanning all of int must be drawn without storing an error.
  zarvo::DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  zarvo::DrawLine(INT_MAX, 0, INT_MIN, 0);
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(DrawingTest, GradientBoxBlendsItsCornerColours) {
  Start();
  zarvo::ClearSurface(kBlack);
  // The corner arguments land as green top left, white top right, red bottom left and blue bottom
  // right. Interpolation is allowed 12 per channel.
  zarvo::DrawGradientBox(100, 100, 200, 200, kRed, kGreen, kBlue, kWhite);
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 12) return false;
    return true;
  };
  EXPECT_PRED2(near, Rgb(100, 100), 0x00FF00u);  // top left
  EXPECT_PRED2(near, Rgb(199, 100), 0xFFFFFFu);  // top right
  EXPECT_PRED2(near, Rgb(100, 199), 0xFF0000u);  // bottom left
  EXPECT_PRED2(near, Rgb(199, 199), 0x0000FFu);  // bottom right
  EXPECT_EQ(Rgb(99, 150), 0u);
  EXPECT_EQ(Rgb(200, 150), 0u);
  EXPECT_EQ(Rgb(150, 99), 0u);
  EXPECT_EQ(Rgb(150, 200), 0u);

  // Alpha blends the box over what is behind it.
  zarvo::SetInk(kWhite, 0);
  zarvo::DrawBox(300, 100, 400, 200);
  const uint32_t half = 0x80000000u;
  // Black at alpha 0x80 over white leaves about 255 * (1 - 128/255) = 127, or 0x7F per channel.
  zarvo::DrawGradientBox(300, 100, 400, 200, half, half, half, half);
  EXPECT_PRED2(near, Rgb(350, 150), 0x7F7F7Fu);

  gfx::Device* d = device();
  const std::pair<gfx::RenderStateType, uint32_t> states[] = {
      {gfx::D3DRS_ALPHABLENDENABLE, 1}, {gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA},
      {gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA}, {gfx::D3DRS_ZENABLE, 0}, {gfx::D3DRS_LIGHTING, 0},
      {gfx::D3DRS_ZWRITEENABLE, 0}, {gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE}, {gfx::D3DRS_FOGENABLE, 0}};
  for (const auto& [state, expected] : states) {
    uint32_t value = 99;
    d->GetRenderState(state, &value);
    EXPECT_EQ(value, expected) << state;
  }
  uint32_t op = 0;
  d->GetTextureStageState(0, gfx::D3DTSS_COLOROP, &op);
  EXPECT_EQ(op, gfx::D3DTOP_SELECTARG1);
  d->GetTextureStageState(0, gfx::D3DTSS_ALPHAOP, &op);
  EXPECT_EQ(op, gfx::D3DTOP_SELECTARG1);
  zarvo::DrawGradientBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kRed, kRed, kRed, kRed);
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(DrawingTest, CirclesFollowTheMidpointWalk) {
  Start();
  zarvo::SetInk(kWhite, 0);
  zarvo::ClearSurface(kBlack);
  zarvo::DrawCircle(100, 100, 0);
  // A radius of 0 plots only the centre.
  EXPECT_EQ(PixelsOf(kWhite, 90, 90, 111, 111), (PixelSet{{100, 100}}));

  zarvo::ClearSurface(kBlack);
  zarvo::DrawCircle(100, 100, 5);
  PixelSet five;
  // For radius 5 the walk from d = -4 visits (0,5), (1,5), (2,5), (3,5) and (4,4), stopping when j
  // = i = 4. Each point is mirrored into eight octants.
  for (const Pixel& p : {Pixel{0, 5}, Pixel{1, 5}, Pixel{2, 5}, Pixel{3, 5}, Pixel{4, 4}})
    for (int sx : {1, -1})
      for (int sy : {1, -1}) {
        five.insert({100 + sx * p.first, 100 + sy * p.second});
        five.insert({100 + sx * p.second, 100 + sy * p.first});
      }
  EXPECT_EQ(PixelsOf(kWhite, 90, 90, 111, 111), five);

  // For -4 the reference plots only its four starting points, since the walk runs only for
  // positive radii. The box reaches two pixels past the radius.
  for (int r : {1, 2, 3, 7, 20, 57, 150, -4}) {
    zarvo::ClearSurface(kBlack);
    zarvo::DrawCircle(320, 240, r);
    const int reach = std::abs(r) + 2;
    EXPECT_EQ(PixelsOf(kWhite, 320 - reach, 240 - reach, 321 + reach, 241 + reach),
              Offset(ReferenceCircle(r), 320, 240))
        << "radius " << r;
  }
  // Partly off the surface: only the part on it.
  for (const auto& [cx, cy, r] : {std::tuple{5, 470, 30}, std::tuple{320, 1200, 1000}, std::tuple{-700, -50, 900}}) {
    zarvo::ClearSurface(kBlack);
    zarvo::DrawCircle(cx, cy, r);
    EXPECT_EQ(PixelsOf(kWhite, 0, 0, 640, 480), OnScreen(Offset(ReferenceCircle(r), cx, cy))) << cx << "," << cy;
  }
}

// At 10 x 10 the reference never plots (0, ±10): the start is not stepped to, and t stops at 2,
// short of π. Sine truncation gives 9 at the sides, so (109, 100) is drawn and (110, 100) is not.
TEST_F(DrawingTest, EllipsesFollowTheAngleWalk) {
  Start();
  zarvo::SetInk(kWhite, 0);
  zarvo::ClearSurface(kBlack);
  zarvo::DrawEllipse(100, 100, 10, 10);
  const PixelSet drawn = PixelsOf(kWhite, 85, 85, 116, 116);
  EXPECT_EQ(drawn, Offset(ReferenceEllipse(10, 10), 100, 100));
  for (const Pixel& extreme : {Pixel{100, 90}, Pixel{100, 110}, Pixel{90, 100}, Pixel{110, 100}})
    EXPECT_EQ(drawn.count(extreme), 0u) << extreme.first << "," << extreme.second;
  EXPECT_EQ(drawn.count({109, 100}), 1u);

  for (const Pixel& radii : {Pixel{40, 15}, Pixel{3, 60}, Pixel{-20, -10}, Pixel{0, 7}}) {
    zarvo::ClearSurface(kBlack);
    // The radii include negatives and a zero, compared with the same reference walk.
    zarvo::DrawEllipse(320, 240, radii.first, radii.second);
    const int rx = std::abs(radii.first) + 2, ry = std::abs(radii.second) + 2;
    EXPECT_EQ(PixelsOf(kWhite, 320 - rx, 240 - ry, 321 + rx, 241 + ry),
              Offset(ReferenceEllipse(radii.first, radii.second), 320, 240))
        << radii.first << " x " << radii.second;
  }
  // Partly off the surface, where the walk skips steps.
  zarvo::ClearSurface(kBlack);
  zarvo::DrawEllipse(10, 470, 700, 300);
  EXPECT_EQ(PixelsOf(kWhite, 0, 0, 640, 480), OnScreen(Offset(ReferenceEllipse(700, 300), 10, 470)));
}

// Huge radii and far-away centres finish at once and draw only what lies on the surface.
TEST_F(DrawingTest, HostileCirclesAndEllipsesFinish) {
  Start();
  zarvo::SetInk(kWhite, 0);
  struct Case {
    int x, y, a, b;
  };
  for (const Case& c : {Case{320, 240, INT_MAX, INT_MAX}, Case{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                        Case{INT_MAX, INT_MAX, INT_MAX, INT_MIN}, Case{320, 240, INT_MIN, INT_MIN},
                        Case{INT_MIN, 240, 0, 0}, Case{-1000000000, 240, 1000000100, 1000000100}}) {
    zarvo::DrawCircle(c.x, c.y, c.a);
    zarvo::DrawEllipse(c.x, c.y, c.a, c.b);
  }
  // A circle whose arc crosses the screen: centre a billion pixels to the left.
  zarvo::ClearSurface(kBlack);
  // The arc meets the screen at x = 1000000100 - 1000000000 = 100. Over ±240 rows it bends by
  // about 240² / (2 × 10⁹), far under a pixel, so only columns 99 and 100 appear.
  zarvo::DrawCircle(-1000000000, 240, 1000000100);
  const PixelSet arc = PixelsOf(kWhite, 0, 0, 640, 480);
  for (int y = 0; y < 480; ++y) EXPECT_TRUE(arc.count({99, y}) || arc.count({100, y})) << y;
  for (const Pixel& p : arc) EXPECT_TRUE(p.first == 99 || p.first == 100) << p.first << "," << p.second;
  EXPECT_FALSE(core().renderSurface->IsLocked());
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(DrawingTest, CopyAreaMovesRectanglesWithinTheSurface) {
  Start();
  zarvo::ClearSurface(kBlack);
  zarvo::SetInk(kRed, 0);
  zarvo::DrawBox(10, 10, 20, 20);
  // The arguments are destination x, y, width, height, then source x, y. The source keeps its
  // pixels.
  zarvo::CopyArea(100, 100, 10, 10, 10, 10);
  EXPECT_EQ(PixelsOf(kRed, 90, 90, 130, 130).size(), 100u);
  EXPECT_EQ(Rgb(100, 100), 0xFF0000u);
  EXPECT_EQ(Rgb(109, 109), 0xFF0000u);
  EXPECT_EQ(Rgb(110, 110), 0u);
  EXPECT_EQ(Rgb(15, 15), 0xFF0000u);

  // Overlapping source and destination.
  zarvo::CopyArea(15, 15, 10, 10, 10, 10);
  // Red sits at 10..19 from before and at 15..24 from the copy. The two overlap in a 5 x 5 square,
  // so 100 + 100 - 25.
  EXPECT_EQ(PixelsOf(kRed, 0, 0, 40, 40).size(), 100u + 100u - 25u);

  // A width past the right edge is cut at the edge.
  zarvo::DrawBox(630, 0, 640, 5);
  // The 50-wide source from x = 630 is cut to the 10 columns left before the edge, giving 10 x 5 =
  // 50 pixels.
  zarvo::CopyArea(0, 200, 50, 5, 630, 0);
  EXPECT_EQ(PixelsOf(kRed, 0, 195, 60, 210).size(), 50u);

  // Rectangles that leave the surface copy nothing.
  const PixelSet before = PixelsOf(kRed, 0, 0, 640, 480);
  struct Case {
    int dx, dy, w, h, sx, sy;
  };
  // Each case has a rectangle that crosses an edge, has a negative size, or overflows when its
  // coordinates are added. All of them must leave the surface unchanged.
  for (const Case& c : {Case{635, 0, 10, 10, 10, 10}, Case{0, 475, 10, 10, 10, 10}, Case{-1, 0, 10, 10, 10, 10},
                        Case{0, 0, -5, -5, 10, 10}, Case{0, 0, 10, 10, 640, 0}, Case{INT_MIN, 0, 10, 10, 0, 0},
                        Case{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MIN}, Case{0, 0, 10, 10, -10, -10},
                        Case{100, 100, INT_MAX, INT_MAX, 10, 10}}) {
    zarvo::CopyArea(c.dx, c.dy, c.w, c.h, c.sx, c.sy);
  }
  EXPECT_EQ(PixelsOf(kRed, 0, 0, 640, 480), before);
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(DrawingTest, ClearSurfaceResetsTheTextCursor) {
  Start();
  // The cursor is set to non-zero values first, so the reset to 0 is visible.
  core().textCursorX = 33;
  core().textCursorY = 44;
  zarvo::ClearSurface(kBlue);
  EXPECT_EQ(core().textCursorX, 0);
  EXPECT_EQ(core().textCursorY, 0);
  EXPECT_EQ(PixelsOf(kBlue, 0, 0, 640, 480).size(), 640u * 480u);
}

}  // namespace
}  // namespace zarvo::drawing::test
