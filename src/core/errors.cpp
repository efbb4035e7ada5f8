#include "core/errors.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "core/error_reports.h"
#include "core/error_texts.h"
#include "platform/sys/call_stack.h"
#include "platform/window/window.h"

namespace zarvo {
namespace {
ErrorRecord* g_errorRecord = nullptr;

struct HeldReports {
  bool holding = false;
  std::vector<std::string> boxes;  // message-box texts kept back
  std::vector<std::string> lines;  // printed error lines kept back
  std::string startupFailure;
};

HeldReports& Held() {
  static HeldReports held;
  return held;
}

struct Printed {
  std::set<std::string> lines;  // each report is printed once per engine start
  FileLookup lookup;            // the last media file looked for
};

Printed& P() {
  static Printed printed;
  return printed;
}

bool PrintErrors() {
  const char* v = std::getenv("ZARVO_PRINT_ERRORS");
  return !(v && v[0] == '0' && v[1] == 0);
}

// Codes that mean a named file could not be found or read.
bool IsFileError(int code) {
  switch (code) {
    case kFileNotFound: case kImageNotLoaded: case kBitmapNotLoaded: case kSoundNotLoaded: case kMusicNotPlayable:
    case kMeshNotFound: case kModelNotLoaded:
      return true;
    default:
      return false;
  }
}

// The public command a report comes from: the innermost function on the stack that is a
// command of the engine (declared directly in namespace zarvo, named in PascalCase), past the
// reporting functions themselves. "" when none is found (a program stripped of its symbols).
std::string ReportingCommand() {
  static const std::set<std::string> kReporters = {"RaiseRuntimeError", "RuntimeErrorMessage", "NoteFileLookup"};
  static const std::string kPrefix = "_ZN5zarvo";
  for (const std::string& symbol : sys::CallStackFunctions(1)) {
    if (symbol.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    size_t at = kPrefix.size();
    size_t length = 0;
    while (at < symbol.size() && std::isdigit(static_cast<unsigned char>(symbol[at])))
      length = length * 10 + static_cast<size_t>(symbol[at++] - '0');
    if (length == 0 || at + length >= symbol.size() || symbol[at + length] != 'E') continue;
    const std::string name = symbol.substr(at, length);
    if (!std::isupper(static_cast<unsigned char>(name[0])) || kReporters.count(name)) continue;
    return name;
  }
  return "";
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What a file error adds: the name as the program gave it and where it was looked for.
std::string FileDetail(const std::string& command) {
  const FileLookup& lookup = P().lookup;
  if (lookup.command != command) return "";
  if (!lookup.refused.empty()) return "; " + lookup.refused;
  if (lookup.given.empty()) return "";
  if (!lookup.found.empty()) return "; " + Quoted(lookup.given) + " was found as " + lookup.found + " but could not be used";
  std::string detail = "; " + Quoted(lookup.given) + " was not found (looked for";
  for (size_t i = 0; i < lookup.tried.size(); ++i) detail += (i ? ", " : " ") + lookup.tried[i];
  return detail + ")";
}

void PrintReport(const std::string& line) {
  if (!P().lines.insert(line).second) return;
  if (Held().holding) Held().lines.push_back(line + "\n");
  else std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

void NoteFileLookup(const FileLookup& lookup) {
  if (!PrintErrors()) return;
  P().lookup = lookup;
  P().lookup.command = ReportingCommand();
}

void ForgetPrintedErrors() { P() = Printed{}; }

void SetErrorHandler(ErrorRecord* record) { g_errorRecord = record; }
ErrorRecord* GetErrorRecord() { return g_errorRecord; }

int GetLastErrorCode() { return g_errorRecord ? g_errorRecord->code : 0; }

void ClearLastError() {
  if (g_errorRecord) g_errorRecord->code = 0;
}

void RaiseRuntimeError(ErrorCode code) {
  if (!g_errorRecord) return;
  g_errorRecord->code = code;
  if (!PrintErrors()) return;
  const std::string command = ReportingCommand();
  std::string line = "zarvo: ";
  if (!command.empty()) line += command + ": ";
  line += "runtime error " + std::to_string(static_cast<int>(code));
  if (const char* text = RuntimeErrorText(code); *text) line += std::string(": ") + text;
  if (IsFileError(code)) line += FileDetail(command);
  PrintReport(line);
}

void RuntimeErrorMessage(const std::string& text) {
  if (Held().holding) {
    Held().boxes.push_back(text);
    return;
  }
  window::MessageBox(text, "Runtime Error",
                     window::MB_OK | window::MB_ICONERROR | window::MB_SYSTEMMODAL | window::MB_TOPMOST);
}

void HoldErrorReports() {
  Held() = HeldReports{};
  Held().holding = true;
}

void ShowHeldErrorReports() {
  HeldReports held = std::move(Held());
  Held() = HeldReports{};
  for (const std::string& line : held.lines) std::fputs(line.c_str(), stderr);  // already counted as printed
  for (const std::string& text : held.boxes) RuntimeErrorMessage(text);
}

void DropHeldErrorReports() {
  const std::string failure = Held().startupFailure;
  Held() = HeldReports{};
  Held().startupFailure = failure;
}

void NoteStartupFailure(const std::string& why) {
  if (Held().startupFailure.empty()) Held().startupFailure = why;
}

std::string StartupFailure() {
  const HeldReports& held = Held();
  if (!held.startupFailure.empty()) return held.startupFailure;
  if (!held.boxes.empty()) return held.boxes.front();
  const int code = g_errorRecord ? g_errorRecord->code : 0;
  if (code != 0) return std::string(RuntimeErrorText(code)) + " (runtime error " + std::to_string(code) + ")";
  return "the engine could not start";
}

const char* RuntimeErrorText(int code) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return e.text;
  return "";
}

}  // namespace zarvo
