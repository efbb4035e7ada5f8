// The text module's state object (internal to src/text).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/fonts.h"
#include "platform/gfx/formats.h"
#include "text/module.h"

namespace zarvo::text {

struct DeviceObjects;
struct DeviceObjectsDeleter {
  void operator()(DeviceObjects* objects) const;
};

struct TextState {
  // Bound from outside, before or during a run; all but the core's data outlast it.
  CoreData* core = nullptr;
  gfx::Device* device = nullptr;  // set directly; else the accessor's
  gfx::Device* (*deviceAccessor)() = nullptr;
  ConsoleServices services;
  uint32_t forcedFormat = 0;

  bool constructed = false;  // between Constructor and Destructor; commands do nothing outside

  // Font selection.
  std::string faceName = "fixedsys";
  int size = 12;
  bool bold = false, italic = false;
  int charSet = 0;
  int lastCharSet = 0;
  bool doubleByte = false;
  bool opaque = false;
  uint32_t textColour = 0xFFFFFFFF;
  uint32_t backColour = 0xFF000000;
  std::unique_ptr<fonts::Font> font;

  gfx::Format textFormat = gfx::FMT_A4R4G4B4;
  FontAtlas atlas;
  int atlasBuilds = 0;    // times the glyphs were laid out
  bool fontPending = false;  // the font changed; glyphs and atlas are built on first use
  std::string atlasKey;   // font parameters the atlas bitmap was drawn with

  // Tokeniser of FirstToken / NextToken.
  std::string tokenText;
  size_t tokenPos = 0;
  bool tokenActive = false;

  // Atlas texture, vertex buffer and state blocks; null without a device (text_render.cpp).
  std::unique_ptr<DeviceObjects, DeviceObjectsDeleter> objects;
};

TextState& State();
CoreData* Core();
const ConsoleServices& Services();
uint32_t ForcedTextFormat();

// font_atlas.cpp
void RebuildFont(TextState& s);
void EnsureFont(TextState& s);
void BuildFontAtlas(TextState& s);

// text_render.cpp
void ReleaseDeviceObjects(TextState& s);
void CreateAtlasTexture(TextState& s);
void CreateTextDeviceObjects(TextState& s);
void RenderTextString(TextState& s, int x, int y, const char* text);
gfx::Format ChooseTextFormat();
int MaxTextureWidth();

}  // namespace zarvo::text
