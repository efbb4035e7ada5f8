
/*
 * Keeps numbered pieces of music in one ID list held in a function-local static state. A piece is
 * either a media file played through its own graph or a CD track driven by command strings. Each
 * command first validates the number through CheckId and Existing. It then changes the entry's
 * playing, looping and paused flags and either drives the graph or sends strings through SendCd.
 * SendCd goes to the test sender when one is set and otherwise to the CD device, which is created
 * the first time it is needed. Update runs after every pump: it clears playing when a piece ends
 * and restarts it when it loops.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/idlist.h"
#include "core/errors.h"
#include "core/media_file.h"
#include "core/module_hooks.h"
#include "music/module.h"
#include "zarvo/music.h"

namespace zarvo::music {
namespace {

// Status answers are read into zeroed buffers of this size. A command that writes no answer
// therefore leaves an empty string, which AnswerNumber reads as 0 and strcmp never matches.
constexpr std::size_t kAnswerBuffer = 256;

struct MusicState {
  CoreData* core = nullptr;
  IdList<MusicEntry> pieces;
  std::unique_ptr<media::CdAudio> cd;
  CdCommandSender sender;
};

// Function-local static, so the state is built on first use and every function in this file shares
// it.
MusicState& State() {
  static MusicState state;
  return state;
}

// Commands that expect no answer use the defaults, a null buffer of size zero. A non-empty sender
// takes priority over the device.
int SendCd(const char* command, char* answer = nullptr, std::size_t size = 0) {
  MusicState& s = State();
  if (s.sender) return s.sender(command, answer, size);
  return CdDevice().SendString(command, answer, size);
}

// Valid numbers run from 1 to kMaxMusicId. Anything else raises kMusicNumberIllegal, and the
// caller gives up.
bool CheckId(int id) {
  if (id >= 1 && id <= kMaxMusicId) return true;
  RaiseRuntimeError(kMusicNumberIllegal);
  return false;
}

// The entry of a valid, existing piece; raises 3501 / 3504 otherwise.
MusicEntry* Existing(int id) {
  if (!CheckId(id)) return nullptr;
  MusicEntry* e = State().pieces.Find(id);
  if (!e) RaiseRuntimeError(kMusicNotFound);
  return e;
}

// The integer an answer starts with (0 when none), held to the int range.
int AnswerNumber(const char* answer) {
  // strtol gives 0 when the answer has no leading digits. The clamp then maps negatives to 0 and
  // caps large values at INT32_MAX. For example "12" becomes 12, "-3" becomes 0, and "" becomes 0.
  return static_cast<int>(std::clamp(std::strtol(answer, nullptr, 10), 0L, long(INT32_MAX)));
}

void PlayCdTrack(const MusicEntry& e) {
  char answer[kAnswerBuffer] = {};
  // The drive is asked for its track count before every play, so the end point matches the disc
  // that is in it now.
  SendCd("status cdaudio number of tracks", answer, sizeof answer);
  const int tracks = AnswerNumber(answer);
  char command[64];
  // With 10 tracks, track 3 sends "play cdaudio from 3 to 4" and plays only that track. The last
  // track, or any track when the count reads 0, plays from the track to the end of the disc.
  if (e.track < tracks)
    std::snprintf(command, sizeof command, "play cdaudio from %d to %d", e.track, e.track + 1);
  else
    std::snprintf(command, sizeof command, "play cdaudio from %d", e.track);
  SendCd(command);
}

// Starts a piece for PlayMusic and LoopMusic; false (with the message) when it cannot be run.
bool Start(MusicEntry& e) {
  if (e.kind == 1) {
    PlayCdTrack(e);
  } else {
    if (!e.graph) {
      RuntimeErrorMessage("PlayMusic - this music has no player and cannot be played");
      return false;
    }
    // A piece that has played to its end would otherwise run on at its end, silent.
    if (e.graph->AtEnd()) e.graph->SetPosition(0);
    e.graph->Run();
  }
  // A piece that is running is no longer paused (Update skips paused pieces).
  e.paused = 0;
  return true;
}

// Opens a file's graph with the name passed through the core's media hooks.
std::unique_ptr<media::Graph> OpenGraph(const char* file) {
  // MediaFile resolves the name through the core's media hooks. A failed resolve yields null, and
  // LoadMusic reports that as kMusicNotPlayable.
  MediaFile name(State().core, file);
  return name.Ok() ? media::Graph::Open(name.Path()) : nullptr;
}

}  // namespace

// ---- module entry points --------------------------------------------------------------------

bool Constructor() { return true; }

// The drive is stopped and closed before the pieces are dropped. Without a sender, SendCd goes
// through CdDevice, which may create the device only so that it can be closed and then reset.
void Destructor() {
  MusicState& s = State();
  SendCd("stop cdaudio");
  SendCd("close cdaudio");
  s.pieces.Clear();
  s.cd.reset();
  s.sender = nullptr;
}

void PassCoreData(CoreData* core, int) { State().core = core; }

void RefreshD3D(int) {}

// Walks the list in order. A CD entry decides "ended" from the single shared drive, so every CD
// entry that is not paused sees the same mode answer on the same pump.
void Update() {
  for (auto* node = State().pieces.Head(); node; node = node->next) {
    MusicEntry& e = *node->record;
    // Paused pieces are neither marked ended nor restarted until ResumeMusic clears the flag.
    if (e.paused) continue;
    if (e.kind == 1) {
      char mode[kAnswerBuffer] = {};
      SendCd("status cdaudio mode", mode, sizeof mode);
      // Only the exact answer "stopped" counts. Any other mode, or no answer at all, leaves the
      // entry untouched for this pump.
      if (std::strcmp(mode, "stopped") != 0) continue;
      if (e.looping)
        PlayCdTrack(e);
      else
        e.playing = 0;
      continue;
    }
    // A media entry without a graph ends the whole Update with a message, so entries after it in
    // the list are not examined on this pump.
    if (!e.graph) {
      RuntimeErrorMessage("Update - this music has no player, so its end cannot be followed");
      return;
    }
    long code = 0;
    // Every pending event is drained on each pump, and only EC_COMPLETE is acted on. A looping
    // piece is rewound to 0. When SetPosition reports failure, the graph is stopped and run again
    // instead.
    while (e.graph->GetEvent(&code)) {
      if (code != media::EC_COMPLETE) continue;
      if (!e.looping) {
        e.playing = 0;
      } else if (!e.graph->SetPosition(0)) {
        e.graph->Stop();
        e.graph->Run();
      }
    }
  }
}

// Besides the usual module entry points, Update is installed as the core's separate MusicUpdate
// hook.
void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Music);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
  hooks.MusicUpdate = &Update;
}

// ---- commands -------------------------------------------------------------------------------

}  // namespace zarvo::music

namespace zarvo {
using namespace music;

// The duplicate check comes before the file is opened, so an existing number is never replaced.
// AddOrReplace therefore always adds here.
void LoadMusic(const char* file, int music) {
  if (!CheckId(music)) return;
  if (State().pieces.Find(music)) return RaiseRuntimeError(kMusicAlreadyExists);
  auto graph = OpenGraph(file);
  if (!graph) return RaiseRuntimeError(kMusicNotPlayable);
  auto entry = std::make_unique<MusicEntry>();
  entry->kind = 0;
  entry->graph = std::move(graph);
  entry->loaded = 1;
  State().pieces.AddOrReplace(music, std::move(entry));
}

// The duplicate check runs before the track range check. The drive is opened and set to the tmsf
// time format on each CD load, so a "from 3" in later play commands counts in tracks.
void LoadCDMusic(int track, int music) {
  if (!CheckId(music)) return;
  if (State().pieces.Find(music)) return RaiseRuntimeError(kMusicAlreadyExists);
  if (track < 1 || track > kMaxCdTrack) return RaiseRuntimeError(kMusicTrackIllegal);
  auto entry = std::make_unique<MusicEntry>();
  entry->kind = 1;
  entry->track = track;
  entry->loaded = 1;
  State().pieces.AddOrReplace(music, std::move(entry));
  SendCd("open cdaudio");
  SendCd("set cdaudio time format tmsf");
}

// Flags change only when Start succeeds. Clearing looping makes Update mark the piece ended
// instead of restarting it.
void PlayMusic(int music) {
  MusicEntry* e = Existing(music);
  if (!e || !Start(*e)) return;
  e->playing = 1;
  e->looping = 0;
}

void LoopMusic(int music) {
  MusicEntry* e = Existing(music);
  if (!e || !Start(*e)) return;
  e->playing = 1;
  e->looping = 1;
}

// For a CD entry, "stop cdaudio" stops the shared drive whatever track it is playing. A graph is
// rewound before it stops, so the next PlayMusic starts from the beginning.
void StopMusic(int music) {
  MusicEntry* e = Existing(music);
  if (!e) return;
  e->playing = 0;
  e->looping = 0;
  if (e->kind == 1) {
    SendCd("stop cdaudio");
  } else if (!e->graph) {
    RuntimeErrorMessage("StopMusic - this music has no player and cannot be stopped");
  } else {
    e->graph->SetPosition(0);
    e->graph->Stop();
  }
}

// paused = 1 makes Update skip the piece. Only ResumeMusic or a new play clears it.
void PauseMusic(int music) {
  MusicEntry* e = Existing(music);
  if (!e) return;
  e->playing = 0;
  e->paused = 1;
  if (e->kind == 1)
    SendCd("pause cdaudio");
  else if (!e->graph)
    RuntimeErrorMessage("PauseMusic - this music has no player and cannot be paused");
  else
    e->graph->Pause();
}

void ResumeMusic(int music) {
  MusicEntry* e = Existing(music);
  if (!e) return;
  e->playing = 1;
  e->paused = 0;
  if (e->kind == 1)
    SendCd("resume cdaudio");
  else if (!e->graph)
    RuntimeErrorMessage("ResumeMusic - this music has no player and cannot be resumed");
  else
    e->graph->Run();
}

// Existing reports the 3501 or 3504 error. Removing the entry destroys its unique_ptr graph.
void DeleteMusic(int music) {
  if (!Existing(music)) return;
  State().pieces.Remove(music);  // the graph goes with the entry
}

// The requested volume is stored before any check, so MusicVolume reports it even when the device
// ignores it.
void SetMusicVolume(int music, int volume) {
  MusicEntry* e = Existing(music);
  if (!e) return;
  e->volume = volume;
  if (e->kind == 1) {
    // The CD line's control; a value outside its range changes nothing.
    const double step = double(media::CdAudio::kLineVolumeMax - media::CdAudio::kLineVolumeMin) / 100.0;
    // The value is step times volume, not an offset from kLineVolumeMin. Volume 50 asks for half
    // the span, and results outside the line's range are dropped without a message.
    const double value = std::trunc(step * volume);
    if (value < media::CdAudio::kLineVolumeMin || value > media::CdAudio::kLineVolumeMax) return;
    CdDevice().SetLineVolume(static_cast<uint32_t>(value));
    return;
  }
  if (!e->graph) return RuntimeErrorMessage("SetMusicVolume - this music has no player, so its volume cannot be set");
  // Worked out wide: a huge volume must not overflow (the graph refuses anything above 0).
  const int64_t hundredths = volume <= 0 ? -10000 : int64_t(volume) * 25 - 2500;
  if (hundredths <= 0) e->graph->SetVolume(static_cast<int32_t>(hundredths));
}

void SetMusicSpeed(int music, int speed) {
  MusicEntry* e = Existing(music);
  if (!e) return;
  // Speed 0 is accepted and passes a rate of 0.0. CD pieces and pieces without a graph keep their
  // stored speed unchanged.
  if (speed < 0) return RaiseRuntimeError(kMusicSpeedIllegal);
  if (e->kind == 1 || !e->graph) return RuntimeErrorMessage("SetMusicSpeed - the speed of CD tracks, and of music without a player, cannot be set");
  e->speed = speed;
  // The rate is changed while the graph is paused, and the graph is run afterwards. A stopped
  // piece therefore starts playing, at speed/100 (150 gives 1.5).
  e->graph->Pause();
  e->graph->SetRate(speed / 100.0);
  e->graph->Run();
}

// A number out of range raises kMusicNumberIllegal, but a missing piece quietly returns 0.
int MusicExists(int music) {
  if (!CheckId(music)) return 0;
  return State().pieces.Find(music) ? 1 : 0;
}

// The query commands raise 3504 for a missing piece and return 0.
int MusicPlaying(int music) {
  const MusicEntry* e = Existing(music);
  return e ? e->playing : 0;
}

int MusicLooping(int music) {
  const MusicEntry* e = Existing(music);
  return e ? e->looping : 0;
}

int MusicPaused(int music) {
  const MusicEntry* e = Existing(music);
  return e ? e->paused : 0;
}

int MusicVolume(int music) {
  const MusicEntry* e = Existing(music);
  return e ? e->volume : 0;
}

int MusicSpeed(int music) {
  const MusicEntry* e = Existing(music);
  return e ? e->speed : 0;
}

int GetNumberOfCDTracks() {
  char answer[kAnswerBuffer] = {};
  SendCd("status cdaudio number of tracks", answer, sizeof answer);
  return AnswerNumber(answer);
}

}  // namespace zarvo

namespace zarvo::music {

// SendCd tests the function for emptiness, so passing an empty sender sends commands to the device
// again.
void SetCdCommandSender(CdCommandSender sender) { State().sender = std::move(sender); }

media::CdAudio& CdDevice() {
  MusicState& s = State();
  if (!s.cd) s.cd = std::make_unique<media::CdAudio>();
  return *s.cd;
}

// Neither the range is checked nor an error raised, unlike Existing.
MusicEntry* FindMusic(int music) { return State().pieces.Find(music); }

}  // namespace zarvo::music
