// Readers and writers of model files, turning bytes into a Scene (scene.h) and back.
// Every reader checks each count against the bytes that remain before it allocates, so that
// a hostile or damaged file is refused with a reason instead of crashing or exhausting memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/models/scene.h"

namespace zarvo::models {

enum class ModelResult {
  Ok,
  NotFound,     // the file could not be opened
  InvalidData,  // not this format, or damaged
  Unsupported,  // a valid file of a variant we do not read
  TooLarge,     // beyond kMaxModelBytes
};

const char* ModelResultText(ModelResult r);

// No file, and no decompressed X file, beyond this.
constexpr size_t kMaxModelBytes = size_t(256) << 20;

// Whole file into memory.
ModelResult ReadModelFileBytes(const std::string& path, std::vector<uint8_t>& out);

// A model file read a piece at a time, opened after the checks ReadModelFileBytes makes.
class ModelFileStream {
 public:
  ModelResult Open(const std::string& path);
  size_t size() const { return size_; }  // when opened
  // Up to `max` bytes; fewer only at the end of the file or on a read error.
  size_t Read(uint8_t* to, size_t max);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  size_t size_ = 0;
};

// X files: text, binary and compressed (MSZIP), 32- or 64-bit floats. Templates are skipped,
// unknown data objects ignored. `why`, when given, receives a reason on failure.
ModelResult ReadXFile(std::span<const uint8_t> data, Scene& out, std::string* why = nullptr);
// As ReadXFile, giving the bytes back (leaving `data` empty) as soon as they are parsed, before
// the scene is built: the file and everything read from it are never held at once.
ModelResult ReadXFileTaking(std::vector<uint8_t>&& data, Scene& out, std::string* why = nullptr);
// A text X file is read a piece at a time (never held whole); the other encodings whole.
ModelResult LoadXFile(const std::string& path, Scene& out, std::string* why = nullptr);

// A text X file ("xof 0303txt 0032") holding everything a Scene has that an X file can hold
// (not the vertex-animation frames, tags or embedded skins). Floats are written so that they
// read back exactly. Names become X identifiers (other characters turn into '_'). A mesh whose
// texture coordinates are indexed per corner cannot be held: Unsupported, nothing written.
ModelResult WriteXText(const Scene& scene, std::string& out);
ModelResult SaveXText(const std::string& path, const Scene& scene);

// Quake model formats, one mesh (MD2, MDL) or one mesh per surface (MD3) with every animation
// frame in Mesh::morphFrames; positions/normals of frame 0 are also the mesh's own.
// MD2: skin names become the material's texture files; texture coordinates are per corner.
// MD3: shader names become texture files; tags go to Scene::tagFrames.
// MDL (Quake "IDPO" version 6): skins (every picture of a skin group) go to
// Scene::embeddedSkins; texture coordinates are per corner (seam vertices differ by side).
ModelResult ReadMd2(std::span<const uint8_t> data, Scene& out, std::string* why = nullptr);
ModelResult ReadMd3(std::span<const uint8_t> data, Scene& out, std::string* why = nullptr);
ModelResult ReadMdl(std::span<const uint8_t> data, Scene& out, std::string* why = nullptr);

// 3DS files through assimp: node hierarchy, meshes, materials, bones and keyframer tracks,
// turned left-handed (z into the screen, clockwise front faces, v down the picture).
ModelResult Read3ds(std::span<const uint8_t> data, Scene& out, std::string* why = nullptr);

// Chooses the reader by the whole extension (x, md2, md3, mdl, 3ds; case ignored).
ModelResult LoadModelFile(const std::string& path, Scene& out, std::string* why = nullptr);

// 256 RGB triples.
using Palette = std::array<uint8_t, 768>;
// A palette file of 768 bytes (Quake's "palette.lmp"); false when there is none.
bool LoadPalette(const std::string& path, Palette& out);
// Grey ramp, for skins whose palette is not at hand.
Palette GreyPalette();
// R, G, B, A bytes per pixel, rows top first; opaque.
std::vector<uint8_t> DecodeIndexedImage(const IndexedImage& image, const Palette& palette);
// An uncompressed 24-bit BMP of RGBA pixels (alpha dropped); empty for a bad size.
std::vector<uint8_t> EncodeBmp24(int width, int height, std::span<const uint8_t> rgba);
// A new folder only this user can enter, "<base>/<prefix>XXXXXX" (mkdtemp); empty on failure.
std::string MakePrivateFolder(const std::string& base, const std::string& prefix);
// Writes every embedded skin as "<folder>/<stem><n>.bmp" (n from 0) and returns the paths,
// or an empty list when any write fails.
std::vector<std::string> WriteEmbeddedSkins(const Scene& scene, const Palette& palette, const std::string& folder,
                                            const std::string& stem);

}  // namespace zarvo::models
