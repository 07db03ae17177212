/*
 * Converts UTF-8 names to UTF-16 for the wide C runtime calls, which set errno themselves. The two
 * renames go through MoveFileExW instead, whose Win32 error must first be translated to an errno
 * value.
 */
#include <windows.h>
#include <io.h>

#include <random>

#include "core/base/windows_text.h"
#include "core/paths/sys.h"

namespace velmora::sys {

namespace {

// The core's names are UTF-8; the wide functions take UTF-16.
std::wstring wide(const std::string& path) { return windows::Widen(path); }

// errno for the Win32 error of a failed MoveFileExW.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

int moveFile(const std::string& from, const std::string& to, DWORD flags) {
  // Write-through holds the call until the move is on disk, as a folder cannot be flushed
  // afterwards. Copying is not allowed, so a move to another volume fails with EXDEV.
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), flags | MOVEFILE_WRITE_THROUGH)) return 0;
  return errnoOf(GetLastError());
}

}  // namespace

int Open(const std::string& path, int flags, int mode) {
  // The mask keeps only the owner's read and write bits: 0644 becomes 0600.
  return ::_wopen(wide(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, mode & (_S_IREAD | _S_IWRITE));
}

int Rename(const std::string& from, const std::string& to) {
  const int err = moveFile(from, to, MOVEFILE_REPLACE_EXISTING);
  if (err == 0) return 0;
  errno = err;
  return -1;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  // With no replace flag a taken name fails, and the code is the return value itself; errno is not
  // set here.
  return moveFile(from, to, 0);
}

int Unlink(const std::string& path) {
  return ::_wunlink(wide(path).c_str());
}

int Stat(const std::string& path, StatBuf* st) {
  return ::_wstat64(wide(path).c_str(), st);
}

int FStat(int fd, StatBuf* st) {
  return ::_fstat64(fd, st);
}

int Chmod(const std::string& path, int mode) {
  return ::_wchmod(wide(path).c_str(), mode & (_S_IREAD | _S_IWRITE));
}

int MakeDir(const std::string& path, int) {
  return ::_wmkdir(wide(path).c_str());
}

int Sync(int fd) {
  return ::_commit(fd);
}

char* MakeTempDir(std::string& pattern) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  if (pattern.size() < 6 || !pattern.ends_with("XXXXXX")) {
    errno = EINVAL;
    return nullptr;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Overwrites the suffix in place, so after a failure the pattern holds the last name tried and
    // needs a fresh "XXXXXX" before another call.
    for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i) pattern[i] = kLetters[random() % 62];
    if (::_wmkdir(wide(pattern).c_str()) == 0) return pattern.data();
    // Only a taken name is worth another draw; other errors would repeat.
    if (errno != EEXIST) return nullptr;
  }
  errno = EEXIST;
  return nullptr;
}

}  // namespace velmora::sys
