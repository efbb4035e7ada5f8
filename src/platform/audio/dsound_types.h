// The DirectSound 8 values programs see: buffer capability flags, play flags, status bits,
// result codes, 3D modes and the limits of volume, pan and frequency (published values).
#pragma once

#include <cstdint>
#include <vector>

namespace zarvo::audio {

using HRESULT = int32_t;

// Succeeded treats every non-negative code as success, so the positive DS_NO_VIRTUALIZATION counts
// as success.
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DS_NO_VIRTUALIZATION = 0x0878000A;
// The unsigned literals are cast so that codes with the high bit set become negative HRESULTs,
// which Succeeded reports as failures.
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }

// Buffer description flags.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x00000001;
// The mixer rejects PRIMARYBUFFER when creating a buffer. It checks CTRLVOLUME, CTRLPAN and
// CTRLFREQUENCY before the matching setter or getter, and CTRL3D before handing out a 3D
// interface.
constexpr uint32_t DSBCAPS_STATIC = 0x00000002;
constexpr uint32_t DSBCAPS_LOCHARDWARE = 0x00000004;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr uint32_t DSBCAPS_CTRL3D = 0x00000010;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x00000040;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr uint32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr uint32_t DSBCAPS_CTRLFX = 0x00000200;
constexpr uint32_t DSBCAPS_STICKYFOCUS = 0x00004000;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
// Makes a 3D voice silent once its distance is greater than its maximum distance.
constexpr uint32_t DSBCAPS_MUTE3DATMAXDISTANCE = 0x00020000;
constexpr uint32_t DSBCAPS_LOCDEFER = 0x00040000;

// Passed to Play; without it, a voice stops and rewinds at its end.
constexpr uint32_t DSBPLAY_LOOPING = 0x00000001;

// The mixer reports LOOPING only together with PLAYING.
constexpr uint32_t DSBSTATUS_PLAYING = 0x00000001;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr uint32_t DSBSTATUS_LOOPING = 0x00000004;

// The levels are ordered. The mixer accepts 1 to 4 and needs PRIORITY or higher before the primary
// format can change.
constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSSCL_EXCLUSIVE = 3;
constexpr uint32_t DSSCL_WRITEPRIMARY = 4;

// Volume is in hundredths of a decibel; the mixer makes MIN and anything below it fully silent.
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
// Pan is in the same hundredths of a decibel. A positive pan weakens the left channel by that
// amount, and a negative pan weakens the right.
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_CENTER = 0;
constexpr int32_t DSBPAN_RIGHT = 10000;
// Setting frequency ORIGINAL brings back the rate of the buffer's own format.
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 100000;
// Bounds on a buffer's data size in bytes, checked when a buffer is created.
constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

// 3D settings: applied at once, or held until CommitDeferredSettings.
constexpr uint32_t DS3D_IMMEDIATE = 0;
constexpr uint32_t DS3D_DEFERRED = 1;
// NORMAL places a source in world space, HEADRELATIVE takes its position in the listener's own
// axes, and DISABLE skips all 3D processing.
constexpr uint32_t DS3DMODE_NORMAL = 0;
constexpr uint32_t DS3DMODE_HEADRELATIVE = 1;
constexpr uint32_t DS3DMODE_DISABLE = 2;
constexpr float DS3D_DEFAULTDISTANCEFACTOR = 1.0f;
constexpr float DS3D_DEFAULTROLLOFFFACTOR = 1.0f;
constexpr float DS3D_DEFAULTDOPPLERFACTOR = 1.0f;
constexpr float DS3D_MINROLLOFFFACTOR = 0.0f;
constexpr float DS3D_MAXROLLOFFFACTOR = 10.0f;
constexpr float DS3D_MINDOPPLERFACTOR = 0.0f;
constexpr float DS3D_MAXDOPPLERFACTOR = 10.0f;
constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
constexpr float DS3D_DEFAULTMAXDISTANCE = 1000000000.0f;
constexpr uint32_t DS3D_DEFAULTCONEANGLE = 360;

// Wave format tags.
constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
constexpr uint16_t WAVE_FORMAT_ALAW = 0x0006;
constexpr uint16_t WAVE_FORMAT_MULAW = 0x0007;
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
constexpr uint16_t WAVE_FORMAT_GSM610 = 0x0031;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// WAVEFORMATEX, with the bytes that follow it (cbSize of them) kept beside.
struct WaveFormat {
  // The mixer accepts only WAVE_FORMAT_PCM with 1 or 2 channels and 8 or 16 bits.
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  // Count of extra bytes after the base structure; MakePcmFormat leaves it at 0 with extra empty.
  uint16_t extraSize = 0;
  std::vector<uint8_t> extra;
};

// Derives blockAlign and avgBytesPerSec from the other fields. For example, 2 channels, 16 bits
// and 22050 Hz give blockAlign 4 and avgBytesPerSec 88200.
inline WaveFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  WaveFormat f;
  f.formatTag = WAVE_FORMAT_PCM;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.bitsPerSample = bits;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = rate * f.blockAlign;
  return f;
}

struct Vector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3&) const = default;
};

// DS3DBUFFER.
struct Buffer3DParams {
  Vector3 position;
  Vector3 velocity;
  uint32_t insideConeAngle = DS3D_DEFAULTCONEANGLE;
  uint32_t outsideConeAngle = DS3D_DEFAULTCONEANGLE;
  // Points along +z by default.
  Vector3 coneOrientation{0, 0, 1};
  int32_t coneOutsideVolume = 0;
  float minDistance = DS3D_DEFAULTMINDISTANCE;
  float maxDistance = DS3D_DEFAULTMAXDISTANCE;
  uint32_t mode = DS3DMODE_NORMAL;
};

// DS3DLISTENER.
struct ListenerParams {
  Vector3 position;
  Vector3 velocity;
  // By default the listener faces +z with +y up, so the mixer's right axis is +x.
  Vector3 orientFront{0, 0, 1};
  Vector3 orientTop{0, 1, 0};
  float distanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
  float rolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
  float dopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
};

}  // namespace zarvo::audio
