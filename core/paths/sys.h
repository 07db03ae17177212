#pragma once
// The handful of POSIX file calls the core makes, under one name on both systems. On Linux
// they are the system's own; on Windows (sys_win.cpp) the same calls made through the C
// runtime's wide functions and MoveFileExW, with Windows' meaning where it differs:
//   - every descriptor is in binary mode and not inherited by child programs;
//   - Rename replaces the target, as rename(2) does (the C runtime's rename refuses);
//   - Sync flushes the file (_commit); folders cannot be opened, so their flush is skipped;
//   - there are no symbolic links to refuse (O_NOFOLLOW means nothing) and no permission bits
//     beyond read-only.
// Names are UTF-8 on both systems (on Windows converted to UTF-16 for the wide calls), the same
// text that paths::Utf8Of gives for a path std::filesystem lists, so both name one file.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <string>

#ifdef _WIN32
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
#endif

namespace velmora::sys {

#ifdef _WIN32
// Windows flushes only what it may write.
inline constexpr int kSyncAccess = O_RDWR;
using StatBuf = struct _stat64;
int Open(const std::string& path, int flags, int mode = 0);
int Rename(const std::string& from, const std::string& to);
// Renames only when `to` does not exist; 0 or the errno (EEXIST when the name is taken).
int RenameNoReplace(const std::string& from, const std::string& to);
int Unlink(const std::string& path);
int Stat(const std::string& path, StatBuf* st);
int FStat(int fd, StatBuf* st);
int Chmod(const std::string& path, int mode);
int MakeDir(const std::string& path, int mode);
int Sync(int fd);
// Replaces the name's trailing "XXXXXX" and makes the folder, as mkdtemp does.
char* MakeTempDir(std::string& pattern);
#else
inline constexpr int kSyncAccess = O_RDONLY;
using StatBuf = struct stat;
inline int Open(const std::string& path, int flags, int mode = 0) { return ::open(path.c_str(), flags, mode); }
inline int Rename(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }
inline int Unlink(const std::string& path) { return ::unlink(path.c_str()); }
inline int Stat(const std::string& path, StatBuf* st) { return ::stat(path.c_str(), st); }
inline int FStat(int fd, StatBuf* st) { return ::fstat(fd, st); }
inline int Chmod(const std::string& path, int mode) { return ::chmod(path.c_str(), static_cast<mode_t>(mode)); }
inline int MakeDir(const std::string& path, int mode) { return ::mkdir(path.c_str(), static_cast<mode_t>(mode)); }
inline int Sync(int fd) { return ::fsync(fd); }
inline char* MakeTempDir(std::string& pattern) { return ::mkdtemp(pattern.data()); }
#endif

}  // namespace velmora::sys
