// The DirectSound stand-in: one device object that owns a software mixer, secondary buffers
// (8/16-bit PCM, mono or stereo, any rate) with volume, pan, frequency and a play cursor,
// duplicates sharing sample memory, 3D buffers and a listener whose settings may be deferred
// until CommitDeferredSettings.
//
// The program thread calls the buffer methods; the output thread (SDL audio) calls Mix. One
// mutex per device guards all playback state; sample memory is immutable once a buffer exists.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/audio/dsound_types.h"

namespace zarvo::audio {

struct MixerCore;
struct Voice;
class SoundBuffer3D;

// A source whose samples are made while the mix runs (streamed music, CD audio).
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Adds `frames` stereo frames at `rate` Hz into `mix` (interleaved left, right; full scale
  // 1.0). Runs on the output thread inside the mix with the device locked: keep the work per
  // call bounded and never call back into the device.
  virtual void Render(float* mix, int frames, int rate) = 0;
};

// Keeps a stream in a device's mix. Dropping it takes the stream out; once the destructor has
// returned, Render is not running and will not run again. It keeps the mix state alive, so it
// may outlive the device (the stream is then simply no longer heard).
class StreamLink {
 public:
  StreamLink(std::shared_ptr<MixerCore> core, std::shared_ptr<StreamSource> source);
  ~StreamLink();
  StreamLink(const StreamLink&) = delete;
  StreamLink& operator=(const StreamLink&) = delete;
  int OutputRate() const;

 private:
  std::shared_ptr<MixerCore> core_;
  std::shared_ptr<StreamSource> source_;
};

// Adds a stream to the process's current output: the most recently created SoundDevice that
// still exists (as the system mixer would be for a media player). Null when there is none.
std::unique_ptr<StreamLink> AddStreamToCurrentOutput(std::shared_ptr<StreamSource> source);

// How SoundDevice::Create gets its output. Tests choose Manual (no device; they call Mix) or
// Unavailable (creation fails, as on a machine without sound).
enum class OutputMode { Device, Manual, Unavailable };
void SetOutputModeForTesting(OutputMode mode);
OutputMode GetOutputModeForTesting();

struct BufferDesc {
  uint32_t flags = 0;
  WaveFormat format;                                  // PCM, 8 or 16 bits, 1 or 2 channels
  std::shared_ptr<const std::vector<uint8_t>> data;   // the buffer's bytes (shared, never written)
};

class SoundBuffer {
 public:
  SoundBuffer(std::shared_ptr<MixerCore> core, std::shared_ptr<Voice> voice);
  ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  HRESULT Play(uint32_t flags);  // DSBPLAY_LOOPING
  HRESULT Stop();                // keeps the cursor where it is
  HRESULT GetStatus(uint32_t* status) const;
  HRESULT GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) const;
  HRESULT SetCurrentPosition(uint32_t bytes);
  HRESULT SetVolume(int32_t hundredthsDb);
  HRESULT GetVolume(int32_t* hundredthsDb) const;
  HRESULT SetPan(int32_t pan);
  HRESULT GetPan(int32_t* pan) const;
  HRESULT SetFrequency(uint32_t hz);  // DSBFREQUENCY_ORIGINAL restores the format's rate
  HRESULT GetFrequency(uint32_t* hz) const;
  const WaveFormat& Format() const;
  uint32_t Flags() const;
  uint32_t Size() const;
  std::shared_ptr<const std::vector<uint8_t>> Data() const;
  // The buffer's 3D interface; null unless made with DSBCAPS_CTRL3D.
  std::unique_ptr<SoundBuffer3D> Get3D() const;

 private:
  friend class SoundDevice;
  std::shared_ptr<MixerCore> core_;
  std::shared_ptr<Voice> voice_;
};

class SoundBuffer3D {
 public:
  SoundBuffer3D(std::shared_ptr<MixerCore> core, std::shared_ptr<Voice> voice);
  HRESULT SetPosition(float x, float y, float z, uint32_t apply);
  HRESULT SetVelocity(float x, float y, float z, uint32_t apply);
  HRESULT SetMinDistance(float distance, uint32_t apply);
  HRESULT SetMaxDistance(float distance, uint32_t apply);
  HRESULT SetMode(uint32_t mode, uint32_t apply);
  HRESULT SetAllParameters(const Buffer3DParams& params, uint32_t apply);
  // The settings in effect (deferred ones show after the commit).
  HRESULT GetAllParameters(Buffer3DParams* params) const;
  HRESULT GetPosition(Vector3* position) const;

 private:
  template <typename Fn>
  HRESULT Change(uint32_t apply, Fn&& fn);
  std::shared_ptr<MixerCore> core_;
  std::shared_ptr<Voice> voice_;
};

class Listener3D {
 public:
  explicit Listener3D(std::shared_ptr<MixerCore> core);
  HRESULT SetPosition(float x, float y, float z, uint32_t apply);
  HRESULT SetVelocity(float x, float y, float z, uint32_t apply);
  HRESULT SetOrientation(const Vector3& front, const Vector3& top, uint32_t apply);
  HRESULT SetDistanceFactor(float factor, uint32_t apply);
  HRESULT SetRolloffFactor(float factor, uint32_t apply);
  HRESULT SetDopplerFactor(float factor, uint32_t apply);
  HRESULT SetAllParameters(const ListenerParams& params, uint32_t apply);
  HRESULT GetAllParameters(ListenerParams* params) const;
  HRESULT CommitDeferredSettings();

 private:
  template <typename Fn>
  HRESULT Change(uint32_t apply, Fn&& fn);
  std::shared_ptr<MixerCore> core_;
};

class SoundDevice {
 public:
  // The DirectSound object with its output (see OutputMode). Null when no output can be had.
  static std::unique_ptr<SoundDevice> Create();
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  HRESULT SetCooperativeLevel(uint32_t level);
  // The primary buffer's format: the mix runs at its rate (the device's own rate differs
  // only when SDL gives another; buffers are resampled to whatever the output runs at).
  HRESULT SetPrimaryFormat(const WaveFormat& format);
  WaveFormat PrimaryFormat() const;
  HRESULT CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer);
  HRESULT DuplicateSoundBuffer(const SoundBuffer& original, std::unique_ptr<SoundBuffer>* duplicate);
  Listener3D& Listener() { return listener_; }
  // Mixes `source` with the buffers until the returned link is dropped.
  std::unique_ptr<StreamLink> AddStream(std::shared_ptr<StreamSource> source);

  int OutputRate() const;
  bool HasOutputDevice() const;
  // Mixes `frames` stereo frames of 16-bit samples at OutputRate into `out` and advances
  // every playing buffer. Called by the output thread, or directly in manual mode.
  void Mix(int16_t* out, int frames);

 private:
  explicit SoundDevice(std::shared_ptr<MixerCore> core);
  bool OpenOutput(int rate);
  void CloseOutput();
  static void OutputCallback(void* user, uint8_t* stream, int length);

  std::shared_ptr<MixerCore> core_;
  Listener3D listener_;
  uint32_t outputDevice_ = 0;  // SDL_AudioDeviceID, 0 when mixing manually
  bool audioInitialised_ = false;
};

}  // namespace zarvo::audio
