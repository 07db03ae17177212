#pragma once
// Starting with the user's session: an XDG autostart entry, <config>/autostart/velmora.desktop
// (<config> is $XDG_CONFIG_HOME when absolute, else ~/.config), whose Exec line starts the
// running program by its full path.

#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/ports/autostart.h"

namespace velmora::linux_platform {

// The path as one argument of a desktop entry's Exec key: in double quotes with '"', '`', '$'
// and '\' escaped, '%' doubled, then the escapes of a key file's string value applied.
std::string DesktopExecArgument(std::string_view path);

// The full path of the running program (/proc/self/exe), also after a package upgrade
// replaced its file while it runs (see ProgramPathFromExeLink).
Result<std::string> RunningProgramPath();

// The program's path from the text of /proc/self/exe. Once the file has been replaced or
// removed (a package upgrade renames the new version over it) the kernel appends
// " (deleted)"; the entry must name the path, where the new version now lies.
std::string ProgramPathFromExeLink(std::string_view link);

// Thread contract: any thread; each call looks at the file afresh. Writes replace the entry
// atomically and never write through a symbolic link in its place.
class XdgAutostart final : public platform::Autostart {
 public:
  // The entry under configDir for the program at programPath.
  XdgAutostart(std::string configDir, std::string programPath);
  // The current user's entry for the running program; Set fails with the reason when the
  // user's configuration folder or the program's path cannot be found.
  static XdgAutostart ForCurrentUser();

  // Writes the entry (creating the autostart folder) or removes it; removing a missing entry
  // succeeds. Errors carry the system's text and the path.
  Status Set(bool on) override;
  // Whether the entry exists now as a file (also through a link), whatever program it names,
  // and the desktop would start it: a key file with a "Desktop Entry" group, not Hidden=true
  // and not X-GNOME-Autostart-enabled=false. An entry switched off that way counts as off, so
  // that saving with the setting on writes it afresh.
  bool IsOn() override;

  // The entry's full path; empty when the configuration folder is unknown.
  [[nodiscard]] const std::string& EntryPath() const { return entry_; }

 private:
  XdgAutostart(Result<std::string> configDir, Result<std::string> programPath);

  std::string entry_;
  Result<std::string> program_;
  Status where_;  // why the entry's folder is unknown
};

}  // namespace velmora::linux_platform
