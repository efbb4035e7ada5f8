// Drawing through the device: clears, boxes, lines, gradient boxes, and copying a rectangle
// of the render surface to another place.
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/coredata.h"
#include "drawing/drawing_state.h"
#include "drawing/module.h"
#include "zarvo/drawing.h"

namespace zarvo::drawing {

namespace {

// Line vertices are screen positions already transformed (x, y, z, rhw) plus one diffuse colour,
// 20 bytes as LineVertex below.
constexpr uint32_t kLineFvf = gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE;
// Gradient vertices add one texture coordinate pair, giving the 28 bytes of GradientVertex.
constexpr uint32_t kGradientFvf = gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE | gfx::D3DFVF_TEX1;

struct LineVertex {
  float x, y, z, rhw;
  uint32_t colour;
};
// The assertions tie each struct's layout to the stride given to SetStreamSource and to the bytes
// copied into the buffer.
static_assert(sizeof(LineVertex) == 20);

struct GradientVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(GradientVertex) == 28);

// The line buffer, made again when the device it belongs to has gone.
gfx::VertexBuffer* LineBuffer(gfx::Device* device) {
  DrawingState& s = State();
  if (s.lineBuffer && s.lineBuffer->GetDevice() == device) return s.lineBuffer.get();
  // The buffer holds 80 bytes, room for four 20-byte vertices; a line uses the first two. The
  // device must be non-null here. If creation fails, null is returned and DrawLine draws nothing.
  s.lineBuffer.reset();
  device->CreateVertexBuffer(80, gfx::D3DUSAGE_WRITEONLY, kLineFvf, gfx::D3DPOOL_DEFAULT, &s.lineBuffer);
  return s.lineBuffer.get();
}

// A rectangle fits when it is non-empty and lies within 0..width by 0..height, right and bottom
// exclusive. On a 640-wide surface, left 600 with right 640 fits; right 641 does not.
bool FitsRect(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t width, int64_t height) {
  return left >= 0 && top >= 0 && left < right && top < bottom && right <= width && bottom <= height;
}

}  // namespace

}  // namespace zarvo::drawing

namespace zarvo {
using namespace drawing;

void ClearSurface(uint32_t colour) {
  CoreData* core = State().core;
  if (!core) return;
  // The text cursor returns to the top-left even when there is no device to clear.
  core->textCursorX = 0;
  core->textCursorY = 0;
  // A count of 0 with no rectangle clears the whole target; the depth and stencil values are
  // unused with only the target flag.
  if (gfx::Device* device = Device()) device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, colour, 1.0f, 0);
}

// The device clips the rectangle to the viewport; a reversed one fills nothing.
void DrawBox(int left, int top, int right, int bottom) {
  const CoreData* core = State().core;
  gfx::Device* device = Device();
  if (!core || !device) return;
  const gfx::Rect rect{left, top, right, bottom};
  // The box is filled with the foreground ink colour.
  device->Clear(1, &rect, gfx::D3DCLEAR_TARGET, core->inkForeground, 1.0f, 0);
}

void DrawLine(int x1, int y1, int x2, int y2) {
  const CoreData* core = State().core;
  gfx::Device* device = Device();
  if (!core || !device) return;
  gfx::VertexBuffer* buffer = LineBuffer(device);
  if (!buffer) return;
  void* data = nullptr;
  // Lock offset and size of 0 take the whole buffer.
  if (gfx::Failed(buffer->Lock(0, 0, &data, 0)) || !data) return;
  // With rhw 1 and z 0, the coordinates are pixels on the render target.
  const LineVertex line[2] = {{float(x1), float(y1), 0.0f, 1.0f, core->inkForeground},
                              {float(x2), float(y2), 0.0f, 1.0f, core->inkForeground}};
  std::memcpy(data, line, sizeof line);
  buffer->Unlock();
  // Textures, shader, fog, blending and alpha test are switched off so the line shows its ink
  // unaltered. These states stay set for whatever draws next.
  device->SetTexture(0, nullptr);
  device->SetTexture(1, nullptr);
  device->SetVertexShader(nullptr);
  device->SetFVF(kLineFvf);
  device->SetStreamSource(0, buffer, 0, sizeof(LineVertex));
  device->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  device->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
  device->SetRenderState(gfx::D3DRS_ALPHATESTENABLE, 0);
  device->DrawPrimitive(gfx::D3DPT_LINELIST, 0, 1);
}

