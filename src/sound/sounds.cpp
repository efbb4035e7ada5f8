
/*
 * Keeps numbered sounds in one process-wide state. A load reads a wave file, decodes it to
 * playable PCM and wraps it in a mixer buffer: a 2D buffer with pan, or a mono buffer with a 3D
 * interface. Each command checks for the device first, then the ID range, then the entry, and
 * updates both the entry's flags and its buffer. UpdateSounds runs after every pump: it keeps
 * looping sounds inside their range, clears the playing flag of one-shot sounds that have
 * finished, and commits deferred 3D settings on every second call. A recording is saved through
 * the wave-audio device into a temporary file and loaded back as a sound, and memory blocks read
 * and write sample data through two hooks that Constructor installs.
 */
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/media_file.h"
#include "core/module_hooks.h"
#include "memoryblocks/conversion_hooks.h"
#include "platform/audio/temp_folder.h"
#include "platform/audio/wave_file.h"
#include "sound/module.h"
#include "sound/sound_data.h"
#include "zarvo/sound.h"

namespace zarvo::sound {
namespace {

// Degrees-to-radians factor for RotateListener; for example, 90 * kDegrees is about 1.5708.
constexpr float kDegrees = 0.017453292f;
// Smallest 3D move (in program units / 100) worth sending to the mixer.
constexpr float kMoveThreshold = 0.09f;

// The module's whole state. A null device means the module runs silent, and nearly every command
// returns at once.
struct SoundState {
  // Set by PassCoreData. Until then Progress does nothing and loads get no media hooks.
  CoreData* core = nullptr;
  std::unique_ptr<audio::SoundDevice> device;
  IdList<SoundEntry> sounds;
  float listenerX = 0, listenerY = 0, listenerZ = 0;  // program units / 100
  float angleX = 0, angleY = 0, angleZ = 0;           // degrees
  // The ID that the running recording will be loaded into; 0 when nothing is recording.
  int recordingId = 0;
  // Non-null only while a recording is open, from a successful Record until StopRecordingSound or
  // Destructor.
  std::unique_ptr<audio::WaveAudioDevice> recorder;
  // Counts UpdateSounds calls so that deferred listener settings are committed on every second
  // call.
  uint32_t updateCount = 0;
  // Sample copies handed to memory blocks, freed by the second GetSoundData call.
  std::vector<std::vector<uint8_t>> handedOut;
};

// A function-local static, built on first use. It outlives Constructor/Destructor cycles, so
// Destructor resets the fields by hand.
SoundState& State() {
  static SoundState state;
  return state;
}

// Writes a step code into the core's ProgressCode so the point a load reached can be read
// afterwards; it does nothing before PassCoreData.
void Progress(int32_t step) {
  if (State().core) State().core->ProgressCode = step;
}

// Accepts 1..22000000. Zero, negative and larger IDs raise kSoundNumberIllegal and return false.
bool CheckId(int id) {
  if (id >= 1 && id <= kMaxSoundId) return true;
  RaiseRuntimeError(kSoundNumberIllegal);
  return false;
}

// The entry of a valid, existing sound; raises 3001 / 3004 otherwise.
SoundEntry* Existing(int id) {
  if (!CheckId(id)) return nullptr;
  SoundEntry* e = State().sounds.Find(id);
  if (!e) RaiseRuntimeError(kSoundNotFound);
  return e;
}

// For example, ID 7 gives the folder plus "/tempfile7.wav". Without a temp folder the result is
// empty, and callers then skip every file step.
std::string TempRecordingPath(int id) {
  const std::string folder = audio::SoundTempFolder();
  if (folder.empty()) return {};
  return folder + "/tempfile" + std::to_string(id) + ".wav";
}

void RemoveRecordingFile(int id) {
  const std::string path = TempRecordingPath(id);
  std::error_code ec;
  // The error_code overload means a missing file does not throw.
  if (!path.empty()) std::filesystem::remove(path, ec);
}

// Stops and releases a sound and its entry (no error when there is none).
void RemoveSound(int id) {
  SoundEntry* e = State().sounds.Find(id);
  if (!e) return;
  if (e->buffer) e->buffer->Stop();
  // The flag is read before Remove, and e is not touched after it.
  const bool recorded = e->recorded;
  State().sounds.Remove(id);
  if (recorded) RemoveRecordingFile(id);
}

// Makes the entry's buffer from decoded PCM (steps of a load from "the format is known").
bool BuildBuffer(SoundEntry& e, audio::WaveData&& wave, bool is3D) {
  // 3D buffers get 3D, volume and frequency control; plain buffers get volume, pan and frequency.
  // A 3D sound therefore has no pan, and SoundPan reports 0 for it.
  Progress(15008);
  audio::BufferDesc desc;
  desc.flags = is3D ? (audio::DSBCAPS_CTRL3D | audio::DSBCAPS_CTRLVOLUME | audio::DSBCAPS_CTRLFREQUENCY)
                    : (audio::DSBCAPS_CTRLVOLUME | audio::DSBCAPS_CTRLPAN | audio::DSBCAPS_CTRLFREQUENCY);
  desc.format = wave.format;
  // The decoded samples move into shared storage held by the buffer; GetSoundData later copies
  // them back out through Data().
  desc.data = std::make_shared<const std::vector<uint8_t>>(std::move(wave.samples));
  std::unique_ptr<audio::SoundBuffer> buffer;
  const audio::HRESULT hr = State().device->CreateSoundBuffer(desc, &buffer);
  // A result equal to DS_NO_VIRTUALIZATION is refused too, even when Succeeded accepts it.
  if (!audio::Succeeded(hr) || hr == audio::DS_NO_VIRTUALIZATION || !buffer) return false;
  Progress(15022);
  e.buffer = std::move(buffer);
  // 100 is full volume: SetSoundVolume maps 100 to an attenuation of 0.
  e.volume = 100;
  if (is3D) {
    Progress(15023);
    e.buffer3D = e.buffer->Get3D();
    // Returning false here makes LoadCore drop the whole entry, buffer included.
    if (!e.buffer3D) return false;
    audio::Buffer3DParams params;
    e.buffer3D->GetAllParameters(&params);
    // Writes the buffer's current 3D parameters back as deferred settings, applied at a later
    // commit together with the listener's.
    e.buffer3D->SetAllParameters(params, audio::DS3D_DEFERRED);
    Progress(15024);
  }
  return true;
}

// Compares the last four characters without regard to case: "a.OGG" matches, while "ogg" (three
// characters) does not.
bool EndsWithOgg(const char* name) {
  const std::size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* ext = name + n - 4;
  const char* want = ".ogg";
  for (int i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(ext[i])) != want[i]) return false;
  return true;
}

// Reads, decodes and buffers the file into a fresh entry. The name passes through the core's
// media hooks when useMediaHooks is set and they are present.
bool LoadIntoEntry(SoundEntry& e, const char* file, bool is3D, bool useMediaHooks) {
  // With a null core, MediaFile uses the name as given. The reload of a recording passes false, so
  // the temp path is never remapped.
  const MediaFile media(useMediaHooks ? State().core : nullptr, file);
  if (!media.Ok()) return false;
  const char* name = media.Path();

  Progress(15004);
  if (EndsWithOgg(name)) return false;  // not a format the loader decodes
  Progress(15005);
  Progress(15006);
  std::vector<uint8_t> bytes;
  if (!audio::ReadFileBytes(name, &bytes)) return false;
  audio::WaveData wave;
  if (!audio::ParseWave(bytes, &wave)) return false;
  Progress(15007);
  // 3D sounds must be mono: a stereo file fails the load here.
  if (is3D && wave.format.channels > 1) return false;
  // A format that is not already playable is converted from the original file bytes; the load
  // fails if that conversion fails.
  if (!audio::IsPlayablePcm(wave.format) && !audio::ConvertToPcm(bytes, &wave)) return false;
  // Releases the file copy before the buffer is made, so only the decoded samples stay in memory.
  bytes.clear();
  bytes.shrink_to_fit();
  return BuildBuffer(e, std::move(wave), is3D);
}

// Checks run in a fixed order: the ID range, a taken ID, then an empty name. The entry is added
// before decoding and removed on any failure, so a failed load leaves no entry and raises
// kSoundNotLoaded.
bool LoadCore(const char* file, int id, bool is3D, bool useMediaHooks) {
  Progress(15001);
  if (!CheckId(id)) return false;
  if (State().sounds.Find(id)) {
    RaiseRuntimeError(kSoundAlreadyExists);
    return false;
  }
  if (!file || !*file) {
    RaiseRuntimeError(kSoundNotLoaded);
    return false;
  }
  Progress(15002);
  auto entry = std::make_unique<SoundEntry>();
  entry->is3D = is3D ? 1 : 0;
  SoundEntry* e = State().sounds.AddOrReplace(id, std::move(entry));
  Progress(15003);
  if (!LoadIntoEntry(*e, file, is3D, useMediaHooks)) {
    State().sounds.Remove(id);
    RaiseRuntimeError(kSoundNotLoaded);
    return false;
  }
  Progress(15031);
  return true;
}

// Stop and then cursor 0. Play and loop commands call this first so they never continue from an
// older cursor.
void Rewind(SoundEntry& e) {
  e.buffer->Stop();
  e.buffer->SetCurrentPosition(0);
}

// The member pointer picks the coordinate, and scale undoes the / 100 applied on storage:
// PositionSound with x = 250 stores 2.5, which this returns as 250.
float PositionQuery(int id, float SoundEntry::*field, float scale) {
  if (!State().device) return 0;
  SoundEntry* e = Existing(id);
  return e ? e->*field * scale : 0;
}

// Unlike PositionQuery, a missing sound gives a message naming the command instead of
// kSoundNotFound, and the value comes back unscaled: 250 reads as 2.5.
float GetPositionQuery(int id, float SoundEntry::*field, const char* command) {
  if (!State().device || !CheckId(id)) return 0;
  SoundEntry* e = State().sounds.Find(id);
  if (!e) {
    RuntimeErrorMessage(std::string(command) + " - sound does not exist");
    return 0;
  }
  return e->*field;
}

// Returns 0 without a device, or for an invalid or missing ID after Existing has raised its error;
// otherwise returns fn's result.
template <typename Fn>
int FlagQuery(int id, Fn&& fn) {
  if (!State().device) return 0;
  SoundEntry* e = Existing(id);
  return e ? fn(*e) : 0;
}

}  // namespace

