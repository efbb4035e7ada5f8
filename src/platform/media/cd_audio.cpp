/*
 * Emulates a string-driven "cdaudio" device that treats the sampled audio files in a folder, named
 * by an environment variable, as CD tracks. SendString splits and lowercases the command, accepts
 * only a fixed set of command shapes, opens the device first if it is closed, and then dispatches
 * to Open, Play, Mode or Halt. Open scans the folder once and keeps, in sorted path order, up to
 * kMaxCdTracks files that a sampled decoder accepts. Play chains one decoder per track into a
 * single Playback added to the current audio output. Halt drops that playback and its output link,
 * and SetLineVolume sets its gain.
 */
#include "platform/media/cd_audio.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/media/decoder.h"

namespace zarvo::media {
namespace {

// Sampled formats a track may have (MIDI is no CD audio).
bool IsTrackExtension(std::string ext) {
  // The comparison ignores case, so ".WAV" also counts.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* e : {".wav", ".ogg", ".oga", ".flac", ".mp3", ".aif", ".aiff", ".au"})
    if (ext == e) return true;
  return false;
}

std::vector<std::string> Tokens(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> tokens;
  // Splitting on whitespace and lowercasing lets "Play  CDAudio" match "play cdaudio".
  for (std::string t; in >> t;) {
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    tokens.push_back(std::move(t));
  }
  return tokens;
}

bool Is(const std::vector<std::string>& tokens, std::initializer_list<const char*> words) {
  // Only an exact word-for-word match of the same length is accepted, so extra trailing words
  // fail.
  if (tokens.size() != words.size()) return false;
  std::size_t i = 0;
  for (const char* w : words)
    if (tokens[i++] != w) return false;
  return true;
}

// A track number: decimal digits only.
bool ParseTrack(const std::string& text, int* track) {
  // Nine digits at most keeps atoi within int range (999999999 fits).
  if (text.empty() || text.size() > 9) return false;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
  *track = std::atoi(text.c_str());
  return true;
}

int Reply(const std::string& text, char* answer, std::size_t size) {
  if (!answer || size == 0) return 0;
  // The text needs room for its terminator: "playing" needs a size of 8, or the call fails with
  // MCIERR_PARAM_OVERFLOW.
  if (text.size() + 1 > size) return MCIERR_PARAM_OVERFLOW;
  std::memcpy(answer, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace

CdAudio::CdAudio() = default;

CdAudio::~CdAudio() { Halt(); }

int CdAudio::SendString(const char* command, char* answer, std::size_t answerSize) {
  // Clearing first means every error path leaves an empty answer.
  if (answer && answerSize > 0) answer[0] = 0;
  if (!command || !*command) return MCIERR_MISSING_COMMAND_STRING;
  const std::vector<std::string> t = Tokens(command);
  if (t.size() < 2) return MCIERR_UNRECOGNIZED_COMMAND;
  // The device is checked before the verb, so "play foo" reports an invalid device name.
  if (t[1] != "cdaudio") return MCIERR_INVALID_DEVICE_NAME;

  if (Is(t, {"open", "cdaudio"})) return Open();
  const bool known = Is(t, {"set", "cdaudio", "time", "format", "tmsf"}) ||
                     Is(t, {"status", "cdaudio", "number", "of", "tracks"}) || Is(t, {"status", "cdaudio", "mode"}) ||
                     Is(t, {"stop", "cdaudio"}) || Is(t, {"pause", "cdaudio"}) || Is(t, {"resume", "cdaudio"}) ||
                     Is(t, {"close", "cdaudio"}) ||
                     (t.size() == 4 && t[0] == "play" && t[2] == "from") ||
                     (t.size() == 6 && t[0] == "play" && t[2] == "from" && t[4] == "to");
  if (!known) return MCIERR_UNRECOGNIZED_COMMAND;
  if (!open_) {
    if (t[0] == "close") return MCIERR_INVALID_DEVICE_NAME;
    // The result of Open is ignored here; an empty folder still leaves the device open with no
    // tracks.
    Open();  // a command to a closed device opens it first
  }

  if (t[0] == "set") return 0;  // positions are always tracks
  if (t[0] == "status" && t[2] == "mode") return Reply(Mode(), answer, answerSize);
  if (t[0] == "status") {
    if (tracks_.empty()) return MCIERR_DEVICE_NOT_READY;
    return Reply(std::to_string(tracks_.size()), answer, answerSize);
  }
  // t[3] is the first track and t[5] the optional end track.
  if (t[0] == "play") return Play(t[3], t.size() == 6 ? &t[5] : nullptr);
  if (t[0] == "stop") {
    if (playback_) playback_->SetState(PlayState::Stopped);
    return 0;
  }
  if (t[0] == "pause") {
    if (playback_ && playback_->State() == PlayState::Running && !playback_->AtEnd())
      playback_->SetState(PlayState::Paused);
    return 0;
  }
  if (t[0] == "resume") {
    if (playback_ && playback_->State() == PlayState::Paused) playback_->SetState(PlayState::Running);
    return 0;
  }
  // close
  Halt();
  open_ = false;
  tracks_.clear();
  return 0;
}

int CdAudio::Open() {
  // An explicit open of an already open device is an error; the track list is kept.
  if (open_) return MCIERR_DEVICE_OPEN;
  tracks_.clear();
  const char* folder = std::getenv(kCdFolderVariable);
  std::error_code ec;
  if (folder && *folder && std::filesystem::is_directory(folder, ec)) {
    std::vector<std::string> files;
    // Any error ends the scan quietly, so a missing or unreadable folder gives no tracks.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code fileError;
      if (it->is_regular_file(fileError) && IsTrackExtension(it->path().extension().string()))
        files.push_back(it->path().string());
    }
    // Track order is plain string order of the full paths, so "10.ogg" sorts before "2.ogg".
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
      if (tracks_.size() >= std::size_t(kMaxCdTracks)) break;
      // The decoder is only a probe and is discarded at once.
      if (OpenSampledDecoder(f)) tracks_.push_back(f);
    }
  }
  open_ = true;
  return 0;
}

int CdAudio::Play(const std::string& fromText, const std::string* toText) {
  if (tracks_.empty()) return MCIERR_DEVICE_NOT_READY;
  const int count = static_cast<int>(tracks_.size());
  int from = 0;
  // The end is exclusive: "from 2 to 4" plays tracks 2 and 3, and without "to" play runs through
  // the last track.
  int to = count + 1;  // "to" names the track whose start ends the play
  if (!ParseTrack(fromText, &from) || (toText && !ParseTrack(*toText, &to))) return MCIERR_BAD_INTEGER;
  // Because "to" must not exceed count, the last track is reached only by leaving out "to".
  if (from < 1 || from > count || (toText && (to <= from || to > count))) return MCIERR_OUTOFRANGE;

  // All decoders are opened before Halt, so a failure here leaves the current playback running.
  std::vector<std::unique_ptr<Decoder>> parts;
  for (int track = from; track < to; ++track) {
    auto decoder = OpenSampledDecoder(tracks_[std::size_t(track) - 1]);
    if (!decoder) return MCIERR_HARDWARE;
    parts.push_back(std::move(decoder));
  }
  Halt();
  auto playback = std::make_shared<Playback>(std::move(parts));
  playback->SetGain(float(lineVolume_) / float(kLineVolumeMax));
  playback->SetState(PlayState::Running);
  link_ = audio::AddStreamToCurrentOutput(playback);
  // On failure the old playback has already been halted and the new one is dropped.
  if (!link_) return MCIERR_HARDWARE;
  playback_ = std::move(playback);
  return 0;
}

std::string CdAudio::Mode() const {
  if (tracks_.empty()) return "not ready";
  if (!playback_) return "stopped";
  switch (playback_->State()) {
    // A finished stream still in Running reports "stopped".
    case PlayState::Running: return playback_->AtEnd() ? "stopped" : "playing";
    case PlayState::Paused: return "paused";
    default: return "stopped";
  }
}

void CdAudio::Halt() {
  link_.reset();
  playback_.reset();
}

bool CdAudio::SetLineVolume(uint32_t value) {
  // Out-of-range values are rejected and leave the volume unchanged.
  if (value > kLineVolumeMax) return false;
  lineVolume_ = value;
  if (playback_) playback_->SetGain(float(value) / float(kLineVolumeMax));
  return true;
}

}  // namespace zarvo::media
