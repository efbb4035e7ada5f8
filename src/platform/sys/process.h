// Starting, watching and stopping other programs. Programs are started directly with an
// argument list, never through a shell, so no text given to these functions is interpreted
// as a command line.
#pragma once

#include <string>
#include <vector>

namespace zarvo::sys {

// Splits parameters the way a Windows program splits its command line: blanks separate
// arguments, double quotes group them, a backslash before a quote makes it literal.
std::vector<std::string> SplitParameters(const std::string& parameters);

// A regular file the current user may execute.
bool IsExecutableFile(const std::string& path);

// Starts the program with the arguments in the folder ("" for the current one). A file name
// without a '/' is looked up on PATH. Returns the process ID, or 0 when it could not start.
// highPriority raises the priority where the system permits it.
int StartProcess(const std::string& file, const std::vector<std::string>& arguments, const std::string& folder,
                 bool highPriority);

// The desktop's open action for a file that is not a program (xdg-open). Process ID or 0.
int OpenWithDefaultApplication(const std::string& file, const std::string& folder);

// True while the process exists and has not exited. Children of this process that have
// exited are reaped here.
bool ProcessRunning(int pid);

// Asks a process this program started, and still running, to close (SIGTERM). Refuses any
// other ID.
bool StopProcess(int pid);

// Reaps any started children that have exited, so they do not linger.
void ReapExitedChildren();

}  // namespace zarvo::sys
