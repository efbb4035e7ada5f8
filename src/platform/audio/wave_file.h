// RIFF WAVE files: reading (any format tag; non-PCM data is converted to PCM through
// libsndfile) and writing plain PCM files with the standard 44-byte header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/dsound_types.h"

namespace zarvo::audio {

// Limits that keep hostile files from asking for absurd amounts of memory.
constexpr std::size_t kMaxWaveFileBytes = 512u << 20;
constexpr std::size_t kMaxPcmBytes = 256u << 20;
constexpr uint16_t kMaxWaveChannels = 8;

struct WaveData {
  WaveFormat format;
  std::vector<uint8_t> samples;
};

// Parses the RIFF layout only: "RIFF" size "WAVE", then chunks (id, size, data padded to an
// even length) among which one "fmt " and one "data". The data is taken as stored, cut to
// whole blocks. Returns false for anything malformed (the reason in *error when given).
bool ParseWave(std::span<const uint8_t> file, WaveData* out, std::string* error = nullptr);

// True for the formats secondary buffers take as they are: PCM, 8 or 16 bits, 1 or 2 channels.
bool IsPlayablePcm(const WaveFormat& format);

// Converts the wave file image `file` (already parsed into `wave`) to 16-bit PCM through
// libsndfile. On failure prints one of the conversion failure texts to the standard output
// and returns false.
bool ConvertToPcm(std::span<const uint8_t> file, WaveData* wave);

// Parse, then convert when the data is not playable PCM; succeeds only with playable PCM.
bool DecodeWave(std::span<const uint8_t> file, WaveData* out, std::string* error = nullptr);

// Reads a whole file (at most kMaxWaveFileBytes). False when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes);

// A PCM wave file image with the 44-byte header: "RIFF", data size + 36, "WAVE", "fmt ", 16,
// the first 16 bytes of the format, "data", data size, the samples.
std::vector<uint8_t> BuildWaveFile(const WaveFormat& format, std::span<const uint8_t> samples);
bool WriteWaveFile(const std::string& path, const WaveFormat& format, std::span<const uint8_t> samples);

}  // namespace zarvo::audio
