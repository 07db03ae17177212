/*
 * Picks the user's private runtime folder: XDG_RUNTIME_DIR if it passes privateFolder, otherwise a
 * per-user folder under the temporary one that must pass the same check.
 */
#include "platform/linux/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace velmora::linux_platform {

namespace {

bool privateFolder(const std::string& path) {
  struct stat st{};
  // lstat does not follow links, so a symbolic link fails S_ISDIR below even when it points to a
  // good folder.
  if (lstat(path.c_str(), &st) != 0) return false;
  // Mode 0700 passes; 0750 leaves 050 under the mask and is refused.
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

Result<std::string> UserRuntimeDir() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && privateFolder(xdg)) return std::string(xdg);
  const std::string fallback =
      (std::filesystem::temp_directory_path() / ("velmora-" + std::to_string(getuid()))).string();
  if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return Fail(fallback + ": " + std::strerror(errno));
  if (!privateFolder(fallback)) return Fail(fallback + ": папка принадлежит другому пользователю или открыта для других");
  return fallback;
}

}  // namespace velmora::linux_platform
