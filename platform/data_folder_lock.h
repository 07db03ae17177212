#pragma once
// One running program per data folder. Two programs on one folder (a desktop copy and
// `velmora --serve`, or two of either) would each run a scheduler that raises the same notes,
// and each would overwrite the other's config.json. The lock is the file "velmora.lock"
// inside the folder, held for the life of the program: with flock on Linux
// (platform/linux/data_folder_lock.cpp), with an exclusive byte-range lock (LockFileEx) on
// Windows (platform/windows/data_folder_lock.cpp). Either system drops it when the process
// ends, also after a crash or a kill, so a stale file never blocks a later start.

#include <memory>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace velmora::platform {

// The lock file's name inside the data folder.
inline constexpr std::string_view kDataFolderLockName = "velmora.lock";

// Thread contract: taken and released by the start-up thread.
class DataFolderLock {
 public:
  // The open lock file: a descriptor on Linux, a HANDLE (a pointer) on Windows.
#ifdef _WIN32
  using File = void*;
#else
  using File = int;
#endif

  // Takes the lock file in dataDir (on Linux created 0600 when missing) without waiting.
  // Returns the held lock, or nullptr when another running program holds it; fails with
  // "<operation> <path>: <reason>" when the file cannot be opened or locked.
  static Result<std::unique_ptr<DataFolderLock>> Take(const std::string& dataDir);
  ~DataFolderLock();  // releases the lock
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  explicit DataFolderLock(File file) : file_(file) {}
  File file_;
};

}  // namespace velmora::platform
