/*
 * Reads, copies and replaces whole files through owned descriptors, turning system failures into
 * errors that name the operation and the path. WriteAtomic and CopyAtomic share replaceFile, which
 * fills a temporary file beside the target, syncs it and renames it into place, so a reader of the
 * target finds either the old content or the complete new one. A temporary left by an interrupted
 * run is recognised by its name and removed by SweepTemporaries, so tempName and isTempName must
 * change together.
 */
#include "core/paths/files.h"
#include "core/paths/sys.h"
#include "core/paths/path_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

#include <fmt/format.h>

namespace velmora::files {

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so exactly one of the two objects closes the descriptor.
Fd::Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its dead number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// The member becomes -1 before the system call, so the destructor does not close again even if
// this close fails. The result is returned because a close can report a late write error.
int Fd::close() { return ::close(std::exchange(fd_, -1)); }

namespace {

// Reads the descriptor to its end, handing each chunk to sink; stops at sink's first error.
Status readAll(int fd, const std::string& path, const std::function<Status(std::string_view)>& sink) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SystemError("read", path, errno));
    }
    if (n == 0) return Ok();
    // The view points into buf, which the next read overwrites, so a sink must use or copy the
    // bytes before it returns.
    VELMORA_TRY(sink(std::string_view(buf, static_cast<std::size_t>(n))));
  }
}

// A name beside the target that no other writer in this or another process uses.
std::string tempName(const std::string& path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  // The process id separates processes and the counter separates calls within one, giving for
  // example "a.txt.tmp-4321-0-0".
  return fmt::format("{}.tmp-{}-{}-{}", path, ::getpid(), counter.fetch_add(1), attempt);
}

// Whether the name is one tempName() makes: "<target>.tmp-<digits>-<digits>-<digits>".
bool isTempName(std::string_view name) {
  // The last mark is taken, since the target's own name may contain ".tmp-". From
  // "a.txt.tmp-4321-0-0" the rest is "4321-0-0": three runs of digits, two dashes and nothing
  // after them. "a.tmp-1-2" fails for want of a third run.
  const std::size_t mark = name.rfind(".tmp-");
  if (mark == 0 || mark == std::string_view::npos) return false;
  std::string_view rest = name.substr(mark + 5);
  for (int part = 0; part < 3; ++part) {
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::size_t end = digits == std::string_view::npos ? rest.size() : digits;
    if (end == 0) return false;
    rest.remove_prefix(end);
    if (part < 2) {
      if (rest.empty() || rest.front() != '-') return false;
      rest.remove_prefix(1);
    }
  }
  return rest.empty();
}

// Writes through fill() into a fresh temporary file and renames it over the target. The
// file is created with `mode` so the process's umask applies as for any new file.
Status replaceFile(const std::string& path, mode_t mode, const std::function<Status(int)>& fill) {
  std::string temp;
  int raw = -1;
  for (unsigned attempt = 0; raw < 0; ++attempt) {
    temp = tempName(path, attempt);
    raw = sys::Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // Only a name already taken is worth another try, and the seventeenth such failure is final.
    // The error names the target, not the temporary.
    if (raw < 0 && (errno != EEXIST || attempt >= 16)) return Fail(SystemError("open", path, errno));
  }
  Fd fd(raw);
  Status status = fill(fd.get());
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on incomplete content.
  if (status && sys::Sync(fd.get()) != 0) status = Fail(SystemError("sync", path, errno));
  // The close stands first in the condition so that it runs after a failed fill too, while the
  // earlier error is the one kept.
  if (fd.close() != 0 && status) status = Fail(SystemError("close", path, errno));
  if (status && sys::Rename(temp, path) != 0) status = Fail(SystemError("rename", path, errno));
  if (!status) {
    sys::Unlink(temp);
    return status;
  }
  // The rename itself is durable only once the folder's entry is on disk.
  const std::string dir = paths::Utf8Of(paths::PathFromUtf8(path).parent_path());
  Fd dirFd(sys::Open(dir.empty() ? std::string(".") : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The result is ignored: the target is already replaced, and an error here would wrongly tell
  // the caller that it was not.
  if (dirFd.get() >= 0) sys::Sync(dirFd.get());
  return Ok();
}

}  // namespace

Error SystemError(std::string_view op, const std::string& path, int err) {
  return Error{fmt::format("{} {}: {}", op, path, std::strerror(err))};
}

Error PathError(const std::string& path, int err) { return Error{fmt::format("{}: {}", path, std::strerror(err))}; }

Status WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SystemError("write", path, errno));
    }
    // A write may take only part of the data, so the loop goes on with the remainder. After an
    // error, some of the bytes may already be in the file.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return Ok();
}

Result<std::string> ReadAll(int fd, const std::string& path, std::size_t limit) {
  std::string content;
  char buf[65536];
  while (content.size() <= limit) {
    // One byte beyond the limit is allowed so that a caller can tell too long from just fitting:
    // with limit 10, a file of 10 bytes gives 10 and one of 25 gives 11.
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit + 1 - content.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SystemError("read", path, errno));
    }
    if (n == 0) break;
    content.append(buf, static_cast<std::size_t>(n));
  }
  return content;
}

