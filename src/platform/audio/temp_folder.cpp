/*
 * Returns the path of a "zrvdata" folder under TMPDIR, or /tmp when TMPDIR is unset or empty,
 * creating it when it is missing.
 */
#include "platform/audio/temp_folder.h"

#include <cstdlib>
#include <system_error>
#include <filesystem>

namespace zarvo::audio {

std::string SoundTempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::filesystem::path base = env && *env ? std::filesystem::path(env) : std::filesystem::path("/tmp");
  const std::filesystem::path folder = base / "zrvdata";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Creation errors are ignored; only whether a directory exists afterwards decides the result.
  if (!std::filesystem::is_directory(folder, ec)) return {};
  return folder.string();
}

}  // namespace zarvo::audio
