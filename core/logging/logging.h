#pragma once
// The plain-text log: one line per entry, "YYYY/MM/DD HH:MM:SS ERROR message" or
// "YYYY/MM/DD HH:MM:SS INFO  message" in local time. Until Init opens the log file every
// entry goes to the standard error stream.
//
// The process keeps one log, the only process-wide object of the core, because entries come
// from every module and thread. Messages are fmt format texts:
//   logging::Errorf("panel.db: {}", error.message);
//
// The log stays readable and bounded whatever the program is handed: Errorf and Infof cut
// each text argument past kMaxValueChars characters (marked with "…"), control characters
// in an entry are written escaped (\n, \t, \xHH), so an entry is always one line, and a file
// that would grow past kRotateBytes is renamed to log.1.txt (beside it, replacing the
// previous one) and started afresh.
//
// Thread contract: every function may be called from any thread, also before Init; each
// entry is written whole with one write, so entries of different threads never interleave.

#include <fmt/format.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/base/clock.h"
#include "core/base/result.h"

namespace velmora::logging {

enum class Level { Error, Info };

inline constexpr std::size_t kMaxValueChars = 500;
inline constexpr std::size_t kRotateBytes = 1024 * 1024;

// The whole line of an entry written at `at`, ending with exactly one line end; control
// characters of the message (but a final line end) escaped.
std::string FormatLine(const LocalTime& at, Level level, std::string_view message);

// The text cut after kMaxValueChars UTF-8 characters, with "…" in place of the rest; the
// text itself when it is not longer.
std::string CutValue(std::string_view text);

// One log. The process's log is a Log on the system clock; tests build their own.
class Log {
 public:
  // Entries go to `fallbackFd` until Open succeeds. The clock dates each entry. A file that
  // would grow past `rotateAt` bytes is rotated.
  explicit Log(const Clock& clock, int fallbackFd = 2, std::size_t rotateAt = kRotateBytes);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens the file for appending, creating it (0644) when missing; later entries are appended
  // to it. On failure the error is returned and entries keep going where they went before.
  Status Open(const std::string& path);
  // Writes one entry, dated when it is written.
  void Write(Level level, std::string_view message);

 private:
  // Renames a full file to its ".1" name and opens a new one; on failure writing goes on
  // in the old file, so nothing is lost.
  void rotate();

  const Clock& clock_;
  std::mutex mu_;
  int fallbackFd_;
  std::size_t rotateAt_;
  int fileFd_ = -1;
  std::string path_;
  std::size_t fileSize_ = 0;
};

namespace detail {

// A text argument cut to size; any other argument as it is.
template <class T>
decltype(auto) bounded(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>)
    return CutValue(value);
  else
    return (value);
}

template <class... Args>
std::string format(fmt::format_string<Args...> format, const Args&... args) {
  return fmt::vformat(fmt::string_view(format), fmt::make_format_args(bounded(args)...));
}

}  // namespace detail

// The process's log.
Log& ProcessLog();

// Opens the process's log file (see Log::Open).
inline Status Init(const std::string& path) { return ProcessLog().Open(path); }

// Writes an error entry to the process's log.
template <class... Args>
void Errorf(fmt::format_string<Args...> format, Args&&... args) {
  ProcessLog().Write(Level::Error, detail::format<Args...>(format, args...));
}

// Writes an information entry to the process's log.
template <class... Args>
void Infof(fmt::format_string<Args...> format, Args&&... args) {
  ProcessLog().Write(Level::Info, detail::format<Args...>(format, args...));
}

}  // namespace velmora::logging
