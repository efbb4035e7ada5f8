/*
 * Mixes sound buffers and streams in software behind a DirectSound-style interface. SoundDevice
 * owns a MixerCore, which it shares with its SoundBuffers, SoundBuffer3Ds, Listener3D and
 * StreamLinks. Each buffer is a Voice in core->voices, and each stream is a StreamSource in
 * core->streams. SDL's output thread calls OutputCallback, which runs MixerCore::Mix: voices are
 * resampled and given volume, pan and 3D gains, streams add their output, and the float sum
 * becomes 16-bit stereo. All changing state sits under the core mutex, and 3D changes stay in
 * pending until committed to active.
 */
#include "platform/audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace zarvo::audio {

namespace {

// Device opens SDL output and Unavailable makes Create fail. Any other mode creates a device with
// no output, mixed only through SoundDevice::Mix.
std::atomic<OutputMode> g_outputMode{OutputMode::Device};

// The device streams without a named device go to (see AddStreamToCurrentOutput).
std::mutex g_currentMutex;
// A weak reference, so it never keeps a destroyed device's core alive; lock() then yields null.
std::weak_ptr<MixerCore> g_current;

// Rates a buffer's format may have (the frequency control is held to DSBFREQUENCY_MAX).
constexpr uint32_t kMinFormatRate = 100;
// Formats may go up to 200000 Hz even though SetFrequency stops at DSBFREQUENCY_MAX.
constexpr uint32_t kMaxFormatRate = 200000;
constexpr float kSpeedOfSound = 343.3f;  // metres per second

float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scale(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }
Vector3 Normalise(const Vector3& a) {
  const float l = Length(a);
  // A zero-length vector becomes the zero vector, which callers detect and replace with defaults.
  return l > 0 ? Scale(a, 1.0f / l) : Vector3{};
}
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Turns hundredths of a decibel into amplitude as 10^(h/2000); -600 gives about 0.501.
// DSBVOLUME_MIN and below give exactly 0 rather than 10^-5.
float DecibelGain(int32_t hundredths) {
  if (hundredths <= DSBVOLUME_MIN) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

}  // namespace

void SetOutputModeForTesting(OutputMode mode) { g_outputMode = mode; }
OutputMode GetOutputModeForTesting() { return g_outputMode; }

// A single playable instance. data may be shared with duplicates, while position and controls
// belong to this voice.
struct Voice {
  std::shared_ptr<const std::vector<uint8_t>> data;
  WaveFormat format;
  uint32_t flags = 0;
  uint32_t frames = 0;
  bool playing = false;
  bool looping = false;
  // The high 32 bits hold the frame index and the low 32 bits the fraction; 1.5 frames is
  // 0x180000000.
  uint64_t pos = 0;  // frames, 32.32 fixed point
  int32_t volume = 0;
  int32_t pan = 0;
  // Playback rate in Hz; it starts at the format's rate and may differ from it, which changes
  // pitch.
  uint32_t frequency = 0;
  // Setters write pending, and active too when immediate; Spatialise reads only active.
  Buffer3DParams pending, active;

  // 8-bit samples are unsigned around 128, so byte 0 maps to -1.0 and 255 to about 0.992. 16-bit
  // samples are signed little-endian, divided by 32768.
  float Sample(uint32_t frame, int channel) const {
    const uint8_t* p = data->data() + std::size_t(frame) * format.blockAlign;
    if (format.bitsPerSample == 8) return (static_cast<int>(p[channel]) - 128) / 128.0f;
    const auto s = static_cast<int16_t>(p[2 * channel] | (p[2 * channel + 1] << 8));
    return s / 32768.0f;
  }
};

struct MixerCore {
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Voice>> voices;
  std::vector<std::shared_ptr<StreamSource>> streams;
  ListenerParams pending, active;
  // The primary format the program sees; the actual mix rate is outputRate.
  WaveFormat primary = MakePcmFormat(2, 22050, 16);
  int outputRate = 22050;
  uint32_t cooperativeLevel = 0;
  // Interleaved left/right floats for a single callback, reused between calls.
  std::vector<float> accumulator;

  void Remove(const Voice* voice) {
    std::lock_guard lock(mutex);
    std::erase_if(voices, [voice](const std::shared_ptr<Voice>& v) { return v.get() == voice; });
  }

