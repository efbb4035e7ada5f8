// The "waveaudio" recording device of the media control interface: open, record (up to an
// end point in milliseconds), stop, save as a wave file, close. Samples come from a capture
// source: SDL2 audio capture, or one a test installs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/dsound_types.h"

namespace zarvo::audio {

class CaptureSource {
 public:
  virtual ~CaptureSource() = default;
  // Starts delivering PCM samples in `format`, keeping at most maxBytes. False when it cannot.
  virtual bool Start(const WaveFormat& format, std::size_t maxBytes) = 0;
  // Appends the samples captured since the last call to *out. Never blocks.
  virtual void Collect(std::vector<uint8_t>* out) = 0;
  virtual void Stop() = 0;
};

using CaptureFactory = std::function<std::unique_ptr<CaptureSource>()>;
// Replaces the source new recordings use; an empty factory restores SDL capture.
void SetCaptureFactoryForTesting(CaptureFactory factory);
std::unique_ptr<CaptureSource> MakeSdlCapture();

class WaveAudioDevice {
 public:
  WaveAudioDevice();
  ~WaveAudioDevice();
  WaveAudioDevice(const WaveAudioDevice&) = delete;
  WaveAudioDevice& operator=(const WaveAudioDevice&) = delete;

  // "open new type <type>": only "waveaudio" (any case) opens.
  bool Open(const std::string& type);
  // "record to <toMs>": 0 records until stopped (bounded by the largest sound we load).
  bool Record(uint32_t toMs);
  bool Stop();
  // "save <path> wait": writes what was recorded as a PCM wave file.
  bool Save(const std::string& path);
  void Close();

  bool IsOpen() const { return open_; }
  bool IsRecording() const { return recording_; }
  // Bytes recorded so far (collects from the source first).
  std::size_t RecordedBytes();
  const WaveFormat& Format() const { return format_; }

 private:
  bool open_ = false;
  bool recording_ = false;
  std::size_t limit_ = 0;
  WaveFormat format_;
  std::unique_ptr<CaptureSource> source_;
  std::vector<uint8_t> samples_;
};

}  // namespace zarvo::audio
