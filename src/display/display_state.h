// The display module's state, shared by its source files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/coredata.h"
#include "display/module.h"
#include "platform/window/window.h"
#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"

namespace zarvo::display {

struct DisplayModeEntry {
  uint32_t width = 0, height = 0, refreshRate = 0;
  uint32_t format = 0;
};

struct AdapterRecord {
  std::string name;  // the adapter identifier's description, at most 255 characters
  gfx::DeviceCaps caps;
  gfx::AdapterIdentifier identifier;
  gfx::DisplayMode currentMode;
  std::vector<DisplayModeEntry> modes;
};

struct WindowSettings {
  std::string title;
  bool titleStored = false;
  uint32_t style = 0;
  int showCommand = 10;  // SW_SHOWDEFAULT
  int width = 0, height = 0;
  int borderWidth = 0, borderHeight = 0;
  bool bordersMeasured = false;
};

struct BackBufferLock {
  gfx::Surface* surface = nullptr;
  uint8_t* pointer = nullptr;
  int width = 0, height = 0, depth = 0, pitch = 0;
};

struct DisplayState {
  CoreData* core = nullptr;
  std::unique_ptr<gfx::Direct3D> d3d;
  std::unique_ptr<gfx::Device> device;
  std::vector<AdapterRecord> adapters;
  int selectedAdapter = 0;
  gfx::PresentParameters params;
  bool paramsBuilt = false;

  // Display settings.
  int width = 0, height = 0, depth = 0;
  int windowed = 1;
  uint32_t behaviourFlags = 0;
  bool lockable = false;
  gfx::Format desktopFormat = gfx::FMT_X8R8G8B8;
  gfx::Format backBufferFormat = gfx::FMT_UNKNOWN;
  gfx::Format depthStencilFormat = gfx::FMT_UNKNOWN;
  int excessWidth = 0, excessHeight = 0;
  int presentInterval = 0;
  uint32_t lastEnumeratedFormat = gfx::FMT_A2R10G10B10;

  // Flags.
  bool inScene = false;
  bool frameBegun = false;
  bool deviceLost = false;
  bool firstCreationDone = false;
  bool softwareFallback = false;

  window::Window* deviceWindow = nullptr;

  WindowSettings windowSettings;
  BackBufferLock lock;
  int gamma[3] = {255, 255, 255};

  PresentObserver presentObserver = nullptr;

  // Frame counter.
  int framesSinceMeasurement = 0;
  double lastMeasurementSeconds = 0;
  double fps = 0;
};

DisplayState& State();
// Fits the main window to the display after each creation.
void FitWindowToDisplay();
// Applies the stored window settings to the main window (full form).
void ApplyWindowSettings();

}  // namespace zarvo::display
