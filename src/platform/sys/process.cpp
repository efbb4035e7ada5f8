/*
 * Starts programs with posix_spawn and keeps the IDs of the children it started in a mutex-guarded
 * set. That set drives both reaping and the limit on which processes may be stopped. Every start
 * first reaps children that have exited. An ID leaves the set only once waitpid has reaped it or
 * reports it is no longer a child, so StopProcess, which signals only IDs in the set, cannot hit a
 * reused ID. SplitParameters stands apart: it turns one parameter string into the argument list
 * StartProcess takes.
 */
#include "platform/sys/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <set>
#include <iterator>

// Passed unchanged to each child, which therefore inherits this program's environment.
extern char** environ;

namespace zarvo::sys {
namespace {

// Children started here; waited for so that they do not stay behind as zombies.
std::mutex g_childrenMutex;
// Every access holds g_childrenMutex.
std::set<int> g_children;

// Owns posix_spawn file actions. destroy runs only when init succeeded, and callers check ok()
// before using them.
class SpawnActions {
 public:
  SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

// Prefixes the current folder to a relative path. An empty or absolute path, or a failing getcwd,
// returns the input unchanged. Example: "bin/tool" in /home/u gives "/home/u/bin/tool".
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return path;
  return std::string(buffer) + "/" + path;
}

int Spawn(const std::string& file, const std::vector<std::string>& arguments, const std::string& folder) {
  if (file.empty()) return 0;
  // A relative program path means the caller's folder, not the new working folder.
  const bool search = file.find('/') == std::string::npos;
  const std::string program = search ? file : Absolute(file);
  std::vector<std::string> args;
  args.push_back(file);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings held by args, so args must stay unchanged until the spawn call
  // returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  SpawnActions actions;
  if (!actions.ok()) return 0;
  // An empty folder stays empty and adds no chdir, so the child keeps this process's folder.
  const std::string workFolder = Absolute(folder);
  if (!workFolder.empty() && ::posix_spawn_file_actions_addchdir_np(actions.get(), workFolder.c_str()) != 0) return 0;

  pid_t pid = 0;
  const int rc = search ? ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ)
                        : ::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  // Failure returns 0. The ID is recorded, under the lock, only for a started child.
  if (rc != 0 || pid <= 0) return 0;
  std::lock_guard lock(g_childrenMutex);
  g_children.insert(pid);
  return pid;
}

// A process that exists but has finished (a zombie) is not running.
bool IsZombie(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The line reads "pid (name) state ...". The name may itself hold ')' or spaces, so the last ')'
  // is used and the state letter is two characters after it. Example: "42 (a) b) Z" gives 'Z'.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

// Runs of backslashes matter only before a quote. 2n backslashes give n and the quote toggles
// quoting; 2n+1 give n and a literal quote. Example: a "b c" d\"e gives a, b c, d"e.
std::vector<std::string> SplitParameters(const std::string& parameters) {
  std::vector<std::string> out;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const char c = parameters[i];
    if (c == '\\') {
      size_t slashes = 0;
      while (i < parameters.size() && parameters[i] == '\\') {
        ++slashes;
        ++i;
      }
      // After the run, i rests on the quote; the loop's ++i then steps past it.
      if (i < parameters.size() && parameters[i] == '"') {
        current.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          current.push_back('"');
        } else {
          quoted = !quoted;
        }
      } else {
        current.append(slashes, '\\');
        // Steps back so the character after the backslashes is handled on the next pass.
        --i;
      }
      inArgument = true;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      // Marking an argument here means "" on its own yields an empty argument.
      inArgument = true;
      continue;
    }
    if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) out.push_back(current);
      current.clear();
      inArgument = false;
      continue;
    }
    current.push_back(c);
    inArgument = true;
  }
  if (inArgument) out.push_back(current);
  return out;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

int StartProcess(const std::string& file, const std::vector<std::string>& arguments, const std::string& folder,
                 bool highPriority) {
  ReapExitedChildren();
  const int pid = Spawn(file, arguments, folder);
  // A negative nice value usually needs privilege. A refusal is ignored and the pid is still
  // returned.
  if (pid > 0 && highPriority) ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), -10);
  return pid;
}

int OpenWithDefaultApplication(const std::string& file, const std::string& folder) {
  ReapExitedChildren();
  // The file is made absolute because xdg-open runs in folder, while the name was relative to the
  // caller's folder.
  return Spawn("xdg-open", {Absolute(file)}, folder);
}

bool ProcessRunning(int pid) {
  if (pid <= 0) return false;
  bool ours = false;
  {
    std::lock_guard lock(g_childrenMutex);
    ours = g_children.count(pid) != 0;
  }
  // For its own children, waitpid both answers and reaps: 0 means still running, and pid means it
  // has just ended. ECHILD means it was already reaped, so the ID leaves the set and the check
  // falls through to kill and /proc, as for any other process.
  if (ours) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid || (r < 0 && errno == ECHILD)) {
      std::lock_guard lock(g_childrenMutex);
      g_children.erase(pid);
      if (r == pid) return false;
    }
  }
  // Signal 0 only tests for existence. EPERM means the process exists but belongs to someone else.
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  return !IsZombie(pid);
}

bool StopProcess(int pid) {
  if (pid <= 0 || pid == ::getpid()) return false;
  // Only a process this program started (and has not yet seen end, so that its number is not
  // another's by now): a program's number may be any number at all.
  ReapExitedChildren();
  // The lock is held through kill, so ReapExitedChildren cannot reap the ID, freeing it for reuse,
  // between the check and the signal.
  std::lock_guard lock(g_childrenMutex);
  if (!g_children.count(pid)) return false;
  return ::kill(pid, SIGTERM) == 0;
}

void ReapExitedChildren() {
  std::lock_guard lock(g_childrenMutex);
  for (auto it = g_children.begin(); it != g_children.end();) {
    int status = 0;
    const pid_t r = ::waitpid(*it, &status, WNOHANG);
    // A reaped or no-longer-child ID is erased. A running child (0) or any other error stays for a
    // later pass.
    it = (r == *it || (r < 0 && errno == ECHILD)) ? g_children.erase(it) : std::next(it);
  }
}

}  // namespace zarvo::sys
