// Drawing sprites: the per-frame queue, immediate pastes and the backdrop.
#include <algorithm>
#include <vector>

#include "core/coredata.h"
#include "images/image_lookups.h"
#include "platform/gfx/device.h"
#include "sprites/module.h"
#include "sprites/sprite_state.h"

namespace zarvo::sprites {

namespace {

constexpr uint32_t kSpriteFvf = gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE | gfx::D3DFVF_TEX1;

void SetDrawStates(gfx::Device& d, bool linear) {
  d.SetVertexShader(nullptr);
  d.SetFVF(kSpriteFvf);
  d.SetRenderState(gfx::D3DRS_ALPHATESTENABLE, 0);
  d.SetRenderState(gfx::D3DRS_FILLMODE, gfx::D3DFILL_SOLID);
  d.SetRenderState(gfx::D3DRS_DITHERENABLE, 0);
  d.SetRenderState(gfx::D3DRS_LIGHTING, 0);
  d.SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
  d.SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  d.SetRenderState(gfx::D3DRS_ZWRITEENABLE, 0);
  d.SetRenderState(gfx::D3DRS_ZENABLE, 0);
  d.SetRenderState(gfx::D3DRS_COLORVERTEX, 1);
  d.SetRenderState(gfx::D3DRS_DIFFUSEMATERIALSOURCE, gfx::D3DMCS_COLOR1);
  d.SetRenderState(gfx::D3DRS_SPECULARMATERIALSOURCE, gfx::D3DMCS_MATERIAL);
  d.SetRenderState(gfx::D3DRS_AMBIENTMATERIALSOURCE, gfx::D3DMCS_MATERIAL);
  d.SetRenderState(gfx::D3DRS_EMISSIVEMATERIALSOURCE, gfx::D3DMCS_MATERIAL);
  d.SetRenderState(gfx::D3DRS_SPECULARENABLE, 0);
  d.SetRenderState(gfx::D3DRS_MULTISAMPLEANTIALIAS, 0);
  d.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 1);
  d.SetRenderState(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
  d.SetRenderState(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA);
  const uint32_t filter = linear ? gfx::D3DTEXF_LINEAR : gfx::D3DTEXF_POINT;
  d.SetSamplerState(0, gfx::D3DSAMP_MAGFILTER, filter);
  d.SetSamplerState(0, gfx::D3DSAMP_MINFILTER, filter);
  d.SetSamplerState(0, gfx::D3DSAMP_MIPFILTER, gfx::D3DTEXF_NONE);
  d.SetTextureStageState(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_MODULATE);
  d.SetTextureStageState(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
  d.SetTextureStageState(0, gfx::D3DTSS_COLORARG2, gfx::D3DTA_DIFFUSE);
  d.SetTextureStageState(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_MODULATE);
  d.SetTextureStageState(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_TEXTURE);
  d.SetTextureStageState(0, gfx::D3DTSS_ALPHAARG2, gfx::D3DTA_DIFFUSE);
}

// Quads sharing a texture and blend state go to the device as one triangle list with the
// triangles a strip of each quad makes, (0, 1, 2) and (1, 3, 2), so the pixels are those of
// one strip per sprite. A run holds at most 4096 quads (16-bit indices would allow 16384): the
// device keeps room for four of its largest draws in its vertex ring, so that bound keeps the
// ring near 2 MB instead of 8 MB, and a draw of 4096 quads costs no more per quad than a larger one.
constexpr size_t kMaxRunQuads = 4096;

const std::vector<uint16_t>& QuadIndices() {
  static const std::vector<uint16_t> indices = [] {
    std::vector<uint16_t> v;
    v.reserve(kMaxRunQuads * 6);
    for (size_t q = 0; q < kMaxRunQuads; ++q) {
      const auto b = static_cast<uint16_t>(q * 4);
      v.insert(v.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3), uint16_t(b + 2)});
    }
    return v;
  }();
  return indices;
}

void FlushRun(gfx::Device& d, std::vector<SpriteVertex>& run) {
  if (run.empty()) return;
  const auto quads = static_cast<uint32_t>(run.size() / 4);
  d.DrawIndexedPrimitiveUP(gfx::D3DPT_TRIANGLELIST, 0, quads * 4, quads * 2, QuadIndices().data(),
                           gfx::FMT_INDEX16, run.data(), sizeof(SpriteVertex));
  run.clear();
}

// Draws `count` entries with the sprite states; invisible ones are skipped.
template <typename Next>
void DrawEntries(gfx::Device& d, size_t count, Next&& entryAt) {
  SpriteState& s = State();
  SetDrawStates(d, s.linearFilter);
  std::vector<SpriteVertex>& run = s.run;
  run.clear();
  bool blending = true;
  bool textureSet = false;
  gfx::BaseTexture* bound = nullptr;
  int lastImage = 0;  // the image whose texture was looked up last in this pass
  gfx::BaseTexture* lastImageTexture = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const SpriteEntry& e = entryAt(i);
    if (!e.visible) continue;
    const bool wantBlend = e.transparent != 0;
    if (wantBlend != blending) {
      FlushRun(d, run);
      d.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, wantBlend ? 1 : 0);
      blending = wantBlend;
    }
    gfx::BaseTexture* texture = nullptr;
    bool setTexture = true;
    if (e.image != 0) {
      // Nothing can change an image while the pass draws, so one lookup per run of equal images.
      if (e.image != lastImage) {
        lastImage = e.image;
        lastImageTexture = images::GetImageTexture(e.image);
      }
      texture = lastImageTexture;
    } else if (e.texture) {
      texture = e.texture;
    } else {
      setTexture = false;  // a sprite without image or texture draws with what is bound
    }
    if (setTexture && (!textureSet || texture != bound)) {
      FlushRun(d, run);
      d.SetTexture(0, texture);
      bound = texture;
      textureSet = true;
    }
    if (run.size() == kMaxRunQuads * 4) FlushRun(d, run);
    for (const SpriteCorner& c : e.vertices) run.push_back({c.x, c.y, kVertexZ, 1.0f, e.diffuse, c.u, c.v});
  }
  FlushRun(d, run);
  d.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
}

}  // namespace

