#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes away.

#include <filesystem>
#include <string>

#include "core/paths/path_text.h"

// Skips a test of POSIX permission bits or symbolic links on Windows, which has neither in
// that form (a file there is only read-only or not; links need a privilege).
#ifdef _WIN32
#define VELMORA_SKIP_ON_WINDOWS(why) GTEST_SKIP() << "not on Windows: " << (why)
#else
#define VELMORA_SKIP_ON_WINDOWS(why) static_cast<void>(0)
#endif

namespace velmora::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The UTF-8 path of `name` (UTF-8, may hold a sub-folder) in the folder, as the core takes it.
  [[nodiscard]] std::string file(const std::string& name) const {
    return paths::Utf8Of(path_ / paths::PathFromUtf8(name));
  }

 private:
  std::filesystem::path path_;
};

// The whole content of a file ("" when it cannot be read). A path given as text is UTF-8, as
// the core's are (a plain string would be read in Windows' narrow encoding).
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);
inline std::string ReadFile(const std::string& path) { return ReadFile(paths::PathFromUtf8(path)); }
inline std::string ReadFile(const char* path) { return ReadFile(paths::PathFromUtf8(path)); }
inline void WriteFile(const std::string& path, const std::string& content) {
  WriteFile(paths::PathFromUtf8(path), content);
}
inline void WriteFile(const char* path, const std::string& content) { WriteFile(paths::PathFromUtf8(path), content); }

}  // namespace velmora::testing
