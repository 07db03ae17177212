/*
 * Finds the desktop folder from the text of user-dirs.dirs, with a fixed name under the home
 * folder as the fallback. DesktopFolder chooses the configuration folder and reads the file,
 * DesktopFromUserDirs walks its lines, and desktopValue unquotes one line. An empty string from
 * the parser means that no usable folder was named, and sends DesktopFolder to the fallback.
 */
#include "platform/linux/desktop_folder.h"

#include <optional>

#include "core/base/text.h"
#include "core/paths/files.h"

namespace velmora::linux_platform {

namespace {

// The value of a line `XDG_DESKTOP_DIR="…"` with the shell's backslash escapes undone; nothing
// for any other line.
std::optional<std::string> desktopValue(std::string_view line) {
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
  const std::string trimmed = Trim(line);
  std::string_view rest(trimmed);
  if (!rest.starts_with(kKey)) return std::nullopt;
  rest.remove_prefix(kKey.size());
  // A lone quote is both front and back; without the size test it would pass as an empty value.
  if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return std::nullopt;
  rest = rest.substr(1, rest.size() - 2);
  std::string value;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Steps onto the escaped character, so a\$b gives a$b; a backslash at the very end is kept.
    if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
    value += rest[i];
  }
  return value;
}

}  // namespace

std::string DesktopFromUserDirs(std::string_view text, const std::string& home) {
  std::string found;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    auto value = desktopValue(line);
    if (!value) continue;
    if (value->starts_with("$HOME")) {
      // "$HOME/Work" leaves "/Work" to append, and "$HOME" alone leaves nothing, which gives the
      // home folder itself.
      const std::string_view after = std::string_view(*value).substr(5);
      if (!after.empty() && after.front() != '/') continue;  // "$HOMEX" is another variable
      found = home + std::string(after);
    } else if (value->starts_with('/')) {
      found = *value;
    } else {
      found.clear();  // empty or relative: the default applies
    }
  }
  return found;
}

Result<std::string> DesktopFolder(const std::string& home, const std::string& xdgConfigHome) {
  if (home.empty()) return Fail("домашняя папка не найдена");
  const std::string configDir = xdgConfigHome.starts_with('/') ? xdgConfigHome : home + "/.config";
  // A read error is not reported: like a missing file, it leads to the default below.
  if (auto text = files::ReadIfExists(configDir + "/user-dirs.dirs"); text && *text) {
    if (std::string named = DesktopFromUserDirs(**text, home); !named.empty()) return named;
  }
  return home + "/Desktop";
}

Result<std::string> XdgUserFolders::DesktopFolder() { return linux_platform::DesktopFolder(home_, xdgConfigHome_); }

}  // namespace velmora::linux_platform
