// Media files for the playback tests, made on the spot: sampled audio written by libsndfile,
// standard MIDI files and a one-instrument sound font.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace zarvo::media::testing {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file into bytes. A file that cannot be opened yields an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Mono frames: a ramp through the 16-bit range, distinct enough to find positions by value.
inline std::vector<int16_t> Ramp(std::size_t frames, int step = 7) {
  std::vector<int16_t> v(frames);
  // Values start at -15000 and rise by `step`, wrapping every 30000. For step 7, frame 1000 gives
  // 7000 - 15000 = -8000. Because 7 and 30000 share no factor, the first 30000 frames are all
  // distinct.
  for (std::size_t i = 0; i < frames; ++i) v[i] = static_cast<int16_t>(int(i) * step % 30000 - 15000);
  return v;
}

// A sine of the given amplitude. The default 0.01 cycles per frame gives a period of 100 frames.
inline std::vector<int16_t> Tone(std::size_t frames, double cyclesPerFrame = 0.01, double amplitude = 12000) {
  std::vector<int16_t> v(frames);
  for (std::size_t i = 0; i < frames; ++i)
    v[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(6.283185307 * cyclesPerFrame * double(i))));
  return v;
}

// Writes mono 16-bit samples in a libsndfile format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
inline bool WriteSound(const std::string& path, const std::vector<int16_t>& samples, int format, int rate = 22050) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  // The data is mono, so the item count equals the frame count. The write succeeds only if every
  // sample was written.
  const sf_count_t written = sf_write_short(f, samples.data(), sf_count_t(samples.size()));
  sf_close(f);
  return written == sf_count_t(samples.size());
}

inline bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate = 22050) {
  return WriteSound(path, samples, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate);
}
inline bool WriteOgg(const std::string& path, const std::vector<int16_t>& samples, int rate = 22050) {
  return WriteSound(path, samples, SF_FORMAT_OGG | SF_FORMAT_VORBIS, rate);
}

// ---- standard MIDI files --------------------------------------------------------------------

