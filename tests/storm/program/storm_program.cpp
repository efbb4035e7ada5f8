// The command storm: a program that calls random public commands with hostile arguments,
// rendering a frame every few hundred calls, in a sandbox folder of its own with valid and
// damaged media files. A runtime error is the engine doing its job; a crash, an abort, a
// sanitizer report or a call that does not return is a fault, and the program then prints
// its last 64 calls.
//
//   zarvo_storm [seed [calls]]
//   ZARVO_STORM_SEED, ZARVO_STORM_CALLS   override the seed and the number of calls
//   ZARVO_STORM_LOG=<file>                also writes every call to <file> as it is made
//   ZARVO_STORM_KEEP=1                    keeps the sandbox folder (its path is printed)
//   ZARVO_STORM_HANG=<seconds>            how long one call may take (default 60)
//   ZARVO_STORM_HEADERS=bitmaps,drawing   calls only the commands of these headers
//   ZARVO_STORM_SLOW=<ms>                 names every call that takes longer
//   ZARVO_STORM_AFTER_SHUTDOWN=<calls>    calls made after EngineShutdown (default: a twentieth
//                                         of the storm's calls)
//   ZARVO_STORM_ONLY=<file>               makes only the calls whose numbers the file lists (one
//                                         a line) and stops after the last; the others are drawn
//                                         but not made, so the listed ones keep their arguments.
//                                         This is how a failing storm is cut down to its cause.
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../platform/models/xfile_samples.h"
#include "platform/timing/clock.h"
#include "storm_args.h"
#include "zarvo/zarvo.h"

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace storm {
namespace {

constexpr int kRing = 64;
constexpr int kLine = 400;
char g_ring[kRing][kLine];
volatile unsigned long long g_calls = 0;
int g_logFd = -1;
unsigned g_hangSeconds = 60;
bool g_inStorm = false;

void WriteText(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = ::write(2, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: the lines were formatted when the calls were made.
void PrintRing() {
  const unsigned long long end = g_calls;
  const unsigned long long begin = end > kRing ? end - kRing : 0;
  WriteText("\n=== command storm: the last calls, oldest first ===\n");
  for (unsigned long long i = begin; i < end; ++i) {
    if (!g_ring[i % kRing][0]) continue;
    WriteText(g_ring[i % kRing]);
    WriteText("\n");
  }
  WriteText("=== end of the last calls ===\n");
}

void OnFatalSignal(int signal) {
  if (signal == SIGALRM) WriteText("\n*** command storm: a call did not return in time ***\n");
  if (g_inStorm) PrintRing();
  ::signal(signal, SIG_DFL);
  if (signal == SIGALRM) signal = SIGABRT;
  ::raise(signal);
}

void OnSanitizerDeath() {
  if (g_inStorm) PrintRing();
}

// A library that ends the process itself (Xlib on an X protocol error does) still leaves
// the calls that led there.
void OnExitDuringStorm() {
  if (!g_inStorm) return;
  WriteText("\n*** command storm: the process exited during the storm ***\n");
  PrintRing();
}

void InstallHandlers() {
  std::atexit(&OnExitDuringStorm);
  static char altStack[1 << 16];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = &OnFatalSignal;
  sa.sa_flags = SA_ONSTACK;
  ::sigemptyset(&sa.sa_mask);
  // Under the sanitizers their own handlers report memory faults; their death callback
  // prints the ring after the report.
  const bool sanitized = __sanitizer_set_death_callback != nullptr;
  if (sanitized) __sanitizer_set_death_callback(&OnSanitizerDeath);
  for (int s : {SIGABRT, SIGALRM, SIGFPE, SIGILL})
    ::sigaction(s, &sa, nullptr);
  if (!sanitized)
    for (int s : {SIGSEGV, SIGBUS})
      ::sigaction(s, &sa, nullptr);
}

}  // namespace

std::set<unsigned long long> g_only;
bool g_replay = false;

long long g_slowMs = 0;
std::chrono::steady_clock::time_point g_callStart;

// Names the previous call when it took longer than ZARVO_STORM_SLOW milliseconds.
void ReportSlowCall() {
  if (g_slowMs <= 0 || g_calls == 0 || !g_ring[(g_calls - 1) % kRing][0]) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_callStart).count();
  if (ms > g_slowMs) std::printf("command storm: slow call (%lld ms): %s\n", static_cast<long long>(ms), g_ring[(g_calls - 1) % kRing]);
}

bool NoteCall(const char* name, const std::string& arguments) {
  ReportSlowCall();
  const unsigned long long n = g_calls;
  if (g_replay && !g_only.count(n)) {
    g_ring[n % kRing][0] = '\0';
    g_calls = n + 1;
    return false;
  }
  std::snprintf(g_ring[n % kRing], kLine, "#%llu %s(%s)", n, name, arguments.c_str());
  if (g_logFd >= 0) {
    ::write(g_logFd, g_ring[n % kRing], std::strlen(g_ring[n % kRing]));
    ::write(g_logFd, "\n", 1);
  }
  g_calls = n + 1;
  ::alarm(g_hangSeconds);
  if (g_slowMs > 0) g_callStart = std::chrono::steady_clock::now();
  return true;
}

void DeletionCallback(int object, int userValue) {
  // A program's callback may ask about the object being deleted.
  (void)zarvo::ObjectExists(object);
  (void)userValue;
}

namespace {

// ---- the sandbox ----------------------------------------------------------------------------

std::string g_root;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};  // the storm may have made it a folder
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put16(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<int>(v & 0xFFFF));
  Put16(s, static_cast<int>(v >> 16));
}

std::string Bmp(int w, int h) {
  const int pitch = (w * 3 + 3) & ~3;
  std::string s = "BM";
  Put32(s, static_cast<uint32_t>(54 + pitch * h));
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(w));
  Put32(s, static_cast<uint32_t>(h));
  Put16(s, 1);
  Put16(s, 24);
  for (int i = 0; i < 6; ++i) Put32(s, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      s += static_cast<char>(x * 16);
      s += static_cast<char>(y * 16);
      s += static_cast<char>((x + y) * 8);
    }
    s.append(static_cast<size_t>(pitch - w * 3), '\0');
  }
  return s;
}

