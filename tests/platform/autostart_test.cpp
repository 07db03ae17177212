// The XDG autostart entry on a temporary configuration folder.

#include "platform/linux/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velmora::linux_platform {
namespace {

namespace fs = std::filesystem;
using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

class AutostartTest : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path Entry() const { return dir.path() / "config" / "autostart" / "velmora.desktop"; }

  TempDir dir;
  XdgAutostart autostart{dir.file("config"), "/opt/Velmora Panel/bin/velmora"};
};

TEST_F(AutostartTest, OnWritesTheEntryOffRemovesIt) {
  EXPECT_FALSE(autostart.IsOn());
  ASSERT_TRUE(autostart.Set(true));
  EXPECT_EQ(autostart.EntryPath(), Entry().string());
  EXPECT_TRUE(autostart.IsOn());
  EXPECT_EQ(ReadFile(Entry()),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Velmora\n"
            "Icon=velmora\n"
            "Exec=\"/opt/Velmora Panel/bin/velmora\"\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  struct stat st {};
  ASSERT_EQ(::stat(Entry().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Set again: still one entry, no temporary files left behind.
  ASSERT_TRUE(autostart.Set(true));
  EXPECT_EQ(std::distance(fs::directory_iterator(Entry().parent_path()), fs::directory_iterator()), 1);

  ASSERT_TRUE(autostart.Set(false));
  EXPECT_FALSE(autostart.IsOn());
  EXPECT_FALSE(fs::exists(Entry()));
  // Removing a missing entry succeeds, also when the folder itself is missing.
  EXPECT_TRUE(autostart.Set(false));
  fs::remove(Entry().parent_path());
  EXPECT_TRUE(autostart.Set(false));
}

TEST_F(AutostartTest, StateIsReadFromTheFileWhateverItNames) {
  fs::create_directories(Entry().parent_path());
  WriteFile(Entry(), "[Desktop Entry]\nExec=/elsewhere/velmora\n");
  EXPECT_TRUE(autostart.IsOn());
  fs::remove(Entry());
  EXPECT_FALSE(autostart.IsOn());
  // A folder in its place or a dangling link is no entry.
  fs::create_directory(Entry());
  EXPECT_FALSE(autostart.IsOn());
  fs::remove(Entry());
  fs::create_symlink(dir.file("nowhere"), Entry());
  EXPECT_FALSE(autostart.IsOn());
}

// An entry that the desktop was told to skip starts nothing, so the switch must read off;
// saving with the setting on writes it afresh.
TEST_F(AutostartTest, AnEntryTheDesktopSkipsCountsAsOffAndIsRewritten) {
  const std::pair<const char*, bool> cases[] = {
      {"[Desktop Entry]\nExec=velmora\nHidden=true\n", false},
      {"[Desktop Entry]\nExec=velmora\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=velmora\nHidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\nExec=velmora\n[Other]\nHidden=true\n", true},  // another group's key
      {"не файл описания\n", false},
      {"", false},
  };
  fs::create_directories(Entry().parent_path());
  for (const auto& [text, on] : cases) {
    WriteFile(Entry(), text);
    EXPECT_EQ(autostart.IsOn(), on) << text;
    if (on) continue;
    ASSERT_TRUE(autostart.Set(true));
    EXPECT_TRUE(autostart.IsOn()) << text;
    EXPECT_EQ(ReadFile(Entry()).find("Hidden"), std::string::npos);
  }
}

TEST_F(AutostartTest, WritingReplacesALinkInsteadOfFollowingIt) {
  fs::create_directories(Entry().parent_path());
  const fs::path victim = dir.path() / "victim.txt";
  WriteFile(victim, "keep me");
  fs::create_symlink(victim, Entry());
  ASSERT_TRUE(autostart.Set(true));
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(Entry()));
  EXPECT_NE(ReadFile(Entry()).find("Exec="), std::string::npos);
  // Removing takes the entry, never what a link points to.
  fs::remove(Entry());
  fs::create_symlink(victim, Entry());
  ASSERT_TRUE(autostart.Set(false));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Entry())));
  EXPECT_EQ(ReadFile(victim), "keep me");
}

TEST_F(AutostartTest, FailuresCarryThePath) {
  fs::create_directories(dir.path() / "config");
  WriteFile(dir.path() / "config" / "autostart", "a file where the folder should be");
  const auto st = autostart.Set(true);
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().message.find("autostart"), std::string::npos) << st.error().message;
  EXPECT_FALSE(autostart.IsOn());
}

TEST(DesktopExecArgument, QuotedAndEscapedForTheKeyFile) {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"/usr/bin/velmora", R"("/usr/bin/velmora")"},
      {"/opt/my apps/velmora", R"("/opt/my apps/velmora")"},
      // '"', '`', '$' get a backslash inside the quotes; each backslash is then doubled by the
      // key file's own escaping, so a literal backslash takes four.
      {R"(/a"b`c$d)", R"("/a\\"b\\`c\\$d")"},
      {R"(/a\b)", R"("/a\\\\b")"},
      // Field codes: a literal percent sign is doubled.
      {"/opt/100%/velmora", R"("/opt/100%%/velmora")"},
      // Line breaks cannot stand in a key file's value.
      {"/a\nb\tc", R"("/a\nb\tc")"},
      {"/путь/velmora", R"("/путь/velmora")"},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExecArgument(c.path), c.want) << c.path;
}

TEST(ProgramPathFromExeLink, NamesThePathAlsoAfterTheFileWasReplaced) {
  EXPECT_EQ(ProgramPathFromExeLink("/usr/bin/velmora"), "/usr/bin/velmora");
  EXPECT_EQ(ProgramPathFromExeLink("/usr/bin/velmora (deleted)"), "/usr/bin/velmora");
  EXPECT_EQ(ProgramPathFromExeLink("/home/u/Velmora (копия)/velmora"), "/home/u/Velmora (копия)/velmora");
  EXPECT_EQ(ProgramPathFromExeLink(" (deleted)"), " (deleted)");
}

TEST(RunningProgramPath, IsThisTestProgram) {
  const auto path = RunningProgramPath();
  ASSERT_TRUE(path) << path.error().message;
  EXPECT_EQ(fs::path(*path).filename(), "autostart_test");
}

}  // namespace
}  // namespace velmora::linux_platform
