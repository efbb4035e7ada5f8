// Linked GL programs kept on disk between runs.
//
// Compiling a first GLSL program costs Mesa several megabytes that stay for the life of the
// process (its built-in function library) and tens of milliseconds per program; a program
// loaded from the driver's own binary form costs neither. The device's generated programs are
// therefore stored, keyed by their sources, in one file per user, and loaded from it when the
// same sources are asked for again. Anything wrong with the file (missing, damaged, written by
// another driver) only means the program is compiled as if the file were not there.
//
// The file is $ZARVO_PROGRAM_CACHE when that is an absolute path, nothing when it is "0" or
// "off", else $XDG_CACHE_HOME/zarvo/programs or ~/.cache/zarvo/programs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvo::gfx {

struct ProgramSources {
  std::string_view vertex;    // empty for a separable fragment program
  std::string_view fragment;  // empty for a separable vertex program
  bool separable = false;
};

// The stored program for these sources, made in the current GL context; 0 when there is none
// or the driver refused it.
uint32_t LoadStoredProgram(const ProgramSources& sources);
// Sets the hint that lets a program's binary be read back; call before linking.
void PrepareProgramForStore(uint32_t program);
// Stores a successfully linked program for these sources.
void StoreProgram(const ProgramSources& sources, uint32_t program);

// Uses another file from now on ("" stores nothing) and counts from 0 again; for tests.
void UseProgramStoreFile(const std::string& path);
// Goes back to the file the settings name.
void UseDefaultProgramStore();
// Programs loaded from the store and programs written to it in this process.
struct ProgramStoreCounts {
  uint64_t loaded = 0;
  uint64_t stored = 0;
};
ProgramStoreCounts ProgramStoreCountsSoFar();

}  // namespace zarvo::gfx
