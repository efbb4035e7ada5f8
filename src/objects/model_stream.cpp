// Converted models and object files through the object file stream.
#include "objects/model_loading.h"
#include "objects/object_file.h"
#include "platform/models/model_files.h"

namespace zarvo::objects {

bool SerialiseRecord(ObjectRecord& object, std::vector<uint8_t>& out) {
  // The buffer is cleared first, so it holds only this record's stream.
  out.clear();
  return SerialiseObject(object, out);
}

std::unique_ptr<ObjectRecord> ParseRecord(std::span<const uint8_t> stream) {
  return ParseObjectStream(stream.data(), stream.size());
}

std::unique_ptr<ObjectRecord> ThroughObjectStream(std::unique_ptr<ObjectRecord> object, std::string* why) {
  std::vector<uint8_t> stream;
  if (!SerialiseObject(*object, stream)) {
    if (why) *why = "the converted model cannot be held by an object file";
    return nullptr;
  }
  // The converted record is freed before parsing, so only one copy is held at a time. The caller
  // gets a freshly parsed record, not the one it passed in.
  object.reset();
  auto parsed = ParseObjectStream(stream.data(), stream.size());
  if (!parsed && why) *why = "the converted model's object stream did not parse";
  return parsed;
}

// A read failure reports the file reader's own reason. A parse failure gets a general message
// instead.
std::unique_ptr<ObjectRecord> ReadObjectFile(const std::string& path, std::string* why) {
  std::vector<uint8_t> stream;
  const models::ModelResult r = models::ReadModelFileBytes(path, stream);
  if (r != models::ModelResult::Ok) {
    if (why) *why = models::ModelResultText(r);
    return nullptr;
  }
  auto parsed = ParseObjectStream(stream.data(), stream.size());
  if (!parsed && why) *why = "not an object file, or a damaged one";
  return parsed;
}

}  // namespace zarvo::objects
