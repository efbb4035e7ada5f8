// Screenshots: what the window shows, at the window's own size, saved by the file's extension.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/errors.h"
#include "display/display_state.h"
#include "platform/gfx/texfile/texture_file.h"
#include "platform/window/window.h"
#include "zarvo/display.h"

namespace zarvo {
namespace {

using display::State;
using display::DisplayState;

constexpr ErrorCode kScreenshotFailed = kDisplayScreenshotNotSaved;

gfx::ImageFileFormat FormatForName(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  auto endsWith = [&](const char* ext) {
    const std::string e(ext);
    return lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
  };
  if (endsWith(".png")) return gfx::IFF_PNG;
  if (endsWith(".jpg") || endsWith(".jpeg")) return gfx::IFF_JPG;
  if (endsWith(".tga")) return gfx::IFF_TGA;
  if (endsWith(".dds")) return gfx::IFF_DDS;
  return gfx::IFF_BMP;
}

// Reads the picture the window shows (the kept front image) and writes it; false when
// nothing has been presented yet or the file cannot be written.
bool WriteScreenshot(const char* file) {
  DisplayState& s = State();
  if (!file || !*file || !s.device || !s.deviceWindow) return false;
  const window::Rect client = window::GetClientRect(s.deviceWindow);
  if (client.right <= 0 || client.bottom <= 0) return false;
  std::unique_ptr<gfx::Surface> copy;
  if (s.device->CreateOffscreenPlainSurface(uint32_t(client.right), uint32_t(client.bottom), gfx::FMT_A8R8G8B8,
                                            gfx::D3DPOOL_SYSTEMMEM, &copy) != gfx::D3D_OK ||
      s.device->GetFrontBufferData(0, copy.get()) != gfx::D3D_OK)
    return false;
  return gfx::SaveSurfaceToFile(file, FormatForName(file), copy.get(), nullptr) == gfx::D3D_OK;
}

const char* ScreenshotAtExitFile() {
  const char* file = std::getenv("ZARVO_SCREENSHOT");
  return file && *file ? file : nullptr;
}

}  // namespace

void display::ArmScreenshotAtExit() {
  // Programs end by returning from RunProgram without shutting the engine down, so the exit
  // itself must save. Registered once the display's state exists, the handler runs before it is
  // destroyed.
  static bool armed = false;
  if (armed || !ScreenshotAtExitFile()) return;
  armed = true;
  std::atexit(SaveScreenshotAtExit);
}

void display::SaveScreenshotAtExit() {
  const char* file = ScreenshotAtExitFile();
  // Without a device the engine has already shut down, and saved then.
  if (!file || !State().device) return;
  // Nobody can ask for an error code once the program has ended, so say it.
  if (!WriteScreenshot(file)) std::fprintf(stderr, "zarvo: could not save the last frame as %s\n", file);
}

void SaveScreenshot(const char* file) {
  if (!WriteScreenshot(file)) RaiseRuntimeError(kScreenshotFailed);
}

}  // namespace zarvo
