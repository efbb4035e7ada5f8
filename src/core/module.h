// The entry points every engine module offers to the core.
#pragma once

namespace zarvo {

struct CoreData;
struct ErrorRecord;
struct ModuleHooks;

// The shared error-record setter (core/errors.h); every module reports into the one record.
void SetErrorHandler(ErrorRecord* record);

// One module's entry points. Any of them may be null; the core tests each before calling,
// except Constructor, which is called whenever the module is present.
struct ModuleEntry {
  // Creates the module's tables and binds to the modules it uses. Returns false on failure
  // (only the display module's result is looked at).
  bool (*Constructor)() = nullptr;
  void (*Destructor)() = nullptr;
  // Every module reports into the one shared record, so every module shares the one setter.
  void (*SetErrorHandler)(ErrorRecord* record) = &zarvo::SetErrorHandler;
  // mode is only meaningful for the display module (0: first pass, 1: second pass).
  void (*PassCoreData)(CoreData* core, int mode) = nullptr;
  // 0: the graphics device is about to be reset or released; 1: it was reset.
  void (*RefreshD3D)(int mode) = nullptr;
  void (*Update)() = nullptr;
};

}  // namespace zarvo
