/*
 * Checks which folders hold the data, the scripts and the templates, and how files of an older
 * installation reach a new data folder. The fixture builds an Environment that points into a
 * temporary folder; a test changes one input, calls Paths::Resolve and compares both the returned
 * paths and what has appeared on disk. Resolve chooses the folders and may already create the data
 * folder while probing it. Ensure comes second: it makes the remaining folders and carries over
 * the legacy files. The migration tests go through that sequence or call migrateLegacy directly on
 * two prepared folders.
 */
#include "core/paths/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velmora::paths {
namespace {

namespace fs = std::filesystem;
using velmora::testing::ReadFile;

// The per-user folder and system installations follow Linux rules here.
#ifdef _WIN32
#define SKIP_LINUX_FOLDER_RULES() GTEST_SKIP() << "the Windows data folder rules come with %APPDATA%"
#else
// Expands to a harmless statement, so a call followed by a semicolon compiles on both platforms;
// the other branch returns from the calling test.
#define SKIP_LINUX_FOLDER_RULES() static_cast<void>(0)
#endif
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

// Only the program folder is created. The xdg and home folders exist just as names, so a test can
// tell whether the code under test made the per-user folder.
class PathsTest : public ::testing::Test {
 protected:
  PathsTest() {
    fs::create_directories(tmp.path() / "app");
    env.exeDir = paths::Utf8Of(tmp.path() / "app");
    env.xdgDataHome = paths::Utf8Of(tmp.path() / "xdg");
    env.home = paths::Utf8Of(tmp.path() / "home");
  }
  // The expected per-user folder. Both xdgDataHome and home are set, to different places, so a
  // result built from home would not match this one.
  [[nodiscard]] std::string userDir() const { return paths::Utf8Of(tmp.path() / "xdg" / "Velmora"); }

  TempDir tmp;
  Environment env;
};

TEST_F(PathsTest, WritableProgramFolderHoldsTheDataWithoutLeftoverProbe) {
  const Paths p = Paths::Resolve(env);
  EXPECT_EQ(p.DataDir(), paths::Utf8Of(tmp.path() / "app" / "data"));
  // Resolve alone has made this folder, before Ensure is called: probing for write access creates
  // it. Later tests rely on that when they take a missing data folder as proof that no probe ran.
  EXPECT_TRUE(fs::is_directory(p.DataDir()));
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(p.DataDir()) / ".probe"));
  EXPECT_EQ(p.ScriptsDir(), paths::Utf8Of(tmp.path() / "app" / "scripts"));
  EXPECT_EQ(p.LegacyDir(), userDir());

  ASSERT_TRUE(p.Ensure());
  EXPECT_TRUE(fs::is_directory(p.TemplatesDir()));
  EXPECT_TRUE(fs::is_directory(p.ScriptsDir()));
  // The per-user folder is only named as the legacy place; neither Resolve nor Ensure may create
  // it when the data lies beside the program.
  EXPECT_FALSE(fs::exists(userDir()));
}

TEST_F(PathsTest, NamesEveryFileInsideTheDataFolder) {
  // An explicit data folder takes the probe out of play, so the names depend on nothing but the
  // given path.
  const Paths p = Paths::Resolve(env, paths::Utf8Of(tmp.path() / "d"));
  const fs::path d = tmp.path() / "d";
  EXPECT_EQ(p.ConfigFile(), paths::Utf8Of(d / "config.json"));
  EXPECT_EQ(p.DBFile(), paths::Utf8Of(d / "panel.db"));
  EXPECT_EQ(p.CalendarFile(), paths::Utf8Of(d / u8"calendar-РФ.json"));
  EXPECT_EQ(p.TemplatesDir(), paths::Utf8Of(d / "templates"));
  EXPECT_EQ(p.LogFile(), paths::Utf8Of(d / "log.txt"));
}