Status CopyAll(int from, int to, const std::string& fromPath, const std::string& toPath) {
  return readAll(from, fromPath, [&](std::string_view chunk) { return WriteAll(to, chunk, toPath); });
}

Result<std::string> ReadRegularFile(const std::string& path) {
  const Fd fd(sys::Open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return Fail(SystemError("open", path, errno));
  sys::StatBuf st{};
  // The type is taken from the open descriptor, not the path, so the file examined is the very one
  // read even if the name is reused meanwhile.
  if (sys::FStat(fd.get(), &st) != 0) return Fail(SystemError("stat", path, errno));
  if (!S_ISREG(st.st_mode)) return Fail("open " + path + ": это не обычный файл");
  return ReadAll(fd.get(), path);
}

// An existing name is a failure, not a reuse; the returned Fd then holds a negative number, which
// the caller must test.
Fd CreatePrivate(const std::string& path) {
  return Fd(sys::Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

Status MakeDirs(const std::string& path, mode_t mode) {
  // The loop would have no parts to visit and would report success for an empty path.
  if (path.empty()) return Fail(SystemError("mkdir", path, ENOENT));
  std::filesystem::path prefix;
  for (const auto& part : paths::PathFromUtf8(path)) {
    prefix /= part;
    if (part.empty() || part == "/" || part == "." || part == ".." || part.has_root_name() || part.has_root_directory())
      continue;
    const std::string made = paths::Utf8Of(prefix);
    // Creating first and asking afterwards tolerates another process making the same folder in
    // between. For "/a/b/c" with "/a" present, "/a" gives EEXIST and is accepted, then "/a/b" and
    // "/a/b/c" are made. Folders already there keep their mode, and those made before a failure
    // stay.
    if (sys::MakeDir(made, mode) == 0) continue;
    const int err = errno;
    sys::StatBuf st{};
    if (err == EEXIST && sys::Stat(made, &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return Fail(SystemError("mkdir", made, ENOTDIR));
    }
    return Fail(SystemError("mkdir", made, err));
  }
  return Ok();
}

Result<std::optional<std::string>> ReadIfExists(const std::string& path) {
  Fd fd(sys::Open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Saved at once, because the Stat below may overwrite errno.
    const int err = errno;
    // A folder in the file's place is an error in the same words on both systems ("read
    // <path>: Is a directory"): Linux opens a folder and refuses the read, while the Windows
    // runtime refuses to open it with "Permission denied".
    sys::StatBuf st{};
    if (sys::Stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return Fail(SystemError("read", path, EISDIR));
    // A missing file is an empty optional, while an existing file without content is an empty
    // string.
    if (err == ENOENT) return std::optional<std::string>();
    return Fail(SystemError("open", path, err));
  }
  std::string content;
  VELMORA_TRY(readAll(fd.get(), path, [&](std::string_view chunk) -> Status {
    content += chunk;
    return Ok();
  }));
  return std::optional<std::string>(std::move(content));
}

// The new file gets its permissions from mode and the umask, not from the file it replaces.
Status WriteAtomic(const std::string& path, std::string_view content, mode_t mode) {
  return replaceFile(path, mode, [&](int fd) { return WriteAll(fd, content, path); });
}

// Looks at dir itself, not its subfolders, and returns 0 when it cannot be listed. The process id
// in a name is not consulted, so call this while no writer is at work there, or its temporary goes
// too.
int SweepTemporaries(const std::string& dir) {
  int removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(paths::PathFromUtf8(dir), ec), end; !ec && it != end; it.increment(ec)) {
    if (!isTempName(paths::FileNameOf(it->path()))) continue;
    std::error_code typeEc;
    // is_regular_file follows links, so a link to a file needs the second test to be left alone.
    if (!it->is_regular_file(typeEc) || it->is_symlink(typeEc)) continue;
    if (sys::Unlink(paths::Utf8Of(it->path())) == 0) ++removed;
  }
  return removed;
}

Status SyncFile(const std::string& path) {
  Fd fd(sys::Open(path, sys::kSyncAccess | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return Fail(SystemError("open", path, errno));
  if (sys::Sync(fd.get()) != 0) return Fail(SystemError("sync", path, errno));
  return Ok();
}

// Only the rename is made durable here; the content of from must have been synced before, for
// instance with SyncFile.
Status RenameDurable(const std::string& from, const std::string& to) {
  if (sys::Rename(from, to) != 0) return Fail(SystemError("rename", to, errno));
  const std::string dir = paths::Utf8Of(paths::PathFromUtf8(to).parent_path());
  Fd dirFd(sys::Open(dir.empty() ? std::string(".") : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) sys::Sync(dirFd.get());
  return Ok();
}

Status CopyAtomic(const std::string& from, const std::string& to, mode_t mode) {
  // Opened before replaceFile starts, so a missing source creates no temporary. A read or write
  // that fails midway leaves the target as it was.
  Fd src(sys::Open(from, O_RDONLY | O_CLOEXEC));
  if (src.get() < 0) return Fail(SystemError("open", from, errno));
  return replaceFile(to, mode, [&](int fd) {
    return readAll(src.get(), from, [&](std::string_view chunk) { return WriteAll(fd, chunk, to); });
  });
}

}  // namespace velmora::files
