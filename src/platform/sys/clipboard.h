// The text clipboard (CF_TEXT) over SDL's clipboard. Both need SDL's video subsystem.
#pragma once

#include <optional>
#include <string>

namespace zarvo::sys {

// Replaces the clipboard contents with the text; false when there is no clipboard.
bool WriteClipboardText(const std::string& text);
// The clipboard's text, or nothing when it holds none.
std::optional<std::string> ReadClipboardText();

}  // namespace zarvo::sys
