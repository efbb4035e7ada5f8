// Start-up, shutdown and restart of the engine, with fake modules recording what the core
// calls and in which order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/engine.h"
#include "support/engine_fixture.h"
#include "zarvo/core.h"

namespace zarvo {
namespace {

std::vector<std::string> g_log;
bool g_displayConstructs = true;
ErrorCode g_errorDuringCreate = kNoError;

void Log(const std::string& entry) { g_log.push_back(entry); }

// Entry points of a fake module that record each call as "<name>.<call>".
template <int Id>
struct FakeModule {
  static inline std::string name;
  static bool Constructor() {
    Log(name + ".ctor");
    return Id != static_cast<int>(ModuleId::Display) || g_displayConstructs;
  }
  static void Destructor() { Log(name + ".dtor"); }
  static void SetErrorHandler(ErrorRecord*) { Log(name + ".err"); }
  static void PassCoreData(CoreData*, int mode) { Log(name + ".pass" + std::to_string(mode)); }
  static ModuleEntry Entry(const std::string& moduleName) {
    name = moduleName;
    ModuleEntry e;
    e.Constructor = Constructor;
    e.Destructor = Destructor;
    e.SetErrorHandler = SetErrorHandler;
    e.PassCoreData = PassCoreData;
    return e;
  }
};

template <int Id>
void Install(ModuleHooks& hooks, const std::string& name) {
  hooks.modules[Id] = FakeModule<Id>::Entry(name);
  hooks.present[Id] = true;
}

// A display, 2D, text, images, sprites, input, sounds and maths module, and the display
// functions the core calls directly.
void InstallFakes(ModuleHooks& hooks) {
  test::WithoutDisplay(hooks);
  Install<static_cast<int>(ModuleId::Display)>(hooks, "display");
  Install<static_cast<int>(ModuleId::TwoD)>(hooks, "2d");
  Install<static_cast<int>(ModuleId::Text)>(hooks, "text");
  Install<static_cast<int>(ModuleId::Images)>(hooks, "images");
  Install<static_cast<int>(ModuleId::Sprites)>(hooks, "sprites");
  Install<static_cast<int>(ModuleId::Input)>(hooks, "input");
  Install<static_cast<int>(ModuleId::Sounds)>(hooks, "sounds");
  Install<static_cast<int>(ModuleId::Maths)>(hooks, "maths");
  hooks.CreateDisplay = [](int w, int h, int depth, int fullScreen) {
    Log("create " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(depth) + " fs" +
        std::to_string(fullScreen));
    if (g_errorDuringCreate) RaiseRuntimeError(g_errorDuringCreate);
    return true;
  };
  hooks.OverrideWindow = [](void*) { Log("override"); };
  hooks.LinkSpriteModule = [] { Log("link"); };
  hooks.SetImageColorKey = [](int r, int g, int b) {
    Log("key " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
  };
  hooks.ClearScreenToColour = [](uint32_t c) { Log("clear " + std::to_string(c)); };
  hooks.SelectTextFont = [](const char* face, int size) { Log(std::string("font ") + face + " " + std::to_string(size)); };
}

class EngineStartTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_log.clear();
    g_displayConstructs = true;
    g_errorDuringCreate = kNoError;
  }
  // The log up to (not including) the first entry that starts with `stop`.
  std::vector<std::string> LogUntil(const std::string& stop) {
    std::vector<std::string> out;
    for (const auto& e : g_log) {
      if (e.rfind(stop, 0) == 0) break;
      out.push_back(e);
    }
    return out;
  }
};

// In mode 1 with no display module, StartEngine returns 1 but the main window already exists,
// unshown, and a null title falls back to "Zarvo Application".
TEST_F(EngineStartTest, WithoutADisplayModuleStartFailsAfterMakingTheWindow) {
  EXPECT_EQ(StartEngine(1, 640, 480, nullptr, test::WithoutDisplay), 1);
  ASSERT_NE(mainWindow(), nullptr);
  EXPECT_EQ(window::GetWindowText(mainWindow()), "Zarvo Application");
  // The window class name is the title followed by "12345", so the empty title in the next test
  // leaves only "12345".
  EXPECT_EQ(window::GetClassName(mainWindow()), "Zarvo Application12345");
  EXPECT_FALSE(IsDisplayConstructed());
  EXPECT_FALSE(window::IsWindowVisible(mainWindow()));
}

TEST_F(EngineStartTest, EmptyTitleGivesAnEmptyNameAndTheBareClass) {
  StartEngine(0, 640, 480, "", test::WithoutDisplay);
  EXPECT_EQ(window::GetWindowText(mainWindow()), "");
  EXPECT_EQ(window::GetClassName(mainWindow()), "12345");
}

TEST_F(EngineStartTest, ModulesStartInTheFixedOrder) {
  ASSERT_EQ(StartEngine(0, 640, 480, "t",
                        [](ModuleHooks& hooks) {
                          InstallFakes(hooks);
                          // Files is marked absent on top of the fakes so the test can show that a
                          // missing module is passed over without any log entries.
                          hooks.present[static_cast<int>(ModuleId::Files)] = false;
                        }),
            0);
  // Display is constructed and handed core data in mode 0 before its error handler is set, then
  // the window is overridden and created before a second pass in mode 1; sprites receive core data
  // before their error handler, the reverse of every other module.
  const std::vector<std::string> expected = {
      "display.ctor", "display.pass0", "display.err", "override", "create 640x480x32 fs0",
      "display.pass1",
      "2d.ctor", "2d.err", "2d.pass0",
      "text.ctor", "text.err", "text.pass0",
      "images.ctor", "images.err", "images.pass0", "link", "key 0,0,0",
      "sprites.ctor", "sprites.pass0", "sprites.err",  // the other way round for sprites
      "input.ctor", "input.err", "input.pass0",
      "sounds.ctor", "sounds.err", "sounds.pass0",
      "maths.ctor", "maths.err", "maths.pass0",
      "font Fixedsys 0"};  // mode 0: the window is not shown, so no clear
  // No entry starts with "zzz", so LogUntil returns the whole log here.
  EXPECT_EQ(LogUntil("zzz"), expected);
  EXPECT_TRUE(IsDisplayReady());
  EXPECT_TRUE(IsModuleStarted(ModuleId::Sprites));
  EXPECT_FALSE(IsModuleStarted(ModuleId::Files));  // absent modules are skipped

  // Clearing the log first leaves only the shutdown calls to compare.
  g_log.clear();
  StopEngine();
  // Not the exact reverse of start-up: input still stops before sounds, while the other modules
  // stop in reverse order.
  const std::vector<std::string> stopOrder = {"maths.dtor",   "input.dtor",  "sounds.dtor", "sprites.dtor",
                                              "images.dtor",  "text.dtor",   "2d.dtor",     "display.dtor"};
  EXPECT_EQ(g_log, stopOrder);
  EXPECT_FALSE(IsDisplayConstructed());
  EXPECT_FALSE(IsDisplayReady());
}

TEST_F(EngineStartTest, ShownWindowIsClearedToBlackAndCentred) {
  ASSERT_EQ(StartEngine(1, 640, 480, nullptr, InstallFakes), 0);
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "clear " + std::to_string(0xFF000000u)), g_log.end());
  // The window is centred on the screen: a 1920-wide screen gives (1920 - 640) / 2 = 640.
  EXPECT_EQ(core().windowX, (window::GetScreenWidth() - 640) / 2);
  EXPECT_EQ(core().windowY, (window::GetScreenHeight() - 480) / 2);
  EXPECT_TRUE(window::IsWindowVisible(mainWindow()));
}

