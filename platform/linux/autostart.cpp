#include "platform/linux/autostart.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/paths/files.h"
#include "platform/linux/vault_keys.h"

namespace velmora::linux_platform {

std::string DesktopExecArgument(std::string_view path) {
  // The reader undoes the key file's string escapes first, then the quoting and the field
  // codes, so they are applied here in the opposite order.
  std::string quoted = "\"";
  for (const char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::string ProgramPathFromExeLink(std::string_view link) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (link.size() > kDeleted.size() && link.ends_with(kDeleted)) link.remove_suffix(kDeleted.size());
  return std::string(link);
}

Result<std::string> RunningProgramPath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail("/proc/self/exe: " + ec.message());
  return ProgramPathFromExeLink(path.string());
}

namespace {
constexpr const char* kGroup = "Desktop Entry";
}  // namespace

XdgAutostart::XdgAutostart(std::string configDir, std::string programPath)
    : XdgAutostart(Result<std::string>(std::move(configDir)), Result<std::string>(std::move(programPath))) {}

XdgAutostart::XdgAutostart(Result<std::string> configDir, Result<std::string> programPath)
    : program_(std::move(programPath)) {
  if (configDir) {
    entry_ = (std::filesystem::path(*configDir) / "autostart" / "velmora.desktop").string();
  } else {
    where_ = Fail(configDir.error());
  }
}

XdgAutostart XdgAutostart::ForCurrentUser() {
  return XdgAutostart(UserConfigDir(), RunningProgramPath());
}

Status XdgAutostart::Set(bool on) {
  VELMORA_TRY(where_);
  if (!on) {
    // unlink removes a symbolic link itself, never what it points to.
    if (::unlink(entry_.c_str()) != 0 && errno != ENOENT)
      return Fail(files::SystemError("unlink", entry_, errno));
    return Ok();
  }
  if (!program_) return Fail(program_.error());
  VELMORA_TRY(files::MakeDirs(std::filesystem::path(entry_).parent_path().string(), 0700));
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Velmora\n"
      "Icon=velmora\n"
      "Exec=" +
      DesktopExecArgument(*program_) +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  // A fresh file renamed over the entry: a symbolic link in its place is replaced, not followed.
  return files::WriteAtomic(entry_, entry, 0644);
}

bool XdgAutostart::IsOn() {
  if (!where_) return false;
  // What the session would start: a file, also through a link; a dangling link is no entry.
  struct stat st {};
  if (::stat(entry_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // An entry the desktop was told to skip starts nothing: Hidden=true (the XDG rule for
  // removing an entry), X-GNOME-Autostart-enabled=false (GNOME's switch); nor does one that
  // is not a readable key file.
  GKeyFile* file = g_key_file_new();
  bool on = g_key_file_load_from_file(file, entry_.c_str(), G_KEY_FILE_NONE, nullptr) &&
            g_key_file_has_group(file, kGroup);
  auto flag = [&](const char* key, bool absent) {
    GError* error = nullptr;
    const gboolean value = g_key_file_get_boolean(file, kGroup, key, &error);
    if (error) {
      g_error_free(error);
      return absent;
    }
    return value != FALSE;
  };
  on = on && !flag("Hidden", false) && flag("X-GNOME-Autostart-enabled", true);
  g_key_file_free(file);
  return on;
}

}  // namespace velmora::linux_platform
