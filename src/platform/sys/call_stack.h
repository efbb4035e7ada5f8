// The functions on the calling thread's stack, by their symbol names, read from the symbol
// tables of the program and its libraries. Used to say which command a report comes from.
#pragma once

#include <string>
#include <vector>

namespace zarvo::sys {

// Mangled names of the functions on the stack, innermost first, after skipping `skip` frames
// besides this function's own. A frame whose function has no symbol gives "". Empty when the
// stack cannot be read (a stripped program gives only exported names).
std::vector<std::string> CallStackFunctions(int skip);

// The folder the running program's file is in, ending without a separator ("" when unknown).
std::string ProgramFolder();

}  // namespace zarvo::sys