void DrawGradientBox(int left, int top, int right, int bottom, uint32_t bottomLeft, uint32_t topLeft,
                     uint32_t bottomRight, uint32_t topRight) {
  gfx::Device* device = Device();
  if (!State().core || !device) return;
  // A fresh four-vertex buffer is made on every call and released when the function returns.
  std::unique_ptr<gfx::VertexBuffer> buffer;
  if (gfx::Failed(device->CreateVertexBuffer(4 * sizeof(GradientVertex), 0, kGradientFvf, gfx::D3DPOOL_DEFAULT,
                                             &buffer)) ||
      !buffer)
    return;
  void* data = nullptr;
  if (gfx::Failed(buffer->Lock(0, 0, &data, 0)) || !data) return;
  const float l = float(left), t = float(top), r = float(right), b = float(bottom);
  // Strip order bottom-left, top-left, bottom-right, top-right forms the box's two triangles.
  // Culling is turned off below, so their winding does not matter, and the z of 10 is never tested
  // because depth testing is off.
  const GradientVertex strip[4] = {{l, b, 10.0f, 1.0f, bottomLeft, 0.0f, 0.0f},
                                   {l, t, 10.0f, 1.0f, topLeft, 0.0f, 0.0f},
                                   {r, b, 10.0f, 1.0f, bottomRight, 0.0f, 0.0f},
                                   {r, t, 10.0f, 1.0f, topRight, 0.0f, 0.0f}};
  std::memcpy(data, strip, sizeof strip);
  buffer->Unlock();

  device->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
  device->SetRenderState(gfx::D3DRS_FILLMODE, gfx::D3DFILL_SOLID);
  // Blending by source alpha makes the corner colours' alpha bytes set how see-through each part
  // of the box is.
  device->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 1);
  device->SetRenderState(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
  device->SetRenderState(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA);
  device->SetRenderState(gfx::D3DRS_ZENABLE, gfx::D3DZB_FALSE);
  device->SetRenderState(gfx::D3DRS_DITHERENABLE, 0);
  device->SetRenderState(gfx::D3DRS_LIGHTING, 0);
  device->SetRenderState(gfx::D3DRS_COLORVERTEX, 1);
  device->SetRenderState(gfx::D3DRS_DIFFUSEMATERIALSOURCE, gfx::D3DMCS_COLOR1);
  device->SetRenderState(gfx::D3DRS_SPECULARENABLE, 0);
  device->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  device->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 0);
  device->SetRenderState(gfx::D3DRS_MULTISAMPLEANTIALIAS, 0);
  device->SetVertexShader(nullptr);
  device->SetFVF(kGradientFvf);
  device->SetStreamSource(0, buffer.get(), 0, sizeof(GradientVertex));
  device->SetSamplerState(0, gfx::D3DSAMP_ADDRESSU, gfx::D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, gfx::D3DSAMP_MAGFILTER, gfx::D3DTEXF_POINT);
  device->SetSamplerState(0, gfx::D3DSAMP_MINFILTER, gfx::D3DTEXF_POINT);
  device->SetSamplerState(0, gfx::D3DSAMP_MIPFILTER, gfx::D3DTEXF_NONE);
  device->SetTexture(0, nullptr);
  // Stage 0 passes the interpolated vertex colour and alpha through as they are, so no texture is
  // sampled.
  device->SetTextureStageState(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_DIFFUSE);
  device->SetTextureStageState(0, gfx::D3DTSS_COLORARG2, gfx::D3DTA_DIFFUSE);
  device->SetTextureStageState(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_DIFFUSE);
  device->SetTextureStageState(0, gfx::D3DTSS_ALPHAARG2, gfx::D3DTA_DIFFUSE);
  // Two triangles from the four strip vertices.
  device->DrawPrimitive(gfx::D3DPT_TRIANGLESTRIP, 0, 2);
  // The draw has taken its vertices; releasing the buffer also unbinds it.
}

// Goes through a copy of the whole surface, so that source and destination may overlap (the
// console scrolls this way). Rectangles that do not lie on the surface copy nothing.
void CopyArea(int dx, int dy, int width, int height, int sx, int sy) {
  const CoreData* core = State().core;
  gfx::Device* device = Device();
  gfx::Surface* surface = core ? core->renderSurface : nullptr;
  if (!device || !surface) return;
  // The source's right and bottom are clipped to the surface, and the destination takes the
  // clipped size. On a 640x480 surface, sx 600 with width 100 gives sr 640, so 40 columns are
  // copied, and dx 10 gives dr 50. A zero or negative width leaves sr no greater than sx, which
  // FitsRect refuses.
  const int64_t w = surface->Width(), h = surface->Height();
  const int64_t sr = std::min(int64_t(sx) + width, w), sb = std::min(int64_t(sy) + height, h);
  const int64_t dr = int64_t(dx) + (sr - sx), db = int64_t(dy) + (sb - sy);
  if (!FitsRect(sx, sy, sr, sb, w, h) || !FitsRect(dx, dy, dr, db, w, h)) return;
  std::unique_ptr<gfx::Surface> copy;
  // The copy matches the surface's size and format, without multisampling.
  if (gfx::Failed(device->CreateRenderTarget(uint32_t(w), uint32_t(h), surface->GetFormat(), gfx::D3DMULTISAMPLE_NONE,
                                             0, 1, &copy)) ||
      !copy)
    return;
  // The whole surface is copied first, so an overlapping destination cannot overwrite source
  // pixels before they are read.
  if (gfx::Failed(device->StretchRect(surface, nullptr, copy.get(), nullptr, gfx::D3DTEXF_NONE))) return;
  const gfx::Rect source{sx, sy, int32_t(sr), int32_t(sb)};
  const gfx::Rect dest{dx, dy, int32_t(dr), int32_t(db)};
  // Any failure of this final copy is ignored.
  device->StretchRect(copy.get(), &source, surface, &dest, gfx::D3DTEXF_NONE);
}

}  // namespace zarvo
