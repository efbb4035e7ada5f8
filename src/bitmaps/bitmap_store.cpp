// The bitmap store: entry points, creating, loading and deleting bitmaps, the current bitmap,
// queries and the bitmap format.
#include <algorithm>
#include <cstring>
#include <memory>

#include "bitmaps/bitmap_state.h"
#include "bitmaps/module.h"
#include "core/coredata.h"
#include "core/errors.h"
#include "core/media_file.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "images/module.h"
#include "memoryblocks/conversion_hooks.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/texfile/texture_file.h"
#include "zarvo/bitmaps.h"

namespace zarvo::bitmaps {

namespace {

// NewEntry shows this message when the colour surface cannot be made.
constexpr const char* kCreateFailed = "Failed to create new bitmap";

// Formats tried for a bitmap's depth-stencil surface, in this order. Those the format enum
// does not name carry their published numbers.
constexpr gfx::Format kDepthCandidates[] = {
    gfx::FMT_D24S8,    gfx::FMT_R8G8B8,       gfx::FMT_A8R8G8B8,     gfx::FMT_X8R8G8B8, gfx::FMT_R5G6B5,
    gfx::FMT_X1R5G5B5, gfx::FMT_A1R5G5B5,     gfx::FMT_A4R4G4B4,     gfx::FMT_R3G3B2,   gfx::FMT_A8,
    gfx::FMT_A8R3G3B2, gfx::FMT_X4R4G4B4,     gfx::Format(40) /*A8P8*/, gfx::Format(41) /*P8*/,
    gfx::FMT_L8,       gfx::FMT_A8L8,         gfx::FMT_A4L4,         gfx::Format(60) /*V8U8*/,
    gfx::Format(61) /*L6V5U5*/, gfx::Format(62) /*X8L8V8U8*/, gfx::Format(63) /*Q8W8V8U8*/,
    gfx::Format(64) /*V16U16*/, gfx::FMT_D16_LOCKABLE, gfx::FMT_D32, gfx::FMT_D15S1, gfx::FMT_D16,
    gfx::FMT_D24X8,    gfx::FMT_D24X4S4};
// The table must keep exactly 28 formats; adding or removing one means updating this count.
static_assert(std::size(kDepthCandidates) == 28);

bool IdInRange(int bitmap) { return bitmap >= 0 && bitmap <= kMaxBitmapId; }

// Prefers the back buffer's real format and falls back to the stored bitmap format only when
// CoreData has no back buffer. Used to pick depth formats and by SetBitmapFormat(-1).
gfx::Format BackBufferFormat() {
  const BitmapState& s = State();
  if (s.core && s.core->backBufferSurface) return s.core->backBufferSurface->GetFormat();
  return s.bitmapFormat;
}

// FMT_UNKNOWN when no candidate passes both checks; the bitmap then has no depth surface.
gfx::Format DepthStencilFormatFor(gfx::Format backBuffer) {
  // Without a Direct3D object no format can be checked, so the bitmap gets no depth surface.
  const gfx::Direct3D* d3d = State().d3d;
  if (!d3d) return gfx::FMT_UNKNOWN;
  // Candidates are tried in table order, and the first that is both usable as a depth-stencil and
  // matches the back buffer wins. Reordering the table changes which format bitmaps get.
  for (gfx::Format candidate : kDepthCandidates) {
    if (d3d->CheckDeviceFormat(0, gfx::D3DDEVTYPE_HAL, backBuffer, gfx::D3DUSAGE_DEPTHSTENCIL, gfx::D3DRTYPE_SURFACE,
                               candidate) == gfx::D3D_OK &&
        d3d->CheckDepthStencilMatch(0, gfx::D3DDEVTYPE_HAL, backBuffer, backBuffer, candidate) == gfx::D3D_OK)
      return candidate;
  }
  return gfx::FMT_UNKNOWN;
}

// Steps 2 to 4 of setting the module up: the screen's entry from the back buffer and display.
void AddScreenEntry() {
  BitmapState& s = State();
  // Drops any old screen entry. For ID 0 ReleaseBitmap never calls MakeCurrent, so the render
  // target is left alone.
  ReleaseBitmap(0);
  // Format, depth and pixel size follow the back buffer when there is one and are kept otherwise.
  // For example, 32 bits gives pixelSize 4.
  if (s.core && s.core->backBufferSurface) {
    s.bitmapFormat = s.core->backBufferSurface->GetFormat();
    s.bitmapDepth = images::FormatBits(s.bitmapFormat);
    s.pixelSize = s.bitmapDepth / 8;
  }
  auto screen = std::make_unique<BitmapEntry>();
  if (s.core) {
    screen->width = s.core->displayWidth;
    screen->height = s.core->displayHeight;
    // The screen entry owns no surfaces; its depth is read from whatever render surface CoreData
    // currently names, and is 0 when there is none.
    screen->depth = s.core->renderSurface ? images::FormatBits(s.core->renderSurface->GetFormat()) : 0;
  }
  s.list.AddOrReplace(0, std::move(screen));
}

// Puts the screen back as the device's target and drops every entry (reset and shutdown).
void ReleaseAll() {
  BitmapState& s = State();
  // Only needed when a bitmap other than the screen is current. The screen's depth surface comes
  // from CoreData or, once the display has withdrawn it, from the copy saved in PassCoreData.
  if (s.core && s.core->currentBitmap != 0) {
    gfx::Surface* back = nullptr;
    if (s.device && s.device->GetBackBuffer(0, 0, gfx::D3DBACKBUFFER_TYPE_MONO, &back) == gfx::D3D_OK && back) {
      s.device->SetRenderTarget(0, back);
      s.device->SetDepthStencilSurface(s.core->depthSurface ? s.core->depthSurface : s.screenDepth);
    }
    // CoreData is pointed back at the screen even when the back buffer could not be fetched.
    s.core->renderSurface = s.core->backBufferSurface;
    s.core->currentBitmap = 0;
  }
  // Clears every entry, the screen's too. With device and d3d forgotten, NewEntry fails until
  // PassCoreData runs again.
  s.list.Clear();
  s.device = nullptr;
  s.d3d = nullptr;
  s.screenDepth = nullptr;
}

// The member pointer picks which int32 field is read. An illegal or missing ID raises its error
// and reads as 0.
int QueryField(int bitmap, int32_t BitmapEntry::*field) {
  const BitmapEntry* e = CheckedEntry(bitmap);
  return e ? e->*field : 0;
}

// The current ID lives in CoreData, so it reads 0 before CoreData is passed in.
int CurrentId() {
  const BitmapState& s = State();
  return s.core ? s.core->currentBitmap : 0;
}

}  // namespace

// ---- shared helpers ----------------------------------------------------------------------

BitmapState& State() {
  // One state, built on first use, shared by every source file of the module.
  static BitmapState state;
  return state;
}

BitmapEntry* CheckedEntry(int bitmap) {
  // The range includes 0, the screen.
  if (!IdInRange(bitmap)) {
    RaiseRuntimeError(kBitmapNumberIllegal);
    return nullptr;
  }
  BitmapEntry* e = State().list.Find(bitmap);
  if (!e) RaiseRuntimeError(kBitmapNotFound);
  return e;
}

gfx::Surface* ColourSurface(int bitmap, const BitmapEntry& entry) {
  // Bitmap 0 has no colour surface of its own; commands use CoreData's back buffer.
  if (bitmap == 0) {
    const CoreData* core = State().core;
    return core ? core->backBufferSurface : nullptr;
  }
  return entry.colourSurface.get();
}

int PixelBytes(const gfx::Surface& surface) {
  // The memory layout counts, not the engine's table: every pass steps by what is really there.
  const int bits = gfx::BitsPerPixel(surface.GetFormat());
  // For example, a 32-bit format gives 4 and a 24-bit one 3. A compressed format, or one whose
  // bits are not a whole number of bytes, gives 0, which callers treat as not copyable pixel by
  // pixel.
  return gfx::IsCompressed(surface.GetFormat()) || bits % 8 != 0 ? 0 : bits / 8;
}

gfx::Rect WholeRect(const BitmapEntry& entry, const gfx::Surface& surface) {
  // Negative sizes become 0 and sizes beyond the surface are cut. An entry 800 wide on a 640-wide
  // surface gives right = 640.
  const int32_t w = std::clamp<int32_t>(entry.width, 0, int32_t(surface.Width()));
  const int32_t h = std::clamp<int32_t>(entry.height, 0, int32_t(surface.Height()));
  return gfx::Rect{0, 0, w, h};
}

// An unknown ID changes nothing.
void MakeCurrent(int bitmap) {
  BitmapState& s = State();
  if (!s.core) return;
  gfx::Surface* colour = nullptr;
  gfx::Surface* depth = nullptr;
  if (bitmap == 0) {
    colour = s.core->backBufferSurface;
    depth = s.core->depthSurface;
  } else if (BitmapEntry* e = s.list.Find(bitmap)) {
    colour = e->colourSurface.get();
    depth = e->depthSurface.get();
  } else {
    return;
  }
  // The device target changes only with a device and a colour surface. CoreData's render surface
  // and current ID are set either way.
  if (s.device && colour) {
    s.device->SetRenderTarget(0, colour);
    s.device->SetDepthStencilSurface(depth);
  }
  s.core->renderSurface = colour;
  s.core->currentBitmap = bitmap;
}

std::unique_ptr<BitmapEntry> NewEntry(int width, int height) {
  BitmapState& s = State();
  auto entry = std::make_unique<BitmapEntry>();
  // Bitmaps take the module's bitmapFormat, so SetBitmapFormat only affects bitmaps made
  // afterwards.
  if (!s.device || width <= 0 || height <= 0 ||
      s.device->CreateRenderTarget(uint32_t(width), uint32_t(height), s.bitmapFormat, gfx::D3DMULTISAMPLE_NONE, 0, 1,
                                   &entry->colourSurface) != gfx::D3D_OK ||
      !entry->colourSurface) {
    RuntimeErrorMessage(kCreateFailed);
    return nullptr;
  }
  // A bitmap without a depth surface still takes 2D drawing; only depth-tested drawing misses it.
  const gfx::Format depthFormat = DepthStencilFormatFor(BackBufferFormat());
  if (depthFormat != gfx::FMT_UNKNOWN)
    s.device->CreateDepthStencilSurface(uint32_t(width), uint32_t(height), depthFormat, gfx::D3DMULTISAMPLE_NONE, 0, 1,
                                        &entry->depthSurface);
  entry->width = width;
  entry->height = height;
  // Records the module's depth, not one derived from bitmapFormat. LoadBitmap overwrites it with
  // the real surface's bits.
  entry->depth = s.bitmapDepth;
  return entry;
}

void ReleaseBitmap(int bitmap) {
  BitmapState& s = State();
  BitmapEntry* e = s.list.Find(bitmap);
  // Releasing an ID with no entry does nothing.
  if (!e) return;
  // The render surface must never point at a released surface.
  if (bitmap != 0 && s.core &&
      (s.core->currentBitmap == bitmap || (e->colourSurface && s.core->renderSurface == e->colourSurface.get())))
    MakeCurrent(0);
  // Removing the entry happens after the screen is made current, so the device never targets a
  // surface that is gone.
  s.list.Remove(bitmap);
}

// ---- entry points ------------------------------------------------------------------------

bool Constructor() {
  // Memory-block conversions reach bitmaps through these two hooks; Destructor withdraws them.
  memoryblocks::SetBitmapConversionHooks(&GetBitmapData, &SetBitmapData);
  return true;
}

void Destructor() {
  // ReleaseAll runs while core is still set, since it needs CoreData to put the screen back.
  ReleaseAll();
  BitmapState& s = State();
  s.core = nullptr;
  s.bitmapFormat = gfx::FMT_X8R8G8B8;
  s.bitmapDepth = s.pixelSize = 0;
  memoryblocks::SetBitmapConversionHooks(nullptr, nullptr);
}

// Takes the device from the display and Direct3D from the device, or from the display when there
// is no device. It then rebuilds the screen entry and makes the screen current, whatever was
// current before.
void PassCoreData(CoreData* core, int) {
  BitmapState& s = State();
  s.core = core;
  s.device = display::GetDisplayDevice();
  s.d3d = s.device ? s.device->GetDirect3D() : display::GetDirect3D();
  s.screenDepth = core ? core->depthSurface : nullptr;
  AddScreenEntry();
  MakeCurrent(0);
}

// Mode 0 drops every bitmap; mode 1 rebuilds only the screen entry, so other bitmaps are not
// recreated. Other modes do nothing.
void RefreshD3D(int mode) {
  BitmapState& s = State();
  if (mode == 0) {
    ReleaseAll();
  } else if (mode == 1 && s.core) {
    PassCoreData(s.core, 0);
  }
}

void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Bitmaps);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
}

