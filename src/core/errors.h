// Numbered runtime errors and the runtime error message box.
//
// Commands never return error codes: a failing command stores its code in the shared
// ErrorRecord (RaiseRuntimeError) or shows a text (RuntimeErrorMessage) and then does
// nothing further.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo {

struct ErrorRecord {
  int32_t code = 0;  // last runtime error code, 0 for none
};

// Stores the record every module reports into (each module's SetErrorHandler calls this).
void SetErrorHandler(ErrorRecord* record);
ErrorRecord* GetErrorRecord();

// Writes the code into the shared record, when one is set, and prints it to the standard
// error stream with the command it came from and its text (for file errors also the name the
// program gave and the paths tried), each distinct report once per engine start.
// ZARVO_PRINT_ERRORS=0 turns the printing off.
void RaiseRuntimeError(int code);

// A media file as it was looked for, kept for the file error that may follow in the same
// command.
struct FileLookup {
  std::string given;               // the name as the program gave it
  std::vector<std::string> tried;  // every path looked at, in order
  std::string found;               // the path that exists ("" when none)
  std::string command;             // filled in by NoteFileLookup
};
void NoteFileLookup(const FileLookup& lookup);
// A new engine start prints every report afresh.
void ForgetPrintedErrors();

// Shows a topmost error box captioned "Runtime Error" and waits for it to be closed.
// The stored code is left as it is.
void RuntimeErrorMessage(const std::string& text);

// What a numbered code means, for programs that want to show it ("" when unknown).
const char* RuntimeErrorText(int code);

// Start-up reporting. While reports are held (the program entry point starting the engine),
// message boxes and printed errors are kept back: when start-up fails, the program prints one
// line saying why instead; when it succeeds, what was kept is shown after all.
void HoldErrorReports();
void ShowHeldErrorReports();
void DropHeldErrorReports();
// Why start-up failed, in one sentence for the user (the most telling reason noted).
void NoteStartupFailure(const std::string& why);
std::string StartupFailure();

}  // namespace zarvo
