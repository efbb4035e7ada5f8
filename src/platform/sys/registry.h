// The registry's local-machine key, stood in for by one file in the user's configuration
// folder ($XDG_CONFIG_HOME or ~/.config, then "zarvo/registry"). Values are DWORDs or strings,
// found by folder (subkey) and key (value name), both compared without regard to ASCII case as
// the registry does. Names are data: whatever they hold, they never reach the file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zarvo::sys {

// The store's file, or "" when there is no configuration folder.
std::string RegistryFilePath();

// Writes create the store as needed; false when nothing could be written.
bool RegistryWriteDword(const std::string& folder, const std::string& key, uint32_t value);
bool RegistryWriteString(const std::string& folder, const std::string& key, const std::string& value);

// Nothing when the value is missing, has the other type, or the store cannot be read.
std::optional<uint32_t> RegistryReadDword(const std::string& folder, const std::string& key);
std::optional<std::string> RegistryReadString(const std::string& folder, const std::string& key);

}  // namespace zarvo::sys
