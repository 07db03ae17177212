/*
 * Starts a program with posix_spawnp and hands back its pid and a future for its wait status.
 * SpawnDetached configures a SpawnSetup, starts the program and leaves a detached thread to reap
 * it: a plain waitFor when output is discarded, or an OutputLogger that also reads the output
 * pipe. The promise is answered once, by that thread or with -1 when the thread cannot be created.
 * Wait statuses travel raw, with -1 for unknown and -2 for still running, until ExitCode turns one
 * into an exit code.
 */
#include "platform/linux/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/logging/logging.h"
#include "platform/linux/own_environment.h"

namespace velmora::linux_platform {

namespace {

// The spawn attributes and file actions, released on every way out.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Own session, no blocked signals (browser mode blocks its stop signals for its waiter),
  // default dispositions, stdin from /dev/null, descriptors above the three closed.
  int prepare() {
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // exec resets caught signals by itself but keeps ignored ones ignored, so these are put back
    // to default explicitly.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
      sigaddset(&defaults, sig);
    if (int rc = posix_spawnattr_setsigmask(&attr_, &none)) return rc;
    if (int rc = posix_spawnattr_setsigdefault(&attr_, &defaults)) return rc;
    // The mask and the default set above have no effect unless their flags are set here.
    if (int rc = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF))
      return rc;
    return posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
  }
  int discardOutput() {
    if (int rc = posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0)) return rc;
    // Errors share the descriptor just opened as output, so this action must come after the open.
    return posix_spawn_file_actions_adddup2(&actions_, 1, 2);
  }
  int outputTo(int fd) {
    // The copies made by dup2 do not carry close-on-exec, so 1 and 2 survive the exec although the
    // pipe's own descriptors do not.
    if (int rc = posix_spawn_file_actions_adddup2(&actions_, fd, 1)) return rc;
    return posix_spawn_file_actions_adddup2(&actions_, fd, 2);
  }
  int spawn(pid_t& pid, char* const argv[]) {
    // File actions run in the order they were added. This one must be last, because closing from 3
    // upwards earlier would take away the pipe end that outputTo copies.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return rc;
    const auto env = StartedProgramEnvironment();
    return posix_spawnp(&pid, argv[0], &actions_, &attr_, argv, env.data());
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

// Returns the raw wait status, which is never negative, so -1 (could not be collected) and -2
// cannot be mistaken for one.
int waitFor(pid_t pid, int options) {
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, options);
    if (r == pid) return status;
    if (r == 0) return -2;  // still running (WNOHANG)
    if (errno != EINTR) return -1;
  }
}

std::string endText(int status) {
  if (status == -1) return "завершён (код неизвестен)";
  if (WIFSIGNALED(status)) return "остановлен сигналом " + std::to_string(WTERMSIG(status));
  return "завершён с кодом " + std::to_string(WEXITSTATUS(status));
}

// Cuts a line at a character boundary no later than `limit` bytes.
std::size_t cutAt(std::string_view line, std::size_t limit) {
  if (line.size() <= limit) return line.size();
  // In UTF-8 the bytes 10xxxxxx continue a character. If a two-byte letter starts at byte 4095 and
  // the limit is 4096, the cut moves back to 4095.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  // A cut of 0 would make the caller loop without progress, so text with no boundary is cut at the
  // limit.
  return cut == 0 ? limit : cut;
}

// Logs the program's output line by line until every writer has closed the pipe, reaping
// the program as soon as it ends (a child it left behind may keep writing), and then its end.
class OutputLogger {
 public:
  OutputLogger(std::string label, int fd) : label_(std::move(label)), fd_(fd) {}