// Modes 0 and 1 keep the requested 640 x 480, mode 2 takes the work area, and modes 3 and 4 take
// the screen size; only mode 3 passes fs1 to CreateDisplay.
TEST_F(EngineStartTest, WindowSizeByMode) {
  struct Case {
    int mode;
    int width, height;
  };
  const window::Rect area = window::GetWorkArea();
  const Case cases[] = {
      {0, 640, 480},
      {1, 640, 480},
      {2, area.right - area.left, area.bottom - area.top},
      {3, window::GetScreenWidth(), window::GetScreenHeight()},
      {4, window::GetScreenWidth(), window::GetScreenHeight()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_log.clear();
    ASSERT_EQ(StartEngine(c.mode, 640, 480, nullptr, InstallFakes), 0);
    EXPECT_EQ(core().windowWidth, c.width);
    EXPECT_EQ(core().windowHeight, c.height);
    // displayWidth keeps the requested 640 even when the window takes the work area or the screen.
    EXPECT_EQ(core().displayWidth, 640);  // until the display is created
    EXPECT_EQ(core().WindowMode, c.mode);
    const std::string fs = c.mode == 3 ? "fs1" : "fs0";
    EXPECT_NE(std::find(g_log.begin(), g_log.end(),
                        "create " + std::to_string(c.width) + "x" + std::to_string(c.height) + "x32 " + fs),
              g_log.end());
    // Each case stops the engine so the next StartEngine begins from a stopped core.
    StopEngine();
  }
}

// A false display constructor ends start-up at once: not even its core-data pass or error handler
// is logged.
TEST_F(EngineStartTest, FailedDisplayConstructorStartsNothingElse) {
  g_displayConstructs = false;
  EXPECT_EQ(StartEngine(1, 640, 480, nullptr, InstallFakes), 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"display.ctor"});
  EXPECT_FALSE(IsDisplayConstructed());
  EXPECT_FALSE(window::IsWindowVisible(mainWindow()));
}

