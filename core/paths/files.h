#pragma once
// The one place for file-system work: folders made with fixed permissions, whole-file reads,
// writes that replace a file only once its new content is safely on disk, owner-only files
// created without following links, the descriptor that closes itself and the system's error
// texts. Failures carry the system's own text in the form "<operation> <path>: <reason>".
//
// Thread contract: every function may be called from any thread; each blocks on the disk.

#include <sys/types.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace velmora::files {

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept;
  Fd& operator=(Fd&& other) noexcept;
  [[nodiscard]] int get() const { return fd_; }
  // Closes now and reports the result (a deferred write error can surface here).
  int close();

 private:
  int fd_;
};

// "<op> <path>: <text of errno err>".
Error SystemError(std::string_view op, const std::string& path, int err);
// "<path>: <text of errno err>", for messages that name the file alone.
Error PathError(const std::string& path, int err);

// Writes the whole of `data` to the descriptor; "write <path>: …" on failure.
Status WriteAll(int fd, std::string_view data, const std::string& path);
// Reads the descriptor to its end, or until more than `limit` bytes have come (the result
// then holds limit + 1 bytes, so the caller can tell); "read <path>: …" on failure.
Result<std::string> ReadAll(int fd, const std::string& path,
                            std::size_t limit = std::numeric_limits<std::size_t>::max() - 1);
// Copies the rest of `from` into `to`; "read <fromPath>: …" or "write <toPath>: …".
Status CopyAll(int from, int to, const std::string& fromPath, const std::string& toPath);

// The whole content of a regular file, never through a symbolic link. A link, a folder or a
// device is "open <path>: это не обычный файл"; other failures are the system's.
Result<std::string> ReadRegularFile(const std::string& path);

// Creates a new file that only its owner may read and write (0600), refusing whatever
// already has the name, a symbolic link included (O_CREAT | O_EXCL | O_NOFOLLOW). On
// failure the Fd is invalid (get() < 0) and errno tells why (EEXIST: the name is taken).
Fd CreatePrivate(const std::string& path);

// Creates the folder and every missing parent with the given permissions; succeeds when the
// folder already exists. Fails when a part of the path is not a folder or cannot be made.
Status MakeDirs(const std::string& path, mode_t mode = 0755);

// The whole content of the file; nothing when the file does not exist; any other failure
// (no permission, a folder in its place) is an error.
Result<std::optional<std::string>> ReadIfExists(const std::string& path);

// Replaces the file with the content: written to a temporary file in the same folder
// (created with `mode`, so the umask applies; never through a link), flushed to disk and
// renamed over the target (a link that had the name is replaced, not followed), and the
// folder flushed so the rename lasts. On failure the old file is untouched and no temporary
// file remains.
Status WriteAtomic(const std::string& path, std::string_view content, mode_t mode = 0644);

// Removes what a writer killed between the two steps of WriteAtomic or CopyAtomic left in the
// folder: its regular files (not those below it) named "<target>.tmp-<pid>-<n>-<n>". Call it
// only while no other process writes into the folder. Returns how many were removed.
int SweepTemporaries(const std::string& dir);

// Flushes the file's content to disk; "sync <path>: …" on failure.
Status SyncFile(const std::string& path);
// Renames `from` to `to` (replacing a file of that name) and flushes the folder of `to`, so
// the rename lasts; "rename <to>: …" on failure, when nothing changed.
Status RenameDurable(const std::string& from, const std::string& to);

// Copies the file's content to the target the same way WriteAtomic writes: the target either
// keeps its old state or holds the whole copy. Fails when the source cannot be read.
Status CopyAtomic(const std::string& from, const std::string& to, mode_t mode);

}  // namespace velmora::files
