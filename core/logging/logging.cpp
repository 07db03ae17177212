#include "core/logging/logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/paths/files.h"

namespace velmora::logging {

std::string FormatLine(const LocalTime& at, Level level, std::string_view message) {
  std::string line = fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02} {}", static_cast<int>(at.date.year()),
                                 static_cast<unsigned>(at.date.month()), static_cast<unsigned>(at.date.day()),
                                 at.hour, at.minute, at.second, level == Level::Error ? "ERROR " : "INFO  ");
  line += message;
  if (line.back() != '\n') line += '\n';
  return line;
}

Log::Log(const Clock& clock, int fallbackFd) : clock_(clock), fallbackFd_(fallbackFd) {}

Log::~Log() {
  if (fileFd_ >= 0) ::close(fileFd_);
}

Status Log::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(files::SystemError("open", path, errno));
  std::lock_guard lock(mu_);
  if (fileFd_ >= 0) ::close(fileFd_);
  fileFd_ = fd;
  return Ok();
}

void Log::Write(Level level, std::string_view message) {
  // The lock keeps lines whole also where one write() may be split (pipes, a full disk),
  // and dating under it keeps the lines in time order.
  std::lock_guard lock(mu_);
  const std::string line = FormatLine(clock_.Now(), level, message);
  const int fd = fileFd_ >= 0 ? fileFd_ : fallbackFd_;
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere else to report a failing log
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

Log& ProcessLog() {
  // Never destroyed: entries may still come from other objects' destructors at exit.
  static const auto* clock = new SystemClock;
  static auto* log = new Log(*clock);
  return *log;
}

}  // namespace velmora::logging