// ---- commands ----------------------------------------------------------------------------

}  // namespace zarvo::bitmaps

namespace zarvo {
using namespace bitmaps;

void CreateBitmap(int bitmap, int width, int height) {
  BitmapState& s = State();
  // The screen, ID 0, cannot be recreated here.
  if (bitmap < 1 || bitmap > kMaxBitmapId) return RaiseRuntimeError(kBitmapNumberIllegal);
  if (!s.core) return;
  // Any old bitmap of this number is released before its replacement is made.
  ReleaseBitmap(bitmap);
  std::unique_ptr<BitmapEntry> entry = NewEntry(width, height);
  if (!entry) return;
  // The surface pointer is taken before the entry is moved into the list.
  gfx::Surface* colour = entry->colourSurface.get();
  s.list.AddOrReplace(bitmap, std::move(entry));
  MakeCurrent(bitmap);
  // Transparent black; a fill is not limited by whatever scissor or viewport is set.
  s.device->ColorFill(colour, nullptr, 0x00000000u);
}

void LoadBitmap(const char* file, int bitmap) {
  BitmapState& s = State();
  if (!IdInRange(bitmap)) return RaiseRuntimeError(kBitmapNumberIllegal);
  if (!s.core || !s.device) return RaiseRuntimeError(kBitmapNotLoaded);
  MediaFile media(State().core, file);  // names longer than the buffer cannot be loaded
  if (!media.Ok()) return RaiseRuntimeError(kBitmapNotLoaded);

  // An existing bitmap keeps its format and size; a new one uses bitmapFormat and the file's size.
  BitmapEntry* existing = s.list.Find(bitmap);
  gfx::Surface* target = existing ? ColourSurface(bitmap, *existing) : nullptr;
  if (existing && !target) return RaiseRuntimeError(kBitmapNotLoaded);
  const gfx::Format format = target ? target->GetFormat() : s.bitmapFormat;

  gfx::ImageInfo info;
  std::unique_ptr<gfx::Surface> picture;
  // The file is first loaded unfiltered into a render target of its own size, then copied across
  // with StretchRect.
  if (gfx::GetImageInfoFromFile(media.Path(), &info) != gfx::D3D_OK ||
      s.device->CreateRenderTarget(info.width, info.height, format, gfx::D3DMULTISAMPLE_NONE, 0, 1, &picture) !=
          gfx::D3D_OK ||
      !picture)
    return RaiseRuntimeError(kBitmapNotLoaded);
  const gfx::Rect whole{0, 0, int32_t(info.width), int32_t(info.height)};
  if (gfx::LoadSurfaceFromFile(picture.get(), &whole, media.Path(), nullptr, gfx::D3DX_FILTER_NONE, 0, nullptr) !=
      gfx::D3D_OK)
    return RaiseRuntimeError(kBitmapNotLoaded);

  if (existing) {
    // The bitmap keeps its size: the picture's top-left part lands on it.
    const gfx::Rect area = WholeRect(*existing, *target);
    const gfx::Rect copy{0, 0, std::min(whole.right, area.right), std::min(whole.bottom, area.bottom)};
    if (copy.right > 0 && copy.bottom > 0)
      s.device->StretchRect(picture.get(), &copy, target, &copy, gfx::D3DTEXF_NONE);
  } else {
    std::unique_ptr<BitmapEntry> entry = NewEntry(whole.right, whole.bottom);
    if (!entry) return;
    s.device->StretchRect(picture.get(), nullptr, entry->colourSurface.get(), nullptr, gfx::D3DTEXF_NONE);
    // A new bitmap's depth comes from its actual surface format.
    entry->depth = images::FormatBits(entry->colourSurface->GetFormat());
    s.list.AddOrReplace(bitmap, std::move(entry));
  }
  picture.reset();
  // The loaded bitmap becomes current, whether it was new or existing.
  MakeCurrent(bitmap);
}

void DeleteBitmap(int bitmap) {
  // The screen cannot be deleted.
  if (bitmap < 1 || bitmap > kMaxBitmapId) return RaiseRuntimeError(kBitmapNumberIllegal);
  if (!State().list.Find(bitmap)) return RaiseRuntimeError(kBitmapNotFound);
  ReleaseBitmap(bitmap);
  // Deleting any bitmap makes the screen current, even one that was not current.
  MakeCurrent(0);
}

void SetCurrentBitmap(int bitmap) {
  // Accepts 0, making the screen current again.
  if (CheckedEntry(bitmap)) MakeCurrent(bitmap);
}

int CurrentBitmap() { return CurrentId(); }

// An illegal ID raises an error, but a missing one just reads 0.
int BitmapExists(int bitmap) {
  if (!IdInRange(bitmap)) {
    RaiseRuntimeError(kBitmapNumberIllegal);
    return 0;
  }
  return State().list.Find(bitmap) ? 1 : 0;
}

int BitmapWidth(int bitmap) { return QueryField(bitmap, &BitmapEntry::width); }
int BitmapHeight(int bitmap) { return QueryField(bitmap, &BitmapEntry::height); }
int BitmapDepth(int bitmap) { return QueryField(bitmap, &BitmapEntry::depth); }
int BitmapMirrored(int bitmap) { return QueryField(bitmap, &BitmapEntry::mirrored); }
int BitmapFlipped(int bitmap) { return QueryField(bitmap, &BitmapEntry::flipped); }
// These go through the current ID, so they raise the same errors as the per-ID queries.
int CurrentBitmapExists() { return BitmapExists(CurrentId()); }
int CurrentBitmapWidth() { return BitmapWidth(CurrentId()); }
int CurrentBitmapHeight() { return BitmapHeight(CurrentId()); }
int CurrentBitmapDepth() { return BitmapDepth(CurrentId()); }
int CurrentBitmapMirrored() { return BitmapMirrored(CurrentId()); }
int CurrentBitmapFlipped() { return BitmapFlipped(CurrentId()); }

void SetBitmapFormat(int format) {
  BitmapState& s = State();
  // -1 copies the back buffer's format. Any other number is taken as a format without checks.
  s.bitmapFormat = format == -1 ? BackBufferFormat() : gfx::Format(uint32_t(format));
}

void ResetScreenBitmap() {
  // Rebuilds only entry 0; the current bitmap is not changed.
  if (State().core) AddScreenEntry();
}

}  // namespace zarvo

namespace zarvo::bitmaps {

// Raises no errors; unknown IDs give null, and 0 gives the back buffer.
gfx::Surface* GetBitmapSurface(int bitmap) {
  const BitmapEntry* e = State().list.Find(bitmap);
  return e ? ColourSurface(bitmap, *e) : nullptr;
}

gfx::Surface* GetBitmapDepthSurface(int bitmap) {
  const BitmapState& s = State();
  const BitmapEntry* e = s.list.Find(bitmap);
  if (!e) return nullptr;
  // The screen's entry holds no depth surface, so CoreData's is returned.
  if (bitmap == 0) return s.core ? s.core->depthSurface : nullptr;
  return e->depthSurface.get();
}

uint32_t GetBitmapFormat() { return State().bitmapFormat; }

// The count includes the screen entry while it exists.
int BitmapCount() { return int(State().list.Count()); }

}  // namespace zarvo::bitmaps

namespace zarvo {

// Palettes are not supported; both commands only raise kCommandNotSupported.
void SetBitmapPalette() { RaiseRuntimeError(kCommandNotSupported); }
void GetBitmapPalette() { RaiseRuntimeError(kCommandNotSupported); }

}  // namespace zarvo