// ---- module entry points --------------------------------------------------------------------

bool Constructor() {
  SoundState& s = State();
  // The hooks are installed even when no device is found, and GetSoundData and SetSoundData then
  // return at once.
  memoryblocks::SetSoundConversionHooks(&GetSoundData, &SetSoundData);
  s.device = audio::SoundDevice::Create();
  if (!s.device) return true;  // the module runs silent without a device
  if (!audio::Succeeded(s.device->SetCooperativeLevel(audio::DSSCL_PRIORITY)) ||
      !audio::Succeeded(s.device->SetPrimaryFormat(audio::MakePcmFormat(2, 22050, 16)))) {
    // A device that refuses either setting is dropped, and the module continues silent, still
    // reporting success.
    s.device.reset();
    return true;
  }
  audio::Listener3D& l = s.device->Listener();
  l.SetDistanceFactor(1.0f, audio::DS3D_DEFERRED);
  l.SetPosition(0, 0, 0, audio::DS3D_DEFERRED);
  // Forward +z and up +y, the vectors RotateListener later turns. These deferred defaults take
  // effect at the first commit in UpdateSounds.
  l.SetOrientation({0, 0, 1}, {0, 1, 0}, audio::DS3D_DEFERRED);
  l.SetRolloffFactor(1.0f, audio::DS3D_DEFERRED);
  l.SetVelocity(0, 0, 0, audio::DS3D_DEFERRED);
  l.SetDopplerFactor(1.0f, audio::DS3D_DEFERRED);
  return true;
}

