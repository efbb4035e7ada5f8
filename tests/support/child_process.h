// Test support: a program run as a child process, for behaviour that belongs to the process
// (signals, exit status, what it prints). Standard output and standard error are read
// together through one pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zarvo::test {

struct ChildEnd {
  bool exited = false;   // ended by itself (status below)
  int status = -1;       // exit status when exited
  int signal = 0;        // the signal that ended it, when not exited
  bool timedOut = false; // still running at the deadline (it was then killed)
  double seconds = 0;    // from the Wait call to the end
};

class ChildProcess {
 public:
  // Starts argv[0] with the given arguments in `folder` ("" keeps the current one). `env`
  // changes this process's environment for the child: "NAME=value" sets, "NAME" removes.
  // SIGINT and SIGTERM start at their default actions, whatever this process inherited.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
               const std::string& folder = "");
  ~ChildProcess();  // a child still running is killed
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Reads output until it contains `text`; false when the child ended or the time ran out.
  bool WaitForOutput(const std::string& text, int timeoutMs);
  void Signal(int signal);
  // Waits for the end, reading the rest of the output; kills the child at the deadline.
  ChildEnd Wait(int timeoutMs);
  const std::string& Output() const { return output_; }

 private:
  int ReadSome(int timeoutMs);  // bytes read, 0 when none came in time, -1 at the end of the output

  pid_t pid_ = -1;
  int pipe_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// Runs a program to its end (killed after timeoutMs) and returns how it ended and its output.
ChildEnd RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* output,
                  int timeoutMs = 30000, const std::string& folder = "");

}  // namespace zarvo::test
