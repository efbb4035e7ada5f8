#include "core/engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core_state.h"
#include "core/error_reports.h"
#include "platform/sys/call_stack.h"
#include "platform/timing/clock.h"
#include "platform/window/video_start.h"
#include "platform/window/window.h"

namespace zarvo {
namespace core {

CoreState& State() {
  static CoreState state;
  return state;
}

CoreData& Core() {
  static CoreData core;
  return core;
}

ModuleHooks& Hooks() {
  static ModuleHooks hooks;
  return hooks;
}

namespace {

// The string service: size > 0 allocates that many zeroed bytes into *text; size 0 frees it.
// Texts handed out this way are freed by whoever asked for them through the same service.
void AllocateString(char** text, int size) {
  if (!text) return;
  if (size > 0) {
    *text = static_cast<char*>(std::calloc(static_cast<size_t>(size), 1));
  } else {
    std::free(*text);
    *text = nullptr;
  }
}

int ProcessMessagesService() { return ProcessMessages(); }

void PrintStringService(const char* text, bool lineFeed) {
  if (Hooks().PrintString) Hooks().PrintString(text, lineFeed);
}

void ChangeMouseCursorService(int index) { ChangeMouseCursor(index); }

constexpr size_t kPathBuffer = 260;

// A media file is looked for as named (relative names from the current folder), then in the
// current folder's "media" folder, then beside the program and in its "media" folder, so that
// a program finds its media from wherever it is started. The first that exists is used;
// where none does, the name is left as given and the paths tried are noted for the error.
void ResolveMediaPath(char* name) {
  if (!name) return;
  const CoreData& core = Core();
  FileLookup lookup;
  lookup.given = name;
  lookup.tried.push_back(name);
  if (name[0] != '/') {
    lookup.tried.push_back(std::string("media/") + name);
    if (!core.programFolder.empty()) {
      lookup.tried.push_back(core.programFolder + "/" + name);
      lookup.tried.push_back(core.programFolder + "/media/" + name);
    }
  }
  for (const std::string& path : lookup.tried) {
    if (path.size() >= kPathBuffer) continue;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      std::memcpy(name, path.c_str(), path.size() + 1);
      lookup.found = path;
      break;
    }
  }
  NoteFileLookup(lookup);
}

// With a media key of 0 (always, in this engine) media files are used as they are.
void PrepareMediaFile(const char*) {}
void ReleaseMediaFile(const char*) {}

void ConstructModule(ModuleId id, bool sprites) {
  ModuleHooks& hooks = Hooks();
  const int i = static_cast<int>(id);
  if (!hooks.present[i]) return;
  ModuleEntry& m = hooks.modules[i];
  State().started[i] = true;
  if (m.Constructor) m.Constructor();
  if (sprites) {
    if (m.PassCoreData) m.PassCoreData(&Core(), 0);
    if (m.SetErrorHandler) m.SetErrorHandler(Core().errorRecord);
  } else {
    if (m.SetErrorHandler) m.SetErrorHandler(Core().errorRecord);
    if (m.PassCoreData) m.PassCoreData(&Core(), 0);
  }
}

void StartModules() {
  ModuleHooks& hooks = Hooks();
  // The display is already constructed; its second pass takes the string service, clears
  // the screen and acquires the back buffer.
  State().started[static_cast<int>(ModuleId::Display)] = true;
  if (auto pass = hooks.Module(ModuleId::Display).PassCoreData) pass(&Core(), 1);

  ConstructModule(ModuleId::TwoD, false);
  if (!State().started[static_cast<int>(ModuleId::Text)]) ConstructModule(ModuleId::Text, false);
  ConstructModule(ModuleId::Images, false);
  if (hooks.present[static_cast<int>(ModuleId::Images)]) {
    if (hooks.LinkSpriteModule) hooks.LinkSpriteModule();
    if (hooks.SetImageColorKey) hooks.SetImageColorKey(0, 0, 0);
  }
  ConstructModule(ModuleId::Sprites, true);
  for (ModuleId id : {ModuleId::Input, ModuleId::Sounds, ModuleId::Music, ModuleId::Files, ModuleId::MemoryBlocks,
                      ModuleId::Bitmaps, ModuleId::Cameras, ModuleId::Lights, ModuleId::Terrain, ModuleId::Objects,
                      ModuleId::Maths})
    ConstructModule(id, false);
}

void DestroyModule(ModuleId id) {
  ModuleHooks& hooks = Hooks();
  const int i = static_cast<int>(id);
  if (!hooks.present[i] || !State().started[i]) return;
  if (auto destructor = hooks.modules[i].Destructor) destructor();
}

void LoadCursors() {
  CoreState& s = State();
  s.cursors.fill(nullptr);
  s.cursors[0] = window::LoadCursorFromFile("arrow.cur");
  if (!s.cursors[0]) s.cursors[0] = window::SystemArrowCursor();
  s.cursors[1] = window::LoadCursorFromFile("hourglass.cur");
  if (!s.cursors[1]) s.cursors[1] = window::SystemWaitCursor();
  for (int i = 2; i < 32; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "pointer%d.cur", i);
    s.cursors[i] = window::LoadCursorFromFile(name);
  }
}

void FreeCursors() {
  CoreState& s = State();
  window::SetCursor(nullptr);
  for (window::Cursor*& c : s.cursors) {
    window::DestroyCursor(c);  // system cursors are left alone
    c = nullptr;
  }
  s.currentCursor = nullptr;
}

}  // namespace
}  // namespace core