void Destructor() {
  SoundState& s = State();
  // The recorder is closed before the sounds go, so no recording is left running.
  if (s.recorder) s.recorder->Close();
  s.recorder.reset();
  s.recordingId = 0;
  std::vector<int> ids;
  // IDs are collected first because RemoveSound changes the list, which must not happen during
  // ForEach.
  s.sounds.ForEach([&](int id, SoundEntry&) { ids.push_back(id); });
  for (int id : ids) RemoveSound(id);
  s.sounds.Clear();
  // Frees every sample copy still held from GetSoundData; pointers given out earlier no longer
  // point at live data.
  s.handedOut.clear();
  s.handedOut.shrink_to_fit();
  s.device.reset();
  s.listenerX = s.listenerY = s.listenerZ = 0;
  s.angleX = s.angleY = s.angleZ = 0;
  s.updateCount = 0;
  // Removes the hooks installed by Constructor.
  memoryblocks::SetSoundConversionHooks(nullptr, nullptr);
}

void PassCoreData(CoreData* core, int) { State().core = core; }

// There is nothing to rebuild here; the mode is ignored.
void RefreshD3D(int) {}

// Looping example: with loop points 1000 and 5000, a cursor at 5200 or at 500 moves to 1000. With
// only an end point of 5000, a cursor at 5200 moves to 0.
void UpdateSounds() {
  SoundState& s = State();
  if (!s.device) return;
  s.sounds.ForEach([](int, SoundEntry& e) {
    if (!e.playing || !e.buffer) return;
    if (e.looping) {
      uint32_t cursor = 0;
      e.buffer->GetCurrentPosition(&cursor, nullptr);
      const bool beforeStart = e.loopStart != kNoLoopPoint && cursor < e.loopStart;
      const bool pastEnd = e.loopEnd != kNoLoopPoint && cursor > e.loopEnd;
      // Without a start point the range begins at the buffer's start.
      if (beforeStart || pastEnd) e.buffer->SetCurrentPosition(e.loopStart == kNoLoopPoint ? 0 : e.loopStart);
    } else {
      uint32_t status = 0;
      e.buffer->GetStatus(&status);
      // PauseSound also stops the buffer, so a paused one-shot sound has its playing flag cleared
      // here as well.
      if (!(status & audio::DSBSTATUS_PLAYING)) e.playing = 0;
    }
  });
  // The first call does not commit, the second does, and so on.
  if (++s.updateCount % 2 == 0) s.device->Listener().CommitDeferredSettings();
}

