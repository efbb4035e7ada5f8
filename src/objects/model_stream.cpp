// Converted models and object files through the object file stream (Part 7.2).
#include "objects/model_loading.h"

namespace zarvo::objects {

bool SerialiseRecord(ObjectRecord&, std::vector<uint8_t>&) { return false; }

std::unique_ptr<ObjectRecord> ParseRecord(std::span<const uint8_t>) { return nullptr; }

std::unique_ptr<ObjectRecord> ThroughObjectStream(std::unique_ptr<ObjectRecord> object, std::string*) {
  return object;
}

std::unique_ptr<ObjectRecord> ReadObjectFile(const std::string&, std::string* why) {
  if (why) *why = "object files cannot be read yet";
  return nullptr;
}

}  // namespace zarvo::objects
