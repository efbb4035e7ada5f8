// MediaFile: a file name taken through the core's media hooks for the length of one load.
//
// The name is copied into a buffer of the hooks' fixed size, resolved and prepared; the
// destructor releases it. A null name, or one that does not fit the buffer, is not taken
// (Ok() is false and no hook runs). A null CoreData means no hooks: the name is used as given.
#pragma once

#include <cstddef>
#include <cstring>

#include "core/coredata.h"
#include "core/error_reports.h"

namespace zarvo {

class MediaFile {
 public:
  static constexpr size_t kPathSize = 260;

  MediaFile(CoreData* core, const char* name) {
    const size_t length = name ? std::strlen(name) : kPathSize;
    if (length >= kPathSize) {
      NoteFileLookup(FileLookup{name ? name : "", {}, "", "", name ? "the name is too long" : "no file name was given"});
      return;
    }
    std::memcpy(path_, name, length);
    core_ = core;
    if (core_ && core_->ResolveMediaPath) core_->ResolveMediaPath(path_);
    path_[kPathSize - 1] = '\0';
    if (core_ && core_->PrepareMediaFile) core_->PrepareMediaFile(path_);
    ok_ = true;
  }
  ~MediaFile() {
    if (ok_ && core_ && core_->ReleaseMediaFile) core_->ReleaseMediaFile(path_);
  }
  MediaFile(const MediaFile&) = delete;
  MediaFile& operator=(const MediaFile&) = delete;

  bool Ok() const { return ok_; }
  const char* Path() const { return path_; }

 private:
  char path_[kPathSize] = {};
  CoreData* core_ = nullptr;
  bool ok_ = false;
};

}  // namespace zarvo