void Register(ModuleHooks& hooks) {
  // Fills the sound module's entry and also sets the core's UpdateSounds hook.
  ModuleEntry& m = hooks.Add(ModuleId::Sounds);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
  hooks.UpdateSounds = &UpdateSounds;
}

// ---- commands -------------------------------------------------------------------------------

}  // namespace zarvo::sound

namespace zarvo {
using namespace sound;

void LoadSound(const char* file, int sound) {
  // Without a device the command does nothing and raises no error. The name passes through the
  // core's media hooks.
  if (State().device) LoadCore(file, sound, false, true);
}

void Load3DSound(const char* file, int sound) {
  if (State().device) LoadCore(file, sound, true, true);
}

// Checks the source (it must exist), then the new ID (valid and not taken). The clone copies the
// source's settings, but its playing, looping and paused flags start clear.
void CloneSound(int newSound, int existingSound) {
  SoundState& s = State();
  if (!s.device) return;
  SoundEntry* from = Existing(existingSound);
  if (!from || !CheckId(newSound)) return;
  if (s.sounds.Find(newSound)) return RaiseRuntimeError(kSoundAlreadyExists);
  auto entry = std::make_unique<SoundEntry>();
  entry->is3D = from->is3D;
  entry->volume = from->volume;
  entry->recorded = from->recorded;
  entry->loopStart = from->loopStart;
  entry->loopEnd = from->loopEnd;
  entry->positionX = from->positionX;
  entry->positionY = from->positionY;
  entry->positionZ = from->positionZ;
  entry->lastSentX = from->lastSentX;
  entry->lastSentY = from->lastSentY;
  entry->lastSentZ = from->lastSentZ;
  // The duplicate starts stopped, so the play flags start clear.
  if (from->buffer) {
    if (!audio::Succeeded(s.device->DuplicateSoundBuffer(*from->buffer, &entry->buffer)) || !entry->buffer)
      return RaiseRuntimeError(kSoundCloneNotAdded);
    if (from->buffer3D) {
      entry->buffer3D = entry->buffer->Get3D();
      if (!entry->buffer3D) return RaiseRuntimeError(kSoundCloneNotAdded);
    }
  }
  if (!s.sounds.AddOrReplace(newSound, std::move(entry))) RaiseRuntimeError(kSoundCloneNotAdded);
}

// Existing raises for an invalid or missing ID. RemoveSound also deletes the sound's temporary
// recording file.
void DeleteSound(int sound) {
  if (!State().device || !Existing(sound)) return;
  RemoveSound(sound);
}

void PlaySound(int sound, int position) {
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e) return;
  // The position is checked only after the sound is known to exist; a sound without a buffer
  // passes every check and plays nothing.
  if (position < 0 || position > kMaxSoundId) return RaiseRuntimeError(kSoundPositionIllegal);
  if (!e->buffer) return;
  Rewind(*e);
  e->buffer->SetCurrentPosition(static_cast<uint32_t>(position));
  e->buffer->Play(0);
  e->playing = 1;
  // Clearing looping makes UpdateSounds treat the sound as one-shot and clear playing once it
  // ends.
  e->looping = 0;
  e->paused = 0;
}

}  // namespace zarvo

