/*
 * Reads sampled audio through libsndfile. OpenSampledDecoder opens a regular file, checks its
 * channel count and rate, and primes one chunk so that a file that decodes to nothing is refused.
 * Decode reads interleaved frames into scratch_ and folds them to stereo: mono is copied to both
 * sides, and channels past the second are dropped. Read returns the primed chunk first, then
 * decodes straight into the caller's buffer. OpenDecoder chooses between this decoder and the MIDI
 * one by the file's first four bytes.
 */
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/media/decoder.h"

namespace zarvo::media {
namespace {

struct SndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

class SampledDecoder final : public Decoder {
 public:
  // scratch_ holds one chunk in the file's own channel count, so a read of kDecodeChunkFrames
  // fits.
  SampledDecoder(SndFilePtr file, const SF_INFO& info)
      : file_(std::move(file)), info_(info), scratch_(std::size_t(kDecodeChunkFrames) * info.channels) {}

  // Decodes the first chunk, so that a file that yields nothing is refused at open.
  bool Prime() {
    pending_.resize(std::size_t(kDecodeChunkFrames) * 2);
    pendingFrames_ = Decode(pending_.data(), kDecodeChunkFrames);
    pendingPos_ = 0;
    return pendingFrames_ > 0;
  }

  int Rate() const override { return info_.samplerate; }
  // A reported count of 0, or of SF_COUNT_MAX, is given as unknown (-1).
  int64_t Length() const override { return info_.frames > 0 && info_.frames < SF_COUNT_MAX ? info_.frames : -1; }

  int Read(float* stereo, int frames) override {
    // The clamp keeps Decode within scratch_.
    frames = std::clamp(frames, 0, kDecodeChunkFrames);
    int done = 0;
    // Primed frames go first; for example, with 300 of 1024 already taken and 1024 asked for, 724
    // come from pending_ and the other 300 are decoded.
    if (pendingPos_ < pendingFrames_) {
      done = std::min(frames, pendingFrames_ - pendingPos_);
      std::memcpy(stereo, pending_.data() + std::size_t(pendingPos_) * 2, std::size_t(done) * 2 * sizeof(float));
      pendingPos_ += done;
    }
    if (done < frames) done += Decode(stereo + std::size_t(done) * 2, frames - done);
    return done;
  }

  bool Seek(int64_t frame) override {
    // sf_seek returns the new offset, so any other value is a failure; the primed frames are
    // dropped because they belong to the old position.
    if (frame < 0 || !info_.seekable || sf_seek(file_.get(), frame, SEEK_SET) != frame) return false;
    pendingPos_ = pendingFrames_ = 0;
    return true;
  }

 private:
  int Decode(float* stereo, int frames) {
    const int channels = info_.channels;
    const sf_count_t got = sf_readf_float(file_.get(), scratch_.data(), frames);
    if (got <= 0) return 0;
    // Guards against a count larger than was asked for.
    const int n = static_cast<int>(std::min<sf_count_t>(got, frames));
    for (int i = 0; i < n; ++i) {
      const float* in = scratch_.data() + std::size_t(i) * channels;
      stereo[2 * i] = Clean(in[0]);
      stereo[2 * i + 1] = Clean(channels > 1 ? in[1] : in[0]);
    }
    return n;
  }

  // Decoders of damaged files can produce anything; keep the mix finite and in range.
  static float Clean(float v) { return v == v ? std::clamp(v, -4.0f, 4.0f) : 0.0f; }

  SndFilePtr file_;
  SF_INFO info_;
  std::vector<float> scratch_;
  std::vector<float> pending_;
  int pendingFrames_ = 0;
  int pendingPos_ = 0;
};

// A file shorter than four bytes, or one that cannot be read, is not treated as MIDI and goes to
// libsndfile.
bool StartsWithMidiHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, 4) && std::memcmp(magic, "MThd", 4) == 0;
}

}  // namespace

std::string SoundFontPath() {
  const char* env = std::getenv(kSoundFontVariable);
  // An empty variable counts as unset.
  return env && *env ? env : kDefaultSoundFont;
}

std::unique_ptr<Decoder> OpenSampledDecoder(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;  // never a device or a pipe
  SF_INFO info{};
  SndFilePtr file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) return nullptr;
  // The same bounds that decoder.h sets for sampled files.
  if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinSampleRate ||
      info.samplerate > kMaxSampleRate)
    return nullptr;
  auto decoder = std::make_unique<SampledDecoder>(std::move(file), info);
  if (!decoder->Prime()) return nullptr;
  return decoder;
}

std::unique_ptr<Decoder> OpenDecoder(const std::string& path, int midiRate) {
  if (StartsWithMidiHeader(path)) return OpenMidiDecoder(path, midiRate);
  return OpenSampledDecoder(path);
}

}  // namespace zarvo::media
