// A playback graph for one media file: the stand-in for a filter graph with its media control
// (run, pause, stop), media seeking and position (positions, rate), basic audio (volume) and
// media event (completion) interfaces. Sound goes through the audio mixer. Times are in
// 100-nanosecond units, volumes in hundredths of a decibel (-10000 silent to 0 full).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/mixer.h"
#include "platform/media/playback.h"

namespace zarvo::media {

constexpr int64_t kUnitsPerSecond = 10000000;

class Graph {
 public:
  // Renders `path` to the current audio output (or to `device`). Null when the file cannot be
  // played or there is no output.
  static std::unique_ptr<Graph> Open(const std::string& path);
  static std::unique_ptr<Graph> Open(const std::string& path, audio::SoundDevice& device);
  ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // Media control. Stopping keeps the position; running after the end plays nothing until
  // the position is set again.
  bool Run();
  bool Pause();
  bool Stop();
  PlayState State() const;

  // Media seeking and position. Setting the position drops pending events: they belong to
  // the run before.
  bool SetPosition(int64_t units);
  int64_t Position() const;
  int64_t Duration() const;  // -1 when unknown
  bool SetRate(double rate);  // above 0 up to kMaxRate; pitch follows
  double Rate() const;
  bool AtEnd() const;

  // Basic audio.
  bool SetVolume(int32_t hundredthsDb);
  int32_t Volume() const { return volume_; }

  // Media event: the oldest pending event code (EC_COMPLETE), false when none is pending.
  bool GetEvent(long* code);

 private:
  Graph() = default;
  using Linker = std::function<std::unique_ptr<audio::StreamLink>(std::shared_ptr<audio::StreamSource>)>;
  static std::unique_ptr<Graph> Build(const std::string& path, const Linker& link);

  std::shared_ptr<Playback> playback_;
  std::unique_ptr<audio::StreamLink> link_;
  int32_t volume_ = 0;
};

// Hundredths of a decibel as a linear gain (0 at -10000 and below).
float DecibelsToGain(int32_t hundredthsDb);

}  // namespace zarvo::media