// Each way the folder beside the program can fail to be writable sends the data to the
// per-user folder, while scripts are still looked for beside the program.
TEST_F(PathsTest, UnwritableProgramFolderFallsBackToUserFolder) {
  struct Case {
    const char* name;
    void (*prepare)(const fs::path& app);
  };
  // Each case blocks a different step. A file named data stops the folder from being made, a
  // folder named .probe stops a file of that name from being written, and a program folder without
  // write permission accepts no new entry at all.
  const Case cases[] = {
      {"data is a file", [](const fs::path& app) { WriteFile(app / "data", "x"); }},
      {"probe cannot be written", [](const fs::path& app) { fs::create_directories(app / "data" / ".probe"); }},
      {"read-only program folder", [](const fs::path& app) { fs::permissions(app, fs::perms::owner_read | fs::perms::owner_exec); }},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    // Windows keeps no write permission on folders: a read-only folder still takes new files.
    if (std::string_view(c.name) == "read-only program folder") continue;
#else
    if (std::string_view(c.name) == "read-only program folder" && ::geteuid() == 0) continue;  // root writes anyway
#endif
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, because prepare leaves it unusable for the next one. The
    // expected user folder still comes from the fixture's own temporary folder, which the copied
    // Environment keeps pointing to.
    TempDir dir;
    const fs::path app = dir.path() / "app";
    fs::create_directories(app);
    c.prepare(app);
    Environment e = env;
    e.exeDir = paths::Utf8Of(app);
    const Paths p = Paths::Resolve(e);
    EXPECT_EQ(p.DataDir(), userDir());
    EXPECT_EQ(p.ScriptsDir(), paths::Utf8Of(app / "scripts"));
  }
}

// With an empty exeDir there is no folder to probe and none to look for scripts in, so both end up
// under the per-user folder.
TEST_F(PathsTest, UnknownProgramFolderKeepsScriptsInTheDataFolder) {
  env.exeDir.clear();
  const Paths p = Paths::Resolve(env);
  EXPECT_EQ(p.DataDir(), userDir());
  EXPECT_EQ(p.ScriptsDir(), paths::Utf8Of(paths::PathFromUtf8(userDir()) / "scripts"));
}

TEST_F(PathsTest, OverrideIsUsedWithoutProbingBesideTheProgram) {
  const fs::path cwd = fs::current_path();
  // The working directory belongs to the whole process, so it is put back straight after Resolve.
  // The checks then run from the old directory, which means that the returned path must already be
  // absolute.
  fs::current_path(tmp.path());
  // The folder mine does not exist, yet the path must still reduce to here under the temporary
  // folder: relative overrides are made absolute and their dot-dot parts removed.
  const Paths p = Paths::Resolve(env, "mine/../here");
  fs::current_path(cwd);
  EXPECT_EQ(p.DataDir(), paths::Utf8Of(tmp.path() / "here"));
  EXPECT_FALSE(fs::exists(tmp.path() / "app" / "data"));
  EXPECT_EQ(p.ScriptsDir(), paths::Utf8Of(tmp.path() / "app" / "scripts"));
}

// A copy the Windows installer put into a writable folder of the user's still keeps its data
// in the per-user folder and never writes beside itself.
TEST_F(PathsTest, AnInstalledCopyKeepsItsDataInTheUserFolderThoughItsFolderIsWritable) {
  const fs::path app = tmp.path() / "Programs" / "Velmora";
  fs::create_directories(app);
  Environment e = env;
  e.exeDir = paths::Utf8Of(app);
  e.installed = true;
  const Paths p = Paths::Resolve(e);
  EXPECT_EQ(p.DataDir(), userDir());
  EXPECT_EQ(p.ScriptsDir(), paths::Utf8Of(paths::PathFromUtf8(userDir()) / "scripts"));
  EXPECT_FALSE(fs::exists(app / "data")) << "the installed copy probed its own folder";
  // The same writable folder with only the flag turned off gets its data beside the program, which
  // shows that the flag and not the folder decided the result above.
  e.installed = false;
  EXPECT_EQ(Paths::Resolve(e).DataDir(), paths::Utf8Of(app / "data"));
}