using core::Core;
using core::Hooks;
using core::State;

CoreData* GetCoreData() { return &Core(); }
ModuleHooks& GetModuleHooks() { return Hooks(); }
bool IsDisplayConstructed() { return State().displayConstructed; }
bool IsDisplayReady() { return State().displayReady; }
bool IsModuleStarted(ModuleId id) { return State().started[static_cast<int>(id)]; }

void SetCoreErrorRecord(ErrorRecord* record) {
  SetErrorHandler(record);
  Core().errorRecord = record;
}

void PrepareEngine() {
  Core() = CoreData{};
  CoreData& core = Core();
  core.inkForeground = 0xFFFFFFFF;
  core.inkBackground = 0;
  core.passIndex = 0;
  core.passCount = 1;
  core.EscapeEndsProgram = 1;
  core.mousePointerShown = 1;
  core.programFolder = sys::ProgramFolder();
  ForgetPrintedErrors();
  ErrorRecord keep = State().programErrorRecord;
  State() = core::CoreState{};
  State().programErrorRecord = keep;
  FillModuleHooks(Hooks());
}

namespace core {
namespace {

// The window's size for the mode: the display size (mode 0 and 1), the work area (mode 2) or
// the whole screen (3 and above).
void SizeWindowForMode(int mode, int width, int height, int depth) {
  CoreData& core = Core();
  CoreState& s = State();
  s.screenWidth = window::GetScreenWidth();
  s.screenHeight = window::GetScreenHeight();
  core.windowWidth = core.displayWidth = width;
  core.windowHeight = core.displayHeight = height;
  core.displayDepth = depth;
  core.windowX = core.windowY = 0;
  if (mode == 2) {
    const window::Rect area = window::GetWorkArea();
    core.windowWidth = area.right - area.left;
    core.windowHeight = area.bottom - area.top;
  } else if (mode >= 3) {
    core.windowWidth = s.screenWidth;
    core.windowHeight = s.screenHeight;
  }
}

uint32_t WindowStyleForMode(int mode) {
  if (mode == 0 || (mode >= 2 && mode <= 4)) return window::WS_POPUP;
  if (mode == 1) return window::WS_OVERLAPPEDWINDOW;
  return 0;
}

// Cursors, the window class (named after the title) and, for a framed window, its centred
// place on the screen. Returns the class name.
std::string PrepareWindowClass(int mode, const std::string& windowName) {
  CoreData& core = Core();
  CoreState& s = State();
  LoadCursors();
  const std::string className = windowName + "12345";
  if (!core.mainWindow) {
    window::RegisterWindowClass(className, EngineWindowProc);
    s.className = className;
  }
  ChangeMouseCursor(0);
  if (mode == 1) {
    core.windowX = (s.screenWidth - core.windowWidth) / 2;
    core.windowY = (s.screenHeight - core.windowHeight) / 2;
  }
  return className;
}

// An adopted window keeps itself and takes the engine's procedure; otherwise the engine makes
// its own.
bool CreateMainWindow(int mode, void* instance, const std::string& className, const std::string& windowName) {
  CoreData& core = Core();
  core.instance = instance;
  if (core.mainWindow) {
    window::SetWindowProc(core.mainWindow, EngineWindowProc);
    return true;
  }
  core.mainWindow = window::CreateWindow(className, windowName, WindowStyleForMode(mode), core.windowX, core.windowY,
                                         core.windowWidth, core.windowHeight);
  return core.mainWindow != nullptr;
}

bool ConstructDisplay() {
  CoreData& core = Core();
  ModuleHooks& hooks = Hooks();
  ModuleEntry& display = hooks.Module(ModuleId::Display);
  if (!hooks.present[static_cast<int>(ModuleId::Display)] || !display.Constructor || !display.Constructor())
    return false;
  if (display.PassCoreData) display.PassCoreData(&core, 0);
  if (display.SetErrorHandler) display.SetErrorHandler(core.errorRecord);
  State().displayConstructed = true;
  if (hooks.OverrideWindow) hooks.OverrideWindow(core.mainWindow);
  return true;
}

// Makes the device; false when that raised a runtime error.
bool CreateDevice(int mode, int depth) {
  CoreData& core = Core();
  core.WindowMode = mode;
  if (Hooks().CreateDisplay) Hooks().CreateDisplay(core.windowWidth, core.windowHeight, depth, mode == 3 ? 1 : 0);
  return !(core.errorRecord && core.errorRecord->code != 0);
}

void HandOverServices() {
  CoreData& core = Core();
  core.AllocateString = AllocateString;
  core.ProcessMessages = ProcessMessagesService;
  core.PrintString = PrintStringService;
  core.ResolveMediaPath = ResolveMediaPath;
  core.PrepareMediaFile = PrepareMediaFile;
  core.ReleaseMediaFile = ReleaseMediaFile;
  core.ChangeMouseCursor = ChangeMouseCursorService;
}

// A hidden window (mode 0) stays hidden; a window inside a host is cleared to white and placed
// at the host's corner.
void ShowMainWindow(int mode) {
  CoreData& core = Core();
  ModuleHooks& hooks = Hooks();
  if (mode == 0) return;
  if (core.parentWindowId) {
    if (hooks.ClearScreenToColour) hooks.ClearScreenToColour(0xFFFFFFFF);
    window::MoveWindow(core.mainWindow, 0, 0, 640, 480);
  } else {
    if (hooks.ClearScreenToColour) hooks.ClearScreenToColour(0xFF000000);
    window::InvalidateWindow(core.mainWindow);
  }
  window::ShowWindow(core.mainWindow, window::SW_SHOW);
}

// The default font, and a tenth of a second of frames so that the window is drawn before the
// program's first command.
void WarmUp() {
  State().displayReady = true;
  if (Hooks().SelectTextFont) Hooks().SelectTextFont("Fixedsys", 0);
  const uint32_t start = timing::TimeGetTime();
  while (timing::TimeGetTime() - start < 100) {
    DrawFrame();
    ProcessMessagesAndUpdate();
  }
  // Only the program's own frames count towards ZARVO_EXIT_AFTER_FRAMES, not the warm-up's.
  ReadFrameLimitSetting();
}

}  // namespace
}  // namespace core

