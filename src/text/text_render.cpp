// Device side of the text module: the atlas texture, the vertex buffer, the two state blocks
// and drawing a string as textured screen-space quads. Without a device nothing is drawn.
#include <bit>
#include <cstring>

#include "core/coredata.h"
#include "core/errors.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texfile/pixel_convert.h"
#include "text/text_state.h"

namespace zarvo::text {

// Owns every device resource the module makes. Resetting TextState::objects releases all four at
// once.
struct DeviceObjects {
  std::unique_ptr<gfx::Texture> atlas;
  std::unique_ptr<gfx::VertexBuffer> vertices;
  // Declared last so that they go first: they refer to the atlas.
  std::unique_ptr<gfx::StateBlock> restoreBlock;
  std::unique_ptr<gfx::StateBlock> drawBlock;
};

// Defined where DeviceObjects is complete, so the state can own the pointer with only a forward
// declaration in sight.
void DeviceObjectsDeleter::operator()(DeviceObjects* objects) const { delete objects; }

namespace {

// The vertices are pre-transformed screen positions with one diffuse colour and one texture
// coordinate pair, matching TextVertex below.
constexpr uint32_t kTextFvf = gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE | gfx::D3DFVF_TEX1;
constexpr int kBufferVertices = 300;
// 294 is a multiple of 6 below the buffer's 300. The batch is sent once it reaches 294, so one
// more six-vertex quad never overruns the buffer.
constexpr int kBatchVertices = 294;  // 49 characters per draw call

struct TextVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(TextVertex) == 28);

DeviceObjects& Objects(TextState& s) {
  // Created on first use. ReleaseDeviceObjects drops the whole set, and the next creation call
  // makes a fresh one.
  if (!s.objects) s.objects.reset(new DeviceObjects());
  return *s.objects;
}

// Packs an 8-bit-per-channel ARGB value into a format through its channel masks.
uint32_t PackArgb(const gfx::ChannelMasks& masks, uint32_t argb) {
  // Scales an 8-bit value to the mask's width with rounding and shifts it into place. For example,
  // with mask 0x7C00 (5 bits at bit 10), 255 gives 31 << 10 and 128 gives (128*31+127)/255 = 16 <<
  // 10. A zero mask gives 0.
  const auto channel = [](uint32_t mask, uint32_t value8) -> uint32_t {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const uint32_t maxValue = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return ((value8 * maxValue + 127) / 255) << shift;
  };
  return channel(masks.a, argb >> 24) | channel(masks.r, (argb >> 16) & 0xFF) | channel(masks.g, (argb >> 8) & 0xFF) |
         channel(masks.b, argb & 0xFF);
}

uint16_t Reduce4(uint32_t argb) {
  // Puts the top 4 bits of red, green and blue into bits 8–11, 4–7 and 0–3, leaving the alpha
  // nibble to the caller. For example, 0x00FF8040 gives 0xF84.
  return uint16_t((((argb >> 16) & 0xFF) / 16) << 8 | (((argb >> 8) & 0xFF) / 16) << 4 | ((argb & 0xFF) / 16));
}

// Copies the white-on-black atlas bitmap into the texture: the glyph's coverage becomes alpha,
// its colour the text colour (white when the vertex colour tints it), the rest the fill.
bool FillAtlasTexture(TextState& s, gfx::Texture& texture) {
  const FontAtlas& atlas = s.atlas;
  const int size = atlas.size;
  gfx::LockedRect locked;
  // A failed lock returns false with nothing written.
  if (gfx::Failed(texture.LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return false;
  auto* base = static_cast<uint8_t*>(locked.pBits);
  const int bits = gfx::BitsPerPixel(s.textFormat);
  gfx::ChannelMasks masks;
  // Luminance formats are kept out, so the generic path only sees formats with separate colour
  // masks.
  const bool haveMasks = gfx::GetChannelMasks(s.textFormat, masks) && !masks.luminance;

  // The first byte of each bitmap pixel is its blue channel. For a white glyph that byte is the
  // coverage, and its top 4 bits become alpha here.
  if (s.textFormat == gfx::FMT_A4R4G4B4) {
    // With a zero background colour the glyph texels are white and the vertex colour supplies the
    // text colour. Otherwise the text colour is baked into the texture.
    const uint16_t glyph = s.backColour == 0 ? 0xFFF : Reduce4(s.textColour);
    // A clear background fills with 0, which is fully transparent.
    const uint16_t fill = s.opaque ? Reduce4(s.backColour) : 0;
    for (int y = 0; y < size; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(base + size_t(y) * size_t(locked.Pitch));
      const uint8_t* src = atlas.bitmap.data() + size_t(y) * size_t(size) * 4;
      for (int x = 0; x < size; ++x) {
        const uint16_t a = uint16_t(src[size_t(x) * 4] >> 4);
        // Only zero coverage takes the fill, so anti-aliased edges keep their partial alpha over
        // the glyph colour.
        row[x] = a ? uint16_t(a << 12 | glyph) : fill;
      }
    }
  } else if (haveMasks && (bits == 16 || bits == 32)) {
    const uint32_t glyph = s.backColour == 0 ? 0xFFFFFF : (s.textColour & 0xFFFFFF);
    // The & 0xFFFFFF gives the fill an alpha of 0 even when opaque. Opaque drawing relies on
    // blending being switched off instead.
    const uint32_t fill = s.opaque ? PackArgb(masks, s.backColour & 0xFFFFFF) : 0;
    for (int y = 0; y < size; ++y) {
      uint8_t* row = base + size_t(y) * size_t(locked.Pitch);
      const uint8_t* src = atlas.bitmap.data() + size_t(y) * size_t(size) * 4;
      for (int x = 0; x < size; ++x) {
        const uint32_t a = src[size_t(x) * 4];
        // The coverage byte becomes the alpha of the packed texel.
        const uint32_t texel = a ? PackArgb(masks, a << 24 | glyph) : fill;
        if (bits == 16) {
          // Every mask of a 16-bit format lies in the low 16 bits. memcpy writes without assuming
          // the row pointer is aligned.
          const uint16_t t16 = uint16_t(texel);
          std::memcpy(row + size_t(x) * 2, &t16, 2);
        } else {
          std::memcpy(row + size_t(x) * 4, &texel, 4);
        }
      }
    }
  }
  texture.UnlockRect(0);
  return true;
}

void SetTextState(gfx::Device& d, gfx::Texture* atlas, bool opaque) {
  using namespace gfx;
  d.SetTexture(0, atlas);
  // Blending is off for an opaque background, so the fill colour covers what lies below.
  d.SetRenderState(D3DRS_ALPHABLENDENABLE, opaque ? 0 : 1);
  d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);  // the glyph quads wind clockwise on screen
  d.SetRenderState(D3DRS_ZENABLE, 0);
  d.SetRenderState(D3DRS_STENCILENABLE, 0);
  d.SetRenderState(D3DRS_CLIPPING, 1);
  d.SetRenderState(D3DRS_VERTEXBLEND, 0);
  d.SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
  d.SetRenderState(D3DRS_FOGENABLE, 0);
  // Colour and alpha are texture times vertex colour. White glyph texels take on the vertex
  // colour, while baked-in colour meets a white vertex colour and stays as it is.
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  d.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  // Stage 1 is disabled, so no later stage alters the result.
  d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

// Double-byte fonts are drawn straight onto the render surface, as GDI would.
void DrawDirect(TextState& s, int x, int y, const char* text) {
  CoreData* core = Core();
  gfx::Surface* surface = core ? core->renderSurface : nullptr;
  // Draws nothing without a render surface or a loaded font.
  if (!surface || !s.font) return;
  const gfx::Format f = surface->GetFormat();
  // Only 32-bit surfaces are written. Other formats draw nothing.
  if (f != gfx::FMT_X8R8G8B8 && f != gfx::FMT_A8R8G8B8) return;
  gfx::LockedRect locked;
  if (gfx::Failed(surface->LockRect(&locked, nullptr, 0)) || !locked.pBits) return;
  const fonts::BitmapView view{static_cast<uint8_t*>(locked.pBits), int(surface->Width()), int(surface->Height()),
                               int(locked.Pitch)};
  fonts::DrawOptions options{fonts::ColourRefFromArgb(s.textColour), fonts::ColourRefFromArgb(s.backColour),
                             s.opaque ? fonts::OPAQUE : fonts::TRANSPARENT};
  s.font->DrawText(view, x, y, text, options);
  surface->UnlockRect();
}

}  // namespace

// Without a device or its Direct3D object, A4R4G4B4 is returned unchecked. Otherwise a forced
// format is used when the adapter accepts it as a texture, and then the first accepted candidate
// in list order. If none is accepted, G16R16 is returned anyway.
gfx::Format ChooseTextFormat() {
  static constexpr gfx::Format kCandidates[] = {
      gfx::FMT_A4R4G4B4,    gfx::FMT_A8R3G3B2, gfx::FMT_A1R5G5B5, gfx::FMT_X1R5G5B5,
      gfx::FMT_A8R8G8B8,    gfx::FMT_A2B10G10R10, gfx::FMT_X8R8G8B8, gfx::FMT_R8G8B8,
      gfx::FMT_R5G6B5,      gfx::FMT_R3G3B2,   gfx::FMT_X4R4G4B4, gfx::FMT_G16R16,
  };
  gfx::Device* device = GetDevice();
  if (!device || !device->GetDirect3D()) return gfx::FMT_A4R4G4B4;
  const CoreData* core = Core();
  const gfx::Format adapterFormat =
      core && core->renderSurface ? core->renderSurface->GetFormat() : gfx::FMT_X8R8G8B8;
  // A format of 0 means nothing is forced.
  if (const auto forced = gfx::Format(ForcedTextFormat())) {
    if (gfx::Succeeded(device->GetDirect3D()->CheckDeviceFormat(0, gfx::D3DDEVTYPE_HAL, adapterFormat, 0,
                                                                 gfx::D3DRTYPE_TEXTURE, forced))) {
      return forced;
    }
  }
  for (gfx::Format f : kCandidates) {
    if (gfx::Succeeded(device->GetDirect3D()->CheckDeviceFormat(0, gfx::D3DDEVTYPE_HAL, adapterFormat, 0,
                                                                 gfx::D3DRTYPE_TEXTURE, f))) {
      return f;
    }
  }
  return gfx::FMT_G16R16;
}

int MaxTextureWidth() {
  gfx::Device* device = GetDevice();
  gfx::DeviceCaps caps;
  // A failed query or a limit below 256 gives 16384. Larger limits are capped at 16384.
  if (device && gfx::Succeeded(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth >= 256) {
    return int(std::min<uint32_t>(caps.MaxTextureWidth, 16384));
  }
  return 16384;
}

void ReleaseDeviceObjects(TextState& s) { s.objects.reset(); }

void CreateAtlasTexture(TextState& s) {
  gfx::Device* device = GetDevice();
  // Needs a built atlas bitmap. With size 0 or no pixels nothing is made, and RenderTextString
  // then draws nothing.
  if (!device || s.atlas.size <= 0 || s.atlas.bitmap.empty()) return;
  DeviceObjects& objects = Objects(s);
  // The state blocks are dropped first because they refer to the old atlas.
  // CreateTextDeviceObjects must be called after this to make them again.
  objects.drawBlock.reset();
  objects.restoreBlock.reset();
  objects.atlas.reset();
  std::unique_ptr<gfx::Texture> texture;
  if (gfx::Failed(device->CreateTexture(uint32_t(s.atlas.size), uint32_t(s.atlas.size), 1, 0, s.textFormat,
                                        gfx::D3DPOOL_MANAGED, &texture)) ||
      !texture) {
    RuntimeErrorMessage("Unable to create font texture in text library");
    return;
  }
  // The texture is kept whether or not the fill succeeded.
  FillAtlasTexture(s, *texture);
  objects.atlas = std::move(texture);
}

void CreateTextDeviceObjects(TextState& s) {
  gfx::Device* device = GetDevice();
  if (!device) return;
  DeviceObjects& objects = Objects(s);
  objects.vertices.reset();
  // Room for 300 vertices, dynamic and write-only, in the default pool. Default-pool resources
  // must be released before a device reset, which RefreshD3D(0) does, and remade afterwards.
  if (gfx::Failed(device->CreateVertexBuffer(kBufferVertices * sizeof(TextVertex),
                                             gfx::D3DUSAGE_DYNAMIC | gfx::D3DUSAGE_WRITEONLY, kTextFvf,
                                             gfx::D3DPOOL_DEFAULT, &objects.vertices))) {
    objects.vertices.reset();
    RuntimeErrorMessage("Unable to create vertex buffer for text library");
  }
  objects.drawBlock.reset();
  objects.restoreBlock.reset();
  // The restore block holds the same states, so capturing it saves exactly what drawing changes.
  for (std::unique_ptr<gfx::StateBlock>* block : {&objects.restoreBlock, &objects.drawBlock}) {
    if (gfx::Failed(device->BeginStateBlock())) break;
    SetTextState(*device, objects.atlas.get(), s.opaque);
    if (gfx::Failed(device->EndStateBlock(block))) block->reset();
  }
}

void RenderTextString(TextState& s, int x, int y, const char* text) {
  if (!text) return;
  gfx::Device* device = GetDevice();
  if (!device) return;
  EnsureFont(s);
  // Double-byte fonts bypass the atlas and its device objects completely.
  if (s.doubleByte && s.font) {
    DrawDirect(s, x, y, text);
    return;
  }
  if (!s.objects) return;
  DeviceObjects& objects = *s.objects;
  // Drawing silently stops if any device object is missing or the atlas is empty.
  if (!objects.atlas || !objects.vertices || !objects.drawBlock || !objects.restoreBlock || s.atlas.size <= 0) return;

  // Records the caller's current values for the very states drawing changes. The Apply at every
  // exit restores them.
  objects.restoreBlock->Capture();
  objects.drawBlock->Apply();
  // Clears the vertex shader so the fixed-function pipeline reads the FVF vertices.
  device->SetVertexShader(nullptr);
  device->SetFVF(kTextFvf);
  device->SetStreamSource(0, objects.vertices.get(), 0, sizeof(TextVertex));

  void* locked = nullptr;
  // DISCARD gives a fresh buffer on each lock, so the previous batch can still be read. A failed
  // lock restores the caller's states before returning.
  if (gfx::Failed(objects.vertices->Lock(0, 0, &locked, gfx::D3DLOCK_DISCARD)) || !locked) {
    objects.restoreBlock->Apply();
    return;
  }
  auto* out = static_cast<TextVertex*>(locked);
  const FontAtlas& atlas = s.atlas;
  const float size = float(atlas.size);
  const float scale = atlas.scale > 0 ? atlas.scale : 1.0f;
  uint32_t colour = 0xFFFFFFFF;
  // With a zero background the vertex colour carries the text colour. A text colour of 0 becomes
  // 0xFF010101, near black and opaque, so modulation does not make the glyphs fully transparent.
  if (s.backColour == 0) colour = s.textColour ? s.textColour : 0xFF010101;
  const GlyphRect& space = atlas.GlyphTable[' '];

  float penX = float(x), penY = float(y);
  int vertexCount = 0;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    if (c == 10) {
      penX = float(x);
      // Returns to the start x and moves down by the space glyph's rect height times the atlas
      // size.
      penY += (space.bottom - space.top) * size;
      continue;
    }
    // Other control codes are skipped without moving the pen.
    if (c < 32) continue;
    const GlyphRect& g = atlas.GlyphTable[c];
    // Rect fractions times the atlas size give texels, and dividing by scale undoes a reduced
    // atlas. For example, a rect 0.05 wide in a 512 atlas at scale 0.5 draws 51.2 pixels wide.
    const float w = (g.right - g.left) * size / scale;
    const float h = (g.bottom - g.top) * size / scale;
    // The -0.5 offsets line texel centres up with pixel centres for pre-transformed vertices.
    const float left = penX - 0.5f, top = penY - 0.5f, right = penX + w - 0.5f, bottom = penY + h - 0.5f;
    TextVertex* v = out + vertexCount;
    // The two triangles are bottom-left, top-left, bottom-right and then top-right, bottom-right,
    // top-left.
    v[0] = {left, bottom, 0.9f, 1.0f, colour, g.left, g.bottom};
    v[1] = {left, top, 0.9f, 1.0f, colour, g.left, g.top};
    v[2] = {right, bottom, 0.9f, 1.0f, colour, g.right, g.bottom};
    v[3] = {right, top, 0.9f, 1.0f, colour, g.right, g.top};
    v[4] = {right, bottom, 0.9f, 1.0f, colour, g.right, g.bottom};
    v[5] = {left, top, 0.9f, 1.0f, colour, g.left, g.top};
    vertexCount += 6;
    // Once full, the batch is drawn and the buffer relocked with DISCARD, so the next batch starts
    // at vertex 0.
    if (vertexCount >= kBatchVertices) {
      objects.vertices->Unlock();
      device->DrawPrimitive(gfx::D3DPT_TRIANGLELIST, 0, uint32_t(vertexCount / 3));
      vertexCount = 0;
      if (gfx::Failed(objects.vertices->Lock(0, 0, &locked, gfx::D3DLOCK_DISCARD)) || !locked) {
        objects.restoreBlock->Apply();
        return;
      }
      out = static_cast<TextVertex*>(locked);
    }
    // The pen moves by the byte's whole-pixel advance, not by the drawn width.
    penX += float(atlas.advance[c]);
  }
  objects.vertices->Unlock();
  // Draws the last partial batch. A text of only control characters draws nothing but still
  // restores the states.
  if (vertexCount > 0) device->DrawPrimitive(gfx::D3DPT_TRIANGLELIST, 0, uint32_t(vertexCount / 3));
  objects.restoreBlock->Apply();
}

}  // namespace zarvo::text