  // Gains and pitch of a 3D voice from the settings in effect.
  void Spatialise(const Voice& v, float* left, float* right, float* pitch) const {
    const Buffer3DParams& b = v.active;
    const ListenerParams& l = active;
    *left = *right = *pitch = 1.0f;
    if (b.mode == DS3DMODE_DISABLE) return;
    // A zero front falls back to +z.
    Vector3 front = Normalise(l.orientFront);
    if (Length(front) == 0) front = {0, 0, 1};
    // Removes from top any part that runs along front, so the two axes are perpendicular; if top
    // was parallel to front, +y is used.
    Vector3 top = Normalise(Sub(l.orientTop, Scale(front, Dot(l.orientTop, front))));
    if (Length(top) == 0) top = {0, 1, 0};
    // top × front: with top (0,1,0) and front (0,0,1) this gives (1,0,0), so +x is the listener's
    // right.
    const Vector3 rightAxis = Cross(top, front);
    Vector3 rel;
    Vector3 listenerVelocity;
    if (b.mode == DS3DMODE_HEADRELATIVE) {
      // Head-relative sources ignore listener position and velocity, so listenerVelocity stays
      // zero.
      rel = b.position;  // already in the listener's axes
    } else {
      rel = Sub(b.position, l.position);
      listenerVelocity = l.velocity;
    }
    const float d = Length(rel);
    // With x = sideways / d, left = min(1, 1 - x) and right = min(1, 1 + x). A source dead right
    // (x = 1) gives left 0 and right 1; x = 0.5 gives left 0.5 and right 1.
    const float sideways = b.mode == DS3DMODE_HEADRELATIVE ? rel.x : Dot(rel, rightAxis);
    if (d > 0) {
      const float x = std::clamp(sideways / d, -1.0f, 1.0f);
      *left = std::min(1.0f, 1.0f - x);
      *right = std::min(1.0f, 1.0f + x);
    }
    float gain = 1.0f;
    // Uses min / (min + rolloff × (clamped - min)). With min 1, max 100 and rolloff 1, distance 5
    // gives 0.2, and distance 500 is held at 100, giving 0.01. max() keeps the clamp from falling
    // below min.
    if (b.minDistance > 0 && d > b.minDistance) {
      const float clamped = std::min(d, std::max(b.maxDistance, b.minDistance));
      gain = b.minDistance / (b.minDistance + l.rolloffFactor * (clamped - b.minDistance));
      if ((v.flags & DSBCAPS_MUTE3DATMAXDISTANCE) && d > b.maxDistance) gain = 0;
    }
    *left *= gain;
    *right *= gain;
    // Uses c = 343.3 / distanceFactor. Pitch is (c + f × listener speed toward the source) / (c -
    // f × source speed toward the listener), each term floored at 0.1c and the result held within
    // [0.25, 4]. A source closing at 34.33 with both factors 1 gives 343.3 / 308.97, about 1.11.
    if (l.dopplerFactor > 0 && d > 0 && l.distanceFactor > 0) {
      const Vector3 u = Scale(rel, 1.0f / d);
      const float c = kSpeedOfSound / l.distanceFactor;  // in program units per second
      const float towardSource = Dot(listenerVelocity, u);
      const float towardListener = -Dot(b.velocity, u);
      const float num = std::max(c + l.dopplerFactor * towardSource, 0.1f * c);
      const float den = std::max(c - l.dopplerFactor * towardListener, 0.1f * c);
      *pitch = std::clamp(num / den, 0.25f, 4.0f);
    }
  }

