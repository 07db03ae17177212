#pragma once
// Starting programs detached from Velmora: no shell in between, a session of their own (so
// nothing of Velmora's terminal or signals reaches them), standard input from /dev/null and
// none of Velmora's descriptors inherited. Each started program is reaped by a thread of its
// own as soon as it ends, so none is ever left as a zombie, and Velmora never waits for it.

#include <sys/types.h>

#include <expected>
#include <future>
#include <string>
#include <vector>

namespace velmora::linux_platform {

// What becomes of a started program's output and error streams.
enum class ChildOutput {
  Discard,  // /dev/null: programs the user works with, which may outlive Velmora
  Log,      // every line goes into Velmora's log, behind the request's label
};

struct SpawnRequest {
  std::vector<std::string> argv;  // argv[0] is searched on the PATH when it has no slash
  ChildOutput output = ChildOutput::Discard;
  std::string label;  // with Log: what the log lines of this program begin with
};

struct Spawned {
  pid_t pid = 0;
  // The wait status (as waitpid gives it) once the program has ended and been reaped; -1
  // when it could not be collected.
  std::shared_future<int> exit;
};

// How many lines of one program's output reach the log; the rest is read and dropped.
inline constexpr int kMaxLoggedLines = 1000;
// A longer line is cut into pieces of this many bytes.
inline constexpr std::size_t kMaxLineBytes = 4096;

// Starts the program and returns at once. With Log, its end is logged too ("<label>:
// завершён с кодом N") after its last line. Fails with the system's error number (ENOENT when the program is
// not found, EACCES when it may not be executed) and starts nothing.
// Thread contract: any thread.
std::expected<Spawned, int> SpawnDetached(const SpawnRequest& request);

// The exit code of a wait status: the program's own code, 128 + the signal that ended it,
// or -1 when the status is unknown.
int ExitCode(int waitStatus);

}  // namespace velmora::linux_platform
