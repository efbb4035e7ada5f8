// ModuleHooks: the core's table of module entry points and per-frame functions.
//
// PrepareEngine fills it by calling every module's Register (module_table.cpp). A module that
// is not built leaves its entries null; every call site tests a hook before calling it.
#pragma once

#include <cstdint>

#include "core/module.h"

namespace zarvo {

// Modules in the order StartModules constructs them.
enum class ModuleId : int {
  Display,
  TwoD,
  Text,
  Images,
  Sprites,
  Input,
  Sounds,
  Music,
  Files,
  MemoryBlocks,
  Bitmaps,
  // The 3D modules.
  Cameras,
  Lights,
  Terrain,
  Objects,
  Maths,
  Count
};
constexpr int kModuleCount = static_cast<int>(ModuleId::Count);

struct ModuleHooks {
  ModuleEntry modules[kModuleCount];
  bool present[kModuleCount] = {};

  // A module's Register marks it present and fills the entry this returns.
  ModuleEntry& Add(ModuleId id) {
    present[static_cast<int>(id)] = true;
    return modules[static_cast<int>(id)] = ModuleEntry{};
  }

  // Display functions the core calls directly.
  bool (*CreateDisplay)(int width, int height, int depth, int mode) = nullptr;  // mode: 0 windowed, 1 full screen
  void (*OverrideWindow)(void* window) = nullptr;
  void (*EndFrameScene)() = nullptr;
  void (*PresentFrame)() = nullptr;
  void (*BeginFrameScene)() = nullptr;
  void (*ClearScreenToColour)(uint32_t colour) = nullptr;
  void (*LeaveFullScreen)() = nullptr;

  // Images: called right after the image module gets CoreData.
  void (*LinkSpriteModule)() = nullptr;
  void (*SetImageColorKey)(int red, int green, int blue) = nullptr;

  // Text: selecting the start-up font, and the console printer behind CoreData::PrintString.
  void (*SelectTextFont)(const char* face, int size) = nullptr;
  void (*PrintString)(const char* text, bool lineFeed) = nullptr;

  // Frame hooks, in the order DrawFrame calls them.
  void (*InputFrameHook)() = nullptr;
  void (*ObjectsPreUpdate)() = nullptr;
  void (*ObjectsPostUpdate)() = nullptr;
  void (*SaveSpriteBackdrop)() = nullptr;
  void (*DrawSprites)() = nullptr;
  void (*RestoreSpriteBackdrop)() = nullptr;
  void (*BeginCameraPasses)(int skip2D) = nullptr;
  int (*GetRenderCameraIndex)() = nullptr;
  int (*NextCameraPass)(int nextEnabled) = nullptr;
  int (*GetNextCameraIndex)() = nullptr;  // the camera after the render camera, or -1
  void (*BeginStencilEffects)() = nullptr;
  void (*CameraPassHook)() = nullptr;
  void (*DrawTerrains)(int pass) = nullptr;
  void (*DrawObjectsMainPass)() = nullptr;
  void (*DrawObjectsSortedPass)() = nullptr;
  void (*EndStencilEffects)() = nullptr;
  void (*DrawObjectsOverlayPass)() = nullptr;

  // Per-pump updates, in this order.
  void (*MusicUpdate)() = nullptr;
  void (*UpdateSounds)() = nullptr;

  ModuleEntry& Module(ModuleId id) { return modules[static_cast<int>(id)]; }
};

// Fills the table with every module built into the engine (module_table.cpp).
void FillModuleHooks(ModuleHooks& hooks);

}  // namespace zarvo
