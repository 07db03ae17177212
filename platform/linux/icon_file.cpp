#include "platform/linux/icon_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>

#include "core/base/text.h"

namespace velmora::linux_platform {

namespace {

std::string md5(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

Status systemError(const std::string& what) { return Fail(what + ": " + std::strerror(errno)); }

}  // namespace

std::string IconFileName(std::string_view bytes) { return "systray_temp_icon_" + HexEncode(md5(bytes)); }

Result<std::string> EnsureIconFile(const std::string& dir, std::string_view bytes) {
  const std::string path = dir + "/" + IconFileName(bytes);
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
      st.st_size == static_cast<off_t>(bytes.size()))
    return path;

  std::random_device random;
  const std::string temp = path + ".tmp" + std::to_string(random());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(systemError(temp).error());
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const auto failed = systemError(temp);
      close(fd);
      unlink(temp.c_str());
      return Fail(failed.error());
    }
    written += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) {
    const auto failed = systemError(temp);
    unlink(temp.c_str());
    return Fail(failed.error());
  }
  // rename replaces a link that had the name, never what it points to.
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const auto failed = systemError(path);
    unlink(temp.c_str());
    return Fail(failed.error());
  }
  return path;
}

}  // namespace velmora::linux_platform