namespace zarvo::sound {
namespace {

// hasInitial: the cursor starts at initialPosition instead of 0.
void StartLooping(int sound, uint32_t loopStart, uint32_t loopEnd, bool hasInitial, uint32_t initialPosition) {
  // Stores the loop points for UpdateSounds and plays with DSBPLAY_LOOPING, so the buffer wraps at
  // its end while UpdateSounds enforces the narrower range.
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e || !e->buffer) return;
  e->loopStart = loopStart;
  e->loopEnd = loopEnd;
  e->playing = 1;
  e->looping = 1;
  e->paused = 0;
  Rewind(*e);
  if (hasInitial) e->buffer->SetCurrentPosition(initialPosition);
  e->buffer->Play(audio::DSBPLAY_LOOPING);
}

}  // namespace
}  // namespace zarvo::sound

namespace zarvo {
using namespace sound;

void LoopSound(int sound) { StartLooping(sound, kNoLoopPoint, kNoLoopPoint, false, 0); }
void LoopSound(int sound, int loopStart) {
  StartLooping(sound, static_cast<uint32_t>(loopStart), kNoLoopPoint, false, 0);
}
void LoopSound(int sound, int loopStart, int loopEnd) {
  StartLooping(sound, static_cast<uint32_t>(loopStart), static_cast<uint32_t>(loopEnd), false, 0);
}
void LoopSound(int sound, int loopStart, int loopEnd, int initialPosition) {
  StartLooping(sound, static_cast<uint32_t>(loopStart), static_cast<uint32_t>(loopEnd), true,
               static_cast<uint32_t>(initialPosition));
}

// Clears every flag and rewinds, so a later ResumeSound plays from 0.
void StopSound(int sound) {
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e) return;
  e->playing = e->looping = e->paused = 0;
  if (e->buffer) Rewind(*e);
}

// The buffer stops without its cursor moving, so ResumeSound continues from the same point; the
// playing and looping flags stay as they were.
void PauseSound(int sound) {
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e) return;
  e->paused = 1;
  if (e->buffer) e->buffer->Stop();
}

// Restarts the buffer in its current looping mode; this also runs when the sound was not paused.
void ResumeSound(int sound) {
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e) return;
  e->paused = 0;
  if (e->buffer) e->buffer->Play(e->looping ? audio::DSBPLAY_LOOPING : 0);
}

void SetSoundVolume(int sound, int volume) {
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e) return;
  // Below 0 would ask the buffer for less than its minimum; refused like the top end.
  if (volume > 100 || volume < 0) return RaiseRuntimeError(kSoundVolumeIllegal);
  e->volume = volume;
  // Linear attenuation: 100 gives 0, 50 gives trunc(0.5 * -9600) = -4800, and 0 gives -9600.
  if (e->buffer) e->buffer->SetVolume(static_cast<int32_t>(std::trunc((100 - volume) / 100.0 * -9600.0)));
}