TEST_F(EngineStartTest, ErrorDuringDisplayCreationStopsStartUp) {
  g_errorDuringCreate = kDisplayDeviceInvalidCall;
  EXPECT_EQ(StartEngine(1, 640, 480, nullptr, InstallFakes), 1);
  // kDisplayDeviceInvalidCall is reported through errorCode() as 1511.
  EXPECT_EQ(errorCode(), 1511);
  // The display counts as constructed even though start-up stopped, and no later module such as 2D
  // is started.
  EXPECT_TRUE(IsDisplayConstructed());
  EXPECT_FALSE(IsModuleStarted(ModuleId::TwoD));
  // The fake logs before it raises, so its create entry is the last one recorded.
  EXPECT_EQ(g_log.back(), "create 640x480x32 fs0");
}

// Three rounds show that StopEngine leaves the core able to start again, with the main window
// cleared each time.
TEST_F(EngineStartTest, EngineStartsAgainAfterShutdown) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    g_log.clear();
    ASSERT_EQ(StartEngine(0, 320, 240, "again", InstallFakes), 0);
    EXPECT_EQ(core().windowWidth, 320);
    EXPECT_TRUE(ShouldContinue());
    // WM_CLOSE is enough to turn ShouldContinue false while the engine is still running.
    window::SendMessage(mainWindow(), window::WM_CLOSE, 0, 0);
    EXPECT_FALSE(ShouldContinue());
    StopEngine();
    EXPECT_EQ(GetCoreData()->mainWindow, nullptr);
  }
}

TEST_F(EngineStartTest, PrepareEngineDefaults) {
  PrepareEngine();
  const CoreData& c = *GetCoreData();
  EXPECT_EQ(c.inkForeground, 0xFFFFFFFFu);
  EXPECT_EQ(c.inkBackground, 0u);
  EXPECT_EQ(c.passIndex, 0);
  EXPECT_EQ(c.passCount, 1);
  EXPECT_EQ(c.EscapeEndsProgram, 1);
  EXPECT_EQ(c.mousePointerShown, 1);
  EXPECT_EQ(c.mainWindow, nullptr);
}