  // frames counts stereo frames; out must hold frames × 2 samples.
  void Mix(int16_t* out, int frames) {
    std::lock_guard lock(mutex);
    accumulator.assign(std::size_t(frames) * 2, 0.0f);
    for (const auto& vp : voices) {
      Voice& v = *vp;
      if (!v.playing || v.frames == 0) continue;
      float gl = DecibelGain(v.volume), gr = gl;
      // A positive pan weakens only the left channel: pan 600 multiplies left by about 0.5. A
      // negative pan weakens only the right.
      if (v.pan > 0) gl *= DecibelGain(-v.pan);
      if (v.pan < 0) gr *= DecibelGain(v.pan);
      float pitch = 1.0f;
      if (v.flags & DSBCAPS_CTRL3D) {
        float sl = 1, sr = 1;
        Spatialise(v, &sl, &sr, &pitch);
        gl *= sl;
        gr *= sr;
      }
      // Works as a 32.32 step per output frame. An 11025 Hz voice mixed at 22050 gives ratio 0.5
      // and step 0x80000000, so each source frame is heard twice. The minimum of 1 ensures the
      // position always moves forward.
      const double ratio = double(v.frequency) * pitch / outputRate;
      const uint64_t step = std::max<uint64_t>(1, static_cast<uint64_t>(ratio * 4294967296.0));
      const uint64_t end = uint64_t(v.frames) << 32;
      const bool stereo = v.format.channels == 2;
      for (int i = 0; i < frames; ++i) {
        // At the end, a one-shot voice stops and rewinds, while a looping voice wraps with a
        // modulo that keeps any fractional overshoot.
        if (v.pos >= end) {
          if (!v.looping) {
            v.playing = false;
            v.pos = 0;
            break;
          }
          v.pos %= end;
        }
        const auto idx = static_cast<uint32_t>(v.pos >> 32);
        const float frac = static_cast<float>(v.pos & 0xFFFFFFFFu) / 4294967296.0f;
        // For interpolation, the last frame pairs with frame 0 when looping and with itself
        // otherwise.
        const uint32_t next = idx + 1 < v.frames ? idx + 1 : (v.looping ? 0 : idx);
        float l0 = v.Sample(idx, 0), l1 = v.Sample(next, 0);
        float left = frac == 0 ? l0 : l0 + (l1 - l0) * frac;
        // Mono voices feed the same value to both channels.
        float right = left;
        if (stereo) {
          const float r0 = v.Sample(idx, 1), r1 = v.Sample(next, 1);
          right = frac == 0 ? r0 : r0 + (r1 - r0) * frac;
        }
        accumulator[2 * std::size_t(i)] += left * gl;
        accumulator[2 * std::size_t(i) + 1] += right * gr;
        v.pos += step;
      }
      // Repeats the end handling after the block, so a voice ending exactly on a block boundary is
      // stopped or wrapped before status or position is read.
      if (v.playing && v.pos >= end) {
        if (v.looping) {
          v.pos %= end;
        } else {
          v.playing = false;
          v.pos = 0;
        }
      }
    }
    // Streams add into the same accumulator, under the same lock, at the current output rate.
    for (const auto& stream : streams) stream->Render(accumulator.data(), frames, outputRate);
    for (std::size_t i = 0; i < accumulator.size(); ++i) {
      // Scales to 16-bit and clamps, so 1.2 becomes 32767; NaN or infinity outputs 0.
      const float s = std::round(accumulator[i] * 32768.0f);
      out[i] = std::isfinite(s) ? static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f)) : 0;
    }
  }
};

// ---- StreamLink -----------------------------------------------------------------------------

StreamLink::StreamLink(std::shared_ptr<MixerCore> core, std::shared_ptr<StreamSource> source)
    : core_(std::move(core)), source_(std::move(source)) {
  std::lock_guard lock(core_->mutex);
  // The stream is mixed for exactly as long as this link lives; the destructor erases it again.
  core_->streams.push_back(source_);
}

StreamLink::~StreamLink() {
  std::lock_guard lock(core_->mutex);
  std::erase(core_->streams, source_);
}

int StreamLink::OutputRate() const {
  std::lock_guard lock(core_->mutex);
  return core_->outputRate;
}

// Lets code without a SoundDevice reach the most recently created live device; returns null when
// there is none or source is null.
std::unique_ptr<StreamLink> AddStreamToCurrentOutput(std::shared_ptr<StreamSource> source) {
  std::shared_ptr<MixerCore> core;
  {
    std::lock_guard lock(g_currentMutex);
    core = g_current.lock();
  }
  if (!core || !source) return nullptr;
  return std::make_unique<StreamLink>(std::move(core), std::move(source));
}

// ---- SoundBuffer ----------------------------------------------------------------------------

SoundBuffer::SoundBuffer(std::shared_ptr<MixerCore> core, std::shared_ptr<Voice> voice)
    : core_(std::move(core)), voice_(std::move(voice)) {}

// Destroying the buffer removes its voice from mixing; the core it shares outlives this call.
SoundBuffer::~SoundBuffer() { core_->Remove(voice_.get()); }