void SetSoundPan(int sound, int pan) {
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e) return;
  // Only DSBPAN_LEFT..DSBPAN_RIGHT is accepted. On a 3D buffer, which has no pan control, the
  // value is only passed on.
  if (pan < audio::DSBPAN_LEFT || pan > audio::DSBPAN_RIGHT) return RaiseRuntimeError(kSoundPanIllegal);
  if (e->buffer) e->buffer->SetPan(pan);
}

void SetSoundSpeed(int sound, int frequency) {
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e) return;
  // Accepts 100..100000.
  if (frequency < 100 || frequency > 100000) return RaiseRuntimeError(kSoundFrequencyIllegal);
  if (e->buffer) e->buffer->SetFrequency(static_cast<uint32_t>(frequency));
}

void RecordSound(int sound, int duration) {
  SoundState& s = State();
  if (!s.device || !CheckId(sound)) return;
  // Any sound already at this ID, along with its temporary file, is removed before recording
  // starts.
  RemoveSound(sound);
  // One recording at a time: a new one replaces one still running.
  if (s.recorder) s.recorder->Close();
  s.recorder = std::make_unique<audio::WaveAudioDevice>();
  s.recordingId = 0;
  if (!s.recorder->Open("waveaudio")) {
    s.recorder.reset();
    return;
  }
  // recordingId is set only after Open and Record both succeed. A failure leaves no recorder and
  // raises no error.
  if (!s.recorder->Record(duration > 0 ? static_cast<uint32_t>(duration) : 0)) {
    s.recorder->Close();
    s.recorder.reset();
    return;
  }
  s.recordingId = sound;
}

void StopRecordingSound() {
  SoundState& s = State();
  if (!s.device || !s.recorder) return;
  // The recorder is kept only once recordingId has been set, so id is the sound being recorded.
  const int id = s.recordingId;
  s.recorder->Stop();
  const std::string path = TempRecordingPath(id);
  if (!path.empty() && s.recorder->Save(path)) {
    RemoveSound(id);
    std::error_code ec;
    // The file is loaded without media hooks. It is marked recorded so that SaveSound can copy the
    // file later; if the save fails, no sound is made.
    if (std::filesystem::is_regular_file(path, ec) && LoadCore(path.c_str(), id, false, false)) {
      if (SoundEntry* e = s.sounds.Find(id)) e->recorded = 1;
    }
  }
  // The recorder is closed on every path, whether or not the save worked.
  s.recorder->Close();
  s.recorder.reset();
  s.recordingId = 0;
}

void SaveSound(const char* file, int sound) {
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e) return;
  const std::string temp = TempRecordingPath(sound);
  std::error_code ec;
  // Only a recorded sound whose temporary file still exists can be saved. Copy errors land in ec,
  // and an empty file name copies nothing.
  if (e->recorded && !temp.empty() && std::filesystem::is_regular_file(temp, ec)) {
    if (file && *file)
      std::filesystem::copy_file(temp, file, std::filesystem::copy_options::overwrite_existing, ec);
    return;
  }
  e->recorded = 0;
  RaiseRuntimeError(kSoundNotRecorded);
}

void PositionSound(int sound, float x, float y, float z) {
  if (!State().device) return;
  SoundEntry* e = Existing(sound);
  if (!e || !e->buffer3D) return;
  e->positionX = x / 100.0f;
  e->positionY = y / 100.0f;
  e->positionZ = z / 100.0f;
  const float dx = e->positionX - e->lastSentX, dy = e->positionY - e->lastSentY, dz = e->positionZ - e->lastSentZ;
  // Example: last sent (0,0,0) and x = 5 store 0.05, which is not sent; x = 10 stores 0.1, which
  // is over 0.09 and is sent. The stored position is updated either way, so queries see 5.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) > kMoveThreshold) {
    e->buffer3D->SetPosition(e->positionX, e->positionY, e->positionZ, audio::DS3D_DEFERRED);
    e->lastSentX = e->positionX;
    e->lastSentY = e->positionY;
    e->lastSentZ = e->positionZ;
  }
}