  int run(pid_t pid, std::promise<int>& exit) {
    int status = -2;
    char buf[8192];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      // While the program runs, poll wakes every 200 ms so that a silent program is still reaped
      // soon after it ends. Once it is reaped, only output or the closing of the pipe matters, and
      // the wait has no limit.
      const int ready = ::poll(&p, 1, status == -2 ? 200 : -1);
      if (ready > 0) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
        if (n > 0) take(std::string_view(buf, static_cast<std::size_t>(n)));
      } else if (ready < 0 && errno != EINTR) {
        break;
      }
      // The promise is answered here at most once, since status leaves -2 for good. Output may
      // still be arriving after that.
      if (status == -2 && (status = waitFor(pid, WNOHANG)) != -2) exit.set_value(status);
    }
    ::close(fd_);
    // Output that ended without a newline still gets its last line logged.
    if (!pending_.empty()) line(pending_);
    // The pipe can close before the program ends, for example when it closes its own output; then
    // this waits for the end itself.
    if (status == -2) exit.set_value(status = waitFor(pid, 0));
    // Logged once the output is complete, so the end always comes last.
    logging::Infof("{}: {}", label_, endText(status));
    return status;
  }

 private:
  void take(std::string_view chunk) {
    for (;;) {
      const auto end = chunk.find('\n');
      if (end == std::string_view::npos) break;
      // pending_ carries the start of a line over from earlier reads: "ab" and then "c\n" are
      // logged as "abc".
      pending_.append(chunk.substr(0, end));
      line(pending_);
      pending_.clear();
      chunk.remove_prefix(end + 1);
    }
    pending_.append(chunk);
    // Keeps output without newlines from growing pending_ without bound: after 8192 ASCII bytes,
    // one piece of 4096 is logged and 4096 stay.
    while (pending_.size() > kMaxLineBytes) {
      const std::size_t cut = cutAt(pending_, kMaxLineBytes);
      line(std::string_view(pending_).substr(0, cut));
      pending_.erase(0, cut);
    }
  }

  void line(std::string_view text) {
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (logged_ < kMaxLoggedLines) logging::Infof("{}: {}", label_, text);
    // Equal only once, right after the last line that is logged, so the notice appears a single
    // time. Later lines are still read, which keeps the program from blocking on a full pipe.
    if (++logged_ == kMaxLoggedLines) logging::Infof("{}: дальнейший вывод не записывается", label_);
  }

  std::string label_;
  int fd_;
  std::string pending_;
  int logged_ = 0;
};

}  // namespace

int ExitCode(int waitStatus) {
  if (waitStatus < 0) return -1;
  // Follows the shell's convention: a program ended by signal 9 gives 137.
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return WEXITSTATUS(waitStatus);
}

std::expected<Spawned, int> SpawnDetached(const SpawnRequest& request) {
  if (request.argv.empty() || request.argv[0].empty()) return std::unexpected(ENOENT);
  std::vector<char*> argv;
  // The pointers refer to the request's own strings, which outlive the spawn call.
  for (const std::string& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  SpawnSetup setup;
  if (int rc = setup.prepare()) return std::unexpected(rc);
  int pipeFds[2] = {-1, -1};
  const bool log = request.output == ChildOutput::Log;
  if (log) {
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::unexpected(errno);
    if (int rc = setup.outputTo(pipeFds[1])) {
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      return std::unexpected(rc);
    }
  } else if (int rc = setup.discardOutput()) {
    return std::unexpected(rc);
  }

  pid_t pid = 0;
  const int rc = setup.spawn(pid, argv.data());
  // Velmora's copy of the write end must go, or the logger would never see the end of the output.
  if (log) ::close(pipeFds[1]);
  if (rc != 0) {
    if (log) ::close(pipeFds[0]);
    return std::unexpected(rc);
  }

  // Shared because the detached thread outlives this call, while the catch below still needs the
  // promise if no thread was created.
  auto exit = std::make_shared<std::promise<int>>();
  // After the program is reaped the system may give its pid to another process, so the pid is
  // certain only until exit is ready.
  Spawned spawned{pid, exit->get_future().share()};
  try {
    if (log) {
      // From here on the read end belongs to the logger, whose run closes it.
      std::thread([pid, exit, logger = OutputLogger(request.label, pipeFds[0])]() mutable {
        logger.run(pid, *exit);
      }).detach();
    } else {
      std::thread([pid, exit] { exit->set_value(waitFor(pid, 0)); }).detach();
    }
  } catch (const std::system_error& e) {
    // Without a thread the program still runs; it is only left unreaped.
    logging::Errorf("{}: не удалось запустить поток ожидания: {}", request.argv[0], e.what());
    if (log) ::close(pipeFds[0]);
    // Gives holders of the future a definite answer instead of a broken promise.
    exit->set_value(-1);
  }
  return spawned;
}

}  // namespace velmora::linux_platform
