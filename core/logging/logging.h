#pragma once
// The plain-text log: one line per entry, "YYYY/MM/DD HH:MM:SS ERROR message" or
// "YYYY/MM/DD HH:MM:SS INFO  message" in local time. Until Init opens the log file every
// entry goes to the standard error stream.
//
// The process keeps one log, the only process-wide object of the core, because entries come
// from every module and thread. Messages are fmt format texts:
//   logging::Errorf("panel.db: {}", error.message);
//
// Thread contract: every function may be called from any thread, also before Init; each
// entry is written whole with one write, so entries of different threads never interleave.

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/clock.h"
#include "core/base/result.h"

namespace velmora::logging {

enum class Level { Error, Info };

// The whole line of an entry written at `at`, ending with exactly one line end.
std::string FormatLine(const LocalTime& at, Level level, std::string_view message);

// One log. The process's log is a Log on the system clock; tests build their own.
class Log {
 public:
  // Entries go to `fallbackFd` until Open succeeds. The clock dates each entry.
  explicit Log(const Clock& clock, int fallbackFd = 2);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens the file for appending, creating it (0644) when missing; later entries are appended
  // to it. On failure the error is returned and entries keep going where they went before.
  Status Open(const std::string& path);
  // Writes one entry, dated when it is written.
  void Write(Level level, std::string_view message);

 private:
  const Clock& clock_;
  std::mutex mu_;
  int fallbackFd_;
  int fileFd_ = -1;
};

// The process's log.
Log& ProcessLog();

// Opens the process's log file (see Log::Open).
inline Status Init(const std::string& path) { return ProcessLog().Open(path); }

// Writes an error entry to the process's log.
template <class... Args>
void Errorf(fmt::format_string<Args...> format, Args&&... args) {
  ProcessLog().Write(Level::Error, fmt::format(format, std::forward<Args>(args)...));
}

// Writes an information entry to the process's log.
template <class... Args>
void Infof(fmt::format_string<Args...> format, Args&&... args) {
  ProcessLog().Write(Level::Info, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace velmora::logging
