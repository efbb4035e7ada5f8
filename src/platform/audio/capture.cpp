/*
 * Records microphone audio for the "waveaudio" device and saves it as a PCM wave file.
 * WaveAudioDevice takes a CaptureSource from the installed factory, or SDL capture when none is
 * set. It starts the source with a byte limit worked out from the record end point and pulls
 * captured bytes into samples_ through Collect. SdlCapture receives bytes on SDL's audio thread
 * and appends them to pending_ under mutex_; Collect empties pending_ on the caller's thread.
 * Calls go Open, Record, Stop, then Save, which refuses while recording.
 */
#include "platform/audio/capture.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/audio/wave_file.h"

namespace zarvo::audio {
namespace {

// Guards g_factory, because SetCaptureFactoryForTesting and Open may run on different threads.
std::mutex g_factoryMutex;
// When empty, Open falls back to MakeSdlCapture.
CaptureFactory g_factory;

// Recording format of the device: mono, 16 bits, 22,050 Hz.
constexpr uint16_t kRecordChannels = 1;
constexpr uint32_t kRecordRate = 22050;
constexpr uint16_t kRecordBits = 16;

class SdlCapture final : public CaptureSource {
 public:
  ~SdlCapture() override { Stop(); }

  bool Start(const WaveFormat& format, std::size_t maxBytes) override {
    // Stopping first closes any earlier device and matches the earlier subsystem init before it is
    // taken again.
    Stop();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialised_ = true;
    maxBytes_ = maxBytes;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.samplesPerSec);
    // Any depth other than 8 is requested as signed 16-bit little-endian.
    want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<uint8_t>(format.channels);
    want.samples = 1024;
    want.callback = &SdlCapture::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, nullptr, 0);  // SDL converts to our format
    if (device_ == 0) {
      // Releases the audio subsystem reference taken above.
      Stop();
      return false;
    }
    // Capture callbacks begin only once the device is unpaused.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Collect(std::vector<uint8_t>* out) override {
    std::lock_guard lock(mutex_);
    out->insert(out->end(), pending_.begin(), pending_.end());
    pending_.clear();
  }

  void Stop() override {
    if (device_) SDL_CloseAudioDevice(device_);  // waits for the callback to return
    device_ = 0;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialised_ = false;
  }

 private:
  static void Callback(void* user, uint8_t* stream, int length) {
    auto* self = static_cast<SdlCapture*>(user);
    std::lock_guard lock(self->mutex_);
    // Subtracting min(maxBytes_, taken_) cannot wrap below zero. For example, maxBytes_ 1000 with
    // taken_ 1200 gives room 0.
    const std::size_t room = self->maxBytes_ - std::min(self->maxBytes_, self->taken_);
    // A negative length counts as zero. With room 300 and length 2048, 300 bytes are kept and the
    // rest are dropped.
    const std::size_t n = std::min(room, static_cast<std::size_t>(std::max(length, 0)));
    self->pending_.insert(self->pending_.end(), stream, stream + n);
    self->taken_ += n;
  }

  std::mutex mutex_;
  std::vector<uint8_t> pending_;
  std::size_t maxBytes_ = 0;
  std::size_t taken_ = 0;
  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
};

}  // namespace

void SetCaptureFactoryForTesting(CaptureFactory factory) {
  std::lock_guard lock(g_factoryMutex);
  g_factory = std::move(factory);
}

std::unique_ptr<CaptureSource> MakeSdlCapture() { return std::make_unique<SdlCapture>(); }

// Mono, 16-bit audio gives blockAlign 2 and 44,100 bytes per second.
WaveAudioDevice::WaveAudioDevice() : format_(MakePcmFormat(kRecordChannels, kRecordRate, kRecordBits)) {}

WaveAudioDevice::~WaveAudioDevice() { Close(); }

bool WaveAudioDevice::Open(const std::string& type) {
  std::string lower(type);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // A second Open while already open fails.
  if (lower != "waveaudio" || open_) return false;
  {
    std::lock_guard lock(g_factoryMutex);
    // The factory is read at Open, so a factory installed later only affects later opens.
    source_ = g_factory ? g_factory() : MakeSdlCapture();
  }
  if (!source_) return false;
  samples_.clear();
  open_ = true;
  return true;
}

bool WaveAudioDevice::Record(uint32_t toMs) {
  if (!open_ || recording_) return false;
  const std::size_t block = format_.blockAlign;
  // The cap is rounded down to whole frames.
  std::size_t limit = kMaxPcmBytes - kMaxPcmBytes % block;
  // Done in 64-bit to avoid overflow. toMs 1500 gives 1500 × 22050 / 1000 = 33075 frames × 2 =
  // 66150 bytes.
  if (toMs > 0) limit = std::min<std::size_t>(limit, uint64_t(toMs) * format_.samplesPerSec / 1000 * block);
  samples_.clear();
  limit_ = limit;
  if (!source_->Start(format_, limit)) return false;
  recording_ = true;
  return true;
}

std::size_t WaveAudioDevice::RecordedBytes() {
  if (recording_) {
    source_->Collect(&samples_);
    // Trims anything a source delivered beyond the limit it was given.
    if (samples_.size() > limit_) samples_.resize(limit_);
  }
  return samples_.size();
}

bool WaveAudioDevice::Stop() {
  if (!open_) return false;
  if (recording_) {
    source_->Stop();
    source_->Collect(&samples_);
    if (samples_.size() > limit_) samples_.resize(limit_);
    // Drops a trailing partial frame: 66151 bytes becomes 66150.
    samples_.resize(samples_.size() - samples_.size() % format_.blockAlign);
    recording_ = false;
  }
  return true;
}

bool WaveAudioDevice::Save(const std::string& path) {
  if (!open_ || recording_) return false;
  return WriteWaveFile(path, format_, samples_);
}

void WaveAudioDevice::Close() {
  if (recording_) Stop();
  // SdlCapture::Stop does nothing when already stopped, so calling it again after Stop above is
  // harmless.
  if (source_) source_->Stop();
  source_.reset();
  samples_.clear();
  samples_.shrink_to_fit();
  open_ = false;
}

}  // namespace zarvo::audio
