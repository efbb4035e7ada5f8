/*
 * Starts a program with posix_spawn, with its standard output and error joined into one
 * close-on-exec pipe and its standard input read from /dev/null, then collects that output while
 * waiting for it to end. ReadSome is the only reader: it polls the pipe, appends what arrives to
 * output_, and closes the pipe at the end of the output. WaitForOutput and Wait both loop over
 * ReadSome against a steady-clock deadline. Wait reaps the child and sets reaped_, after which
 * Signal and the destructor leave the pid alone; a child that was never waited for is killed and
 * reaped by the destructor.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

extern char** environ;

namespace zarvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, so the result can go straight to poll as a timeout, and 0 means the time is up.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// An entry such as "A=1" sets A, and a bare "A" erases it. For example, changes {"X=1","Y"} over
// X=0,Y=2 leave X=1 with Y gone. The map keeps one value per name, so a later change to the same
// name wins, and entries in environ without '=' are dropped.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const std::string& change : changes) {
    const size_t eq = change.find('=');
    if (eq == std::string::npos) vars.erase(change);
    else vars[change.substr(0, eq)] = change.substr(eq + 1);
  }
  std::vector<std::string> list;
  for (const auto& [name, value] : vars) list.push_back(name + "=" + value);
  return list;
}

// The pointers point into `texts`, so `texts` must outlive the result and must not be resized; the
// trailing null ends the array as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& folder) {
  // When argv is empty or the pipe cannot be made, pid_ stays -1, so Started is false and Wait
  // returns a default ChildEnd.
  if (argv.empty()) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> args = argv, vars = ChildEnvironment(env);
  std::vector<char*> argp = Pointers(args), envp = Pointers(vars);
  pid_t pid = -1;
  // pid_ is set only when the spawn succeeds, so a failed start keeps it at -1.
  if (posix_spawn(&pid, args[0].c_str(), &actions, &attr, argp.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent's write end is closed so that the read end reports the end of output once the child
  // exits. dup2 in the child clears close-on-exec on descriptors 1 and 2 only.
  close(fds[1]);
  if (pid_ > 0) pipe_ = fds[0];
  else close(fds[0]);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pipe_ >= 0) close(pipe_);
}

// Reads at most 4096 bytes per call. A poll timeout or poll error returns 0; a read of 0 bytes or
// a read error closes the pipe, so every later call returns -1 at once.
int ChildProcess::ReadSome(int timeoutMs) {
  if (pipe_ < 0) return -1;
  pollfd p{pipe_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return 0;
  char buffer[4096];
  const ssize_t n = read(pipe_, buffer, sizeof buffer);
  if (n <= 0) {
    close(pipe_);
    pipe_ = -1;
    return -1;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return static_cast<int>(n);
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (output_.find(text) == std::string::npos) {
    // Gives up when the deadline passes or the pipe has ended, but checks once more because the
    // last read may have brought the text.
    if (MsLeft(deadline) == 0 || ReadSome(MsLeft(deadline)) < 0) return output_.find(text) != std::string::npos;
  }
  return true;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

ChildEnd ChildProcess::Wait(int timeoutMs) {
  ChildEnd end;
  if (pid_ <= 0 || reaped_) return end;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (MsLeft(deadline) == 0) {
      end.timedOut = true;
      kill(pid_, SIGKILL);
      // This wait blocks after SIGKILL, so the child is reaped and status records the killing
      // signal, which is reported in end.signal.
      waitpid(pid_, &status, 0);
      break;
    }
    // Reading keeps the child from blocking on a full pipe; at the end of output, poll briefly.
    if (ReadSome(std::min(MsLeft(deadline), 10)) < 0) poll(nullptr, 0, std::min(MsLeft(deadline), 5));
  }
  reaped_ = true;
  end.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // After reaping, drains any output still buffered in the pipe; each read waits up to 100 ms and
  // the loop stops at a timeout or at the end of the output.
  while (ReadSome(100) > 0) {
  }
  if (WIFEXITED(status)) {
    end.exited = true;
    end.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  }
  return end;
}

ChildEnd RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* output,
                  int timeoutMs, const std::string& folder) {
  ChildProcess child(argv, env, folder);
  ChildEnd end = child.Wait(timeoutMs);
  // The output is copied while the child still exists, since the child is destroyed when it goes
  // out of scope on return.
  if (output) *output = child.Output();
  return end;
}

}  // namespace zarvo::test
