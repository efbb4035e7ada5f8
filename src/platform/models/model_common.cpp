/*
 * Shared services of the model readers: counting what a Scene holds, turning a ModelResult into
 * text, reading a model file whole, and choosing a reader by extension. LoadModelFile checks the
 * extension first and then reads the bytes through ReadModelFileBytes. ReadModelFileBytes opens
 * the file with ModelFileStream, which refuses anything that is not a regular file or is larger
 * than kMaxModelBytes. The bytes then go to the chosen reader, and a failure at any step returns
 * its ModelResult and, when asked, a reason in why.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/models/model_files.h"

namespace zarvo::models {

namespace {

// Frames are counted as children, so the frame passed in is not counted itself: a root with two
// children that each have one child gives 4.
void Count(const Frame& f, SceneCounts& c) {
  for (const Mesh& m : f.meshes) {
    ++c.meshes;
    c.vertices += m.positions.size();
    c.faces += m.faceSizes.size();
    c.bones += m.skinWeights.size();
    c.morphFrames += m.morphFrames.size();
  }
  for (const Frame& child : f.children) {
    ++c.frames;
    Count(child, c);
  }
}

// Looks only at the file name, so dots in folder names do not count: "a.b/Model.3DS" gives "3ds",
// and "a.b/model" gives an empty extension.
std::string LowerExtension(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // The unsigned char cast keeps bytes above 127 within what tolower accepts.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  return ext;
}

}  // namespace

SceneCounts CountScene(const Scene& scene) {
  SceneCounts c;
  Count(scene.root, c);
  for (const AnimationSet& s : scene.animationSets) c.animations += s.animations.size();
  return c;
}

const char* ModelResultText(ModelResult r) {
  switch (r) {
    case ModelResult::Ok:
      return "ok";
    case ModelResult::NotFound:
      return "file not found";
    case ModelResult::InvalidData:
      return "invalid or damaged model file";
    case ModelResult::Unsupported:
      return "unsupported kind of model file";
    case ModelResult::TooLarge:
      return "model file too large";
  }
  return "unknown";
}

// Resets first, so a failed Open leaves the stream closed with size 0; the size is checked before
// the file is opened.
ModelResult ModelFileStream::Open(const std::string& path) {
  file_.reset();
  size_ = 0;
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return ModelResult::NotFound;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return ModelResult::NotFound;
  if (size > kMaxModelBytes) return ModelResult::TooLarge;
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) return ModelResult::NotFound;
  size_ = size_t(size);
  return ModelResult::Ok;
}

size_t ModelFileStream::Read(uint8_t* to, size_t max) {
  return file_ && max ? std::fread(to, 1, max, file_.get()) : 0;
}

ModelResult ReadModelFileBytes(const std::string& path, std::vector<uint8_t>& out) {
  ModelFileStream file;
  const ModelResult r = file.Open(path);
  if (r != ModelResult::Ok) return r;
  out.resize(file.size());
  // A short read, such as a file that shrank after its size was taken, empties out; an empty file
  // reads as Ok with no bytes.
  if (file.Read(out.data(), out.size()) != out.size()) {
    out.clear();
    return ModelResult::InvalidData;
  }
  return ModelResult::Ok;
}

ModelResult LoadModelFile(const std::string& path, Scene& out, std::string* why) {
  const std::string ext = LowerExtension(path);
  ModelResult (*reader)(std::span<const uint8_t>, Scene&, std::string*) = nullptr;
  // An X file goes to ReadXFile with the whole file held in memory, not through LoadXFile.
  if (ext == "x") reader = ReadXFile;
  if (ext == "md2") reader = ReadMd2;
  if (ext == "md3") reader = ReadMd3;
  if (ext == "mdl") reader = ReadMdl;
  if (ext == "3ds") reader = Read3ds;
  if (!reader) {
    if (why) *why = "no reader for the extension \"" + ext + "\"";
    return ModelResult::Unsupported;
  }
  std::vector<uint8_t> bytes;
  const ModelResult r = ReadModelFileBytes(path, bytes);
  if (r != ModelResult::Ok) {
    if (why) *why = ModelResultText(r);
    return r;
  }
  return reader(bytes, out, why);
}

}  // namespace zarvo::models
