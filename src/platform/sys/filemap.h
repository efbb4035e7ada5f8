// Named shared-memory regions of 1024 bytes that other programs can open by the same name,
// over POSIX shared memory. Names are data: they are encoded into the object name, so no name
// can reach another object or a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zarvo::sys {

class SharedMap {
 public:
  static constexpr size_t kSize = 1024;

  // Opens the named region; when create is set and none exists, makes it (zero-filled).
  // Null when the name is empty or too long, or the region cannot be had or is too small.
  static std::unique_ptr<SharedMap> Open(const std::string& name, bool create);
  // The system object name for a map name ("" when the name cannot be used).
  static std::string ObjectName(const std::string& name);

  SharedMap(const SharedMap&) = delete;
  SharedMap& operator=(const SharedMap&) = delete;
  // Unmaps; a region this process created is removed from the name space, so it lives as long
  // as the program that made it (programs that still have it mapped keep their view).
  ~SharedMap();

  uint8_t* data() const { return data_; }
  bool created() const { return created_; }

 private:
  SharedMap(std::string objectName, uint8_t* data, bool created)
      : objectName_(std::move(objectName)), data_(data), created_(created) {}

  std::string objectName_;
  uint8_t* data_;
  bool created_;
};

}  // namespace zarvo::sys
