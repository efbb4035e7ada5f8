// Key and character translation between SDL and the Windows conventions programs expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::window {

// The virtual-key code of an SDL key (0 when it has none).
uint32_t SdlKeyToVirtualKey(int32_t sdlKeycode, int sdlScancode);
// The set-1 keyboard scan code Windows reports for a virtual key (bits 16-23 of lParam).
uint32_t VirtualKeyScanCode(uint32_t vk);
bool IsExtendedKey(uint32_t vk);
// A Unicode code point as a Windows-1252 character (0 when it has none).
int UnicodeToWindows1252(uint32_t codepoint);

// A Windows .cur file decoded to 32-bit ARGB pixels (one uint32 per pixel, top row first).
struct CursorImage {
  int width = 0, height = 0;
  int hotspotX = 0, hotspotY = 0;
  std::vector<uint32_t> pixels;
};
bool ReadCursorFile(const std::string& path, CursorImage& image);
bool DecodeCursor(const uint8_t* data, size_t size, CursorImage& image);

}  // namespace zarvo::window
