// The text module: a font rendered into a texture atlas, text drawing, console printing at
// the text cursor, and the engine's string functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/module.h"
#include "zarvo/text.h"

namespace zarvo {
struct CoreData;
struct ErrorRecord;
namespace gfx {
class Device;
}
}  // namespace zarvo

namespace zarvo::text {

// Entry points.
bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
void Register(ModuleHooks& hooks);

// The device text is drawn with: the one set directly, else the one the accessor gives (the
// constructor binds the display module's accessor when none was given).
void SetDevice(gfx::Device* device);
void SetDeviceAccessor(gfx::Device* (*accessor)());
gfx::Device* GetDevice();

// Functions of other modules the console uses; any may be null. The constructor fills the
// empty ones with the core's and the display's.
struct ConsoleServices {
  void (*ClearScreenToColour)(uint32_t colour) = nullptr;
  void (*CopyArea)(int dx, int dy, int width, int height, int sx, int sy) = nullptr;
  void (*DrawBox)(int left, int top, int right, int bottom) = nullptr;  // fills with the ink foreground
  void (*ClearTypedText)() = nullptr;
  bool (*DisplayConstructed)() = nullptr;
  void (*DrawFrame)() = nullptr;
  int (*ProcessMessagesAndUpdate)() = nullptr;  // 1 when a quit was seen
};
void SetConsoleServices(const ConsoleServices& services);

// The atlas as laid out by the last build (exposed for tests and diagnostics).
struct GlyphRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};
struct FontAtlas {
  int size = 0;        // S: the atlas is S x S
  float scale = 1.0f;  // below 1 when S had to be reduced to the device's limit
  std::array<GlyphRect, 256> GlyphTable{};
  std::array<int, 256> advance{};
  std::array<int, 256> height{};
  std::vector<uint8_t> bitmap;  // S x S, 32-bit B, G, R, X, top-down, white glyphs on black
};
const FontAtlas* Atlas();
// Test hook: use this atlas format when the device accepts it (0: the usual choice).
void ForceTextFormat(uint32_t format);
uint32_t TextFormat();
int AtlasBuildCount();
uint32_t TextColour();
uint32_t BackgroundColour();

void PrintAtCursor(const char* text, bool lineFeed);

}  // namespace zarvo::text
