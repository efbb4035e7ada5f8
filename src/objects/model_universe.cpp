// The scene universe: a set of objects kept together and saved as one ".zvq" file.
//
// File layout, little-endian (version 1):
//   8 bytes  "ZARVOZVQ"
//   dword    version (1)
//   dword    object count N
//   N times: dword object ID; 9 floats position x, y, z, angle x, y, z (degrees), scale x, y, z
//            (factors); dword stream length L; L bytes of the object's stream.
// Readers refuse other magics and versions above their own.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "core/errors.h"
#include "core/media_file.h"
#include "objects/model_loading.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "platform/models/model_files.h"
#include "zarvo/objects.h"

namespace zarvo {

namespace objects {

namespace {

constexpr char kMagic[8] = {'Z', 'A', 'R', 'V', 'O', 'Z', 'V', 'Q'};
constexpr uint32_t kVersion = 1;
// Light maps of universe levels are named under this folder and always load at full size.
const char* const kLightMapPrefix = "levelbank\\testlevel\\lightmaps";

std::vector<int>& Members() {
  static std::vector<int> members;
  return members;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}

struct Reader {
  std::span<const uint8_t> data;
  size_t at = 0;
  bool ok = true;
  uint32_t U32() {
    if (data.size() - at < 4) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(data[at + size_t(i)]) << (8 * i);
    at += 4;
    return v;
  }
  float F32() {
    const uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return std::isfinite(f) ? f : 0.0f;
  }
};

std::string UniversePath(const std::string& name) {
  if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".zvq") == 0) return name;
  // A model's universe file sits beside it, named like it with ".zvq" for its extension (the
  // extension replaced whatever its length, so "level.x" gives "level.zvq").
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? name.substr(0, dot) : name) + ".zvq";
}

}  // namespace

void UniverseForgetObject(int id) {
  auto& m = Members();
  m.erase(std::remove(m.begin(), m.end(), id), m.end());
}

void UniverseForgetObjects(std::span<const int> ids) {
  std::erase_if(Members(), [&](int id) { return std::binary_search(ids.begin(), ids.end(), id); });
}

void ClearUniverse() { Members().clear(); }

}  // namespace objects

using namespace objects;

void AddObjectToUniverse(int object) {
  ObjectRecord* o = CheckObject(object);
  if (!o || o->instanceSource) return;
  auto& m = Members();
  if (std::find(m.begin(), m.end(), object) == m.end()) m.push_back(object);
}

void RemoveObjectFromUniverse(int object) { UniverseForgetObject(object); }

int GetUniverseObjectCount() { return int(Members().size()); }

void SaveUniverse(const char* file) {
  if (!file || !*file) return RuntimeErrorMessage("SaveUniverse - no file name was given");
  std::vector<uint8_t> out(kMagic, kMagic + 8);
  PutU32(out, kVersion);
  PutU32(out, uint32_t(Members().size()));
  for (int id : Members()) {
    ObjectRecord* o = FindObject(id);
    std::vector<uint8_t> stream;
    if (!o || !SerialiseRecord(*o, stream) || stream.size() > 0xFFFFFFFFu)
      return RuntimeErrorMessage("SaveUniverse - object " + std::to_string(id) + " could not be written");
    PutU32(out, uint32_t(id));
    const ObjectTransform& t = o->transform;
    for (float f : {t.position.x, t.position.y, t.position.z, t.angle.x, t.angle.y, t.angle.z, t.scale.x, t.scale.y,
                    t.scale.z})
      PutF32(out, f);
    PutU32(out, uint32_t(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
  }
  // Written beside the target and moved over it, so a failed write leaves the old file whole.
  const std::string target = file;
  const std::string temporary = target + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  bool written = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (f && std::fclose(f) != 0) written = false;
  std::error_code ec;
  if (written) std::filesystem::rename(temporary, target, ec);
  if (!written || ec) {
    std::filesystem::remove(temporary, ec);
    RuntimeErrorMessage("SaveUniverse - could not write " + target);
  }
}

void LoadUniverse(const char* file, int imageMode) {
  MediaFile media(State().core, file ? UniversePath(file).c_str() : nullptr);
  if (!media.Ok()) return RaiseRuntimeError(kErrModelFileMissing);
  const std::string path = FindFileIgnoringCase(media.Path());
  std::vector<uint8_t> bytes;
  if (path.empty() || models::ReadModelFileBytes(path, bytes) != models::ModelResult::Ok)
    return RaiseRuntimeError(kErrModelFileMissing);
  Reader r{bytes};
  if (bytes.size() < 16 || std::memcmp(bytes.data(), kMagic, 8) != 0) return RaiseRuntimeError(kErrNoFrameList);
  r.at = 8;
  const uint32_t version = r.U32();
  const uint32_t count = r.U32();
  if (version == 0 || version > kVersion) return RaiseRuntimeError(kErrNoFrameList);
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  bool damaged = false, clash = false;
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    const uint32_t id = r.U32();
    float t[9];
    for (float& f : t) f = r.F32();
    const uint32_t length = r.U32();
    if (!r.ok || length > bytes.size() - r.at) {
      damaged = true;
      break;
    }
    const std::span<const uint8_t> stream(bytes.data() + r.at, length);
    r.at += length;
    if (id < 1 || id > uint32_t(kMaxObjectId)) {
      damaged = true;
      continue;
    }
    // An ID in use keeps its object; the entry is skipped and reported once at the end.
    if (FindObject(int(id))) {
      clash = true;
      continue;
    }
    std::unique_ptr<ObjectRecord> loaded = ParseRecord(stream);
    ObjectRecord* o = loaded ? AdoptLoadedRecord(int(id), std::move(loaded)) : nullptr;
    if (!o) {
      damaged = true;
      continue;
    }
    SetObjectPosition(int(id), t[0], t[1], t[2]);
    SetObjectRotation(int(id), t[3], t[4], t[5]);
    SetObjectScale(int(id), t[6] * 100.0f, t[7] * 100.0f, t[8] * 100.0f);
    for (MeshRecord* mesh : o->meshList) BindMeshTextures(*mesh, folder, 2, imageMode, kLightMapPrefix);
    if (MeshEffectLoader load = GetMeshEffectLoader())
      for (MeshRecord* mesh : o->meshList)
        if (mesh->usesEffectFile) load(*mesh, false);
    Members().push_back(int(id));
  }
  if (!r.ok) damaged = true;
  if (damaged) RaiseRuntimeError(kErrNoFrameList);
  if (clash) RaiseRuntimeError(kErrObjectExists);
}

}  // namespace zarvo
