// The launcher's text rules and look-ups: cutting an action's command line, the kinds of
// scripts, confinement to the scripts folder, and what an action's program is opened as.

#include "core/app/commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// What a kind of one desktop is on this one: itself on its own desktop, nothing that can run on
// the other.
#ifdef _WIN32
constexpr ScriptKind WindowsOnly(ScriptKind kind) { return kind; }
constexpr ScriptKind LinuxOnly(ScriptKind) { return ScriptKind::None; }
#else
constexpr ScriptKind WindowsOnly(ScriptKind) { return ScriptKind::None; }
constexpr ScriptKind LinuxOnly(ScriptKind kind) { return kind; }
#endif

TEST(SplitCommandTest, CutsTheProgramFromItsArguments) {
  struct Case {
    std::string text;
    Command want;
  };
  const Case cases[] = {
      {R"("C:\Program Files\App\app.exe" /a "b c")", {R"(C:\Program Files\App\app.exe)", R"(/a "b c")"}},
      {R"("/opt/my app/run"   -x  )", {"/opt/my app/run", "-x"}},
      {"notepad.exe", {"notepad.exe", ""}},
      {"firefox   https://example.org  ", {"firefox", "https://example.org"}},
      // An opening quote that is never closed is an ordinary character.
      {R"("/opt/my app/run -x)", {R"("/opt/my)", "app/run -x"}},
      {R"("unclosed)", {R"("unclosed)", ""}},
      {R"("" rest)", {"", "rest"}},
      {"", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommand(c.text), c.want) << c.text;
}

TEST(SplitArgumentsTest, BlanksSeparateAndQuotesGroup) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(splitArguments(""), Args{});
  EXPECT_EQ(splitArguments("  -a   -b\t c "), (Args{"-a", "-b", "c"}));
  EXPECT_EQ(splitArguments(R"(/a "b c" d"e f"g)"), (Args{"/a", "b c", "de fg"}));
  EXPECT_EQ(splitArguments(R"(x "" y)"), (Args{"x", "", "y"}));
  // Nothing a shell would act on means anything here.
  EXPECT_EQ(splitArguments(R"($(rm -rf ~) ; `id` C:\dir\)"), (Args{"$(rm", "-rf", "~)", ";", "`id`", R"(C:\dir\)"}));
  EXPECT_EQ(splitArguments(R"("open ended)"), (Args{"open ended"}));
}

TEST(ScriptKindTest, ByExtensionWithoutRegardToCase) {
  struct Case {
    std::string name;
    bool executable;
    ScriptKind want;
  };
  const Case cases[] = {
      {"backup.sh", false, LinuxOnly(ScriptKind::Shell)},
      {"BACKUP.SH", false, LinuxOnly(ScriptKind::Shell)},
      {"report.py", true, LinuxOnly(ScriptKind::Python)},
      {"report.Py", false, LinuxOnly(ScriptKind::Python)},
      {"cleanup", true, ScriptKind::Executable},
      {"cleanup", false, ScriptKind::None},
      {"notes.txt", true, ScriptKind::None},
      {"/dir.sh/cleanup", true, ScriptKind::Executable},
      {"/home/u/scripts/a.b.sh", false, LinuxOnly(ScriptKind::Shell)},
      // Kept for a Windows desktop.
      {"run.bat", true, WindowsOnly(ScriptKind::Batch)},
      {"run.CMD", false, WindowsOnly(ScriptKind::Batch)},
      {"run.ps1", true, WindowsOnly(ScriptKind::PowerShell)},
      {"C:\\s\\tool.Exe", false, WindowsOnly(ScriptKind::Program)},
  };
  for (const Case& c : cases) EXPECT_EQ(scriptKindOf(c.name, c.executable), c.want) << c.name;
}

TEST(ScriptKindTest, EachKindRunsThroughItsInterpreter) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(scriptLaunch(ScriptKind::Shell, "/s/a.sh").program, "sh");
  EXPECT_EQ(scriptLaunch(ScriptKind::Shell, "/s/a.sh").args, Args{"/s/a.sh"});
  EXPECT_EQ(scriptLaunch(ScriptKind::Python, "/s/a.py").program, "python3");
  EXPECT_EQ(scriptLaunch(ScriptKind::Python, "/s/a.py").args, Args{"/s/a.py"});
  EXPECT_EQ(scriptLaunch(ScriptKind::Executable, "/s/run").program, "/s/run");
  EXPECT_TRUE(scriptLaunch(ScriptKind::Executable, "/s/run").args.empty());
  EXPECT_EQ(scriptLaunch(ScriptKind::Batch, "/s/a.bat").program, "cmd.exe");
  EXPECT_EQ(scriptLaunch(ScriptKind::PowerShell, "/s/a.ps1").program, "powershell.exe");
  EXPECT_EQ(scriptLaunch(ScriptKind::PowerShell, "/s/a.ps1").args.back(), "/s/a.ps1");
  EXPECT_TRUE(scriptLaunch(ScriptKind::None, "/s/a.txt").program.empty());
  EXPECT_TRUE(scriptLaunch(ScriptKind::Program, "/s/a.exe").program.empty());
}

class ConfineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scripts);
    WriteFile(scripts / "ok.sh", "echo ok\n");
    WriteFile(dir.path() / "outside.sh", "echo out\n");
    fs::create_directories(dir.path() / "scripts-other");
    WriteFile(dir.path() / "scripts-other" / "x.sh", "echo x\n");
  }

  TempDir dir;
  fs::path scripts = dir.path() / "scripts";
};

TEST_F(ConfineTest, AScriptInsideRunsFromItsRealPath) {
  auto real = confineToScripts(paths::Utf8Of(scripts), paths::Utf8Of(scripts / "ok.sh"));
  ASSERT_TRUE(real) << real.error().message;
  EXPECT_EQ(*real, paths::Utf8Of(fs::canonical(scripts / "ok.sh")));
  // "." elements and a trailing separator of the folder change nothing.
  EXPECT_TRUE(confineToScripts(paths::Utf8Of(scripts) + "/", paths::Utf8Of(scripts / "." / "ok.sh")));
}

TEST_F(ConfineTest, PathsLeadingOutAreRefused) {
  const std::string folder = paths::Utf8Of(scripts);
  for (const std::string& path : {
           paths::Utf8Of(dir.path() / "outside.sh"),
           paths::Utf8Of(scripts / ".." / "outside.sh"),
           paths::Utf8Of(dir.path() / "scripts-other" / "x.sh"),  // a sibling whose name begins the same
           std::string("outside.sh"),
           std::string("/etc/passwd"),
       }) {
    auto real = confineToScripts(folder, path);
    ASSERT_FALSE(real) << path;
    EXPECT_EQ(real.error().message, "скрипт вне папки scripts") << path;
  }
}

TEST_F(ConfineTest, ALinkInsideThatPointsOutIsRefused) {
  VELMORA_SKIP_ON_WINDOWS("symbolic links need a privilege");
  fs::create_symlink(dir.path() / "outside.sh", scripts / "link.sh");
  fs::create_directory_symlink(dir.path() / "scripts-other", scripts / "sub");
  for (const fs::path& path : {scripts / "link.sh", scripts / "sub" / "x.sh"}) {
    auto real = confineToScripts(paths::Utf8Of(scripts), paths::Utf8Of(path));
    ASSERT_FALSE(real) << path;
    EXPECT_EQ(real.error().message, "скрипт вне папки scripts");
  }
  // A link that stays inside is fine.
  fs::create_symlink(scripts / "ok.sh", scripts / "alias.sh");
  EXPECT_TRUE(confineToScripts(paths::Utf8Of(scripts), paths::Utf8Of(scripts / "alias.sh")));
}

TEST_F(ConfineTest, AMissingScriptIsNotFound) {
  auto real = confineToScripts(paths::Utf8Of(scripts), paths::Utf8Of(scripts / "gone.sh"));
  ASSERT_FALSE(real);
  EXPECT_EQ(real.error().message, "скрипт не найден");
#ifndef _WIN32  // symbolic links need a privilege on Windows
  fs::create_symlink(scripts / "nowhere.sh", scripts / "dangling.sh");
  EXPECT_EQ(confineToScripts(paths::Utf8Of(scripts), paths::Utf8Of(scripts / "dangling.sh")).error().message, "скрипт не найден");
#endif
}

TEST(OpensWithHandlerTest, DocumentsFoldersAndAddressesOpenProgramsStart) {
  TempDir dir;
  WriteFile(dir.path() / "report.pdf", "%PDF");
  // A program is known by its execute permission on Linux and by its extension on Windows,
  // which has no such permission: there a file without one opens as a document.
  for (const char* name : {"tool", "tool.EXE"}) {
    WriteFile(dir.path() / name, "#!/bin/sh\n");
    fs::permissions(dir.path() / name, fs::perms::owner_all);
  }
  EXPECT_TRUE(opensWithHandler(paths::Utf8Of(dir.path() / "report.pdf")));
  EXPECT_TRUE(opensWithHandler(paths::Utf8Of(dir.path())));
  EXPECT_TRUE(opensWithHandler("https://example.org/x"));
  EXPECT_TRUE(opensWithHandler("mailto:aml@example.org"));
#ifdef _WIN32
  EXPECT_TRUE(opensWithHandler(paths::Utf8Of(dir.path() / "tool")));
#else
  EXPECT_FALSE(opensWithHandler(paths::Utf8Of(dir.path() / "tool")));
#endif
  EXPECT_FALSE(opensWithHandler(paths::Utf8Of(dir.path() / "tool.EXE")));
  EXPECT_FALSE(opensWithHandler("firefox"));                          // searched on the PATH
  EXPECT_FALSE(opensWithHandler(paths::Utf8Of(dir.path() / "missing")));  // fails as a program: "not found"
}

}  // namespace
}  // namespace velmora::testing
