// Streaming decoders behind media playback: sampled audio through libsndfile (WAV, OGG,
// FLAC, MP3 and the other formats it reads) and standard MIDI files rendered by FluidSynth.
// A decoder is used by one thread at a time; the player that owns it serialises access.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zarvo::media {

// Largest MIDI file accepted (MIDI files are read whole; sampled audio is streamed).
constexpr std::size_t kMaxMidiFileBytes = 4u << 20;
// Sample rates and channel counts a sampled file may have.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
constexpr int kMaxChannels = 16;
// Frames a decoder is asked for at most in one read.
constexpr int kDecodeChunkFrames = 1024;

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual int Rate() const = 0;
  // Length in frames, or -1 when the file does not say.
  virtual int64_t Length() const = 0;
  // Decodes up to `frames` (at most kDecodeChunkFrames) stereo frames into `stereo`
  // (interleaved left, right). Fewer than asked for means the end was reached.
  virtual int Read(float* stereo, int frames) = 0;
  // Moves to `frame` from the start. False when the position cannot be reached.
  virtual bool Seek(int64_t frame) = 0;
};

// The environment variable that names the General MIDI sound font, and the font used when
// it is not set.
constexpr const char* kSoundFontVariable = "ZARVO_SOUNDFONT";
// Debian's alternative: whichever General MIDI font the system prefers (FluidR3 by default).
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
std::string SoundFontPath();

// Sampled audio through libsndfile. Null when the file cannot be read or decodes to nothing.
std::unique_ptr<Decoder> OpenSampledDecoder(const std::string& path);
// A standard MIDI file rendered at `rate` Hz. Null when the file is not a sound MIDI file or
// no sound font can be loaded.
std::unique_ptr<Decoder> OpenMidiDecoder(const std::string& path, int rate);
// Picks the decoder by the file's contents ("MThd" starts a MIDI file).
std::unique_ptr<Decoder> OpenDecoder(const std::string& path, int midiRate);

}  // namespace zarvo::media
