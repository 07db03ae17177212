#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/paths/files.h"

namespace velmora::platform {

Result<std::unique_ptr<DataFolderLock>> DataFolderLock::Take(const std::string& dataDir) {
  const std::string path = dataDir + "/" + std::string(kDataFolderLockName);
  // Close-on-exec: a program started from the panel must not inherit the lock and keep the
  // folder locked after the panel ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Fail(files::SystemError("open", path, errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return std::unique_ptr<DataFolderLock>();
    return Fail(files::SystemError("flock", path, err));
  }
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() { ::close(file_); }

}  // namespace velmora::platform
