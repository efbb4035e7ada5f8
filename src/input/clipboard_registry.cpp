// Clipboard and registry commands. Failures are silent: nothing is written, reads give 0,
// an empty text or no text.
#include <cstring>

#include "input/module.h"
#include "common/returned_text.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/registry.h"
#include "zarvo/input.h"

namespace zarvo::input {
namespace {

// Folder and key names are limited as the registry limits them.
bool UsableNames(const char* folder, const char* key) {
  return folder && key && std::strlen(folder) < 255 && std::strlen(key) < 255;
}

}  // namespace

}  // namespace zarvo::input

namespace zarvo {
using namespace input;

void WriteToClipboard(const char* text) { sys::WriteClipboardText(text ? text : ""); }

const char* GetClipboard() {
  static ReturnedText returned;
  return returned.Keep(sys::ReadClipboardText().value_or(""));
}

void WriteToRegistry(const char* folder, const char* key, int value) {
  if (UsableNames(folder, key)) sys::RegistryWriteDword(folder, key, static_cast<uint32_t>(value));
}

void WriteStringToRegistry(const char* folder, const char* key, const char* text) {
  if (UsableNames(folder, key)) sys::RegistryWriteString(folder, key, text ? text : "");
}

int ReadFromRegistry(const char* folder, const char* key) {
  if (!UsableNames(folder, key)) return 0;
  return static_cast<int>(sys::RegistryReadDword(folder, key).value_or(0));
}

const char* ReadStringFromRegistry(const char* folder, const char* key) {
  static ReturnedText returned;
  if (!UsableNames(folder, key)) return returned.Keep("");
  return returned.Keep(sys::RegistryReadString(folder, key).value_or(""));
}

}  // namespace zarvo
