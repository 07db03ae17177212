// The desktop folder as the desktop names it: user-dirs.dirs read as the shell would source
// it, else Desktop in the home folder.

#include "platform/linux/desktop_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

TEST(DesktopFolderTest, FollowsUserDirsElseDesktopInHome) {
  struct Case {
    std::string text;
    std::string want;
  };
  // Each row is the file's text and the folder expected with /home/u as home; an empty result
  // means the file names no usable folder. A later assignment wins over an earlier one, and the
  // value has to be quoted and either absolute or begin with $HOME. The $HOMEDIR row catches a
  // bare prefix match, which would give /home/uDIR/x.
  const Case cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n", "/home/u/Рабочий стол"},
      {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"\n  XDG_DESKTOP_DIR=\"/data/desk\"  \n", "/data/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", "/home/u/b"},
      {"XDG_DESKTOP_DIR=\"$HOME/with \\\"quote\\\"\"", "/home/u/with \"quote\""},
      {"XDG_DESKTOP_DIR=\"relative/desk\"\n", ""},
      {"XDG_DESKTOP_DIR=\"\"\n", ""},
      {"XDG_DESKTOP_DIR=\"$HOMEDIR/x\"\n", ""},
      {"XDG_DESKTOP_DIR=$HOME/unquoted\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(linux_platform::DesktopFromUserDirs(c.text, "/home/u"), c.want) << c.text;

  // From here the lookup reads real files, added one at a time so that each result can come from
  // one source only; with no file yet, Desktop in the home folder is the answer.
  TempDir dir;
  const std::string home = dir.path().string();
  EXPECT_EQ(*linux_platform::DesktopFolder(home, ""), home + "/Desktop");
  fs::create_directories(dir.path() / ".config");
  fs::create_directories(dir.path() / "cfg");
  WriteFile(dir.path() / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Стол\"\n");
  EXPECT_EQ(*linux_platform::DesktopFolder(home, ""), home + "/Стол");
  // Both files now exist and name different folders, so the result shows which was read: the given
  // configuration folder goes before .config, while a relative one is passed over and .config in
  // the home folder is used again.
  WriteFile(dir.path() / "cfg" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Другой\"\n");
  EXPECT_EQ(*linux_platform::DesktopFolder(home, home + "/cfg"), home + "/Другой");
  EXPECT_EQ(*linux_platform::DesktopFolder(home, "relative"), home + "/Стол");
  EXPECT_EQ(linux_platform::DesktopFolder("", "").error().message, "домашняя папка не найдена");
}

TEST(DesktopFolderTest, XdgUserFoldersUsesTheFoldersGivenAtStart) {
  TempDir dir;
  const std::string home = dir.path().string();
  fs::create_directories(dir.path() / "cfg");
  WriteFile(dir.path() / "cfg" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Стол\"\n");
  linux_platform::XdgUserFolders folders(home, home + "/cfg");
  EXPECT_EQ(*folders.DesktopFolder(), home + "/Стол");
  EXPECT_EQ(linux_platform::XdgUserFolders("", "").DesktopFolder().error().message, "домашняя папка не найдена");
}

}  // namespace
}  // namespace velmora::testing
