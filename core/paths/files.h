#pragma once
// File-system helpers of the data folder: folders made with fixed permissions, whole-file
// reads, and writes that replace a file only once its new content is safely on disk.
// Failures carry the system's own text in the form "<operation> <path>: <reason>".
//
// Thread contract: every function may be called from any thread; each blocks on the disk.

#include <sys/types.h>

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
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  // Closes now and reports the result (a deferred write error can surface here).
  int close();

 private:
  int fd_;
};

// "<op> <path>: <text of errno err>".
Error SystemError(std::string_view op, const std::string& path, int err);

// Creates the folder and every missing parent with the given permissions; succeeds when the
// folder already exists. Fails when a part of the path is not a folder or cannot be made.
Status MakeDirs(const std::string& path, mode_t mode = 0755);

// The whole content of the file; nothing when the file does not exist; any other failure
// (no permission, a folder in its place) is an error.
Result<std::optional<std::string>> ReadIfExists(const std::string& path);

// Replaces the file with the content: written to a temporary file in the same folder,
// flushed to disk, given the permissions and renamed over the target. On failure the old
// file is untouched and no temporary file remains.
Status WriteAtomic(const std::string& path, std::string_view content, mode_t mode = 0644);

// Copies the file's content to the target the same way WriteAtomic writes: the target either
// keeps its old state or holds the whole copy. Fails when the source cannot be read.
Status CopyAtomic(const std::string& from, const std::string& to, mode_t mode);

}  // namespace velmora::files
