/*
 * Converts between SDL keys and Windows key conventions, and decodes the first image of a .cur
 * file into top-down ARGB pixels. Letters, digits and function keys are mapped by their offset
 * from the start of a range, and all other keys go through a switch; any key with no mapping gives
 * 0. The window code calls these in order: SdlKeyToVirtualKey picks the virtual key, then
 * VirtualKeyScanCode and IsExtendedKey fill the key message's lParam bits. ReadCursorFile loads at
 * most 1 MiB and hands the bytes to DecodeCursor. DecodeCursor checks every offset and size
 * against the buffer before it reads any pixel.
 */
#include "platform/window/keymap.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/window/messages.h"

namespace zarvo::window {

uint32_t SdlKeyToVirtualKey(int32_t key, int scancode) {
  // SDL letter keycodes are the lowercase letters, while virtual keys use uppercase, so the offset
  // is added to 'A': SDLK_c gives 'A' + 2 = 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  // SDL numbers F13 to F24 apart from F1 to F12, so the offset restarts at VK_F1 + 12: SDLK_F15
  // gives 0x70 + 12 + 2 = 0x7E.
  if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + (key - SDLK_F13);
  // SDL places keypad 0 after keypad 9, so only 1 to 9 are mapped by offset (SDLK_KP_3 gives
  // 0x63), and keypad 0 is handled in the switch.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    // Keypad Enter and the main Enter give the same code, and IsExtendedKey does not tell them
    // apart either.
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    // Left and right modifier keys both give the generic VK_SHIFT, VK_CONTROL or VK_MENU, never
    // the left- or right-specific codes.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: break;
  }
  (void)scancode;
  // A result of 0 means the key has no virtual key, and the window code drops such key events.
  return 0;
}

uint32_t VirtualKeyScanCode(uint32_t vk) {
  // Set-1 make codes of the US layout; extended keys share codes with the keypad.
  static const char* const kLetters = "\x1e\x30\x2e\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1f\x14\x16\x2f\x11\x2d\x15\x2c";
  // Letters do not follow scan-code order, so they are looked up in kLetters by vk - 'A'. The cast
  // to uint8_t keeps bytes above 0x7F from turning negative through char.
  if (vk >= 'A' && vk <= 'Z') return static_cast<uint8_t>(kLetters[vk - 'A']);
  // The digit row takes consecutive codes from 0x02, so '5' gives 0x06, and '0' comes after '9' at
  // 0x0B.
  if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
  if (vk == '0') return 0x0B;
  // F1 to F10 are consecutive from 0x3B (F4 gives 0x3E). F11 and F12 lie elsewhere and are handled
  // in the switch; F13 and above give 0.
  if (vk >= VK_F1 && vk <= VK_F1 + 9) return 0x3B + (vk - VK_F1);
  switch (vk) {
    case VK_F1 + 10: return 0x57;
    case VK_F1 + 11: return 0x58;
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: return 0x1D;
    case VK_SHIFT: return 0x2A;
    case VK_MENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_NUMLOCK: return 0x45;
    case VK_SCROLL: return 0x46;
    // Each navigation key shares its scan code with the keypad digit in the same position. Only
    // the extended flag (bit 24 of lParam) tells the two apart.
    case VK_HOME: case VK_NUMPAD0 + 7: return 0x47;
    case VK_UP: case VK_NUMPAD0 + 8: return 0x48;
    case VK_PRIOR: case VK_NUMPAD0 + 9: return 0x49;
    case VK_SUBTRACT: return 0x4A;
    case VK_LEFT: case VK_NUMPAD0 + 4: return 0x4B;
    case VK_NUMPAD0 + 5: return 0x4C;
    case VK_RIGHT: case VK_NUMPAD0 + 6: return 0x4D;
    case VK_ADD: return 0x4E;
    case VK_END: case VK_NUMPAD0 + 1: return 0x4F;
    case VK_DOWN: case VK_NUMPAD0 + 2: return 0x50;
    case VK_NEXT: case VK_NUMPAD0 + 3: return 0x51;
    case VK_INSERT: case VK_NUMPAD0: return 0x52;
    case VK_DELETE: case VK_DECIMAL: return 0x53;
    case VK_MULTIPLY: return 0x37;
    // VK_DIVIDE and VK_OEM_2 both give 0x35; only VK_DIVIDE is marked as extended.
    case VK_DIVIDE: return 0x35;
    case VK_OEM_1: return 0x27;
    case VK_OEM_PLUS: return 0x0D;
    case VK_OEM_COMMA: return 0x33;
    case VK_OEM_MINUS: return 0x0C;
    case VK_OEM_PERIOD: return 0x34;
    case VK_OEM_2: return 0x35;
    case VK_OEM_3: return 0x29;
    case VK_OEM_4: return 0x1A;
    case VK_OEM_5: return 0x2B;
    case VK_OEM_6: return 0x1B;
    case VK_OEM_7: return 0x28;
    case VK_LWIN: return 0x5B;
    case VK_RWIN: return 0x5C;
    case VK_APPS: return 0x5D;
    // Keys not listed here, such as VK_PAUSE and VK_SNAPSHOT, give 0.
    default: return 0;
  }
}