HRESULT SoundBuffer::Play(uint32_t flags) {
  std::lock_guard lock(core_->mutex);
  voice_->playing = true;
  // Play leaves the position alone, so Play after Stop resumes where it paused; looping is reset
  // on each call.
  voice_->looping = (flags & DSBPLAY_LOOPING) != 0;
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  std::lock_guard lock(core_->mutex);
  voice_->playing = false;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(uint32_t* status) const {
  if (!status) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  *status = voice_->playing ? (DSBSTATUS_PLAYING | (voice_->looping ? DSBSTATUS_LOOPING : 0)) : 0;
  return DS_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) const {
  std::lock_guard lock(core_->mutex);
  const Voice& v = *voice_;
  // Turns the frame index into bytes; the modulo keeps a position sitting exactly at the end
  // inside the buffer.
  const uint32_t frame = v.frames ? static_cast<uint32_t>((v.pos >> 32) % v.frames) : 0;
  const uint32_t play = frame * v.format.blockAlign;
  if (playCursor) *playCursor = play;
  if (writeCursor) {
    // Writing is safe a little ahead of what is being heard (about 15 ms).
    const uint32_t ahead = (v.format.avgBytesPerSec / 64 / v.format.blockAlign + 1) * v.format.blockAlign;
    const uint32_t size = v.frames * v.format.blockAlign;
    *writeCursor = v.playing && size ? (play + ahead) % size : play;
  }
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(uint32_t bytes) {
  std::lock_guard lock(core_->mutex);
  Voice& v = *voice_;
  // The 64-bit product avoids overflow; the position is truncated to a frame, so bytes 10 at
  // blockAlign 4 gives frame 2.
  if (bytes >= v.frames * uint64_t(v.format.blockAlign)) return DSERR_INVALIDPARAM;
  v.pos = uint64_t(bytes / v.format.blockAlign) << 32;
  return DS_OK;
}

HRESULT SoundBuffer::SetVolume(int32_t hundredthsDb) {
  // Controls exist only when requested by creation flags, and that check comes before the range
  // check.
  if (!(voice_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (hundredthsDb < DSBVOLUME_MIN || hundredthsDb > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  voice_->volume = hundredthsDb;
  return DS_OK;
}

HRESULT SoundBuffer::GetVolume(int32_t* hundredthsDb) const {
  if (!hundredthsDb) return DSERR_INVALIDPARAM;
  if (!(voice_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard lock(core_->mutex);
  *hundredthsDb = voice_->volume;
  return DS_OK;
}

HRESULT SoundBuffer::SetPan(int32_t pan) {
  if (!(voice_->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  voice_->pan = pan;
  return DS_OK;
}

HRESULT SoundBuffer::GetPan(int32_t* pan) const {
  if (!pan) return DSERR_INVALIDPARAM;
  if (!(voice_->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard lock(core_->mutex);
  *pan = voice_->pan;
  return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(uint32_t hz) {
  if (!(voice_->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  // 0 means going back to the format's own rate.
  if (hz != DSBFREQUENCY_ORIGINAL && (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX)) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  voice_->frequency = hz == DSBFREQUENCY_ORIGINAL ? voice_->format.samplesPerSec : hz;
  return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(uint32_t* hz) const {
  if (!hz) return DSERR_INVALIDPARAM;
  if (!(voice_->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard lock(core_->mutex);
  *hz = voice_->frequency;
  return DS_OK;
}

// Format, flags and data never change after creation, so they are read without the lock.
const WaveFormat& SoundBuffer::Format() const { return voice_->format; }
uint32_t SoundBuffer::Flags() const { return voice_->flags; }
uint32_t SoundBuffer::Size() const { return voice_->frames * voice_->format.blockAlign; }
std::shared_ptr<const std::vector<uint8_t>> SoundBuffer::Data() const { return voice_->data; }

// Each call returns a new 3D view of the same voice; it is null without DSBCAPS_CTRL3D.
std::unique_ptr<SoundBuffer3D> SoundBuffer::Get3D() const {
  if (!(voice_->flags & DSBCAPS_CTRL3D)) return nullptr;
  return std::make_unique<SoundBuffer3D>(core_, voice_);
}

// ---- SoundBuffer3D --------------------------------------------------------------------------

SoundBuffer3D::SoundBuffer3D(std::shared_ptr<MixerCore> core, std::shared_ptr<Voice> voice)
    : core_(std::move(core)), voice_(std::move(voice)) {}

template <typename Fn>
HRESULT SoundBuffer3D::Change(uint32_t apply, Fn&& fn) {
  if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  fn(voice_->pending);
  if (apply == DS3D_IMMEDIATE) fn(voice_->active);
  return DS_OK;
}

HRESULT SoundBuffer3D::SetPosition(float x, float y, float z, uint32_t apply) {
  const Vector3 p{x, y, z};
  if (!Finite(p)) return DSERR_INVALIDPARAM;
  return Change(apply, [&](Buffer3DParams& b) { b.position = p; });
}

HRESULT SoundBuffer3D::SetVelocity(float x, float y, float z, uint32_t apply) {
  const Vector3 v{x, y, z};
  if (!Finite(v)) return DSERR_INVALIDPARAM;
  return Change(apply, [&](Buffer3DParams& b) { b.velocity = v; });
}

HRESULT SoundBuffer3D::SetMinDistance(float distance, uint32_t apply) {
  // Writing !(distance > 0) also rejects NaN.
  if (!(distance > 0) || !std::isfinite(distance)) return DSERR_INVALIDPARAM;
  return Change(apply, [&](Buffer3DParams& b) { b.minDistance = distance; });
}

HRESULT SoundBuffer3D::SetMaxDistance(float distance, uint32_t apply) {
  if (!(distance > 0) || !std::isfinite(distance)) return DSERR_INVALIDPARAM;
  return Change(apply, [&](Buffer3DParams& b) { b.maxDistance = distance; });
}

HRESULT SoundBuffer3D::SetMode(uint32_t mode, uint32_t apply) {
  if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
  return Change(apply, [&](Buffer3DParams& b) { b.mode = mode; });
}

HRESULT SoundBuffer3D::SetAllParameters(const Buffer3DParams& params, uint32_t apply) {
  if (!Finite(params.position) || !Finite(params.velocity) || !(params.minDistance > 0) ||
      !(params.maxDistance > 0) || params.mode > DS3DMODE_DISABLE)
    return DSERR_INVALIDPARAM;
  return Change(apply, [&](Buffer3DParams& b) { b = params; });
}

HRESULT SoundBuffer3D::GetAllParameters(Buffer3DParams* params) const {
  if (!params) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  *params = voice_->active;
  return DS_OK;
}

HRESULT SoundBuffer3D::GetPosition(Vector3* position) const {
  if (!position) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  *position = voice_->active.position;
  return DS_OK;
}

// ---- Listener3D -----------------------------------------------------------------------------

Listener3D::Listener3D(std::shared_ptr<MixerCore> core) : core_(std::move(core)) {}

template <typename Fn>
HRESULT Listener3D::Change(uint32_t apply, Fn&& fn) {
  if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  fn(core_->pending);
  if (apply == DS3D_IMMEDIATE) fn(core_->active);
  return DS_OK;
}

HRESULT Listener3D::SetPosition(float x, float y, float z, uint32_t apply) {
  const Vector3 p{x, y, z};
  if (!Finite(p)) return DSERR_INVALIDPARAM;
  return Change(apply, [&](ListenerParams& l) { l.position = p; });
}

HRESULT Listener3D::SetVelocity(float x, float y, float z, uint32_t apply) {
  const Vector3 v{x, y, z};
  if (!Finite(v)) return DSERR_INVALIDPARAM;
  return Change(apply, [&](ListenerParams& l) { l.velocity = v; });
}

HRESULT Listener3D::SetOrientation(const Vector3& front, const Vector3& top, uint32_t apply) {
  // Zero-length axes are rejected; parallel front and top are corrected later in Spatialise.
  if (!Finite(front) || !Finite(top) || Length(front) == 0 || Length(top) == 0) return DSERR_INVALIDPARAM;
  return Change(apply, [&](ListenerParams& l) {
    l.orientFront = front;
    l.orientTop = top;
  });
}

HRESULT Listener3D::SetDistanceFactor(float factor, uint32_t apply) {
  if (!(factor > 0) || !std::isfinite(factor)) return DSERR_INVALIDPARAM;
  return Change(apply, [&](ListenerParams& l) { l.distanceFactor = factor; });
}

HRESULT Listener3D::SetRolloffFactor(float factor, uint32_t apply) {
  if (!(factor >= DS3D_MINROLLOFFFACTOR && factor <= DS3D_MAXROLLOFFFACTOR)) return DSERR_INVALIDPARAM;
  return Change(apply, [&](ListenerParams& l) { l.rolloffFactor = factor; });
}

HRESULT Listener3D::SetDopplerFactor(float factor, uint32_t apply) {
  if (!(factor >= DS3D_MINDOPPLERFACTOR && factor <= DS3D_MAXDOPPLERFACTOR)) return DSERR_INVALIDPARAM;
  return Change(apply, [&](ListenerParams& l) { l.dopplerFactor = factor; });
}

HRESULT Listener3D::SetAllParameters(const ListenerParams& p, uint32_t apply) {
  if (!Finite(p.position) || !Finite(p.velocity) || !Finite(p.orientFront) || !Finite(p.orientTop) ||
      !(p.distanceFactor > 0) || !(p.rolloffFactor >= 0 && p.rolloffFactor <= DS3D_MAXROLLOFFFACTOR) ||
      !(p.dopplerFactor >= 0 && p.dopplerFactor <= DS3D_MAXDOPPLERFACTOR))
    return DSERR_INVALIDPARAM;
  return Change(apply, [&](ListenerParams& l) { l = p; });
}

HRESULT Listener3D::GetAllParameters(ListenerParams* params) const {
  if (!params) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  *params = core_->active;
  return DS_OK;
}

HRESULT Listener3D::CommitDeferredSettings() {
  std::lock_guard lock(core_->mutex);
  core_->active = core_->pending;
  // Listener and voices all switch to pending under a single lock, so no mix sees half of a
  // committed change.
  for (const auto& v : core_->voices) v->active = v->pending;
  return DS_OK;
}

// ---- SoundDevice ----------------------------------------------------------------------------

SoundDevice::SoundDevice(std::shared_ptr<MixerCore> core) : core_(core), listener_(core) {}

// The mode is read once. Output must open before the core is published in g_current; on failure
// the caller gets null.
std::unique_ptr<SoundDevice> SoundDevice::Create() {
  const OutputMode mode = g_outputMode;
  if (mode == OutputMode::Unavailable) return nullptr;
  std::unique_ptr<SoundDevice> device(new SoundDevice(std::make_shared<MixerCore>()));
  if (mode == OutputMode::Device && !device->OpenOutput(device->core_->primary.samplesPerSec)) return nullptr;
  std::lock_guard lock(g_currentMutex);
  g_current = device->core_;
  return device;
}

SoundDevice::~SoundDevice() {
  // Output closes first so the callback can no longer touch the core. g_current is cleared only if
  // it still points here, since a newer device may have replaced it.
  CloseOutput();
  std::lock_guard lock(g_currentMutex);
  if (g_current.lock() == core_) g_current.reset();
}

std::unique_ptr<StreamLink> SoundDevice::AddStream(std::shared_ptr<StreamSource> source) {
  if (!source) return nullptr;
  return std::make_unique<StreamLink>(core_, std::move(source));
}

bool SoundDevice::OpenOutput(int rate) {
  // The subsystem is initialised once per device and released in CloseOutput.
  if (!audioInitialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    audioInitialised_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SoundDevice::OutputCallback;
  // A raw core pointer, valid because CloseOutput runs before core_ is released.
  want.userdata = core_.get();
  SDL_AudioSpec have{};
  // SDL may choose another rate; the rate it picked becomes outputRate, which Mix resamples to.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) return false;
  {
    std::lock_guard lock(core_->mutex);
    core_->outputRate = have.freq > 0 ? have.freq : rate;
  }
  outputDevice_ = id;
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void SoundDevice::CloseOutput() {
  if (outputDevice_) SDL_CloseAudioDevice(outputDevice_);  // waits for the callback to finish
  outputDevice_ = 0;
  if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioInitialised_ = false;
}

void SoundDevice::OutputCallback(void* user, uint8_t* stream, int length) {
  // Each stereo 16-bit frame is 4 bytes: 2 channels × 2 bytes.
  static_cast<MixerCore*>(user)->Mix(reinterpret_cast<int16_t*>(stream), length / 4);
}

HRESULT SoundDevice::SetCooperativeLevel(uint32_t level) {
  if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  std::lock_guard lock(core_->mutex);
  core_->cooperativeLevel = level;
  return DS_OK;
}

HRESULT SoundDevice::SetPrimaryFormat(const WaveFormat& format) {
  if (format.formatTag != WAVE_FORMAT_PCM || (format.channels != 1 && format.channels != 2) ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec < kMinFormatRate ||
      format.samplesPerSec > kMaxFormatRate)
    return DSERR_BADFORMAT;
  std::lock_guard lock(core_->mutex);
  // The format is checked first, so a bad format reports DSERR_BADFORMAT even at DSSCL_NORMAL.
  if (core_->cooperativeLevel < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  core_->primary = MakePcmFormat(format.channels, format.samplesPerSec, format.bitsPerSample);
  // Without a device, the primary rate becomes the rate for callers of SoundDevice::Mix; with a
  // device, SDL's chosen rate is kept.
  if (!outputDevice_) core_->outputRate = static_cast<int>(format.samplesPerSec);
  return DS_OK;
}

WaveFormat SoundDevice::PrimaryFormat() const {
  std::lock_guard lock(core_->mutex);
  return core_->primary;
}

HRESULT SoundDevice::CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer) {
  if (!buffer || !desc.data) return DSERR_INVALIDPARAM;
  const WaveFormat& f = desc.format;
  if (f.formatTag != WAVE_FORMAT_PCM || (f.channels != 1 && f.channels != 2) ||
      (f.bitsPerSample != 8 && f.bitsPerSample != 16) || f.blockAlign != f.channels * f.bitsPerSample / 8 ||
      f.samplesPerSec < kMinFormatRate || f.samplesPerSec > kMaxFormatRate)
    return DSERR_BADFORMAT;
  if (desc.flags & DSBCAPS_PRIMARYBUFFER) return DSERR_INVALIDPARAM;
  // 3D buffers must be mono and cannot also have pan control.
  if ((desc.flags & DSBCAPS_CTRL3D) && ((desc.flags & DSBCAPS_CTRLPAN) || f.channels != 1)) return DSERR_INVALIDPARAM;
  const std::size_t size = desc.data->size();
  // Bytes past the last whole frame are ignored: 1003 bytes at blockAlign 2 give 501 frames.
  if (size < DSBSIZE_MIN || size > DSBSIZE_MAX || size < f.blockAlign) return DSERR_INVALIDPARAM;

  auto voice = std::make_shared<Voice>();
  voice->data = desc.data;
  // Rebuilding the format recomputes avgBytesPerSec and leaves extra empty.
  voice->format = MakePcmFormat(f.channels, f.samplesPerSec, f.bitsPerSample);
  voice->flags = desc.flags;
  voice->frames = static_cast<uint32_t>(size / f.blockAlign);
  voice->frequency = f.samplesPerSec;
  {
    std::lock_guard lock(core_->mutex);
    core_->voices.push_back(voice);
  }
  *buffer = std::make_unique<SoundBuffer>(core_, std::move(voice));
  return DS_OK;
}

HRESULT SoundDevice::DuplicateSoundBuffer(const SoundBuffer& original, std::unique_ptr<SoundBuffer>* duplicate) {
  // The duplicate must come from this device. It shares the data and copies controls and 3D
  // settings, but starts stopped at position 0.
  if (!duplicate || original.core_ != core_) return DSERR_INVALIDPARAM;
  auto voice = std::make_shared<Voice>();
  {
    std::lock_guard lock(core_->mutex);
    const Voice& o = *original.voice_;
    voice->data = o.data;
    voice->format = o.format;
    voice->flags = o.flags;
    voice->frames = o.frames;
    voice->volume = o.volume;
    voice->pan = o.pan;
    voice->frequency = o.frequency;
    voice->pending = o.pending;
    voice->active = o.active;
    core_->voices.push_back(voice);
  }
  *duplicate = std::make_unique<SoundBuffer>(core_, std::move(voice));
  return DS_OK;
}

int SoundDevice::OutputRate() const {
  std::lock_guard lock(core_->mutex);
  return core_->outputRate;
}

bool SoundDevice::HasOutputDevice() const { return outputDevice_ != 0; }

void SoundDevice::Mix(int16_t* out, int frames) {
  // Null output or a non-positive frame count does nothing.
  if (!out || frames <= 0) return;
  core_->Mix(out, frames);
}

}  // namespace zarvo::audio
