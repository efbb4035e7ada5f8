#include "core/errors.h"

#include <cstdio>
#include <cstdlib>

#include "core/error_texts.h"
#include "platform/window/window.h"

namespace zarvo {
namespace {
ErrorRecord* g_errorRecord = nullptr;

bool PrintErrors() {
  const char* v = std::getenv("ZARVO_PRINT_ERRORS");
  return v && *v && !(v[0] == '0' && v[1] == 0);
}
}  // namespace

void SetErrorHandler(ErrorRecord* record) { g_errorRecord = record; }
ErrorRecord* GetErrorRecord() { return g_errorRecord; }

void RaiseRuntimeError(ErrorCode code) {
  if (!g_errorRecord) return;
  g_errorRecord->code = code;
  if (PrintErrors()) std::fprintf(stderr, "zarvo: runtime error %d: %s\n", static_cast<int>(code), RuntimeErrorText(code));
}

void RuntimeErrorMessage(const std::string& text) {
  window::MessageBox(text, "Runtime Error",
                     window::MB_OK | window::MB_ICONERROR | window::MB_SYSTEMMODAL | window::MB_TOPMOST);
}

int GetLastErrorCode() { return g_errorRecord ? g_errorRecord->code : 0; }

const char* RuntimeErrorText(int code) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return e.text;
  return "";
}

}  // namespace zarvo
