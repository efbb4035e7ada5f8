// Libraries that few programs use (assimp for 3DS models, FluidSynth for MIDI music) are opened
// on first use instead of being linked: a linked library is loaded and relocated in every
// process, megabytes of memory each, whether the program ever calls it or not.
//
//   struct Api { decltype(&fluid_version) fluid_version = nullptr; };
//   void* library = dynload::Open("libfluidsynth.so.3", &why);
//   Api api;
//   bool ok = library && dynload::Bind(library, "fluid_version", &api.fluid_version, &why);
#pragma once

#include <string>

namespace zarvo::dynload {

// Opens a shared library by its soname, once per process; null, with the reason in *why, when
// it cannot be opened. It stays loaded until the process ends: its threads and callbacks may
// outlive any one user, and opening it again would cost the loading this saves.
void* Open(const char* soname, std::string* why);

// The address of an exported symbol of an opened library; null, with the reason in *why.
void* Symbol(void* library, const char* name, std::string* why);

template <typename Function>
bool Bind(void* library, const char* name, Function** out, std::string* why) {
  *out = reinterpret_cast<Function*>(Symbol(library, name, why));
  return *out != nullptr;
}

}  // namespace zarvo::dynload
