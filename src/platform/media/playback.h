// One playing stream: decoders played one after the other through the mixer, with run, pause
// and stop, a position, a rate (speed and pitch together), a gain, and the end of the stream
// reported as a queued event. The program thread calls the methods; the mixer's output
// thread calls Render; one mutex guards the shared state.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/media/decoder.h"

namespace zarvo::media {

enum class PlayState { Stopped, Paused, Running };

// Events a player queues for the program (the published media event codes).
constexpr long EC_COMPLETE = 0x01;

constexpr double kMinRate = 1.0 / 64;
constexpr double kMaxRate = 16.0;

class Playback final : public audio::StreamSource {
 public:
  explicit Playback(std::vector<std::unique_ptr<Decoder>> parts = {});
  // Appends a part to play after the others.
  void AddPart(std::unique_ptr<Decoder> part);

  void Render(float* mix, int frames, int rate) override;

  void SetState(PlayState state);
  PlayState State() const;
  // True once the last part has run out (until the next seek).
  bool AtEnd() const;
  // Moves to `frame` of the first part, dropping the events not yet taken.
  bool Seek(int64_t frame);
  // Frames of the current part played, and that part's rate.
  int64_t Position() const;
  int Rate() const;
  int64_t Length() const;  // of the first part, -1 when unknown
  bool SetSpeed(double rate);
  double Speed() const;
  void SetGain(float gain);
  // The oldest queued event; false when there is none.
  bool TakeEvent(long* code);

 private:
  static constexpr std::size_t kMaxEvents = 16;

  bool NextFrame(float* frame);  // with mutex_ held
  void Restart();                // with mutex_ held

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Decoder>> parts_;
  std::size_t part_ = 0;
  PlayState state_ = PlayState::Stopped;
  bool ended_ = false;
  double speed_ = 1.0;
  float gain_ = 1.0f;
  // Linear interpolation between the frames before and after the read position.
  float prev_[2] = {0, 0};
  float cur_[2] = {0, 0};
  double frac_ = 0;
  bool primed_ = false;
  int64_t consumed_ = 0;  // frames of the current part taken into prev_
  std::vector<float> chunk_;
  int chunkFrames_ = 0;
  int chunkPos_ = 0;
  std::deque<long> events_;
};

}  // namespace zarvo::media