// The window code sets lParam bit 24 for every key this returns true for. VK_RETURN is not among
// them, so keypad Enter is reported like the main Enter.
bool IsExtendedKey(uint32_t vk) {
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_DIVIDE: case VK_LWIN: case VK_RWIN:
    case VK_APPS: case VK_NUMLOCK:
      return true;
    default:
      return false;
  }
}

int UnicodeToWindows1252(uint32_t cp) {
  // Code points below 0x80 and from 0xA0 to 0xFF have the same value in Windows-1252, so they are
  // returned unchanged.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // kHigh[i] is the code point whose Windows-1252 byte is 0x80 + i. A zero marks a byte with no
  // character, and the search skips those entries.
  static const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Linear search over the 32 entries: 0x20AC is entry 0 and gives 0x80, and 0x0178 is entry 31
  // and gives 0x9F.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] && kHigh[i] == cp) return 0x80 + i;
  // The code points 0x80 to 0x9F themselves, and any code point not in the table, give 0;
  // QueueTypedText drops those.
  return 0;
}

// ---- .cur files --------------------------------------------------------------------------

namespace {

// Little-endian readers. The caller must make sure the bytes lie inside the buffer before calling
// them.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is widened before the shift, so a byte of 0x80 or more cannot shift into the sign
// bit of an int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

}  // namespace