TEST(IsSystemInstallTest, UsrAndOptAndEverythingBelowThem) {
  SKIP_LINUX_FOLDER_RULES();
  struct Case {
    const char* exeDir;
    bool system;
  };
  // The match goes by whole path components after dot-dot parts are resolved: /usrx and /optional
  // merely share leading letters, and /usr/../home/u is really /home/u. A relative path, the bare
  // root and an empty string do not count as system folders.
  const Case cases[] = {
      {"/usr/bin", true},        {"/usr/local/bin", true}, {"/opt/velmora", true},
      {"/opt", true},            {"/usr", true},           {"/usr/bin/", true},
      {"/usrx/bin", false},      {"/optional", false},     {"/home/u/velmora", false},
      {"/usr/../home/u", false}, {"usr/bin", false},       {"/", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSystemInstall(c.exeDir), c.system) << '"' << c.exeDir << '"';
}

// Where each kind of installation keeps its data and scripts. A system folder is given as
// it is and must never be probed (a run as root could write there); a portable one lies in
// the temporary folder.
TEST_F(PathsTest, SystemInstallationKeepsDataAndScriptsInTheUserFolder) {
  SKIP_LINUX_FOLDER_RULES();
  struct Case {
    const char* exeDir;  // a system folder, or one inside the temporary folder when portable
    bool portable;
    const char* dataDirOverride;
  };
  const Case cases[] = {
      {"/usr/bin", false, ""},     {"/usr/local/bin", false, ""}, {"/opt/velmora", false, ""},
      {"/opt", false, ""},         {"/usrx/bin", true, ""},       {"home/u/velmora", true, ""},
      {"/usr/bin", false, "mine"}, {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exeDir);
    SCOPED_TRACE(c.dataDirOverride);
    Environment e = env;
    e.exeDir = c.portable ? paths::Utf8Of((tmp.path() / "portable" / c.exeDir).lexically_normal()) : c.exeDir;
    const std::string override = *c.dataDirOverride ? paths::Utf8Of(tmp.path() / c.dataDirOverride) : "";
    // Remembers a data folder that was there before the call, so that it is neither blamed on
    // Resolve nor removed below.
    const bool systemExisted = !c.portable && !e.exeDir.empty() && fs::exists(paths::PathFromUtf8(e.exeDir) / "data");
    const Paths p = Paths::Resolve(e, override);
    if (c.portable) {
      EXPECT_EQ(p.DataDir(), paths::Utf8Of(paths::PathFromUtf8(e.exeDir) / "data"));
      EXPECT_EQ(p.ScriptsDir(), paths::Utf8Of(paths::PathFromUtf8(e.exeDir) / "scripts"));
      continue;
    }
    // Without an override the data goes to the per-user folder; with one, data and scripts both
    // follow the override. LegacyDir names the per-user folder in either case, so it can equal
    // DataDir.
    const std::string data = override.empty() ? userDir() : override;
    EXPECT_EQ(p.DataDir(), data);
    EXPECT_EQ(p.ScriptsDir(), paths::Utf8Of(paths::PathFromUtf8(data) / "scripts"));
    EXPECT_EQ(p.LegacyDir(), userDir());
    if (!e.exeDir.empty() && !systemExisted && fs::exists(paths::PathFromUtf8(e.exeDir) / "data")) {
      ADD_FAILURE() << "wrote beside a system installation";
      std::error_code ec;
      fs::remove(paths::PathFromUtf8(e.exeDir) / "data", ec);  // only when still empty
    }
  }
}

TEST(UserDataDirTest, FollowsXdgThenHome) {
  SKIP_LINUX_FOLDER_RULES();
  struct Case {
    const char* xdg;
    const char* home;
    const char* want;
  };
  // A relative XDG value is ignored in favour of home, just like an empty one. With neither set,
  // the result is a bare relative folder name and not an error.
  const Case cases[] = {
      {"/x/share", "/home/u", "/x/share/Velmora"},
      {"", "/home/u", "/home/u/.local/share/Velmora"},
      {"relative/share", "/home/u", "/home/u/.local/share/Velmora"},
      {"", "", "Velmora"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserDataDir(Environment{"", c.xdg, c.home}), c.want) << c.xdg << " | " << c.home;
  }
}

TEST_F(PathsTest, EnsureFailsWhenDataOrTemplatesFolderCannotBeMade) {
  WriteFile(tmp.path() / "file", "x");
  // The parent of the wanted data folder is a plain file, so no folder can be made below it; the
  // message has to name that file.
  auto noData = Paths::Resolve(env, paths::Utf8Of(tmp.path() / "file" / "data")).Ensure();
  ASSERT_FALSE(noData);
  EXPECT_NE(noData.error().message.find(paths::Utf8Of(tmp.path() / "file")), std::string::npos) << noData.error().message;

  fs::create_directories(tmp.path() / "d");
  // Here the data folder itself is fine and only templates is blocked by a file, which must fail
  // Ensure as well.
  WriteFile(tmp.path() / "d" / "templates", "x");
  EXPECT_FALSE(Paths::Resolve(env, paths::Utf8Of(tmp.path() / "d")).Ensure());

  // The scripts folder is optional: a program folder where it cannot be made is no failure.
  env.exeDir = paths::Utf8Of(tmp.path() / "file");
  EXPECT_TRUE(Paths::Resolve(env, paths::Utf8Of(tmp.path() / "e")).Ensure());
}

// An older installation in the per-user folder next to a new data folder.
class LegacyTest : public PathsTest {
 protected:
  // Every file holds text that tells where it came from, so a copy can be told from a newly made
  // file. The file notes.txt and the folder sub are there to be left behind.
  LegacyTest() {
    legacy = userDir();
    fs::create_directories(paths::PathFromUtf8(legacy) / "templates" / "sub");
    for (const char* name : {"panel.db", "requisites.db", "config.json", "calendar-РФ.json", "notes.txt"})
      WriteFile(paths::PathFromUtf8(legacy) / paths::PathFromUtf8(name), std::string("old ") + name);
    WriteFile(paths::PathFromUtf8(legacy) / "templates" / u8"Запрос.docx", "template");
    WriteFile(paths::PathFromUtf8(legacy) / "templates" / "sub" / "nested.docx", "nested");
    data = paths::Utf8Of(tmp.path() / "app" / "data");
  }
  // A skip inside SetUp keeps the test body from running, so one call covers all tests of this
  // fixture.
  void SetUp() override { SKIP_LINUX_FOLDER_RULES(); }
  std::string legacy;
  std::string data;
};

TEST_F(LegacyTest, FirstStartCopiesDataOnceAndLeavesLegacyInPlace) {
  const Paths p = Paths::Resolve(env);
  ASSERT_EQ(p.DataDir(), data);
  ASSERT_TRUE(p.Ensure());
  for (const char* name : {"panel.db", "requisites.db", "config.json", "calendar-РФ.json"})
    EXPECT_EQ(ReadFile(paths::PathFromUtf8(data) / paths::PathFromUtf8(name)), std::string("old ") + name) << name;
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(data) / "notes.txt"));
  EXPECT_EQ(ReadFile(paths::PathFromUtf8(data) / "templates" / u8"Запрос.docx"), "template");
  // Only files directly inside templates are carried over, not its subfolders.
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(data) / "templates" / "sub"));
  EXPECT_EQ(ReadFile(paths::PathFromUtf8(legacy) / "panel.db"), "old panel.db");
  EXPECT_TRUE(fs::exists(paths::PathFromUtf8(legacy) / "templates" / "sub" / "nested.docx"));

  // The copies now belong to the new folder; later changes to the old one are not carried.
  WriteFile(paths::PathFromUtf8(legacy) / "config.json", "changed");
  WriteFile(paths::PathFromUtf8(legacy) / "templates" / "new.docx", "new");
  // Removing one copied file must not bring it back on the next start. The panel.db already in the
  // new folder marks the move as done, so the files are not compared one by one.
  fs::remove(paths::PathFromUtf8(data) / "config.json");
  ASSERT_TRUE(Paths::Resolve(env).Ensure());
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(data) / "config.json"));
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(data) / "templates" / "new.docx"));
}

