// A seeded storm of random calls over the public commands with hostile arguments: absurd IDs,
// sizes, positions and names, damaged files. Nothing may crash, hang or write outside its
// buffer (run it under the sanitizers too). The last calls are kept and printed when a check
// fails or the process dies, so that a failure can be replayed:
//   ZARVO_STORM_SEED=<seed> ZARVO_STORM_CALLS=<calls> test_storm --gtest_filter=CommandStorm.*
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cfloat>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/engine_fixture.h"
#include "zarvo/zarvo.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// The last calls, in a fixed ring that a signal handler can print without allocating.
constexpr size_t kKeptCalls = 48, kCallText = 200;
std::array<std::array<char, kCallText>, kKeptCalls> g_calls{};
size_t g_callCount = 0;
uint64_t g_seed = 0;

void WriteLastCalls(int fd) {
  char head[96];
  const int n = std::snprintf(head, sizeof head, "storm seed %llu, %zu calls made; the last ones:\n",
                              static_cast<unsigned long long>(g_seed), g_callCount);
  if (n > 0 && write(fd, head, size_t(n)) < 0) return;
  const size_t first = g_callCount > kKeptCalls ? g_callCount - kKeptCalls : 0;
  for (size_t i = first; i < g_callCount; ++i) {
    const char* text = g_calls[i % kKeptCalls].data();
    if (write(fd, text, strnlen(text, kCallText)) < 0 || write(fd, "\n", 1) < 0) return;
  }
}