// A .cur file holds a directory of images; the first one is used. Each image is a DIB
// (BITMAPINFOHEADER with the height doubled: colour bits, then a 1-bit AND mask) of 1, 4, 8,
// 24 or 32 bits per pixel.
bool DecodeCursor(const uint8_t* data, size_t size, CursorImage& image) {
  // The 6-byte header must hold reserved 0, type 2 and a nonzero image count, and the buffer must
  // also hold one 16-byte directory entry. Only that first entry is ever read.
  if (size < 6 + 16 || U16(data) != 0 || U16(data + 2) != 2 || U16(data + 4) == 0) return false;
  const uint8_t* entry = data + 6;
  // Bytes 8 and 12 of the directory entry give the image's length and offset; bytes 4 and 6 give
  // the hotspot.
  const uint32_t bytes = U32(entry + 8), offset = U32(entry + 12);
  // offset < size is tested first so that size - offset cannot underflow. 40 is the size of the
  // smallest BITMAPINFOHEADER.
  if (offset >= size || bytes > size - offset || bytes < 40) return false;
  const uint8_t* dib = data + offset;
  const uint32_t headerSize = U32(dib);
  const int32_t width = static_cast<int32_t>(U32(dib + 4));
  const int32_t height2 = static_cast<int32_t>(U32(dib + 8));
  const int bpp = U16(dib + 14);
  const uint32_t compression = U32(dib + 16);
  // Only uncompressed images are accepted.
  if (headerSize < 40 || headerSize > bytes || compression != 0) return false;
  // height2 counts the colour rows plus the mask rows, so a stored 64 means 32 rows. These limits
  // keep the allocation and the size sum below small.
  if (width <= 0 || width > 256 || height2 <= 0 || height2 > 512) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  const int height = height2 / 2;
  // A stored height of 1 halves to 0 and is rejected here.
  if (height <= 0) return false;
  uint32_t colours = U32(dib + 32);
  // A colour count of 0, or one above 2^bpp, is taken as the full palette: 8 bpp gives 256
  // entries, or 1024 bytes.
  if (bpp <= 8 && (colours == 0 || colours > (1u << bpp))) colours = 1u << bpp;
  // True-colour images have no palette here, so their colour bits start right after the header.
  if (bpp > 8) colours = 0;
  const size_t paletteBytes = size_t(colours) * 4;
  // Each row is padded to 4 bytes: width 32 at 24 bpp gives ((768 + 31) / 32) * 4 = 96 bytes, and
  // width 10 at 1 bpp gives 4.
  const size_t xorStride = ((size_t(width) * bpp + 31) / 32) * 4;
  // The AND mask always has 1 bit per pixel, with rows padded the same way.
  const size_t andStride = ((size_t(width) + 31) / 32) * 4;
  // Example: 32x32 at 4 bpp with a 40-byte header needs 40 + 64 + 16*32 + 4*32 = 744 bytes, which
  // must fit within the entry's byte count.
  const size_t need = headerSize + paletteBytes + xorStride * height + andStride * height;
  if (need > bytes) return false;
  const uint8_t* palette = dib + headerSize;
  const uint8_t* xorBits = palette + paletteBytes;
  const uint8_t* andBits = xorBits + xorStride * height;

  // All checks are done before image is first written, so when the function returns false the
  // caller's image is unchanged.
  image.width = width;
  image.height = height;
  // The hotspot is clamped into the image, so it always names a pixel inside it.
  image.hotspotX = std::min<int>(U16(entry + 4), width - 1);
  image.hotspotY = std::min<int>(U16(entry + 6), height - 1);
  image.pixels.assign(size_t(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = xorBits + xorStride * (height - 1 - y);  // rows are stored bottom-up
    const uint8_t* mask = andBits + andStride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t argb = 0;
      if (bpp == 32) {
        const uint8_t* p = row + x * 4;
        // 32-bit pixels are stored as B, G, R, A and keep their own alpha.
        argb = (uint32_t(p[3]) << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
      } else if (bpp == 24) {
        const uint8_t* p = row + x * 3;
        argb = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
      } else {
        // At 4 bpp the high nibble holds the even pixel; at 1 bpp the most significant bit comes
        // first.
        uint32_t index = 0;
        if (bpp == 8) index = row[x];
        else if (bpp == 4) index = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
        else index = (row[x / 8] >> (7 - (x & 7))) & 1;
        // An index past a short palette falls back to entry 0 instead of reading outside the
        // palette.
        if (index >= colours) index = 0;
        const uint8_t* c = palette + index * 4;
        argb = 0xFF000000u | (c[2] << 16) | (c[1] << 8) | c[0];
      }
      const bool transparent = (mask[x / 8] >> (7 - (x & 7))) & 1;
      // 32-bit images take transparency from their alpha, so the mask applies only to the other
      // depths. A masked pixel becomes 0, fully transparent.
      if (bpp != 32 && transparent) argb = 0;
      image.pixels[size_t(y) * width + x] = argb;
    }
  }
  return true;
}

bool ReadCursorFile(const std::string& path, CursorImage& image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // The size comes from seeking to the end. An empty file, a failed tellg (which returns -1) and
  // any file over 1 MiB are refused before any memory is allocated.
  if (size <= 0 || size > (1 << 20)) return false;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // A short read fails the whole load, and image is left untouched.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
  return DecodeCursor(bytes.data(), bytes.size(), image);
}

}  // namespace zarvo::window
