// The engine's temporary folder for recordings and converted files.
#pragma once

#include <string>

namespace zarvo::audio {

// "zrvdata" under the system temporary folder (TMPDIR, else /tmp), made when missing.
// Found anew on each call; empty when it cannot be made.
std::string SoundTempFolder();

}  // namespace zarvo::audio
