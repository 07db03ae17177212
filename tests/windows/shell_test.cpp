// Command lines for programs the shell starts, checked against Windows' own reading of them
// (CommandLineToArgvW), and batch files run through cmd.exe from folders with hostile names.

#include "platform/windows/windows_shell.h"

#include <gtest/gtest.h>
#include <windows.h>
// (after windows.h, which it needs)
#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/base/windows_text.h"
#include "platform/windows/command_line.h"
#include "tests/support/temp_dir.h"

namespace velmora::windows_platform {
namespace {

namespace fs = std::filesystem;
using velmora::testing::TempDir;

// How the started program reads its command line back (the program name first).
std::vector<std::wstring> readBack(const std::wstring& parameters) {
  const std::wstring line = L"program.exe " + parameters;
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(line.c_str(), &argc);
  std::vector<std::wstring> args;
  for (int i = 1; argv && i < argc; ++i) args.emplace_back(argv[i]);
  if (argv) ::LocalFree(argv);
  return args;
}

// Paths and arguments that a careless quoting would cut or change.
const std::vector<std::string> kHostile = {
    "C:\\Program Files\\Velmora\\скрипт.ps1",
    "C:\\a & b\\x.ps1",
    "C:\\a^b\\^^\\x.ps1",
    "C:\\100%\\%PATH%\\x.ps1",
    "он сказал \"да\"",
    "\"",
    "\\\"",
    "C:\\trailing\\",
    "C:\\trailing space\\",
    "a\\\\\"b",
    "",
    "tab\there",
    "semi;colon,comma=equals",
    "(скобки) <угол> |труба| !восклицание!",
};

TEST(QuoteArgument, EveryHostileArgumentReadsBackUnchanged) {
  for (const std::string& arg : kHostile) {
    SCOPED_TRACE(arg);
    const auto back = readBack(QuoteArgument(windows::Widen(arg)));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(windows::Narrow(back[0]), arg);
  }
}

TEST(QuoteArgument, PlainArgumentStaysBare) {
  EXPECT_EQ(QuoteArgument(L"-NoProfile"), L"-NoProfile");
  EXPECT_EQ(QuoteArgument(L"C:\\dir\\file.txt"), L"C:\\dir\\file.txt");
  EXPECT_EQ(QuoteArgument(L""), L"\"\"");
  EXPECT_EQ(QuoteArgument(L"a b\\"), L"\"a b\\\\\"");
}

TEST(JoinArguments, AllTogetherReadBackAsTheSameList) {
  const auto back = readBack(JoinArguments(kHostile));
  ASSERT_EQ(back.size(), kHostile.size());
  for (std::size_t i = 0; i < kHostile.size(); ++i) EXPECT_EQ(windows::Narrow(back[i]), kHostile[i]) << i;
}

TEST(LaunchFor, PowerShellScriptIsTheSystemsPowerShellWithTheFileAsOneArgument) {
  for (const std::string& path : kHostile) {
    SCOPED_TRACE(path);
    auto launch = LaunchFor("powershell.exe", {"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden",
                                               "-File", path});
    ASSERT_TRUE(launch) << launch.error().message;
    EXPECT_TRUE(launch->program.ends_with(L"\\WindowsPowerShell\\v1.0\\powershell.exe")) << windows::Narrow(launch->program);
    EXPECT_TRUE(fs::path(launch->program).is_absolute());
    const auto back = readBack(launch->parameters);
    ASSERT_EQ(back.size(), 7u);
    EXPECT_EQ(back[5], L"-File");
    EXPECT_EQ(windows::Narrow(back[6]), path);
  }
}

// Batch files as cmd.exe must receive them: each row the path and the parameters expected,
// or the refusal.
TEST(BatchParameters, HostilePathsAreQuotedForCmdOrRefused) {
  struct Row {
    std::string path;
    bool accepted;
  };
  const Row rows[] = {
      {"C:\\Scripts\\plain.bat", true},
      {"C:\\My Scripts\\с пробелами.cmd", true},
      {"C:\\a & b\\run&calc.bat", true},
      {"C:\\a^b\\caret^^.bat", true},
      {"C:\\(x86) <dir> |pipe|\\!bang!.bat", true},
      {"C:\\it's\\ok.bat", true},
      {"C:\\100%\\x.bat", false},
      {"C:\\%PATH%\\x.bat", false},
      {"C:\\quote\"\\x.bat", false},
      {"C:\\line\nbreak\\x.bat", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto parameters = BatchParameters(row.path);
    if (!row.accepted) {
      ASSERT_FALSE(parameters);
      EXPECT_TRUE(parameters.error().message.starts_with("не удалось запустить ")) << parameters.error().message;
      continue;
    }
    ASSERT_TRUE(parameters) << parameters.error().message;
    // cmd /s takes off the outer pair; what stays is the path alone inside its own quotes.
    EXPECT_EQ(*parameters, L"/d /s /v:off /c \"\"" + windows::Widen(row.path) + L"\"\"");
  }
  // The arguments follow the same rules.
  EXPECT_EQ(BatchParameters("C:\\s\\x.bat", {"a & b", ""}).value(), L"/d /s /v:off /c \"\"C:\\s\\x.bat\" \"a & b\" \"\"\"");
  EXPECT_FALSE(BatchParameters("C:\\s\\x.bat", {"50%"}));
}

TEST(LaunchFor, CmdRunsOnlyBatchFilesInTheSafeFormAndIsTheSystemsOwn) {
  auto script = LaunchFor("cmd.exe", {"/c", "C:\\a & b\\x.bat"});
  ASSERT_TRUE(script);
  EXPECT_TRUE(fs::path(script->program).is_absolute());
  EXPECT_TRUE(script->program.ends_with(L"\\cmd.exe"));
  EXPECT_EQ(script->parameters, L"/d /s /v:off /c \"\"C:\\a & b\\x.bat\"\"");
  auto refused = LaunchFor("CMD.EXE", {"/C", "C:\\50%\\x.CMD"});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("%"), std::string::npos);
  // A batch file named as the program goes the same way, its arguments under the same rules
  // (the shell would hand them to cmd unquoted).
  auto direct = LaunchFor("C:\\s\\x.Bat", {"a & b", "c^d"});
  ASSERT_TRUE(direct);
  EXPECT_TRUE(direct->program.ends_with(L"\\cmd.exe"));
  EXPECT_EQ(direct->parameters, L"/d /s /v:off /c \"\"C:\\s\\x.Bat\" \"a & b\" \"c^d\"\"");
  EXPECT_FALSE(LaunchFor("C:\\s\\x.cmd", {"%USERPROFILE%"}));
  // Anything else the user typed for cmd is passed as typed.
  EXPECT_EQ(LaunchFor("cmd.exe", {"/k", "dir"}).value().parameters, L"/k dir");
  // A bare program name other than the two is left to the shell's search.
  EXPECT_EQ(LaunchFor("notepad.exe", {"a b"}).value().program, L"notepad.exe");
  EXPECT_FALSE(LaunchFor("x.exe", {std::string("a\0b", 3)}));
}

bool waitForFile(const fs::path& path) {
  for (int i = 0; i < 200; ++i) {
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Runs real batch files, through the same StartHidden as the scripts folder, from folders
// whose names would run commands if cmd read them unquoted. Each script writes a marker beside
// itself; the folder "payload" appears only if a name was read as a command.
TEST(WindowsShell, BatchFilesRunFromHostileFoldersAndNothingElseRuns) {
  TempDir dir;
  const std::vector<std::wstring> folders = {
      L"plain", L"with blanks", L"a & mkdir payload & b", L"caret^^ (x86)", L"bang!x!", L"с пробелами",
  };
  WindowsShell shell;
  for (const std::wstring& folder : folders) {
    SCOPED_TRACE(windows::Narrow(folder));
    const fs::path here = dir.path() / folder;
    fs::create_directories(here);
    const fs::path script = here / L"run & mkdir payload.bat";
    velmora::testing::WriteFile(script, "@echo off\r\necho ran>\"%~dp0marker.txt\"\r\n");
    ASSERT_TRUE(shell.StartHidden("cmd.exe", {"/c", windows::Narrow(script.wstring())}));
    EXPECT_TRUE(waitForFile(here / L"marker.txt")) << "the script did not run";
    // Named as the program, with an argument that would run a command if cmd read it bare.
    fs::remove(here / L"marker.txt");
    ASSERT_TRUE(shell.StartHidden(windows::Narrow(script.wstring()), {"x & mkdir payload"}));
    EXPECT_TRUE(waitForFile(here / L"marker.txt")) << "the script did not run as the program";
    std::error_code ec;
    EXPECT_FALSE(fs::exists(here / L"payload", ec));
    EXPECT_FALSE(fs::exists(dir.path() / L"payload", ec));
  }
  // The working folder of the test, where an unquoted "mkdir payload" would run.
  std::error_code ec;
  EXPECT_FALSE(fs::exists(fs::current_path() / L"payload", ec));
}

TEST(WindowsShell, MissingFileIsRefusedWithTheShellsCode) {
  TempDir dir;
  const std::string missing = windows::Narrow((dir.path() / L"нет такого.txt").wstring());
  WindowsShell shell;
  const Status opened = shell.Open(missing);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().message.starts_with("не удалось открыть \"")) << opened.error().message;
  EXPECT_TRUE(opened.error().message.ends_with("(код 2)")) << opened.error().message;
}

}  // namespace
}  // namespace velmora::windows_platform