void PositionListener(float x, float y, float z) {
  SoundState& s = State();
  if (!s.device) return;
  s.listenerX = x / 100.0f;
  s.listenerY = y / 100.0f;
  s.listenerZ = z / 100.0f;
  // Unlike sounds, the listener's position is always sent, deferred until the next commit.
  s.device->Listener().SetPosition(s.listenerX, s.listenerY, s.listenerZ, audio::DS3D_DEFERRED);
}

void RotateListener(float x, float y, float z) {
  SoundState& s = State();
  if (!s.device) return;
  s.angleX = x;
  s.angleY = y;
  s.angleZ = z;
  // Row vectors turned about x, then y, then z (v * Rx * Ry * Rz).
  auto turn = [&](audio::Vector3 v) {
    const float ax = x * kDegrees, ay = y * kDegrees, az = z * kDegrees;
    v = {v.x, v.y * std::cos(ax) - v.z * std::sin(ax), v.y * std::sin(ax) + v.z * std::cos(ax)};
    v = {v.x * std::cos(ay) + v.z * std::sin(ay), v.y, -v.x * std::sin(ay) + v.z * std::cos(ay)};
    v = {v.x * std::cos(az) - v.y * std::sin(az), v.x * std::sin(az) + v.y * std::cos(az), v.z};
    return v;
  };
  s.device->Listener().SetOrientation(turn({0, 0, 1}), turn({0, 1, 0}), audio::DS3D_DEFERRED);
}

void ScaleListener(float scale) {
  if (!State().device) return;
  // Sets minimum distance = scale and maximum = 3000 * scale on each existing 3D sound (scale 2
  // gives 2 and 6000). The scale is not stored, so sounds loaded afterwards keep their defaults.
  State().sounds.ForEach([scale](int, SoundEntry& e) {
    if (!e.buffer3D) return;
    e.buffer3D->SetMinDistance(scale, audio::DS3D_DEFERRED);
    e.buffer3D->SetMaxDistance(scale * 3000.0f, audio::DS3D_DEFERRED);
  });
}

int SoundExists(int sound) {
  // An invalid ID still raises an error, but a missing sound simply returns 0.
  if (!State().device || !CheckId(sound)) return 0;
  return State().sounds.Find(sound) ? 1 : 0;
}

int SoundIs3D(int sound) {
  return FlagQuery(sound, [](SoundEntry& e) { return int(e.is3D); });
}
int SoundPlaying(int sound) {
  return FlagQuery(sound, [](SoundEntry& e) { return int(e.playing); });
}
int SoundLooping(int sound) {
  return FlagQuery(sound, [](SoundEntry& e) { return int(e.looping); });
}
int SoundPaused(int sound) {
  return FlagQuery(sound, [](SoundEntry& e) { return int(e.paused); });
}
int SoundVolume(int sound) {
  return FlagQuery(sound, [](SoundEntry& e) { return int(e.volume); });
}

int SoundPan(int sound) {
  return FlagQuery(sound, [](SoundEntry& e) {
    int32_t pan = 0;
    // 3D sounds report 0 because their buffers lack pan control.
    if (e.buffer && !e.buffer3D) e.buffer->GetPan(&pan);
    return int(pan);
  });
}

int SoundSpeed(int sound) {
  return FlagQuery(sound, [](SoundEntry& e) {
    uint32_t hz = 0;
    if (e.buffer) e.buffer->GetFrequency(&hz);
    return int(hz);
  });
}

// These return program units, the stored value times 100.
float SoundPositionX(int sound) { return PositionQuery(sound, &SoundEntry::positionX, 100.0f); }
float SoundPositionY(int sound) { return PositionQuery(sound, &SoundEntry::positionY, 100.0f); }
float SoundPositionZ(int sound) { return PositionQuery(sound, &SoundEntry::positionZ, 100.0f); }
float ListenerPositionX() { return State().device ? State().listenerX * 100.0f : 0; }
float ListenerPositionY() { return State().device ? State().listenerY * 100.0f : 0; }
float ListenerPositionZ() { return State().device ? State().listenerZ * 100.0f : 0; }
float ListenerAngleX() { return State().device ? State().angleX : 0; }
float ListenerAngleY() { return State().device ? State().angleY : 0; }
float ListenerAngleZ() { return State().device ? State().angleZ : 0; }
// These return the stored value unscaled, in program units / 100.
float GetSoundPositionX(int sound) { return GetPositionQuery(sound, &SoundEntry::positionX, "GetSoundPositionX"); }
float GetSoundPositionY(int sound) { return GetPositionQuery(sound, &SoundEntry::positionY, "GetSoundPositionY"); }
float GetSoundPositionZ(int sound) { return GetPositionQuery(sound, &SoundEntry::positionZ, "GetSoundPositionZ"); }

}  // namespace zarvo

