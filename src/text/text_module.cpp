// Entry points, font selection and style, measurement and the font list.
#include <algorithm>
#include <climits>
#include <string_view>

#include "core/coredata.h"
#include "common/returned_text.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "drawing/module.h"
#include "text/text_state.h"
#include "zarvo/core.h"
#include "zarvo/text.h"

namespace zarvo::text {
namespace {

// Longest face name kept, as the 80-byte field of the font state.
constexpr size_t kMaxFaceName = 79;

// Null gives an empty name. A longer name keeps only its first 79 characters.
std::string FaceFrom(const char* name) {
  std::string_view v = name ? std::string_view(name) : std::string_view();
  return std::string(v.substr(0, std::min(v.size(), kMaxFaceName)));
}

// A run starts from the defaults; what was bound from outside stays.
void StartAfresh(TextState& s) {
  // A default TextState holds the start values. Only core, device, accessor, services and the
  // forced format are carried into it. The move then resets everything else, and the empty objects
  // pointer also frees any device objects still held.
  TextState fresh;
  fresh.core = s.core;
  fresh.device = s.device;
  fresh.deviceAccessor = s.deviceAccessor;
  fresh.services = s.services;
  fresh.forcedFormat = s.forcedFormat;
  s = std::move(fresh);
}

// Objects of the previous device go with it; the new one gets its own.
void RecreateDeviceObjects(TextState& s) {
  // Before construction there is nothing to recreate. Constructor and PassCoreData pick up the
  // device later.
  if (!s.constructed) return;
  // Released even when no device follows, so nothing made on the previous device outlives the
  // switch.
  ReleaseDeviceObjects(s);
  if (!GetDevice() || !s.core) return;
  s.textFormat = ChooseTextFormat();
  if (s.fontPending) return;  // made with the glyphs
  CreateAtlasTexture(s);
  CreateTextDeviceObjects(s);
}

}  // namespace

// A function-local static, so the state exists from first use. This covers SetDevice,
// SetConsoleServices and PassCoreData calls made before Constructor runs.
TextState& State() {
  static TextState state;
  return state;
}
CoreData* Core() { return State().core; }
const ConsoleServices& Services() { return State().services; }
void SetConsoleServices(const ConsoleServices& services) { State().services = services; }

void SetDevice(gfx::Device* device) {
  TextState& s = State();
  // Setting the same device again does nothing, so its objects are not released and rebuilt.
  if (device == s.device) return;
  s.device = device;
  RecreateDeviceObjects(s);
}
gfx::Device* GetDevice() {
  const TextState& s = State();
  if (s.device) return s.device;
  // A directly set device wins. Otherwise the accessor is asked on each call, so the result
  // follows whatever device it reports now.
  return s.deviceAccessor ? s.deviceAccessor() : nullptr;
}

void SetDeviceAccessor(gfx::Device* (*accessor)()) {
  TextState& s = State();
  s.deviceAccessor = accessor;
  RecreateDeviceObjects(s);
}

namespace {

void ClearScreenThroughDisplay(uint32_t colour) {
  // Passes red, green and blue from bits 16–23, 8–15 and 0–7 and drops alpha. For example,
  // 0xFF102030 gives 16, 32, 48.
  display::ClearScreenToColour(int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF));
}

void ClearTypedTextThroughCore() { zarvo::ClearTypedText(); }
int PumpThroughCore() { return zarvo::ProcessMessagesAndUpdate(); }
void DrawFrameThroughCore() { zarvo::RenderFrameOnly(); }

// Binds the display's device and the core's services the console uses, where nobody bound
// others; the 2D module's copy and box fill only while that module runs (without it the
// console does not scroll).
void BindDefaults() {
  TextState& s = State();
  if (!s.deviceAccessor) s.deviceAccessor = &display::GetDisplayDevice;
  ConsoleServices& sv = s.services;
  if (!sv.ClearScreenToColour) sv.ClearScreenToColour = &ClearScreenThroughDisplay;
  // Also re-checked when it already holds the 2D module's own function. A default from an earlier
  // run is then dropped when that module no longer runs, while a function someone else bound is
  // kept.
  if (!sv.CopyArea || sv.CopyArea == &zarvo::CopyArea)
    sv.CopyArea = drawing::IsRunning() ? &zarvo::CopyArea : nullptr;
  if (!sv.DrawBox || sv.DrawBox == &zarvo::DrawBox) sv.DrawBox = drawing::IsRunning() ? &zarvo::DrawBox : nullptr;
  if (!sv.ClearTypedText) sv.ClearTypedText = &ClearTypedTextThroughCore;
  if (!sv.DisplayConstructed) sv.DisplayConstructed = &IsDisplayConstructed;
  if (!sv.DrawFrame) sv.DrawFrame = &DrawFrameThroughCore;
  if (!sv.ProcessMessagesAndUpdate) sv.ProcessMessagesAndUpdate = &PumpThroughCore;
}

}  // namespace

