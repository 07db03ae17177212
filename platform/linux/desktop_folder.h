#pragma once
// Where "copy to the desktop" puts a file: the user's desktop folder as the desktop names it
// (the same answer as `xdg-user-dir DESKTOP`, read without starting a program).

#include <string>
#include <string_view>
#include <utility>

#include "core/base/result.h"
#include "core/ports/user_folders.h"

namespace velmora::linux_platform {

// The folder XDG_DESKTOP_DIR names in the text of a user-dirs.dirs file, with a leading
// "$HOME" replaced by `home`; "" when the file does not name one (or names a relative path).
// A later line wins over an earlier one, as when the file is sourced.
std::string DesktopFromUserDirs(std::string_view text, const std::string& home);

// The desktop folder of a user whose home folder is `home`: XDG_DESKTOP_DIR of
// user-dirs.dirs in `xdgConfigHome` (when absolute, else `home`/.config), else `home`/Desktop.
// "домашняя папка не найдена" when `home` is empty. The folder may not exist.
Result<std::string> DesktopFolder(const std::string& home, const std::string& xdgConfigHome);

// The user folders of a user whose home folder is `home` and whose configuration folder is
// `xdgConfigHome` (as $HOME and $XDG_CONFIG_HOME were at start).
class XdgUserFolders final : public platform::UserFolders {
 public:
  XdgUserFolders(std::string home, std::string xdgConfigHome)
      : home_(std::move(home)), xdgConfigHome_(std::move(xdgConfigHome)) {}
  // DesktopFolder(home, xdgConfigHome), read afresh each time.
  Result<std::string> DesktopFolder() override;

 private:
  std::string home_;
  std::string xdgConfigHome_;
};

}  // namespace velmora::linux_platform
