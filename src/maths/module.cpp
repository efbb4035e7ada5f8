/*
 * Holds the maths module's single state object and the camera and viewport bindings that other
 * modules install, and implements the operand check every command runs first. State() builds the
 * store on demand, Destructor drops it, and PassCoreData records the core pointer and turns on
 * numbered errors for missing operands. Resolve checks every operand's kind before any operand's
 * presence, so a wrong-kind id raises kVectorNotFound even when an earlier operand is missing.
 * CurrentViewport prefers the installed viewport binding and falls back to the core's display
 * size.
 */
#include "maths/module.h"

#include <memory>
#include <string>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "maths/maths_state.h"

namespace zarvo::maths {

namespace {

std::unique_ptr<MathsState> g_state;
// Bindings installed by other modules; they outlive the store and belong to their setters.
CameraMatricesFn g_cameraMatrices = nullptr;
ViewportFn g_viewport = nullptr;

}  // namespace

MathsState& State() {
  // Built on demand, so a command issued before Constructor, or after Destructor, finds a fresh
  // empty store instead of a null pointer.
  if (!g_state) g_state = std::make_unique<MathsState>();
  return *g_state;
}

CameraMatricesFn CameraMatricesSource() { return g_cameraMatrices; }
void SetCameraMatricesSource(CameraMatricesFn fn) { g_cameraMatrices = fn; }
void SetViewportSource(ViewportFn fn) { g_viewport = fn; }

mathx::Viewport CurrentViewport() {
  mathx::Viewport viewport;
  // A binding that returns false counts as no binding; the viewport is then zeroed before the
  // fallback fills it.
  if (g_viewport && g_viewport(&viewport)) return viewport;
  viewport = {};
  if (const CoreData* core = State().core) {
    // Negative sizes are clamped before the unsigned cast: a displayWidth of -1 gives Width 0, not
    // a huge value.
    viewport.Width = static_cast<uint32_t>(core->displayWidth > 0 ? core->displayWidth : 0);
    viewport.Height = static_cast<uint32_t>(core->displayHeight > 0 ? core->displayHeight : 0);
  }
  return viewport;
}

bool Resolve(const char* command, Family family, std::initializer_list<Operand> operands, float** data) {
  MathsState& state = State();
  for (const Operand& op : operands) {
    const Kind kind = state.store.KindOf(op.id);
    // Kind::None passes this check, so an absent id is reported by the presence loop below
    // together with its message.
    if (kind != Kind::None && kind != op.kind) {
      RaiseRuntimeError(kVectorNotFound);
      return false;
    }
  }
  int i = 0;
  for (const Operand& op : operands) {
    float* p = state.store.Data(op.id);
    if (!p) {
      // Before PassCoreData only the message appears; afterwards a matrix operand in the Matrix
      // family raises kMatrixNotFound, and every other missing operand raises kVectorNotFound.
      if (state.coreDataPassed)
        RaiseRuntimeError(family == Family::Matrix && op.kind == Kind::Matrix ? kMatrixNotFound : kVectorNotFound);
      RuntimeErrorMessage(std::string(command) + " - " + op.word + " does not exist");
      return false;
    }
    data[i++] = p;
  }
  return true;
}

bool Constructor() {
  State();
  return true;
}

void Destructor() { g_state.reset(); }

void PassCoreData(CoreData* core, int /*mode*/) {
  MathsState& state = State();
  state.core = core;
  state.coreDataPassed = true;
}

void RefreshD3D(int mode) {
  if (mode != 1) return;
  // Constructor only ensures the state exists, so every stored item is kept; passing the stored
  // core again leaves coreDataPassed set.
  Constructor();
  if (CoreData* core = State().core) PassCoreData(core, 0);
}

void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Maths);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
}

}  // namespace zarvo::maths
