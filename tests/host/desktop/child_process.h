#pragma once
// A program started by a test: its output goes to files, it can be waited for with a time
// limit, and it is ended (with everything it started) when the object goes away.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

class ChildProcess {
 public:
  // Starts `argv` (argv[0] a path) in a process group of its own, with this process's
  // environment plus (or, for names it has too, replaced by) `extraEnv` ("NAME=value");
  // stdout and stderr go to the two files.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
               const std::string& outFile, const std::string& errFile);
  ~ChildProcess();  // SIGKILL to the group, then reaps
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  // The exit code once it ended within `limit` (-1 when killed by a signal); nullopt while
  // it still runs.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  // SIGTERM to the group, and the exit code if it ended within `limit`.
  std::optional<int> Terminate(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();

}  // namespace velmora::testing