TEST_F(LegacyTest, ExistingDatabaseIsNeverOverwritten) {
  fs::create_directories(data);
  WriteFile(paths::PathFromUtf8(data) / "panel.db", "mine");
  // Finding panel.db in the target stops the whole migration, not just the copy of that file:
  // neither the configuration nor the templates may be mixed in with the newer data.
  migrateLegacy(legacy, data);
  EXPECT_EQ(ReadFile(paths::PathFromUtf8(data) / "panel.db"), "mine");
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(data) / "config.json"));
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(data) / "templates"));
}

TEST_F(LegacyTest, NothingIsCopiedWithoutALegacyDatabase) {
  // The legacy folder counts as an installation only if it holds panel.db; without it the
  // remaining files stay where they are, although they exist.
  fs::remove(paths::PathFromUtf8(legacy) / "panel.db");
  fs::create_directories(data);
  migrateLegacy(legacy, data);
  EXPECT_TRUE(fs::is_empty(data));
}

TEST_F(LegacyTest, MissingFilesAreSkippedAndJournalsTravelWithTheirDatabase) {
  fs::remove(paths::PathFromUtf8(legacy) / "requisites.db");
  // A write-ahead journal can hold committed changes that are not yet in the database file, so a
  // database copied without it could lose them.
  WriteFile(paths::PathFromUtf8(legacy) / "panel.db-wal", "journal");
  fs::create_directories(data);
  migrateLegacy(legacy, data);
  EXPECT_FALSE(fs::exists(paths::PathFromUtf8(data) / "requisites.db"));
  EXPECT_EQ(ReadFile(paths::PathFromUtf8(data) / "panel.db-wal"), "journal");
  EXPECT_EQ(ReadFile(paths::PathFromUtf8(data) / u8"calendar-РФ.json"), "old calendar-РФ.json");
  // Copies appear whole under their own names; no temporary files are left behind.
  for (const auto& entry : fs::directory_iterator(data))
    EXPECT_EQ(paths::Utf8Of(entry.path().filename()).find(".tmp"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace velmora::paths