std::string Wav(int frames) {
  std::string s = "RIFF";
  Put32(s, static_cast<uint32_t>(36 + frames * 2));
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, 1);
  Put32(s, 8000);
  Put32(s, 16000);
  Put16(s, 2);
  Put16(s, 16);
  s += "data";
  Put32(s, static_cast<uint32_t>(frames * 2));
  for (int i = 0; i < frames; ++i) Put16(s, (i % 40 - 20) * 800);
  return s;
}

const char* kEffect = R"(
float4x4 Wvp : WORLDVIEWPROJECTION;
texture Tex;
sampler S = sampler_state { Texture = <Tex>; };
float4 VS(float4 position : POSITION) : POSITION { return mul(position, Wvp); }
float4 PS() : COLOR { return float4(1, 1, 1, 1); }
technique White { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// Damages `bytes` the ways a broken download or disk does: cut short, a few bytes flipped,
// a header alone.
std::string Truncated(const std::string& bytes, Rng& r) { return bytes.substr(0, r.Below(static_cast<uint32_t>(bytes.size()))); }
std::string Flipped(const std::string& bytes, Rng& r) {
  std::string s = bytes;
  if (s.empty()) return s;
  const uint32_t flips = 1 + r.Below(8);
  for (uint32_t i = 0; i < flips; ++i) {
    const size_t at = r.Below(static_cast<uint32_t>(s.size() < 64 ? s.size() : 64 + r.Below(static_cast<uint32_t>(s.size() - 63))));
    s[at] = static_cast<char>(r.Chance(50) ? r.Next() : (r.Chance(50) ? 0xFF : 0x7F));
  }
  return s;
}

void MakeSandbox(Context& c) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarvo-storm-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) {
    std::perror("zarvo_storm: mkdtemp");
    std::exit(2);
  }
  g_root = buffer.data();
  for (const char* sub : {"/work", "/work/sub", "/work/sub/inner", "/work/media", "/home", "/home/.config", "/tmp", "/bin"})
    ::mkdir((g_root + sub).c_str(), 0700);
  if (::chdir((g_root + "/work").c_str()) != 0) {
    std::perror("zarvo_storm: chdir");
    std::exit(2);
  }
  // The registry file, temporary files and programs started by name all stay in the sandbox
  // (an empty search path: nothing the storm names can start).
  ::setenv("HOME", (g_root + "/home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (g_root + "/home/.config").c_str(), 1);
  ::setenv("TMPDIR", (g_root + "/tmp").c_str(), 1);
  ::setenv("PATH", (g_root + "/bin").c_str(), 1);
  ::setenv("ZARVO_HEADLESS", "1", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::unsetenv("ZARVO_EXIT_AFTER_FRAMES");

  Rng r(c.rng.Next());
  const std::map<std::string, std::string> valid = {
      {"ok.bmp", Bmp(16, 12)}, {"big.bmp", Bmp(300, 200)}, {"ok.wav", Wav(800)}, {"ok.x", zarvo::models::test::TexturedQuadX("ok.bmp")}, {"ok.fx", kEffect}};
  for (const auto& [name, bytes] : valid) {
    WriteFile(name, bytes);
    WriteFile("media/" + name, bytes);
    WriteFile("trunc_" + name, Truncated(bytes, r));
    WriteFile("flip_" + name, Flipped(bytes, r));
    WriteFile("head_" + name, bytes.substr(0, 8));
    for (const char* prefix : {"", "trunc_", "flip_", "head_"}) c.names.push_back(std::string(prefix) + name);
  }
  WriteFile("empty.bmp", "");
  c.names.push_back("empty.bmp");
  // Bytes that are no format at all, under every extension a loader chooses by.
  for (const char* ext : {"bmp", "png", "jpg", "tga", "dds", "pnm", "pgm", "ppm", "gif", "psd", "hdr", "wav", "ogg",
                          "mp3", "flac", "mid", "x", "zvm", "zvq", "md2", "md3", "mdl", "3ds", "fx", "pcx", "cur"}) {
    std::string bytes;
    const uint32_t n = r.Below(300);
    for (uint32_t i = 0; i < n; ++i) bytes += static_cast<char>(r.Next());
    const std::string name = std::string("garbage.") + ext;
    WriteFile(name, bytes);
    c.names.push_back(name);
    c.names.push_back(std::string("saved.") + ext);
  }
  WriteFile("sub/ok.bmp", Bmp(8, 8));
  for (const char* name : {"sub", "sub/inner", "media", "sub/ok.bmp", "no_such_file.bmp", "no/such/dir/file.x",
                           "/nonexistent-zarvo-storm/file.bmp", "name with spaces.bmp", "%s%n%s%n.bmp", "sub/",
                           "sub//inner/", "newfolder", "newfile.dat", "../outside_work.dat", "UPPER.BMP", "ok",
                           "a\\b.bmp", "caf\xc3\xa9.wav", "bad\xff\xfe.x", "pack.dat", "slotfile.txt"})
    c.names.push_back(name);
  for (const char* folder : {"/work", "/work/sub", "/work/sub/inner", "/work/media"}) c.folders.push_back(g_root + folder);
  c.longName = std::string(5000, 'n') + ".bmp";
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// Damaged copies of the files the engine itself wrote (saved images, objects, sounds).
void DamageAFile(Context& c) {
  const std::string& name = c.names[c.rng.Below(static_cast<uint32_t>(c.names.size()))];
  // Its own generator, so that the numbers drawn here do not depend on the file's size.
  Rng r(c.rng.Next());
  if (!NoteCall("(storm damages a file)", name)) return;
  const std::string bytes = ReadFile(name);
  if (!bytes.empty()) WriteFile(name, r.Chance(50) ? Truncated(bytes, r) : Flipped(bytes, r));
}

// ---- the storm ------------------------------------------------------------------------------

uint64_t g_seed = 1;
long long g_callCount = 10000;
long long g_afterShutdown = 0;
bool g_finished = false;

void Storm() {
  Context c(g_seed);
  MakeSandbox(c);
  std::printf("command storm: seed %llu, %lld calls, sandbox %s\n", static_cast<unsigned long long>(g_seed),
              g_callCount, g_root.c_str());
  std::fflush(stdout);
  // Commands by header, so that every subsystem gets its share whatever its number of commands.
  std::map<std::string, std::vector<const Command*>> byHeader;
  const char* only = std::getenv("ZARVO_STORM_HEADERS");
  const std::string chosen = only && *only ? "," + std::string(only) + "," : "";
  for (const Command& command : Commands())
    if (chosen.empty() || chosen.find("," + std::string(command.header) + ",") != std::string::npos)
      byHeader[command.header].push_back(&command);
  if (byHeader.empty()) {
    std::printf("command storm: no header named in ZARVO_STORM_HEADERS\n");
    return;
  }
  std::vector<const std::vector<const Command*>*> headers;
  for (const auto& [name, commands] : byHeader) headers.push_back(&commands);

  const auto start = std::chrono::steady_clock::now();
  long long errors = 0, frames = 0;
  long long nextFrame = 100 + c.rng.Below(300);
  g_inStorm = true;
  for (long long i = 0; i < g_callCount; ++i) {
    if (g_replay && g_calls > *g_only.rbegin()) break;
    if (i == nextFrame) {
      if (NoteCall("RenderFrame", "")) zarvo::RenderFrame();
      ++frames;
      nextFrame = i + 100 + c.rng.Below(300);
      if (c.rng.Chance(5)) DamageAFile(c);
    }
    const auto& commands = *headers[c.rng.Below(static_cast<uint32_t>(headers.size()))];
    const Command& command = *commands[c.rng.Below(static_cast<uint32_t>(commands.size()))];
    command.call(c, command.name);
    if (zarvo::GetLastErrorCode() != 0) {
      ++errors;
      zarvo::ClearLastError();
    }
  }
  if (!g_replay && NoteCall("RenderFrame", "")) zarvo::RenderFrame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("command storm: %lld calls (%lld raised a runtime error), %lld frames, %.1f s\n", g_callCount, errors,
              frames + 1, seconds);
  std::fflush(stdout);
  for (void* icon : c.icons) zarvo::FreeIconHandle(icon);
  c.icons.clear();
  // Commands after the engine has shut down must do nothing, not crash.
  if (g_afterShutdown > 0) {
    if (NoteCall("EngineShutdown", "")) zarvo::EngineShutdown();
    for (long long i = 0; i < g_afterShutdown; ++i) {
      const auto& commands = *headers[c.rng.Below(static_cast<uint32_t>(headers.size()))];
      const Command& command = *commands[c.rng.Below(static_cast<uint32_t>(commands.size()))];
      command.call(c, command.name);
    }
    for (void* icon : c.icons) zarvo::FreeIconHandle(icon);
    std::printf("command storm: %lld calls after the engine shut down\n", g_afterShutdown);
  }
  g_finished = true;
}

long long EnvNumber(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoll(text, nullptr, 10) : fallback;
}

}  // namespace
}  // namespace storm

int main(int argc, char** argv) {
  using namespace storm;
  g_seed = static_cast<uint64_t>(EnvNumber("ZARVO_STORM_SEED", argc > 1 ? std::strtoll(argv[1], nullptr, 10) : 1));
  g_callCount = EnvNumber("ZARVO_STORM_CALLS", argc > 2 ? std::strtoll(argv[2], nullptr, 10) : 10000);
  g_hangSeconds = static_cast<unsigned>(EnvNumber("ZARVO_STORM_HANG", 60));
  g_slowMs = EnvNumber("ZARVO_STORM_SLOW", 0);
  g_afterShutdown = EnvNumber("ZARVO_STORM_AFTER_SHUTDOWN", g_callCount / 20);
  if (const char* log = std::getenv("ZARVO_STORM_LOG"); log && *log)
    g_logFd = ::open(log, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (const char* only = std::getenv("ZARVO_STORM_ONLY"); only && *only) {
    std::ifstream in(only);
    for (unsigned long long n; in >> n;) g_only.insert(n);
    g_replay = !g_only.empty();
  }
  InstallHandlers();
  // Time moves on every read, so that frame-rate limits and waits end without real waiting.
  zarvo::timing::ManualClock clock(1000, 1);
  zarvo::timing::SetClock(&clock);
  char name[] = "zarvo_storm";
  char* args[] = {name, nullptr};
  const int status = zarvo::RunProgram(1, args, &Storm);
  g_inStorm = false;
  ::alarm(0);
  zarvo::timing::SetClock(nullptr);
  if (!g_root.empty() && EnvNumber("ZARVO_STORM_KEEP", 0) == 0) ::nftw(g_root.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  if (status != 0 || !g_finished) {
    std::printf("command storm: the program did not finish (status %d)\n", status);
    return 1;
  }
  std::printf("command storm finished\n");
  return 0;
}