inline void PutBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  // Writes most significant byte first. For example, 480 in 2 bytes becomes 0x01, 0xE0.
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t groups[4];
  int n = 0;
  do {
    // Splits the value into 7-bit groups, low group first, up to four groups.
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v && n < 4);
  while (n--) out.push_back(static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

// A 4-byte id, a big-endian body length, then the body, with no padding.
inline std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(id, id + 4);
  PutBe(out, uint32_t(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A format-0 file at 480 ticks per quarter and 120 beats a minute (so 960 ticks a second):
// program 0, then `notes` notes of `ticks` each, one after the other, then the end of track.
inline std::vector<uint8_t> MidiFile(int notes = 2, uint32_t ticks = 240, uint32_t tempo = 500000) {
  std::vector<uint8_t> track;
  // Tempo meta event in microseconds per quarter note. 500000 gives 120 beats a minute, so 480
  // ticks a quarter become 960 ticks a second.
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
  PutBe(track, tempo, 3);
  // Program change to program 0 on channel 0, at delta 0.
  track.insert(track.end(), {0x00, 0xC0, 0x00});
  for (int i = 0; i < notes; ++i) {
    // Keys start at 60 and cycle through twelve keys.
    const uint8_t key = static_cast<uint8_t>(60 + i % 12);
    track.insert(track.end(), {0x00, 0x90, key, 0x64});
    // The note length in ticks is the delta before the note-off.
    PutVarLen(track, ticks);
    track.insert(track.end(), {0x80, key, 0x40});
  }
  // End-of-track meta event, which closes the track chunk.
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> header;
  // Header fields: format 0, one track, 480 ticks per quarter note.
  PutBe(header, 0, 2);
  PutBe(header, 1, 2);
  PutBe(header, 480, 2);
  std::vector<uint8_t> file = Chunk("MThd", header);
  const auto trk = Chunk("MTrk", track);
  file.insert(file.end(), trk.begin(), trk.end());
  return file;
}

// ---- a sound font of one looping sine instrument on program 0 -------------------------------

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutName(std::vector<uint8_t>& out, const char* name) {
  // A 20-byte zero-filled field. At most 19 characters are copied, so the name always ends in a
  // zero byte.
  char field[20] = {};
  std::strncpy(field, name, 19);
  out.insert(out.end(), field, field + 20);
}

inline std::vector<uint8_t> RiffChunk(const char* id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(id, id + 4);
  PutLe(out, uint32_t(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  // Bodies of odd length get one pad byte, but the size field keeps the unpadded length.
  if (body.size() % 2) out.push_back(0);
  return out;
}

inline std::vector<uint8_t> RiffList(const char* type, std::initializer_list<std::vector<uint8_t>> chunks) {
  std::vector<uint8_t> body(type, type + 4);
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  return RiffChunk("LIST", body);
}

inline std::vector<uint8_t> TinySoundFont() {
  // A 100-frame period makes four cycles; the loop runs from frame 100 to frame 300.
  constexpr uint32_t kFrames = 400;  // four cycles; the middle two loop
  std::vector<uint8_t> samples;
  // The 46 zero frames after the sample follow the sound font rule for trailing zeros after each
  // sample.
  for (uint32_t i = 0; i < kFrames + 46; ++i)
    PutLe(samples, i < kFrames ? uint16_t(int16_t(std::lround(12000 * std::sin(6.283185307 * i / 100.0)))) : 0, 2);

  // isng takes std::end of the literal, so its terminating zero is included. inam is padded with
  // zeros to an even 6 bytes.
  std::vector<uint8_t> ifil, isng(std::begin("EMU8000"), std::end("EMU8000")), inam{'t', 'i', 'n', 'y', 0, 0};
  // Version 2.1: major 2, then minor 1.
  PutLe(ifil, 2, 2);
  PutLe(ifil, 1, 2);

  std::vector<uint8_t> phdr, pbag, pmod(10, 0), pgen, inst, ibag, imod(10, 0), igen, shdr;
  for (int i = 0; i < 2; ++i) {
    // Two 38-byte preset headers: name, preset, bank, bag index, then three 4-byte fields. The
    // second is the EOP terminator, whose bag index 1 closes bag 0.
    PutName(phdr, i ? "EOP" : "sine");
    PutLe(phdr, 0, 2);  // preset
    PutLe(phdr, 0, 2);  // bank
    PutLe(phdr, uint32_t(i), 2);
    PutLe(phdr, 0, 4);
    PutLe(phdr, 0, 4);
    PutLe(phdr, 0, 4);
  }
  // Each bag record is a generator index and a modulator index. Bag 0 starts at 0, 0, and the
  // terminator at 1, 0 gives it one generator. pmod is one all-zero terminal modulator record.
  PutLe(pbag, 0, 2), PutLe(pbag, 0, 2), PutLe(pbag, 1, 2), PutLe(pbag, 0, 2);
  PutLe(pgen, 41, 2), PutLe(pgen, 0, 2), PutLe(pgen, 0, 4);  // instrument 0, terminal
  // Each instrument record is a name and a bag index. The terminator EOI at bag 1 closes the sine
  // instrument's single zone.
  PutName(inst, "sine"), PutLe(inst, 0, 2), PutName(inst, "EOI"), PutLe(inst, 1, 2);
  // The terminal ibag record points at generator 2, so the zone owns the two generators written
  // below.
  PutLe(ibag, 0, 2), PutLe(ibag, 0, 2), PutLe(ibag, 2, 2), PutLe(ibag, 0, 2);
  PutLe(igen, 54, 2), PutLe(igen, 1, 2);  // sample modes: loop
  PutLe(igen, 53, 2), PutLe(igen, 0, 2);  // sample 0
  PutLe(igen, 0, 4);
  PutName(shdr, "sine");
  // The sample starts at frame 0 and ends at 400, with the loop from 100 to 300.
  PutLe(shdr, 0, 4), PutLe(shdr, kFrames, 4), PutLe(shdr, 100, 4), PutLe(shdr, 300, 4);
  // Rate 22050, original key 60, pitch correction 0, sample link 0, sample type 1.
  PutLe(shdr, 22050, 4), shdr.push_back(60), shdr.push_back(0), PutLe(shdr, 0, 2), PutLe(shdr, 1, 2);
  PutName(shdr, "EOS");
  // Completes the 46-byte EOS terminator record after its 20-byte name.
  shdr.resize(shdr.size() + 26, 0);

  // The RIFF form type is followed by the INFO, sdta and pdta lists, in that order.
  std::vector<uint8_t> body{'s', 'f', 'b', 'k'};
  for (const auto& list :
       {RiffList("INFO", {RiffChunk("ifil", ifil), RiffChunk("isng", isng), RiffChunk("INAM", inam)}),
        RiffList("sdta", {RiffChunk("smpl", samples)}),
        RiffList("pdta", {RiffChunk("phdr", phdr), RiffChunk("pbag", pbag), RiffChunk("pmod", pmod),
                          RiffChunk("pgen", pgen), RiffChunk("inst", inst), RiffChunk("ibag", ibag),
                          RiffChunk("imod", imod), RiffChunk("igen", igen), RiffChunk("shdr", shdr)})})
    body.insert(body.end(), list.begin(), list.end());
  return RiffChunk("RIFF", body);
}

// A private folder under the temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    // The process id and a per-process counter together give each object its own folder.
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("zarvo_media_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(path_, ec);
  }
  // Returns a string so that results can be passed straight to the helpers above, which take
  // strings.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace zarvo::media::testing