// An unresolvable name is left as given, AllocateString with size 16 gives a buffer whose first
// byte is zero, and size 0 leaves the pointer null.
TEST_F(EngineStartTest, ServicesAreFilledAndMediaPathsResolve) {
  ASSERT_EQ(StartEngine(0, 640, 480, nullptr, InstallFakes), 0);
  ASSERT_NE(core().ResolveMediaPath, nullptr);
  char name[260] = "no-such-file-anywhere.bmp";
  core().ResolveMediaPath(name);
  EXPECT_STREQ(name, "no-such-file-anywhere.bmp");

  char* text = nullptr;
  core().AllocateString(&text, 16);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text[0], 0);
  core().AllocateString(&text, 0);
  EXPECT_EQ(text, nullptr);
}

// Lookup order, per the cases: the current folder, its media subfolder, the program folder, then
// the program's media subfolder; hits in the current folder stay relative, hits beside the program
// become full paths, and a miss leaves the name unchanged.
TEST_F(EngineStartTest, MediaAreFoundInTheCurrentFolderFirstThenBesideTheProgram) {
  ASSERT_EQ(StartEngine(0, 640, 480, nullptr, InstallFakes), 0);
  EXPECT_FALSE(core().programFolder.empty());  // from the running program's location
  namespace fs = std::filesystem;
  // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
  char root[] = "/tmp/zarvo_media_XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const fs::path here = fs::path(root) / "here", program = fs::path(root) / "program";
  for (const fs::path& folder : {here / "media", program / "media"}) fs::create_directories(folder);
  for (const fs::path& file : {here / "a.bmp", here / "media" / "b.bmp", program / "c.bmp",
                               program / "media" / "d.bmp", here / "both.bmp", program / "media" / "both.bmp"})
    std::ofstream(file) << "x";
  const fs::path saved = fs::current_path();
  fs::current_path(here);
  // programFolder is overwritten so that the "beside the program" lookups land in the temporary
  // tree.
  core().programFolder = program.string();
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"a.bmp", "a.bmp"},
      {"b.bmp", "media/b.bmp"},
      {"c.bmp", (program / "c.bmp").string()},
      {"d.bmp", (program / "media" / "d.bmp").string()},
      {"both.bmp", "both.bmp"},
      {"none.bmp", "none.bmp"},
  };
  for (const Case& c : cases) {
    char name[260] = {};
    std::snprintf(name, sizeof name, "%s", c.name);
    core().ResolveMediaPath(name);
    EXPECT_EQ(std::string(name), c.expected) << c.name;
  }
  // The working directory is restored before the tree is removed, so later tests do not run inside
  // a deleted folder.
  fs::current_path(saved);
  fs::remove_all(root);
}

// The first Append makes 256 rows; Row(254) still fits, but Row(255) is above 256 - 2 and doubles
// the rows to 512 while keeping the earlier contents.
TEST(QueryList, GrowsByDoublingAndKeepsRows) {
  QueryList list;
  list.Append("first", 640, 480, 32);
  EXPECT_EQ(list.rows.size(), 256u);
  EXPECT_TRUE(list.hasEntries);
  list.Row(254).text = "last before growth";
  EXPECT_EQ(list.rows.size(), 256u);
  list.Row(255).text = "edge";
  EXPECT_EQ(list.rows.size(), 512u);  // 255 is above 256 - 2
  EXPECT_EQ(list.rows[0].text, "first");
  EXPECT_EQ(list.rows[0].values[2], 32);
  EXPECT_EQ(list.rows[254].text, "last before growth");
  EXPECT_EQ(list.rows[255].text, "edge");
  // Reset clears hasEntries and count; the test does not check the rows themselves.
  list.Reset();
  EXPECT_FALSE(list.hasEntries);
  EXPECT_EQ(list.count, 0);
}

}  // namespace
}  // namespace zarvo