namespace zarvo::sound {

audio::SoundDevice* Device() { return State().device.get(); }
SoundEntry* FindSound(int sound) { return State().sounds.Find(sound); }
std::string RecordingFile(int sound) { return TempRecordingPath(sound); }

// ---- memory-block hooks ---------------------------------------------------------------------

void GetSoundData(int sound, memoryblocks::SoundData* out, int take) {
  // A null record is ignored for both take values.
  if (!out) return;
  SoundState& s = State();
  if (take == 0) {
    // Frees the copy whose bytes start at out->data; a pointer that is not in the list frees
    // nothing.
    std::erase_if(s.handedOut, [out](const std::vector<uint8_t>& v) { return v.data() == out->data; });
    out->data = nullptr;
    out->size = 0;
    return;
  }
  // The output is cleared first, so a missing sound, a sound without a buffer or a silent module
  // leaves data null.
  out->data = nullptr;
  out->size = 0;
  if (!s.device || sound < 1 || sound > kMaxSoundId) return;
  SoundEntry* e = s.sounds.Find(sound);
  if (!e || !e->buffer) return;
  const audio::WaveFormat& f = e->buffer->Format();
  out->format = {f.formatTag, f.channels, f.samplesPerSec, f.avgBytesPerSec, f.blockAlign, f.bitsPerSample,
                 f.extraSize};
  const auto data = e->buffer->Data();
  // When the outer vector grows, the inner vectors are moved, and a moved std::vector keeps its
  // buffer, so earlier pointers stay valid.
  s.handedOut.emplace_back(data->begin(), data->end());
  out->data = s.handedOut.back().data();
  out->size = static_cast<uint32_t>(s.handedOut.back().size());
}

void SetSoundData(int sound, const memoryblocks::WaveFormat& format, const uint8_t* samples, uint32_t size) {
  SoundState& s = State();
  if (!s.device || sound < 1 || sound > kMaxSoundId) return;
  // The old sound is removed and a fresh entry at volume 100 is added before any checks, so bad
  // data leaves an entry without a buffer.
  RemoveSound(sound);
  auto entry = std::make_unique<SoundEntry>();
  entry->volume = 100;
  SoundEntry* e = s.sounds.AddOrReplace(sound, std::move(entry));
  if (!samples && size > 0) return;
  // Fields wider than 16 bits would be cut by the casts below, so such formats are refused.
  const bool fits = format.formatTag <= 0xFFFF && format.channels <= 0xFFFF && format.blockAlign <= 0xFFFF &&
                    format.bitsPerSample <= 0xFFFF;
  if (!fits || size > audio::kMaxPcmBytes) return;
  audio::WaveFormat f;
  f.formatTag = static_cast<uint16_t>(format.formatTag);
  f.channels = static_cast<uint16_t>(format.channels);
  f.samplesPerSec = format.samplesPerSecond;
  f.avgBytesPerSec = format.averageBytesPerSecond;
  f.blockAlign = static_cast<uint16_t>(format.blockAlign);
  f.bitsPerSample = static_cast<uint16_t>(format.bitsPerSample);
  // The same wave image the file route would write, read back through the loader's checks.
  const std::vector<uint8_t> image =
      audio::BuildWaveFile(f, std::span<const uint8_t>(samples, size));
  audio::WaveData wave;
  // A decode failure leaves the entry without a buffer. The sound is always plain (not 3D), and
  // BuildBuffer's result is not checked.
  if (!audio::DecodeWave(image, &wave)) return;
  BuildBuffer(*e, std::move(wave), false);
}

}  // namespace zarvo::sound
