/*
 * Implements the object test fixture. SetUp starts the engine headless at 640 x 480 and turns off
 * the automatic camera, so each test sets the device's view and projection itself through
 * UsePerspectiveView or UseOrthographicView. DrawObjects then runs one frame of the object passes
 * in a fixed order. ReadPixel copies the render target into system memory and reads one pixel
 * back, and DrawnIds maps the records that frame drew back to object IDs.
 */
#include "object_fixture.h"

#include <cstdlib>
#include <memory>

#include "display/module.h"
#include "images/image_lookups.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"
#include "platform/mathx/mathx.h"
#include "zarvo/camera.h"

namespace zarvo::test {

namespace {
// Copies the matrix element for element, row r and column c to the same place in both types, so
// nothing is transposed.
gfx::Matrix ToGfx(const mathx::Matrix& m) {
  gfx::Matrix g;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) g.m[r][c] = m.m[r][c];
  return g;
}
}  // namespace

void ObjectTest::SetUp() {
  EngineTest::SetUp();
  ASSERT_EQ(StartEngine(0, 640, 480, nullptr), 0);
  ASSERT_NE(device(), nullptr);
  // The tests choose the view themselves.
  DisableAutoCamera();
}

gfx::Device* ObjectTest::device() { return display::GetDisplayDevice(); }

void ObjectTest::UsePerspectiveView() {
  const gfx::Matrix view;
  device()->SetTransform(gfx::D3DTS_VIEW, &view);
  const gfx::Matrix projection = ToGfx(mathx::MatrixPerspectiveFovLH(3.14159265f / 2.0f, 640.0f / 480.0f, 1.0f, 1000.0f));
  device()->SetTransform(gfx::D3DTS_PROJECTION, &projection);
}

void ObjectTest::UseOrthographicView() {
  const gfx::Matrix view;
  device()->SetTransform(gfx::D3DTS_VIEW, &view);
  const gfx::Matrix projection = ToGfx(mathx::MatrixOrthoLH(640.0f, 480.0f, 1.0f, 1000.0f));
  device()->SetTransform(gfx::D3DTS_PROJECTION, &projection);
}

void ObjectTest::DrawObjects(uint32_t clearColour) {
  gfx::Device* d = device();
  d->Clear(0, nullptr, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER, clearColour, 1.0f, 0);
  // The counters and drawnThisFrame are reset first, so DrawnIds and the counts reflect only this
  // frame.
  core().polygonsDrawn = 0;
  core().drawCalls = 0;
  objects::State().manager.drawnThisFrame.clear();
  objects::ObjectsPreUpdate();
  // The stencil effects bracket the main and sorted passes, and the overlay pass is drawn after
  // they end.
  objects::BeginStencilEffects();
  objects::DrawObjectsMainPass();
  objects::DrawObjectsSortedPass();
  objects::EndStencilEffects();
  objects::DrawObjectsOverlayPass();
  objects::ObjectsPostUpdate();
}

void ObjectTest::MakeSolidImage(int image, int width, int height, uint32_t colour) {
  MakeImage(image, width, height, std::vector<uint32_t>(size_t(width) * height, colour));
}

void ObjectTest::MakeImage(int image, int width, int height, const std::vector<uint32_t>& colours) {
  gfx::Texture* t = images::MakeImage(image, width, height);
  ASSERT_NE(t, nullptr);
  gfx::LockedRect lr;
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), gfx::D3D_OK);
  for (int y = 0; y < height; ++y) {
    // Each row starts Pitch bytes after the previous one, and Pitch may exceed width * 4. The
    // colours vector must hold width * height entries.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
    for (int x = 0; x < width; ++x) row[x] = colours[size_t(y) * width + x];
  }
  t->UnlockRect(0);
}

Rgb ObjectTest::ReadPixel(int x, int y) {
  gfx::Device* d = device();
  gfx::Surface* rt = nullptr;
  EXPECT_EQ(d->GetRenderTarget(0, &rt), gfx::D3D_OK);
  // Returns -1 for every channel, which no pixel read from the target can match.
  if (!rt) return {-1, -1, -1};
  gfx::SurfaceDesc desc;
  rt->GetDesc(&desc);
  std::unique_ptr<gfx::Surface> copy;
  // The pixel is read from a system-memory copy of the target with the same size and format,
  // locked read-only.
  EXPECT_EQ(d->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, gfx::D3DPOOL_SYSTEMMEM, &copy),
            gfx::D3D_OK);
  EXPECT_EQ(d->GetRenderTargetData(rt, copy.get()), gfx::D3D_OK);
  gfx::LockedRect lr;
  EXPECT_EQ(copy->LockRect(&lr, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
  const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch);
  const uint32_t c = row[x];
  copy->UnlockRect();
  // Drops the top byte and splits the rest into red, green and blue: 0xFF00FF00 gives (0, 255, 0).
  return {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
}

std::vector<int> ObjectTest::DrawnIds() {
  std::vector<int> ids;
  // Searches the whole table for each drawn record, so the IDs keep the draw order, and a record
  // that is no longer in the table adds no ID.
  for (const objects::ObjectRecord* drawn : objects::State().manager.drawnThisFrame)
    for (const auto& [id, record] : objects::State().objects)
      if (record.get() == drawn) ids.push_back(id);
  return ids;
}

::testing::AssertionResult NearRgb(const Rgb& a, const Rgb& e, int tolerance) {
  if (std::abs(a.r - e.r) <= tolerance && std::abs(a.g - e.g) <= tolerance && std::abs(a.b - e.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << a.r << ", " << a.g << ", " << a.b << "), expected (" << e.r
                                       << ", " << e.g << ", " << e.b << ") within " << tolerance;
}

}  // namespace zarvo::test
