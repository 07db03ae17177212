#pragma once
// One running program per data folder, as on Linux (see platform/linux/data_folder_lock.h):
// the lock is the file "velmora.lock" inside the folder with an exclusive byte-range lock
// (LockFileEx) held for the life of the program. Windows releases it when the handle closes,
// also when the process is killed, so a stale file never blocks a later start.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace velmora::windows_platform {

inline constexpr std::string_view kDataFolderLockName = "velmora.lock";

// Thread contract: taken and released by the start-up thread.
class DataFolderLock {
 public:
  // Takes "<dataDir>\velmora.lock" without waiting. The held lock, or nullptr when another
  // running program holds it; fails with "<operation> <path>: <reason>" when the file
  // cannot be opened or locked.
  static Result<std::unique_ptr<DataFolderLock>> Take(const std::string& dataDir);
  ~DataFolderLock();  // releases the lock
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  explicit DataFolderLock(HANDLE file) : file_(file) {}
  HANDLE file_;
};

}  // namespace velmora::windows_platform
