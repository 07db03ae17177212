// The tray icon's file in the private runtime folder.

#include "platform/linux/icon_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velmora::linux_platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The other tests build their expected paths with IconFileName itself, so only the fixed names
// here would show a change in the naming.
TEST(IconFile, NamedByTheDigestOfItsBytes) {
  EXPECT_EQ(IconFileName(""), "systray_temp_icon_d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(IconFileName("abc"), "systray_temp_icon_900150983cd24fb0d6963f7d28e17f72");
}

TEST(IconFile, WrittenOwnerOnlyAndReusedByLaterRuns) {
  TempDir dir;
  // The length is given because the bytes are binary data, not text: eight up to the second line
  // feed, then five for " icon", 13 in all.
  const std::string bytes("\x89PNG\r\n\x1a\n icon", 13);
  const auto path = EnsureIconFile(dir.path().string(), bytes);
  ASSERT_TRUE(path) << path.error().message;
  EXPECT_EQ(*path, dir.file(IconFileName(bytes)));
  EXPECT_EQ(ReadFile(*path), bytes);
  struct stat st {};
  // lstat looks at the name itself; stat would follow a link and report the mode of its target.
  ASSERT_EQ(lstat(path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A later run finds the file and leaves it as it is (a rewrite would be a new file).
  const auto again = EnsureIconFile(dir.path().string(), bytes);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(*again, *path);
  struct stat after {};
  ASSERT_EQ(lstat(path->c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, st.st_ino);
}

TEST(IconFile, ALinkUnderTheNameIsReplacedAndItsTargetLeftAlone) {
  TempDir dir;
  const std::string bytes = "icon bytes";
  const std::string victim = dir.file("victim");
  WriteFile(victim, "keep me");
  const std::string name = dir.file(IconFileName(bytes));
  // The name is already taken by a link before the first write. Opening it for writing in place
  // would put the icon's bytes into the victim, so the link itself has to give way to a regular
  // file.
  fs::create_symlink(victim, name);

  const auto path = EnsureIconFile(dir.path().string(), bytes);
  ASSERT_TRUE(path) << path.error().message;
  EXPECT_FALSE(fs::is_symlink(*path));
  EXPECT_EQ(ReadFile(*path), bytes);
  EXPECT_EQ(ReadFile(victim), "keep me");
}

TEST(IconFile, AFileOfAnotherSizeUnderTheNameIsRewritten) {
  TempDir dir;
  const std::string bytes = "the icon";
  // The name is derived from the full content, so a file cut short still sits under the right
  // name. Its size gives it away: 3 bytes here against the 8 of "the icon".
  WriteFile(dir.file(IconFileName(bytes)), "cut");
  const auto path = EnsureIconFile(dir.path().string(), bytes);
  ASSERT_TRUE(path) << path.error().message;
  EXPECT_EQ(ReadFile(*path), bytes);
}

TEST(IconFile, AFolderThatCannotBeWrittenFails) {
  TempDir dir;
  // The folder is never created, so this also shows that EnsureIconFile does not make it but fails
  // with a message that holds the path.
  const auto path = EnsureIconFile(dir.file("missing"), "x");
  ASSERT_FALSE(path);
  EXPECT_NE(path.error().message.find("missing"), std::string::npos) << path.error().message;
}

}  // namespace
}  // namespace velmora::linux_platform
