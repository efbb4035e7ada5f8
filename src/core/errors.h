// Numbered runtime errors and the runtime error message box.
//
// Commands never return error codes: a failing command stores its code in the shared
// ErrorRecord (RaiseRuntimeError) or shows a text (RuntimeErrorMessage) and then does
// nothing further.
#pragma once

#include <cstdint>
#include <string>

#include "zarvo/errors.h"

namespace zarvo {

struct ErrorRecord {
  int32_t code = 0;  // last runtime error code, 0 for none
};

// Stores the record every module reports into (every module's entry points to this one setter).
void SetErrorHandler(ErrorRecord* record);
ErrorRecord* GetErrorRecord();

// Writes the code into the shared record, when one is set. With the environment variable
// ZARVO_PRINT_ERRORS set to a non-empty value other than "0", the code and its text are
// also printed to the standard error stream, for debugging.
void RaiseRuntimeError(ErrorCode code);

// Shows a topmost error box captioned "Runtime Error" and waits for it to be closed.
// The stored code is left as it is.
void RuntimeErrorMessage(const std::string& text);

}  // namespace zarvo
