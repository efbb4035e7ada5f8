// CoreData: the one record of engine state shared by every module.
//
// The core owns it for the life of the process, zeroes it in PrepareEngine and hands its
// address to every module through PassCoreData.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo {

struct ErrorRecord;
namespace gfx {
class Surface;
}
namespace window {
struct Window;
}

// Shared enumeration results (display modes, adapters, fonts, files, devices...).
struct QueryRow {
  std::string text;
  int32_t values[4] = {0, 0, 0, 0};
  int32_t spare[4] = {0, 0, 0, 0};
};

struct QueryList {
  bool hasEntries = false;
  uint8_t kind[2] = {0, 0};  // set by the filling module
  int32_t count = 0;         // rows in use
  std::vector<QueryRow> rows;  // allocated rows (size() is the allocated count)

  // Makes row `index` usable: the first use allocates 256 rows; when index exceeds the
  // allocated count less 2 the array doubles, keeping the rows it has.
  QueryRow& Row(int index);
  // Empties the list (rows stay allocated).
  void Reset();
  // Appends a row and sets hasEntries.
  QueryRow& Append(const std::string& text, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);
  void Free();
};

struct CoreData {
  // Services the core fills at start-up.
  void (*AllocateString)(char** text, int size) = nullptr;
  int (*ProcessMessages)() = nullptr;
  void (*PrintString)(const char* text, bool lineFeed) = nullptr;
  void (*ResolveMediaPath)(char* name) = nullptr;  // buffer of 260 characters
  void (*PrepareMediaFile)(const char* name) = nullptr;
  void (*ReleaseMediaFile)(const char* name) = nullptr;
  void (*ChangeMouseCursor)(int index) = nullptr;

  ErrorRecord* errorRecord = nullptr;

  // Handles of modules built as separate libraries; always null in this engine.
  void* displayModule = nullptr;
  void* twoDModule = nullptr;
  void* spritesModule = nullptr;
  void* imagesModule = nullptr;
  void* objectsModule = nullptr;
  void* extraModule1 = nullptr;
  void* extraModule2 = nullptr;

  std::string programFolder;          // empty: media paths are relative to the working folder
  int32_t mediaKey = 0;               // 0: media files are used as they are
  const char* programFileName = nullptr;
  int32_t ProgressCode = 0;           // last checkpoint a loader passed (diagnostics)

  window::Window* mainWindow = nullptr;
  void* instance = nullptr;
  char* typedText = nullptr;          // characters typed since last cleared
  uint8_t activated = 0;

  int32_t windowWidth = 0, windowHeight = 0;
  int32_t WindowMode = 0;
  int32_t windowX = 0, windowY = 0;
  int32_t parentWindowId = 0;

  uint8_t mousePointerShown = 1;
  int32_t mouseX = 0, mouseY = 0;
  int32_t mouseButtons = 0;           // bit 0 left, bit 1 right

  int32_t displayWidth = 0, displayHeight = 0, displayDepth = 0;
  int32_t videoTargetRect[4] = {0, 0, 0, 0};  // left, top, right, bottom

  int32_t currentBitmap = 0;
  gfx::Surface* renderSurface = nullptr;
  gfx::Surface* backBufferSurface = nullptr;
  gfx::Surface* depthSurface = nullptr;

  int32_t textCursorX = 0, textCursorY = 0;
  uint32_t inkForeground = 0xFFFFFFFF, inkBackground = 0;

  int32_t cameraValue = 0;
  int32_t currentCamera = 0;
  uint32_t backdropColour = 0;

  QueryList queryList;

  int32_t fogFlag = 0;
  int32_t passIndex = 0, passCount = 1;
  int32_t passData[3] = {0, 0, 0};
  int32_t polygonsDrawn = 0, drawCalls = 0;

  uint8_t EscapeEndsProgram = 1;
};

}  // namespace zarvo
