#include "platform/data_folder_lock.h"

#include <windows.h>

#include <filesystem>

#include "core/base/windows_text.h"

namespace velmora::platform {

Result<std::unique_ptr<DataFolderLock>> DataFolderLock::Take(const std::string& dataDir) {
  const std::wstring path = (std::filesystem::path(windows::Widen(dataDir)) / windows::Widen(kDataFolderLockName)).wstring();
  // Others may open the file (a second copy must reach the lock to learn that it is held),
  // but the lock itself is exclusive.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return Fail("CreateFile " + windows::Narrow(path) + ": " + windows::ErrorText(::GetLastError()));
  OVERLAPPED at{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return std::unique_ptr<DataFolderLock>();
    return Fail("LockFileEx " + windows::Narrow(path) + ": " + windows::ErrorText(error));
  }
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(file));
}

DataFolderLock::~DataFolderLock() { ::CloseHandle(file_); }

}  // namespace velmora::platform
