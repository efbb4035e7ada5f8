/*
 * Wraps one Playback in a Graph that answers in 100-nanosecond units and hundredths of a decibel.
 * Build checks that the path is a regular file, creates the shared Playback, links it into an
 * output through the given linker, and only then opens the decoder at that output's rate and adds
 * it as the single part. The two Open overloads differ only in the linker they pass. The control,
 * position and volume methods forward to the Playback, converting frames to units with the rate it
 * reports.
 */
#include "platform/media/graph.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace zarvo::media {

// Gain is 10^(dB/20), and hundredths/2000 equals dB/20; for example -600 gives 10^-0.3, about
// 0.501. Positive values are capped at 0, so the gain never exceeds 1.
float DecibelsToGain(int32_t hundredthsDb) {
  if (hundredthsDb <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::min(hundredthsDb, 0) / 2000.0));
}

std::unique_ptr<Graph> Graph::Build(const std::string& path, const Linker& link) {
  std::error_code ec;
  // The error_code overload makes a missing or unreadable path give false instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
  std::unique_ptr<Graph> graph(new Graph);
  graph->playback_ = std::make_shared<Playback>();
  // Linked first: a MIDI file is synthesised at the output's rate.
  graph->link_ = link(graph->playback_);
  // A null link means there is no output; the half-built Graph is freed before any decoder is
  // opened.
  if (!graph->link_) return nullptr;
  auto decoder = OpenDecoder(path, graph->link_->OutputRate());
  if (!decoder) return nullptr;
  graph->playback_->AddPart(std::move(decoder));
  return graph;
}

std::unique_ptr<Graph> Graph::Open(const std::string& path) {
  return Build(path, [](std::shared_ptr<audio::StreamSource> s) { return audio::AddStreamToCurrentOutput(s); });
}

std::unique_ptr<Graph> Graph::Open(const std::string& path, audio::SoundDevice& device) {
  return Build(path, [&device](std::shared_ptr<audio::StreamSource> s) { return device.AddStream(s); });
}

Graph::~Graph() { link_.reset(); }  // out of the mix before the stream goes

bool Graph::Run() {
  playback_->SetState(PlayState::Running);
  return true;
}

bool Graph::Pause() {
  playback_->SetState(PlayState::Paused);
  return true;
}

bool Graph::Stop() {
  playback_->SetState(PlayState::Stopped);
  return true;
}

PlayState Graph::State() const { return playback_->State(); }

bool Graph::SetPosition(int64_t units) {
  if (units < 0) return false;
  const int rate = playback_->Rate();
  const int64_t length = playback_->Length();
  // For example, 15000000 units (1.5 s) at 44100 Hz gives frame 66150. A frame equal to the length
  // is accepted; a length of -1 skips the check.
  const int64_t frame = static_cast<int64_t>(double(units) * rate / kUnitsPerSecond);
  if (length >= 0 && frame > length) return false;
  return playback_->Seek(frame);
}

int64_t Graph::Position() const {
  const int rate = playback_->Rate();
  // A rate of 0 (no parts) reports position 0 rather than dividing by zero.
  return rate > 0 ? static_cast<int64_t>(double(playback_->Position()) * kUnitsPerSecond / rate) : 0;
}

int64_t Graph::Duration() const {
  const int rate = playback_->Rate();
  const int64_t length = playback_->Length();
  return rate > 0 && length >= 0 ? static_cast<int64_t>(double(length) * kUnitsPerSecond / rate) : -1;
}

bool Graph::SetRate(double rate) { return playback_->SetSpeed(rate); }
double Graph::Rate() const { return playback_->Speed(); }
bool Graph::AtEnd() const { return playback_->AtEnd(); }

bool Graph::SetVolume(int32_t hundredthsDb) {
  // The range is checked before storing, so volume_ only ever holds a value that was applied.
  if (hundredthsDb < -10000 || hundredthsDb > 0) return false;
  volume_ = hundredthsDb;
  playback_->SetGain(DecibelsToGain(hundredthsDb));
  return true;
}

// A null `code` gives false and leaves the queue untouched.
bool Graph::GetEvent(long* code) { return code && playback_->TakeEvent(code); }

}  // namespace zarvo::media
