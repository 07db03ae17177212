#include "platform/linux/icon_file.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "core/base/text.h"
#include "core/paths/files.h"

namespace velmora::linux_platform {

namespace {

std::string md5(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest.data()), size);
}

}  // namespace

std::string IconFileName(std::string_view bytes) { return "systray_temp_icon_" + HexEncode(md5(bytes)); }

Result<std::string> EnsureIconFile(const std::string& dir, std::string_view bytes) {
  const std::string path = dir + "/" + IconFileName(bytes);
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
      st.st_size == static_cast<off_t>(bytes.size()))
    return path;

  // A fresh file renamed over the name: a link that had it is replaced, never followed.
  VELMORA_TRY(files::WriteAtomic(path, bytes, 0600));
  return path;
}

}  // namespace velmora::linux_platform
