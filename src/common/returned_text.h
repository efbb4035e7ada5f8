// Text returned by a command: the command layer keeps the last text each such command
// returned until that command's next call, so the caller never frees it.
#pragma once

#include <string>

namespace zarvo {

class ReturnedText {
 public:
  const char* Keep(std::string text) {
    text_ = std::move(text);
    return text_.c_str();
  }

 private:
  std::string text_;
};

}  // namespace zarvo
