#pragma once
// The real `velmora --serve` as a child process on a temporary data folder, in an environment
// isolated in the same temporary folder; tests talk to it over HTTP.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/child_env.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {

// One running `velmora --serve`, stopped (SIGTERM) when the object goes away.
class ServeProcess {
 public:
  explicit ServeProcess(const TempDir& tmp, std::vector<std::string> extraArgs = {}) {
    std::vector<std::string> envStrings = testing::IsolatedEnvironment(tmp.path());
    std::vector<char*> envp = testing::ExecArray(envStrings);
    std::vector<std::string> argStrings{VELMORA_BINARY, "--serve", "--port", "0", "--data-dir",
                                        (tmp.path() / "data").string()};
    argStrings.insert(argStrings.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv = testing::ExecArray(argStrings);

    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    std::smatch m;
    if (std::regex_match(line, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64}))"))) {
      port = std::stoi(m[1]);
      token = m[2];
    }
  }
  ~ServeProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      (void)Wait();
    }
  }

  // Whether the process is still running (it has neither ended nor been reaped).
  bool Running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exited_ = true;
    return false;
  }

  // Asks the process to end (SIGTERM) and waits: its exit code, -1 as for Wait.
  int Terminate() {
    if (pid_ <= 0 || exited_) return -1;
    ::kill(pid_, SIGTERM);
    return Wait();
  }

  // The exit code once the process has ended (-1 when it did not end by itself in 30 s).
  int Wait() {
    for (int i = 0; i < 3000; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  int port = 0;
  std::string token;

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

}  // namespace velmora::testing