bool Constructor() {
  // Runs before the reset. StartAfresh keeps the accessor and services, so these bindings survive
  // it.
  BindDefaults();
  TextState& s = State();
  // A second construction without a destruction releases the old device objects first.
  if (s.constructed) ReleaseDeviceObjects(s);
  StartAfresh(s);
  s.constructed = true;
  // Shared data handed over before construction: build straight away.
  if (s.core) {
    // The format is chosen before the rebuild because the atlas texture is created in textFormat.
    // Without a core, PassCoreData builds the font later.
    s.textFormat = ChooseTextFormat();
    RebuildFont(s);
  }
  return true;
}

void Destructor() {
  TextState& s = State();
  if (s.constructed) ReleaseDeviceObjects(s);
  StartAfresh(s);
  // Cleared after StartAfresh, which would otherwise have carried it into the next run.
  s.core = nullptr;
}

void PassCoreData(CoreData* core, int mode) {
  TextState& s = State();
  s.core = core;
  if (!s.constructed) return;
  // Before construction only the pointer is stored. Constructor builds the font with it.
  s.textFormat = ChooseTextFormat();
  RebuildFont(s);
}

// The font selection survives a device reset; only device memory is released and rebuilt.
void RefreshD3D(int mode) {
  TextState& s = State();
  if (!s.constructed) return;
  // Mode 0 is the release half of a device reset, and any other value is the recreate half. The
  // atlas bitmap stays in the state, so recreating needs no glyph rebuild.
  if (mode == 0) {
    ReleaseDeviceObjects(s);
  } else {
    s.textFormat = ChooseTextFormat();
    if (s.fontPending) return;  // made with the glyphs
    CreateAtlasTexture(s);
    CreateTextDeviceObjects(s);
  }
}

void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Text);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
  // Engine start-up reaches the font choice and console printing through these two hooks.
  hooks.SelectTextFont = &SelectTextFontWithSet;  // the start-up font: face and character set
  hooks.PrintString = &PrintAtCursor;
}

void ForceTextFormat(uint32_t format) {
  TextState& s = State();
  s.forcedFormat = format;
  // Stored even outside a run, since StartAfresh carries forcedFormat into the next run. The
  // rebuild waits for a core.
  if (!s.constructed || !s.core) return;
  s.textFormat = ChooseTextFormat();
  RebuildFont(s);
}
uint32_t ForcedTextFormat() { return State().forcedFormat; }


// Outside a run these read 0 (null), not the defaults the next run starts from.
uint32_t TextFormat() {
  const TextState& s = State();
  return s.constructed ? uint32_t(s.textFormat) : 0;
}
const FontAtlas* Atlas() {
  TextState& s = State();
  if (!s.constructed) return nullptr;
  // EnsureFont runs first, so a pending font build is done before the atlas is read.
  // AtlasBuildCount does the same.
  EnsureFont(s);
  return &s.atlas;
}
int AtlasBuildCount() {
  TextState& s = State();
  if (!s.constructed) return 0;
  EnsureFont(s);
  return s.atlasBuilds;
}
uint32_t TextColour() {
  const TextState& s = State();
  return s.constructed ? s.textColour : 0;
}
uint32_t BackgroundColour() {
  const TextState& s = State();
  return s.constructed ? s.backColour : 0;
}

}  // namespace zarvo::text

