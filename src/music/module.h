// Numbered pieces of music: media files played through playback graphs, and tracks of the CD
// driven through the media control command strings. Both share one set of commands and one
// per-pump Update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module.h"
#include "platform/media/cd_audio.h"
#include "platform/media/graph.h"
#include "zarvo/music.h"

namespace zarvo::music {

bool Constructor();
void Destructor();
void PassCoreData(CoreData* core, int mode);
void RefreshD3D(int mode);
// Called by the core after every message pump (before the sound update): notices pieces
// that have ended and restarts the looping ones.
void Update();
void Register(ModuleHooks& hooks);

constexpr int kMaxMusicId = 22000000;
constexpr int kMaxCdTrack = 22000000;

struct MusicEntry {
  int32_t kind = 0;                     // 0 media file, 1 CD track
  std::unique_ptr<media::Graph> graph;  // media files: control, events, volume, seeking, rate
  int32_t track = 0;                    // CD tracks
  int32_t loaded = 0;
  uint8_t paused = 0;
  uint8_t playing = 0;
  uint8_t looping = 0;
  int32_t volume = 100;
  int32_t speed = 100;
};

// Where the CD command strings go: the module's CD device unless a sender is set (tests put a
// recorder in front of the device). An empty sender restores the device.
using CdCommandSender = std::function<int(const char* command, char* answer, std::size_t answerSize)>;
void SetCdCommandSender(CdCommandSender sender);
// The module's CD device, and the entry of a piece (null when missing), for tests and the
// engine's own diagnostics.
media::CdAudio& CdDevice();
MusicEntry* FindMusic(int music);

}  // namespace zarvo::music
