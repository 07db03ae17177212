#include "platform/linux/icon_file.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "core/paths/files.h"

namespace velmora::linux_platform {

// GLib's digest, not OpenSSL's: the first OpenSSL digest of a process loads its
// configuration and providers, about 2 MiB and several milliseconds that the desktop's
// start would pay for a file name.
std::string IconFileName(std::string_view bytes) {
  const std::unique_ptr<gchar, decltype(&g_free)> hex(
      g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(bytes.data()), bytes.size()),
      &g_free);
  return std::string("systray_temp_icon_") + hex.get();
}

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