namespace zarvo {
using namespace text;

void SelectTextFont(const char* name) {
  TextState& s = State();
  if (!s.constructed) return;
  s.faceName = FaceFrom(name);
  RebuildFont(s);
}

void SelectTextFontWithSet(const char* name, int characterSet) {
  TextState& s = State();
  if (!s.constructed) return;
  s.faceName = FaceFrom(name);
  s.charSet = characterSet;
  RebuildFont(s);
}

void ChooseTextSize(int size) {
  TextState& s = State();
  if (!s.constructed) return;
  // Clamped to 1–100 before the equality check. For example, 150 when the size is already 100
  // rebuilds nothing.
  size = std::clamp(size, 1, 100);
  if (size == s.size) return;
  s.size = size;
  RebuildFont(s);
}

}  // namespace zarvo

namespace zarvo::text {

namespace {
void SetStyle(bool bold, bool italic) {
  TextState& s = State();
  if (!s.constructed) return;
  // Every style call rebuilds the font, even when the style is unchanged. SetOpaque does the same.
  s.bold = bold;
  s.italic = italic;
  RebuildFont(s);
}
void SetOpaque(bool opaque) {
  TextState& s = State();
  if (!s.constructed) return;
  s.opaque = opaque;
  RebuildFont(s);
}
}  // namespace

}  // namespace zarvo::text

namespace zarvo {
using namespace text;

void UsePlainText() { SetStyle(false, false); }
void UseItalicText() { SetStyle(false, true); }
void UseBoldText() { SetStyle(true, false); }
void UseBoldItalicText() { SetStyle(true, true); }
void MakeTextBackgroundOpaque() { SetOpaque(true); }
void MakeTextBackgroundClear() { SetOpaque(false); }

void SetTextColour(int alpha, int red, int green, int blue) {
  TextState& s = State();
  if (!s.constructed) return;
  // Each component keeps only its low 8 bits, so red 300 gives 44. The value is packed as ARGB
  // with alpha in the top byte. Only the stored value changes, and no rebuild starts here.
  s.textColour = (uint32_t(uint8_t(alpha)) << 24) | (uint32_t(uint8_t(red)) << 16) |
                  (uint32_t(uint8_t(green)) << 8) | uint32_t(uint8_t(blue));
}

const char* QueryTextFont() {
  static ReturnedText returned;
  const TextState& s = State();
  return returned.Keep(s.constructed ? s.faceName : std::string());
}
int QueryTextSize() {
  const TextState& s = State();
  return s.constructed ? s.size : 0;
}
int QueryTextStyle() {
  const TextState& s = State();
  // Bold counts 2 and italic 1: plain is 0, italic 1, bold 2, bold italic 3.
  return s.constructed ? int(s.bold) * 2 + int(s.italic) : 0;
}
int QueryTextOpaque() { return State().constructed && State().opaque ? 1 : 0; }

int MeasureTextWidth(const char* text) {
  TextState& s = State();
  if (!s.constructed || !text) return 0;
  EnsureFont(s);
  int64_t width = 0;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    // Control codes 0–31 add nothing, and every other byte adds its glyph's advance. The sum is
    // kept in 64 bits and clamped, so a very long text gives INT32_MAX instead of wrapping.
    if (c > 31) width += s.atlas.advance[c];
  }
  return int(std::min<int64_t>(width, INT32_MAX));
}

int MeasureTextHeight(const char* text) {
  TextState& s = State();
  if (!s.constructed || !text) return 0;
  EnsureFont(s);
  int height = 0;
  for (const char* p = text; *p; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    // Gives the tallest glyph, not a sum. Newlines are skipped like other control codes, so a
    // two-line text measures as one line.
    if (c > 31) height = std::max(height, s.atlas.height[c]);
  }
  return height;
}

void ListFonts() {
  CoreData* core = Core();
  if (!core) return;
  QueryList& list = core->queryList;
  // Reset before the fill, so the list holds only the current families. hasEntries is false when
  // none come back.
  list.Reset();
  for (const std::string& name : fonts::ListFontFamilies()) list.Append(name);
  list.hasEntries = list.count > 0;
}

}  // namespace zarvo
