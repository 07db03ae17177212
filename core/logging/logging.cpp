#include "core/logging/logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/paths/files.h"
#include "core/paths/sys.h"

namespace velmora::logging {

std::string FormatLine(const LocalTime& at, Level level, std::string_view message) {
  std::string line = fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02} {}", static_cast<int>(at.date.year()),
                                 static_cast<unsigned>(at.date.month()), static_cast<unsigned>(at.date.day()),
                                 at.hour, at.minute, at.second, level == Level::Error ? "ERROR " : "INFO  ");
  if (message.ends_with('\n')) message.remove_suffix(1);
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char ch : message) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f) {
      line += ch;
      continue;
    }
    switch (c) {
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      case '\t': line += "\\t"; break;
      default:
        line += "\\x";
        line += kHex[c >> 4];
        line += kHex[c & 0xf];
    }
  }
  line += '\n';
  return line;
}

std::string CutValue(std::string_view text) {
  // Counts characters by their first bytes, so the cut never splits one.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
    if (chars++ == kMaxValueChars) return std::string(text.substr(0, i)) + "…";
  }
  return std::string(text);
}

Log::Log(const Clock& clock, int fallbackFd, std::size_t rotateAt)
    : clock_(clock), fallbackFd_(fallbackFd), rotateAt_(rotateAt) {}

Log::~Log() {
  if (fileFd_ >= 0) ::close(fileFd_);
}

Status Log::Open(const std::string& path) {
  const int fd = sys::Open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(files::SystemError("open", path, errno));
  sys::StatBuf st{};
  const std::size_t size = sys::FStat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
  std::lock_guard lock(mu_);
  if (fileFd_ >= 0) ::close(fileFd_);
  fileFd_ = fd;
  path_ = path;
  fileSize_ = size;
  return Ok();
}

void Log::rotate() {
  // "log.txt" keeps its previous part as "log.1.txt"; a name without an extension gets ".1".
#ifdef _WIN32
  const auto slash = path_.find_last_of("/\\");
#else
  const auto slash = path_.rfind('/');
#endif
  const auto dot = path_.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string previous =
      hasExtension ? path_.substr(0, dot) + ".1" + path_.substr(dot) : path_ + ".1";
  // Windows renames no file that is open, so the log is closed around the rename. Should the
  // rename fail, the file is opened again under its name; should the new file fail to open,
  // the renamed one takes the entries; only when neither opens do they go to the fallback.
  ::close(fileFd_);
  const bool renamed = sys::Rename(path_, previous) == 0;
  int fd = sys::Open(path_, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0 && renamed) fd = sys::Open(previous, O_WRONLY | O_APPEND | O_CLOEXEC);
  fileFd_ = fd;
  sys::StatBuf st{};
  fileSize_ = fd >= 0 && sys::FStat(fd, &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

void Log::Write(Level level, std::string_view message) {
  // The lock keeps lines whole also where one write() may be split (pipes, a full disk),
  // and dating under it keeps the lines in time order.
  std::lock_guard lock(mu_);
  const std::string line = FormatLine(clock_.Now(), level, message);
  if (fileFd_ >= 0 && fileSize_ > 0 && fileSize_ + line.size() > rotateAt_) rotate();
  const int fd = fileFd_ >= 0 ? fileFd_ : fallbackFd_;
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere else to report a failing log
    rest.remove_prefix(static_cast<std::size_t>(n));
    if (fd == fileFd_) fileSize_ += static_cast<std::size_t>(n);
  }
}

Log& ProcessLog() {
  // Never destroyed: entries may still come from other objects' destructors at exit.
  static const auto* clock = new SystemClock;
  static auto* log = new Log(*clock);
  return *log;
}

}  // namespace velmora::logging
