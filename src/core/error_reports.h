// How runtime errors reach the user. RaiseRuntimeError prints each error to the standard
// error stream with the command it came from and its text (for file errors also the name the
// program gave and the paths tried), each distinct report once per engine start;
// ZARVO_PRINT_ERRORS=0 turns the printing off.
#pragma once

#include <string>
#include <vector>

namespace zarvo {

// A media file as it was looked for, kept for the file error that may follow in the same
// command.
struct FileLookup {
  std::string given;               // the name as the program gave it
  std::vector<std::string> tried;  // every path looked at, in order
  std::string found;               // the path that exists ("" when none)
  std::string command;             // filled in by NoteFileLookup
  std::string refused;             // why the name was not looked for ("" when it was)
};
void NoteFileLookup(const FileLookup& lookup);
// A new engine start prints every report afresh.
void ForgetPrintedErrors();

// Start-up reporting. While reports are held (the program entry point starting the engine),
// message boxes and printed errors are kept back: when start-up fails, the program prints one
// line saying why instead; when it succeeds, what was kept is shown after all.
void HoldErrorReports();
void ShowHeldErrorReports();
void DropHeldErrorReports();
// Why start-up failed, in one sentence for the user (the first telling reason noted).
void NoteStartupFailure(const std::string& why);
std::string StartupFailure();

}  // namespace zarvo
