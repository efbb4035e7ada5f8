/*
 * Plays its parts one after another into the mixer's buffer. Render, called on the output thread,
 * pulls source frames through NextFrame, which refills chunk_ from the current decoder and moves
 * to the next part when a read returns nothing. Each output frame is interpolated linearly between
 * prev_ and cur_, and frac_ advances by source rate × speed / output rate, so speed moves pitch as
 * well. When the last part runs out, Render sets ended_ and queues EC_COMPLETE; Seek repositions
 * the decoders and resets the reading state through Restart.
 */
#include "platform/media/playback.h"

#include <algorithm>

namespace zarvo::media {

// chunk_ holds one decode chunk of interleaved stereo frames.
Playback::Playback(std::vector<std::unique_ptr<Decoder>> parts)
    : parts_(std::move(parts)), chunk_(std::size_t(kDecodeChunkFrames) * 2) {}

void Playback::AddPart(std::unique_ptr<Decoder> part) {
  if (!part) return;
  std::lock_guard lock(mutex_);
  parts_.push_back(std::move(part));
}

void Playback::Render(float* mix, int frames, int rate) {
  std::lock_guard lock(mutex_);
  // Stopped, paused or ended playback, or an invalid output rate, adds nothing and leaves mix as
  // it is.
  if (state_ != PlayState::Running || ended_ || rate <= 0) return;
  auto finish = [this] {
    ended_ = true;
    primed_ = false;
    // The queue keeps at most kMaxEvents; the oldest is dropped first.
    if (events_.size() >= kMaxEvents) events_.pop_front();
    events_.push_back(EC_COMPLETE);
  };
  for (int i = 0; i < frames; ++i) {
    if (!primed_) {
      // Priming reads two frames so that interpolation has both ends; a source with fewer than two
      // frames ends at once.
      if (!NextFrame(prev_) || !NextFrame(cur_)) return finish();
      frac_ = 0;
      primed_ = true;
    }
    const float f = static_cast<float>(frac_);
    // Samples are added to the mix, not written, because other streams share the buffer.
    mix[2 * i] += (prev_[0] + (cur_[0] - prev_[0]) * f) * gain_;
    mix[2 * i + 1] += (prev_[1] + (cur_[1] - prev_[1]) * f) * gain_;
    // The part may change inside NextFrame, so its rate is looked up for every step.
    frac_ += double(parts_[std::min(part_, parts_.size() - 1)]->Rate()) * speed_ / rate;
    // A step of 1 or more, such as 2.0 at speed 4, takes several source frames for one output
    // frame.
    while (frac_ >= 1.0) {
      frac_ -= 1.0;
      prev_[0] = cur_[0];
      prev_[1] = cur_[1];
      if (!NextFrame(cur_)) return finish();
    }
  }
}

bool Playback::NextFrame(float* frame) {
  // Loops because a read of nothing moves on to the next part and tries again; consumed_ restarts
  // at 0, since positions count within a part.
  while (chunkPos_ >= chunkFrames_) {
    if (part_ >= parts_.size()) return false;
    chunkFrames_ = parts_[part_]->Read(chunk_.data(), kDecodeChunkFrames);
    chunkPos_ = 0;
    if (chunkFrames_ <= 0) {
      chunkFrames_ = 0;
      ++part_;
      consumed_ = 0;
    }
  }
  frame[0] = chunk_[2 * std::size_t(chunkPos_)];
  frame[1] = chunk_[2 * std::size_t(chunkPos_) + 1];
  ++chunkPos_;
  ++consumed_;
  return true;
}

// consumed_ is left to the caller; Seek sets it after this.
void Playback::Restart() {
  part_ = 0;
  chunkFrames_ = chunkPos_ = 0;
  primed_ = false;
  ended_ = false;
  frac_ = 0;
}

void Playback::SetState(PlayState state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

PlayState Playback::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool Playback::AtEnd() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

bool Playback::Seek(int64_t frame) {
  std::lock_guard lock(mutex_);
  if (parts_.empty() || frame < 0) return false;
  if (!parts_[0]->Seek(frame)) return false;
  // The first part goes to `frame`, and every later part is rewound to 0 so that the sequence
  // plays on from there.
  for (std::size_t i = 1; i < parts_.size(); ++i) parts_[i]->Seek(0);
  Restart();
  events_.clear();  // they told of the run before the seek
  consumed_ = frame;
  return true;
}

int64_t Playback::Position() const {
  std::lock_guard lock(mutex_);
  // Once primed, the read position lies between the last two frames taken.
  return primed_ ? std::max<int64_t>(0, consumed_ - 2) : consumed_;
}

int Playback::Rate() const {
  std::lock_guard lock(mutex_);
  return parts_.empty() ? 0 : parts_[std::min(part_, parts_.size() - 1)]->Rate();
}

int64_t Playback::Length() const {
  std::lock_guard lock(mutex_);
  return parts_.empty() ? -1 : parts_[0]->Length();
}

bool Playback::SetSpeed(double rate) {
  // Written as a negated range test so that NaN is refused as well.
  if (!(rate >= kMinRate && rate <= kMaxRate)) return false;
  std::lock_guard lock(mutex_);
  speed_ = rate;
  return true;
}

double Playback::Speed() const {
  std::lock_guard lock(mutex_);
  return speed_;
}

void Playback::SetGain(float gain) {
  std::lock_guard lock(mutex_);
  // A negative gain is treated as silence.
  gain_ = std::max(0.0f, gain);
}

bool Playback::TakeEvent(long* code) {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return false;
  *code = events_.front();
  events_.pop_front();
  return true;
}

}  // namespace zarvo::media
