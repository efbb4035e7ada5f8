// Saving objects to ".zvm" files and making objects from object streams.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <strings.h>

#include "core/errors.h"
#include "core/media_file.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "objects/object_file.h"
#include "zarvo/objects.h"

namespace zarvo::objects {

VertexAnimationFrames::VertexAnimationFrames(const VertexAnimationFrames& other) { *this = other; }

// Builds every copy into a local vector first, so `frames` is replaced only once all copies exist.
// A null frame in `other` becomes an empty FrameRecord, which keeps the count and positions of the
// frames.
VertexAnimationFrames& VertexAnimationFrames::operator=(const VertexAnimationFrames& other) {
  if (this == &other) return *this;
  std::vector<std::unique_ptr<FrameRecord>> copies;
  copies.reserve(other.frames.size());
  for (const auto& frame : other.frames) {
    auto copy = std::make_unique<FrameRecord>();
    if (frame) CopyFrameTree(*frame, *copy, false);
    copies.push_back(std::move(copy));
  }
  frames = std::move(copies);
  return *this;
}

VertexAnimationFrames::~VertexAnimationFrames() = default;

// Resolves the name through MediaFile, then reads the whole file into out. Reaching the end of the
// file is not an error; only bad() counts as a failed read.
bool LoadObjectStream(const char* file, std::vector<uint8_t>& out) {
  const MediaFile media(State().core, file);
  if (!media.Ok()) return false;
  std::ifstream in(media.Path(), std::ios::binary);
  if (!in) return false;
  try {
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    // Too large to hold, or no file at all (a folder opens, but cannot be read).
    return false;
  }
  return !in.bad();
}

// The ID is checked before anything is parsed. ParseObjectStream leaves the frame and mesh lists
// unbuilt, so they are rebuilt before the record is added. Animation tracks are resolved once the
// record sits in the table.
ObjectRecord* CreateObjectFromStream(int id, const uint8_t* data, size_t size) {
  if (!CheckNewObject(id)) return nullptr;
  std::unique_ptr<ObjectRecord> record = ParseObjectStream(data, size);
  if (!record) {
    RaiseRuntimeError(kErrNoFrameList);
    return nullptr;
  }
  RebuildObjectLists(*record);
  ObjectRecord* object = AddObjectRecord(id, std::move(record));
  ResolveAnimationTracks(*object);
  return FinaliseObject(id, *object, -1.0f) ? object : nullptr;
}

}  // namespace zarvo::objects

namespace zarvo {

using namespace objects;

// The extension is compared case-insensitively, so "a.ZVM" passes while "zvm" (under four
// characters) fails. An existing target is refused. The object is serialised in memory before any
// file is opened, so a failed serialisation creates no file.
void SaveObject(const char* file, int object) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  const std::string name = file ? file : "";
  if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".zvm") != 0)
    return RaiseRuntimeError(kErrSaveExtension);
  const MediaFile media(State().core, file);
  if (!media.Ok()) return RaiseRuntimeError(kErrSaveExtension);
  std::error_code ec;
  // An error while checking for the file counts as the file existing, so nothing is overwritten on
  // doubt.
  if (std::filesystem::exists(media.Path(), ec) || ec) return RaiseRuntimeError(kErrSaveFileExists);
  std::vector<uint8_t> bytes;
  if (!SerialiseObject(*o, bytes)) return RuntimeErrorMessage("SaveObject - the object could not be written");
  // Written whole to a fresh file; a failed write leaves no partial file behind.
  std::ofstream out(media.Path(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::filesystem::remove(media.Path(), ec);
    RuntimeErrorMessage("SaveObject - the file could not be written");
  }
}

}  // namespace zarvo
