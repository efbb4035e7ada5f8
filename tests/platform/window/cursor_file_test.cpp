// Windows .cur files decoded into cursor pictures, and what the window stand-in does with
// broken ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/window/keymap.h"
#include "platform/window/messages.h"

namespace zarvo::window {
namespace {

void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(x & 0xFF);
  v.push_back(x >> 8);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 0xFF);
}

// A 1-bit 8 x 8 cursor with hotspot (3, 5): a black-and-white palette, the top row white,
// everything else black, and the right half of every row transparent through the AND mask.
std::vector<uint8_t> MakeCursor() {
  std::vector<uint8_t> f;
  Put16(f, 0);
  Put16(f, 2);  // cursor
  Put16(f, 1);  // one image
  const uint32_t dibSize = 40 + 8 + 8 * 4 + 8 * 4;
  f.push_back(8);  // width
  f.push_back(8);  // height
  f.push_back(2);
  f.push_back(0);
  Put16(f, 3);  // hotspot x
  Put16(f, 5);  // hotspot y
  Put32(f, dibSize);
  Put32(f, 22);  // offset of the DIB
  Put32(f, 40);
  Put32(f, 8);
  Put32(f, 16);  // doubled height: colour bits and mask
  Put16(f, 1);
  Put16(f, 1);  // bits per pixel
  for (int i = 0; i < 6; ++i) Put32(f, 0);  // compression .. important colours
  Put32(f, 0x00000000);                      // palette 0: black
  Put32(f, 0x00FFFFFF);                      // palette 1: white
  for (int row = 0; row < 8; ++row) Put32(f, row == 7 ? 0xFF : 0x00);  // bottom-up: last row is the top
  for (int row = 0; row < 8; ++row) Put32(f, 0x0F);                    // AND mask: right half transparent
  return f;
}

TEST(CursorFile, DecodesPixelsMaskAndHotspot) {
  const std::vector<uint8_t> file = MakeCursor();
  CursorImage image;
  ASSERT_TRUE(DecodeCursor(file.data(), file.size(), image));
  EXPECT_EQ(image.width, 8);
  EXPECT_EQ(image.height, 8);
  EXPECT_EQ(image.hotspotX, 3);
  EXPECT_EQ(image.hotspotY, 5);
  EXPECT_EQ(image.pixels[0], 0xFFFFFFFFu);          // top row, left half: white
  EXPECT_EQ(image.pixels[7], 0u);                   // right half: transparent
  EXPECT_EQ(image.pixels[8 * 3 + 1], 0xFF000000u);  // below: black
}

TEST(CursorFile, BrokenFilesAreRefused) {
  const std::vector<uint8_t> good = MakeCursor();
  for (size_t length = 0; length < good.size(); ++length) {
    CursorImage image;
    EXPECT_FALSE(DecodeCursor(good.data(), length, image)) << length;
  }
  std::vector<uint8_t> icon = good;
  icon[2] = 1;  // an icon, not a cursor
  CursorImage image;
  EXPECT_FALSE(DecodeCursor(icon.data(), icon.size(), image));
  std::vector<uint8_t> farOffset = good;
  farOffset[18] = 0xFF;
  farOffset[19] = 0xFF;
  EXPECT_FALSE(DecodeCursor(farOffset.data(), farOffset.size(), image));
  EXPECT_FALSE(ReadCursorFile("no-such-cursor.cur", image));
}

TEST(KeyTranslation, VirtualKeysScanCodesAndCharacters) {
  EXPECT_EQ(VirtualKeyScanCode('A'), 0x1Eu);
  EXPECT_EQ(VirtualKeyScanCode(VK_ESCAPE), 0x01u);
  EXPECT_EQ(VirtualKeyScanCode(VK_SPACE), 0x39u);
  EXPECT_EQ(VirtualKeyScanCode(VK_F1), 0x3Bu);
  EXPECT_TRUE(IsExtendedKey(VK_LEFT));
  EXPECT_FALSE(IsExtendedKey('A'));
  EXPECT_EQ(UnicodeToWindows1252('a'), 'a');
  EXPECT_EQ(UnicodeToWindows1252(0xE9), 0xE9);    // e acute
  EXPECT_EQ(UnicodeToWindows1252(0x20AC), 0x80);  // euro sign
  EXPECT_EQ(UnicodeToWindows1252(0x4E2D), 0);     // no Windows-1252 character
}

}  // namespace
}  // namespace zarvo::window