void DrawQueue() {
  SpriteState& s = State();
  if (!s.queue.empty()) {
    gfx::Device* d = s.queue.front().entry->device;
    if (!d) d = s.device;
    if (d) DrawEntries(*d, s.queue.size(), [&](size_t i) -> const SpriteEntry& { return *s.queue[i].entry; });
  }
  if (s.device) s.device->SetRenderState(gfx::D3DRS_ZENABLE, 1);
  s.queue.clear();
}

void DrawSingle(const SpriteEntry& e) {
  SpriteState& s = State();
  gfx::Device* d = e.device ? e.device : s.device;
  if (d) DrawEntries(*d, 1, [&](size_t) -> const SpriteEntry& { return e; });
  if (s.device) s.device->SetRenderState(gfx::D3DRS_ZENABLE, 1);
}

void DrawSprites() {
  SpriteState* s = StateOrNull();
  if (!s) return;
  s->queue.clear();
  uint32_t order = 0;
  for (auto* n = s->sprites.Head(); n; n = n->next) {
    const SpriteEntry& e = *n->record;
    ++order;
    if (e.priority < 0 || !e.visible) continue;
    s->queue.push_back(QueuedSprite{e.priority, order, &e});
  }
  std::sort(s->queue.begin(), s->queue.end(), [](const QueuedSprite& a, const QueuedSprite& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
  });
  s->lastQueueLength = static_cast<int>(s->queue.size());
  DrawQueue();
}

// ---- pastes ---------------------------------------------------------------------------------

}  // namespace zarvo::sprites

namespace zarvo {
using namespace sprites;

void PasteSprite(int sprite, int x, int y) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  ComputeVertices(*e, x, y);
  const uint8_t visible = e->visible;
  e->visible = 1;
  DrawSingle(*e);
  e->visible = visible;
  ComputeVerticesAtPosition(*e);
}

}  // namespace zarvo

namespace zarvo::sprites {

namespace {
SpriteEntry TemporaryEntry(int x, int y, int width, int height, float u, float v) {
  SpriteEntry e;
  e.device = State().device;
  e.x = static_cast<float>(x), e.y = static_cast<float>(y);
  e.alpha = e.red = e.green = e.blue = 255;
  e.width = width, e.height = height;
  e.uScale = u, e.vScale = v;
  e.xScale = e.yScale = 1.0f;
  e.visible = 1;
  return e;
}
}  // namespace

void PasteImageAsSprite(int image, int x, int y, float u, float v, int transparency) {
  if (!StateOrNull() || !images::ImageIsPresent(image)) return;
  SpriteEntry e = TemporaryEntry(x, y, images::GetImageWidth(image), images::GetImageHeight(image), u, v);
  e.image = image;
  e.texture = images::GetImageTexture(image);
  e.transparent = transparency == 1 ? 1 : 0;
  SetVertexColours(e);
  ComputeTextureCoordinates(e);
  ComputeVertices(e, x, y);
  DrawSingle(e);
}

}  // namespace zarvo::sprites

namespace zarvo {
void PasteImageRegion(int image, int x, int y, float u, float v) { PasteImageAsSprite(image, x, y, u, v, 0); }

}  // namespace zarvo

namespace zarvo::sprites {

void PasteTexture(gfx::Texture* texture, float u, float v, int left, int top, int right, int bottom) {
  if (!StateOrNull() || !texture) return;
  SpriteEntry e = TemporaryEntry(left, top, right - left, bottom - top, u, v);
  if (v < 0.0f) {
    // Negative v: the whole height, upside down.
    e.vScale = 1.0f;
    e.flip = 1;
  }
  e.texture = texture;
  e.transparent = 0;
  SetVertexColours(e);
  ComputeTextureCoordinates(e);
  ComputeVertices(e, left, top);
  DrawSingle(e);
}

// ---- backdrop -------------------------------------------------------------------------------

void SaveSpriteBackdrop() {
  SpriteState* s = StateOrNull();
  if (!s || !s->device) return;
  // The copy is a whole back buffer kept in memory: made only once backdrop mode 1 asks for it.
  if (s->backdropMode == 1 && !s->backdropTried) {
    s->backdropTried = true;
    gfx::Surface* bb = nullptr;
    if (gfx::Succeeded(s->device->GetBackBuffer(0, 0, gfx::D3DBACKBUFFER_TYPE_MONO, &bb)) && bb) {
      gfx::SurfaceDesc desc;
      bb->GetDesc(&desc);
      s->backBuffer = bb;
      s->device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, gfx::D3DPOOL_SYSTEMMEM,
                                            &s->backdropCopy);
    }
  }
  if (s->backdropMode == 1 && s->backBuffer && s->backdropCopy)
    s->device->GetRenderTargetData(s->backBuffer, s->backdropCopy.get());
}

void RestoreSpriteBackdrop() {
  SpriteState* s = StateOrNull();
  if (!s || !s->device) return;
  if (s->backdropMode == 1) {
    if (s->backBuffer && s->backdropCopy) s->device->UpdateSurface(s->backdropCopy.get(), nullptr, s->backBuffer, nullptr);
  } else if (s->backdropMode == 2 && !s->sprites.Empty()) {
    const uint32_t colour = s->core ? s->core->backdropColour : 0xFF000080u;
    s->device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, colour, 1.0f, 0);
  }
}

}  // namespace zarvo::sprites