void OnFatalSignal(int signal) {
  WriteLastCalls(STDERR_FILENO);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string LastCalls() {
  std::string out;
  const size_t first = g_callCount > kKeptCalls ? g_callCount - kKeptCalls : 0;
  for (size_t i = first; i < g_callCount; ++i) out += std::string(g_calls[i % kKeptCalls].data()) + "\n";
  return out;
}

class Storm {
 public:
  Storm(uint64_t seed, const std::string& folder) : random_(seed), folder_(folder) {
    MakeFiles();
    Build();
  }

  size_t CommandCount() const { return commands_.size(); }

  void Call() {
    const size_t i = Below(commands_.size());
    commands_[i]();
  }

 private:
  // ---- hostile values -----------------------------------------------------------------------
  size_t Below(size_t n) { return n ? size_t(random_() % n) : 0; }
  int Int(std::initializer_list<int> special, int smallRange) {
    if (random_() % 3 == 0) return int(random_() % uint32_t(2 * smallRange + 1)) - smallRange;
    return special.begin()[Below(special.size())];
  }
  int Id() { return Int({0, 1, 2, 3, 5, -1, -2, 257, 258, 22000000, 22000001, INT_MIN, INT_MAX, INT_MIN + 1}, 8); }
  int Size() { return Int({0, 1, 2, 16, 64, 255, 256, 16384, 16385, -1, INT_MIN, INT_MAX, 1 << 20}, 300); }
  int Position() {
    return Int({0, -1, 1, 100, 639, 640, -32768, 32767, 65536, INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, 1 << 24},
               1000);
  }
  int Small() { return Int({0, 1, 2, 3, 4, 100, 255, 256, -1, INT_MIN, INT_MAX}, 20); }
  float Float() {
    static const float values[] = {0.0f, 1.0f, -1.0f, 0.5f, 100.0f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX,
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(), FLT_MIN, 1e-30f};
    if (random_() % 3 == 0) return float(int(random_() % 2001) - 1000) / 10.0f;
    return values[Below(std::size(values))];
  }
  uint32_t Colour() { return random_() % 2 ? 0xFF000000u | random_() : uint32_t(random_()); }
  const char* Name() { return names_[Below(names_.size())].c_str(); }

  // ---- files the storm reads, good and damaged ----------------------------------------------
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder_ + "/" + name;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    names_.push_back(path);
  }
  void MakeFiles() {
    // A 4 x 2 24-bit BMP and a 1 x 1 PCM wave, then damaged copies of each.
    std::vector<uint8_t> bmp = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0,
                                1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 24; ++i) bmp.push_back(uint8_t(i * 37));
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 38, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1,   0,   1,   0,   0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                                'd', 'a', 't', 'a', 2, 0, 0, 0, 0x34, 0x12};
    WriteFile("good.bmp", bmp);
    WriteFile("good.wav", wav);
    WriteFile("empty.bmp", {});
    WriteFile("cut.bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 30));
    std::vector<uint8_t> huge = bmp;
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width INT_MAX
    WriteFile("huge.bmp", huge);
    std::vector<uint8_t> wavBad = wav;
    wavBad[22] = 0xFF;  // 255 channels
    WriteFile("bad.wav", wavBad);
    WriteFile("short.pgm", {'P', '5', '\n', '4', ' ', '4', '\n', '6', '5', '5', '3', '5', '\n', 1, 2, 3});
    WriteFile("noise.dds", {'D', 'D', 'S', ' ', 124, 0, 0, 0, 7, 0x10, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    names_.push_back("");
    names_.push_back(folder_ + "/does-not-exist.png");
    names_.push_back(folder_ + "/" + std::string(600, 'x') + ".bmp");
    names_.push_back(folder_ + "/../" + std::string(3, '.') + "/x");
    names_.push_back(folder_ + "/sub");
    names_.push_back(folder_ + "/written.bmp");
    names_.push_back(folder_ + "/written.wav");
    names_.push_back(folder_ + "/written.dat");
  }

  template <typename F>
  void Add(const char* name, F f) {
    commands_.push_back([this, name, f] { f(name); });
  }
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    std::array<char, kCallText>& slot = g_calls[g_callCount % kKeptCalls];
    va_list args;
    va_start(args, format);
    std::vsnprintf(slot.data(), slot.size(), format, args);
    va_end(args);
    ++g_callCount;
  }

  // Calls with one to four integer arguments drawn from the given sources, logged first.
  using Gen = int (Storm::*)();
  template <typename R, typename... A>
  void Ints(const char* name, R (*command)(A...), std::array<Gen, sizeof...(A)> gens) {
    commands_.push_back([this, name, command, gens] {
      std::array<int, sizeof...(A)> v{};
      for (size_t i = 0; i < v.size(); ++i) v[i] = (this->*gens[i])();
      char args[180] = "";
      size_t used = 0;
      for (size_t i = 0; i < v.size() && used < sizeof args; ++i)
        used += size_t(std::snprintf(args + used, sizeof args - used, i ? ", %d" : "%d", v[i]));
      Log("%s(%s)", name, args);
      std::apply([command](auto... a) { command(a...); }, v);
    });
  }

  void Build() {
    const Gen I = &Storm::Id, S = &Storm::Size, P = &Storm::Position, M = &Storm::Small;
    // Bitmaps and 2D drawing.
    Ints("CreateBitmap", CreateBitmap, {I, S, S});
    Ints("DeleteBitmap", DeleteBitmap, {I});
    Ints("CopyBitmap", CopyBitmap, {I, I});
    Ints("CopyBitmapRect", CopyBitmapRect, {I, P, P, P, P, I, P, P, P, P});
    Ints("MirrorBitmap", MirrorBitmap, {I});
    Ints("FlipBitmap", FlipBitmap, {I});
    Ints("FadeBitmap", FadeBitmap, {I, M});
    Ints("BlurBitmap", BlurBitmap, {I, M});
    Ints("SetCurrentBitmap", SetCurrentBitmap, {I});
    Ints("BitmapWidth", BitmapWidth, {I});
    Ints("SetBitmapFormat", SetBitmapFormat, {M});
    Add("LoadBitmap", [this](const char* n) {
      const char* file = Name();
      const int id = Id();
      Log("%s(\"%.60s\", %d)", n, file, id);
      LoadBitmap(file, id);
    });
    Ints("DrawBox", DrawBox, {P, P, P, P});
    Ints("DrawLine", DrawLine, {P, P, P, P});
    Ints("DrawDot", DrawDot, {P, P});
    Ints("DrawCircle", DrawCircle, {P, P, S});
    Ints("DrawEllipse", DrawEllipse, {P, P, S, S});
    Ints("ReadPoint", ReadPoint, {P, P});
    Ints("CopyArea", CopyArea, {P, P, S, S, P, P});
    Add("SetInk", [this](const char* n) {
      const uint32_t a = Colour(), b = Colour();
      Log("%s(0x%08X, 0x%08X)", n, a, b);
      SetInk(a, b);
    });
    Add("ClearSurface", [this](const char* n) {
      const uint32_t c = Colour();
      Log("%s(0x%08X)", n, c);
      ClearSurface(c);
    });
    // Images and sprites.
    Add("LoadImage", [this](const char* n) {
      const char* file = Name();
      const int id = Id(), flag = Small(), divide = Small();
      Log("%s(\"%.60s\", %d, %d, %d)", n, file, id, flag, divide);
      LoadImage(file, id, flag, divide);
    });
    Add("SaveImage", [this](const char* n) {
      const char* file = Name();
      const int id = Id(), compression = Small();
      Log("%s(\"%.60s\", %d, %d)", n, file, id, compression);
      SaveImage(file, id, compression);
    });
    Ints("GrabImage", static_cast<void (*)(int, int, int, int, int, int)>(GrabImage), {I, P, P, P, P, M});
    Ints("PasteImage", static_cast<void (*)(int, int, int, int)>(PasteImage), {I, P, P, M});
    Ints("DeleteImage", DeleteImage, {I});
    Ints("LockImage", LockImage, {I});
    Ints("UnlockImage", UnlockImage, {I});
    Ints("WriteImagePixel", WriteImagePixel, {I, P, P, M, M, M, M});
    Ints("SetImageTranslucency", SetImageTranslucency, {I, M});
    Ints("PlaceSprite", PlaceSprite, {I, P, P, I});
    Ints("SizeSprite", SizeSprite, {I, S, S});
    Ints("StretchSprite", StretchSprite, {I, P, P});
    Ints("OffsetSprite", OffsetSprite, {I, P, P});
    Ints("ScaleSprite", static_cast<void (*)(int, int)>(ScaleSprite), {I, P});
    Ints("MirrorSprite", MirrorSprite, {I});
    Ints("DeleteSprite", DeleteSprite, {I});
    Ints("CloneSprite", CloneSprite, {I, I});
    Ints("PasteSprite", PasteSprite, {I, P, P});
    Ints("SetSpriteAlpha", SetSpriteAlpha, {I, M});
    Ints("SetSpritePriority", SetSpritePriority, {I, P});
    Ints("SetSpriteFrame", SetSpriteFrame, {I, M});
    Ints("PlaySprite", PlaySprite, {I, M, M, M});
    Ints("SpriteCollision", SpriteCollision, {I, I});
    Add("RotateSprite", [this](const char* n) {
      const int id = Id();
      const float a = Float();
      Log("%s(%d, %g)", n, id, double(a));
      RotateSprite(id, a);
    });
    Add("CreateAnimatedSprite", [this](const char* n) {
      const char* file = Name();
      const int id = Id(), across = Small(), down = Small(), image = Id();
      Log("%s(%d, \"%.60s\", %d, %d, %d)", n, id, file, across, down, image);
      CreateAnimatedSprite(id, file, across, down, image);
    });
    // Display and window.
    Ints("ChangeDisplayMode", ChangeDisplayMode, {S, S, M});
    Ints("SetWindowPosition", SetWindowPosition, {P, P});
    Ints("SetWindowSize", SetWindowSize, {S, S});
    Ints("SetWindowLayout", SetWindowLayout, {M, M, M});
    Ints("SetGamma", SetGamma, {M, M, M});
    Ints("SetRenderState", SetRenderState, {M, P});
    Ints("SetCullMode", SetCullMode, {M});
    Ints("GetQueryValue", GetQueryValue, {P, M});
    Add("GetWindowRect", [this](const char* n) {
      Log("%s via GetDisplayWidth/Height", n);
      (void)GetDisplayWidth();
      (void)GetDisplayHeight();
    });
    // Text.
    Ints("ChooseTextSize", ChooseTextSize, {M});
    Ints("SetTextColour", SetTextColour, {M, M, M, M});
    Ints("SetPrintCursor", SetPrintCursor, {P, P});
    Add("DrawTextAt", [this](const char* n) {
      const int x = Position(), y = Position();
      const char* text = Name();
      Log("%s(%d, %d, \"%.60s\")", n, x, y, text);
      DrawTextAt(x, y, text);
    });
    Add("PrintText", [this](const char* n) {
      const char* text = Name();
      Log("%s(\"%.60s\")", n, text);
      PrintText(text);
    });
    Add("PrintNewLine", [this](const char* n) {
      Log("%s()", n);
      PrintNewLine();
    });
    Add("TextCommands", [this](const char* n) {
      const int k = Position();
      const char* text = Name();
      Log("%s(%d, \"%.60s\")", n, k, text);
      (void)LeadingText(text, k);
      (void)TrailingText(text, k);
      (void)CharacterAt(text, k);
      (void)BlankText(k % 100000);
      (void)CharacterText(k);
    });
    // Memory blocks and conversions between stores.
    Ints("MakeMemoryBlock", MakeMemoryBlock, {I, S});
    Ints("DeleteMemoryBlock", DeleteMemoryBlock, {I});
    Ints("CopyMemoryBlock", CopyMemoryBlock, {I, I, P, P, S});
    Ints("WriteMemoryBlockByte", WriteMemoryBlockByte, {I, P, M});
    Ints("ReadMemoryBlockDword", ReadMemoryBlockDword, {I, P});
    Ints("MakeMemoryBlockFromBitmap", MakeMemoryBlockFromBitmap, {I, I});
    Ints("MakeBitmapFromMemoryBlock", MakeBitmapFromMemoryBlock, {I, I});
    Ints("MakeMemoryBlockFromImage", MakeMemoryBlockFromImage, {I, I});
    Ints("MakeImageFromMemoryBlock", MakeImageFromMemoryBlock, {I, I});
    Ints("MakeMemoryBlockFromSound", MakeMemoryBlockFromSound, {I, I});
    Ints("MakeSoundFromMemoryBlock", MakeSoundFromMemoryBlock, {I, I});
    // Sounds.
    Add("LoadSound", [this](const char* n) {
      const char* file = Name();
      const int id = Id();
      Log("%s(\"%.60s\", %d)", n, file, id);
      LoadSound(file, id);
    });
    Ints("PlaySound", static_cast<void (*)(int, int)>(PlaySound), {I, P});
    Ints("LoopSound", static_cast<void (*)(int, int, int, int)>(LoopSound), {I, P, P, P});
    Ints("SetSoundVolume", SetSoundVolume, {I, P});
    Ints("SetSoundPan", SetSoundPan, {I, P});
    Ints("SetSoundSpeed", SetSoundSpeed, {I, P});
    Ints("CloneSound", CloneSound, {I, I});
    Ints("DeleteSound", DeleteSound, {I});
    // Vectors and matrices.
    Ints("CreateVector3", CreateVector3, {I});
    Ints("CreateMatrix", CreateMatrix, {I});
    Ints("AddVector3", AddVector3, {I, I, I});
    Ints("MultiplyMatrix", static_cast<void (*)(int, int, int)>(MultiplyMatrix), {I, I, I});
    Ints("DestroyMatrix", DestroyMatrix, {I});
    Add("BuildPerspectiveFovLHMatrix", [this](const char* n) {
      const int id = Id();
      const float a = Float(), b = Float(), c = Float(), d = Float();
      Log("%s(%d, %g, %g, %g, %g)", n, id, double(a), double(b), double(c), double(d));
      BuildPerspectiveFovLHMatrix(id, a, b, c, d);
    });
    // Files, kept to the storm's own folder.
    Add("OpenToWrite", [this](const char* n) {
      const int slot = Id();
      const char* file = Name();
      Log("%s(%d, \"%.60s\")", n, slot, file);
      OpenToWrite(slot, file);
    });
    Add("OpenToRead", [this](const char* n) {
      const int slot = Id();
      const char* file = Name();
      Log("%s(%d, \"%.60s\")", n, slot, file);
      OpenToRead(slot, file);
    });
    Ints("ReadLong", ReadLong, {I});
    Ints("WriteLong", WriteLong, {I, P});
    Ints("SkipBytes", SkipBytes, {I, P});
    Ints("CloseFile", CloseFile, {I});
    Ints("WriteMemoryBlockToFile", WriteMemoryBlockToFile, {I, I});
    Add("WriteByteToFile", [this](const char* n) {
      const char* file = Name();
      const int position = Position(), value = Small();
      Log("%s(\"%.60s\", %d, %d)", n, file, position, value);
      WriteByteToFile(file, position, value);
    });
    // 3D objects.
    Add("CreateBoxObject", [this](const char* n) {
      const int id = Id();
      const float a = Float(), b = Float(), c = Float();
      Log("%s(%d, %g, %g, %g)", n, id, double(a), double(b), double(c));
      CreateBoxObject(id, a, b, c);
    });
    Add("CreateSphereObject", [this](const char* n) {
      const int id = Id(), rings = Small(), segments = Small();
      const float d = Float();
      Log("%s(%d, %g, %d, %d)", n, id, double(d), rings, segments);
      CreateSphereObject(id, d, rings, segments);
    });
    Add("SetObjectPosition", [this](const char* n) {
      const int id = Id();
      const float a = Float(), b = Float(), c = Float();
      Log("%s(%d, %g, %g, %g)", n, id, double(a), double(b), double(c));
      SetObjectPosition(id, a, b, c);
    });
    Ints("TextureObject", TextureObject, {I, I});
    Ints("DeleteObject3D", DeleteObject3D, {I});
    Ints("ResetObjectToBlankMesh", ResetObjectToBlankMesh, {I, M, S, S});
    // Frames: everything made so far is drawn.
    for (int weight = 0; weight < 6; ++weight)
      Add("RenderFrame", [this](const char* n) {
        Log("%s()", n);
        RenderFrame();
      });
    Ints("SetFrameRateLimit", SetFrameRateLimit, {M});
  }

  std::mt19937_64 random_;
  std::string folder_;
  std::vector<std::string> names_;
  std::vector<std::function<void()>> commands_;
};

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

