// The CD audio device of the media control interface, as a virtual disc: the playable sound
// files of a folder (named by ZARVO_CD_FOLDER), in name order, are its tracks. It answers the
// command strings a program sends to "cdaudio" with media-control results: 0 for success,
// an MCIERR_ value otherwise, and any answer copied into the caller's buffer. Like the
// media control interface, a command sent to the closed device opens it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/media/playback.h"

namespace zarvo::media {

// Media control error codes (published values).
constexpr int MCIERR_BASE = 256;
constexpr int MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr int MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr int MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr int MCIERR_DEVICE_OPEN = MCIERR_BASE + 9;
constexpr int MCIERR_MISSING_COMMAND_STRING = MCIERR_BASE + 11;
constexpr int MCIERR_PARAM_OVERFLOW = MCIERR_BASE + 12;
constexpr int MCIERR_BAD_INTEGER = MCIERR_BASE + 14;
constexpr int MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
constexpr int MCIERR_OUTOFRANGE = MCIERR_BASE + 26;

constexpr const char* kCdFolderVariable = "ZARVO_CD_FOLDER";
constexpr int kMaxCdTracks = 99;

class CdAudio {
 public:
  CdAudio();
  ~CdAudio();
  CdAudio(const CdAudio&) = delete;
  CdAudio& operator=(const CdAudio&) = delete;

  // Carries out one command string. `answer` (may be null) receives the reply, always
  // terminated and cut to nothing with MCIERR_PARAM_OVERFLOW when it would not fit.
  int SendString(const char* command, char* answer, std::size_t answerSize);

  // The CD line's volume control (the device's own line only, not the whole output).
  static constexpr uint32_t kLineVolumeMin = 0;
  static constexpr uint32_t kLineVolumeMax = 65535;
  bool SetLineVolume(uint32_t value);
  uint32_t LineVolume() const { return lineVolume_; }

  // The disc's track files, as found by the last open.
  const std::vector<std::string>& Tracks() const { return tracks_; }

 private:
  int Open();
  int Play(const std::string& from, const std::string* to);
  std::string Mode() const;
  void Halt();

  bool open_ = false;
  std::vector<std::string> tracks_;
  std::shared_ptr<Playback> playback_;
  std::unique_ptr<audio::StreamLink> link_;
  uint32_t lineVolume_ = kLineVolumeMax;
};

}  // namespace zarvo::media