int EngineStart(int mode, int width, int height, int depth, void* instance, const char* title) {
  if (!window::InitVideo()) {
    NoteStartupFailure(window::VideoFailureText());
    return 1;
  }
  const std::string windowName = title ? title : "Zarvo Application";
  core::SizeWindowForMode(mode, width, height, depth);
  const std::string className = core::PrepareWindowClass(mode, windowName);
  if (!core::CreateMainWindow(mode, instance, className, windowName)) return 1;
  if (!core::ConstructDisplay()) return 1;
  if (!core::CreateDevice(mode, depth)) return 1;
  core::HandOverServices();
  core::StartModules();
  core::ShowMainWindow(mode);
  core::WarmUp();
  return 0;
}

void EngineShutdown() {
  CoreData& core = Core();
  core::CoreState& s = State();
  ModuleHooks& hooks = Hooks();

  core.queryList.Free();

  for (ModuleId id : {ModuleId::Maths, ModuleId::Cameras, ModuleId::Lights, ModuleId::Terrain, ModuleId::Objects,
                      ModuleId::Bitmaps, ModuleId::MemoryBlocks, ModuleId::Files, ModuleId::Input,
                      ModuleId::Sounds, ModuleId::Music})
    core::DestroyModule(id);

  if (s.displayConstructed) {
    // Every module is linked into the engine, so the 2D, sprite and image modules are
    // destroyed too (their memory and device resources would otherwise outlive the engine).
    core::DestroyModule(ModuleId::Sprites);
    core::DestroyModule(ModuleId::Images);
    core::DestroyModule(ModuleId::Text);
    core::DestroyModule(ModuleId::TwoD);
    if (hooks.LeaveFullScreen) hooks.LeaveFullScreen();
    if (auto destructor = hooks.Module(ModuleId::Display).Destructor) destructor();
    s.displayReady = false;
    s.displayConstructed = false;
  }

  core::FreeTypedText();
  if (core.mainWindow) {
    window::DestroyWindow(core.mainWindow);
    window::UnregisterWindowClass(s.className);
    core.mainWindow = nullptr;
  }
  core::FreeCursors();
  window::ClearMessageQueue();
  // SDL's video subsystem stays up for the process: a new engine start finds it ready.
}

int StartEngineForProgram() {
  PrepareEngine();
  State().programErrorRecord = ErrorRecord{};
  SetCoreErrorRecord(&State().programErrorRecord);
  return EngineStart(1, 640, 480, 32, nullptr, "");
}

}  // namespace zarvo