class CommandStorm : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char pattern[] = "/tmp/zarvo_storm_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, OnFatalSignal);
  }
  void TearDown() override {
    EngineTest::TearDown();
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, SIG_DFL);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  void RunSeed(uint64_t seed, size_t calls) {
    g_seed = seed;
    g_callCount = 0;
    ASSERT_EQ(StartEngine(1, 640, 480, nullptr), 0);
    time_.clock().SetStepPerRead(1);  // waits for the frame-rate limit end on the engine's clock
    EnableManualRender();
    Storm storm(seed, folder_);
    for (size_t i = 0; i < calls; ++i) {
      storm.Call();
      time_.clock().Advance(7);  // frames and sprite animation move on without waiting
      if (HasFatalFailure()) break;
    }
    // The engine still works: a bitmap can be made and drawn on, and a frame presented.
    clearError();
    CreateBitmap(7, 32, 32);
    EXPECT_EQ(errorCode(), 0) << LastCalls();
    EXPECT_EQ(BitmapWidth(7), 32) << LastCalls();
    SetCurrentBitmap(0);
    RenderFrame();
    StopEngine();
  }

  std::string folder_;
};

TEST_F(CommandStorm, SeveralSeedsLeaveAWorkingEngine) {
  // The normal run is short; ZARVO_STORM_CALLS and ZARVO_STORM_SEED make long runs and replays.
  const size_t calls = size_t(EnvNumber("ZARVO_STORM_CALLS", 1500));
  if (const char* seed = std::getenv("ZARVO_STORM_SEED"); seed && *seed) {
    RunSeed(EnvNumber("ZARVO_STORM_SEED", 0), calls);
    return;
  }
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RunSeed(seed, calls);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace zarvo
