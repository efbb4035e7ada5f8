#include <fluidsynth.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/dynload/shared_library.h"
#include "platform/media/decoder.h"
#include "platform/media/midi_file.h"

namespace zarvo::media {
namespace {

// FluidSynth's functions, from the library opened when the first MIDI file is played.
struct FluidSynth {
#define ZARVO_FLUID_FUNCTIONS(X)                                                                        \
  X(fluid_set_log_function) X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setint)     \
  X(fluid_settings_setnum) X(new_fluid_synth) X(delete_fluid_synth) X(fluid_synth_sfload)               \
  X(fluid_synth_write_float) X(fluid_synth_all_sounds_off) X(new_fluid_player) X(delete_fluid_player)   \
  X(fluid_player_add_mem) X(fluid_player_play) X(fluid_player_seek) X(fluid_player_get_status)
#define ZARVO_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  ZARVO_FLUID_FUNCTIONS(ZARVO_FLUID_POINTER)
#undef ZARVO_FLUID_POINTER
};

// The bound functions, or null when the library or one of them is missing (the reason then goes
// to the standard error stream once: the music command itself only learns that the file failed).
const FluidSynth* Fluid() {
  static const FluidSynth* const api = []() -> const FluidSynth* {
    static FluidSynth f;
    std::string why;
    void* library = dynload::Open(ZARVO_FLUIDSYNTH_SONAME, &why);
    bool ok = library != nullptr;
#define ZARVO_FLUID_BIND(name) ok = ok && dynload::Bind(library, #name, &f.name, &why);
    ZARVO_FLUID_FUNCTIONS(ZARVO_FLUID_BIND)
#undef ZARVO_FLUID_BIND
    if (!ok) std::fprintf(stderr, "zarvo: MIDI music needs FluidSynth: %s\n", why.c_str());
    return ok ? &f : nullptr;
  }();
  return api;
}
#undef ZARVO_FLUID_FUNCTIONS

// FluidSynth's own limits on the synthesis rate.
constexpr int kMinSynthRate = 8000;
constexpr int kMaxSynthRate = 96000;
// The synthesiser's block: the player reads the file during its first block.
constexpr int kSynthBlock = 64;

void PrintLibraryError(int, const char* message, void*) {
  std::fprintf(stderr, "zarvo: FluidSynth: %s\n", message ? message : "");
}

// FluidSynth's errors (a sound font that cannot be read) reach the user; its chatter does not.
void SilenceLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
      Fluid()->fluid_set_log_function(level, level <= FLUID_ERR ? PrintLibraryError : nullptr, nullptr);
  });
}

struct SettingsDeleter {
  void operator()(fluid_settings_t* s) const { Fluid()->delete_fluid_settings(s); }
};
struct SynthDeleter {
  void operator()(fluid_synth_t* s) const { Fluid()->delete_fluid_synth(s); }
};
struct PlayerDeleter {
  void operator()(fluid_player_t* p) const { Fluid()->delete_fluid_player(p); }
};

bool ReadSmallFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxMidiFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  bytes->resize(size);
  return in.read(reinterpret_cast<char*>(bytes->data()), std::streamsize(size)).gcount() == std::streamsize(size);
}

class MidiDecoder final : public Decoder {
 public:
  MidiDecoder(std::vector<uint8_t> bytes, const MidiTiming& timing, int rate)
      : bytes_(std::move(bytes)), timing_(timing), rate_(rate) {
    // The piece ends with its last event (the player itself carries on until the released
    // notes have died away).
    maxFrames_ = static_cast<int64_t>(timing_.LengthSeconds() * rate_);
  }

  bool Start() {
    settings_.reset(Fluid()->new_fluid_settings());
    if (!settings_) return false;
    Fluid()->fluid_settings_setnum(settings_.get(), "synth.sample-rate", rate_);
    Fluid()->fluid_settings_setint(settings_.get(), "synth.dynamic-sample-loading", 1);
    Fluid()->fluid_settings_setint(settings_.get(), "synth.cpu-cores", 1);
    synth_.reset(Fluid()->new_fluid_synth(settings_.get()));
    if (!synth_) return false;
    if (Fluid()->fluid_synth_sfload(synth_.get(), SoundFontPath().c_str(), 1) == FLUID_FAILED) return false;
    return Restart(0);
  }

  int Rate() const override { return rate_; }
  int64_t Length() const override { return static_cast<int64_t>(timing_.LengthSeconds() * rate_); }

  int Read(float* stereo, int frames) override {
    frames = std::clamp(frames, 0, kDecodeChunkFrames);
    if (done_ || !player_) return 0;
    const int n = static_cast<int>(std::min<int64_t>(frames, maxFrames_ - rendered_));
    if (n <= 0 || Fluid()->fluid_synth_write_float(synth_.get(), n, stereo, 0, 2, stereo, 1, 2) != FLUID_OK) {
      done_ = true;
      return 0;
    }
    rendered_ += n;
    if (Fluid()->fluid_player_get_status(player_.get()) == FLUID_PLAYER_DONE) done_ = true;
    return n;
  }

  bool Seek(int64_t frame) override {
    if (frame < 0) return false;
    return Restart(frame);
  }

 private:
  // A fresh player from `frame`: the player cannot be rewound once it has finished.
  bool Restart(int64_t frame) {
    player_.reset();
    Fluid()->fluid_synth_all_sounds_off(synth_.get(), -1);
    player_.reset(Fluid()->new_fluid_player(synth_.get()));
    if (!player_ || Fluid()->fluid_player_add_mem(player_.get(), bytes_.data(), bytes_.size()) != FLUID_OK) return false;
    if (Fluid()->fluid_player_play(player_.get()) != FLUID_OK) return false;
    if (frame > 0) {
      // The player can only seek once it has read the file, which it does in its first block;
      // what that block started is silenced before the seek takes effect.
      float scratch[2 * kSynthBlock];
      Fluid()->fluid_synth_write_float(synth_.get(), kSynthBlock, scratch, 0, 2, scratch, 1, 2);
      Fluid()->fluid_synth_all_sounds_off(synth_.get(), -1);
      const int64_t tick = std::min<int64_t>(timing_.TickAt(double(frame) / rate_), INT32_MAX);
      if (Fluid()->fluid_player_seek(player_.get(), static_cast<int>(tick)) != FLUID_OK) return false;
    }
    rendered_ = frame;
    done_ = frame >= maxFrames_;
    return true;
  }

  std::vector<uint8_t> bytes_;
  MidiTiming timing_;
  int rate_;
  int64_t maxFrames_ = 0;
  int64_t rendered_ = 0;
  bool done_ = false;
  // Declared in the order they depend on each other, so that they are freed player first.
  std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
  std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;
  std::unique_ptr<fluid_player_t, PlayerDeleter> player_;
};

}  // namespace

std::unique_ptr<Decoder> OpenMidiDecoder(const std::string& path, int rate) {
  std::vector<uint8_t> bytes;
  if (!ReadSmallFile(path, &bytes)) return nullptr;
  MidiTiming timing;
  if (!ParseMidiFile(bytes, &timing) || !Fluid()) return nullptr;
  SilenceLibraryLog();
  const int synthRate = std::clamp(rate, kMinSynthRate, kMaxSynthRate);
  auto decoder = std::make_unique<MidiDecoder>(std::move(bytes), timing, synthRate);
  if (!decoder->Start()) return nullptr;
  return decoder;
}

}  // namespace zarvo::media
