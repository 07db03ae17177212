// Starting and opening on Linux with real processes: programs run detached in a session of
// their own and are reaped, a script's output reaches the log, and refusals carry the code.

#include "platform/linux/linux_shell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/app/commands.h"
#include "core/logging/logging.h"
#include "platform/linux/own_environment.h"
#include "platform/linux/spawn.h"
#include "tests/support/temp_dir.h"

namespace velmora::linux_platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

// Waits until the file holds `text` (the program writes it in its own time).
bool Eventually(const fs::path& file, const std::string& text) {
  // The steady clock keeps the ten-second limit independent of changes to the system time. The
  // whole file is read again on each round, and running out of time gives false, which the callers
  // turn into a failure that prints the log.
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) {
    if (ReadFile(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Waits for the program's end and gives one number in the shell's manner: the code of an ordinary
// exit, or 128 plus the signal's number. Ten seconds without an end count as a failure of the
// test.
int ExitOf(const Spawned& spawned) {
  EXPECT_EQ(spawned.exit.wait_for(10s), std::future_status::ready);
  return ExitCode(spawned.exit.get());
}

// No process of that id is left, not even a zombie waiting to be reaped.
bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(SpawnTest, ProgramsEndReapedWithTheirCode) {
  auto spawned = SpawnDetached({{"sh", "-c", "exit 7"}, ChildOutput::Discard, ""});
  ASSERT_TRUE(spawned);
  EXPECT_EQ(ExitOf(*spawned), 7);
  // This holds right after the future is ready only if the process was reaped before its end was
  // announced; a zombie would still answer kill with success.
  EXPECT_TRUE(Gone(spawned->pid));

  // Logged output has to be read while the program runs, so the code and the reaping are checked
  // for this mode as well.
  auto logged = SpawnDetached({{"sh", "-c", "echo x; exit 0"}, ChildOutput::Log, "проба"});
  ASSERT_TRUE(logged);
  EXPECT_EQ(ExitOf(*logged), 0);
  EXPECT_TRUE(Gone(logged->pid));
}

TEST(SpawnTest, TheCallerNeverWaitsForTheProgram) {
  auto spawned = SpawnDetached({{"sleep", "30"}, ChildOutput::Discard, ""});
  ASSERT_TRUE(spawned);
  // A zero wait that times out shows that the call returned while sleep was still running, with 30
  // seconds to go.
  EXPECT_EQ(spawned->exit.wait_for(0s), std::future_status::timeout);
  ::kill(spawned->pid, SIGTERM);
  // SIGTERM is 15 on Linux, so the expected number is 143.
  EXPECT_EQ(ExitOf(*spawned), 128 + SIGTERM);
  EXPECT_TRUE(Gone(spawned->pid));
}

TEST(SpawnTest, ArgumentsReachTheProgramAsTheyAre) {
  TempDir tmp;
  // The spaces, the semicolon and $(id) are part of one file name. A shell on the way would split
  // it into two commands, and no file of this exact name would appear.
  const std::string marker = tmp.file("a; touch pwned $(id)");
  auto spawned = SpawnDetached({{"touch", marker}, ChildOutput::Discard, ""});
  ASSERT_TRUE(spawned);
  EXPECT_EQ(ExitOf(*spawned), 0);
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_FALSE(fs::exists(tmp.path() / "pwned"));
}

// The panel's own GTK and WebKit settings stay in the panel; what the user set reaches the
// program, including a variable the panel would have set had the user not.
TEST(SpawnTest, AProgramGetsTheUsersEnvironmentWithoutThePanelsOwnSettings) {
  ::setenv("VELMORA_TEST_USER_SET", "user", 1);
  ::setenv("VELMORA_TEST_USER_FIRST", "user", 1);
  // The order matters: the user's variables are set above, before these calls, because
  // SetOwnVariable leaves a variable that already exists as it is and does not count it as the
  // panel's own.
  SetOwnVariable("VELMORA_TEST_OWN", "panel");
  SetOwnVariable("VELMORA_TEST_USER_FIRST", "panel");
  EXPECT_STREQ(std::getenv("VELMORA_TEST_OWN"), "panel");
  EXPECT_STREQ(std::getenv("VELMORA_TEST_USER_FIRST"), "user");

  TempDir tmp;
  const std::string out = tmp.file("env.txt");
  // With sh -c the argument after the script becomes $0, so the path reaches the redirection
  // without being pasted into the script's text.
  auto spawned = SpawnDetached({{"sh", "-c", "env > \"$0\"", out}, ChildOutput::Discard, ""});
  ASSERT_TRUE(spawned);
  EXPECT_EQ(ExitOf(*spawned), 0);
  const std::string env = ReadFile(out);
  EXPECT_NE(env.find("VELMORA_TEST_USER_SET=user\n"), std::string::npos);
  EXPECT_NE(env.find("VELMORA_TEST_USER_FIRST=user\n"), std::string::npos);
  // The bare name is searched for, so passing the variable on with an empty value would fail too.
  // PATH below shows that the environment was filtered, not emptied.
  EXPECT_EQ(env.find("VELMORA_TEST_OWN"), std::string::npos);
  EXPECT_NE(env.find("PATH="), std::string::npos);
}

TEST(SpawnTest, AProgramGetsItsOwnSessionNullInputAndNoneOfOurDescriptors) {
  TempDir tmp;
  const int leaked = ::open("/dev/null", O_RDONLY);  // without O_CLOEXEC on purpose
  ASSERT_GE(leaked, 0);
  // A fixed high number lets the script ask for it literally. dup2 never carries close-on-exec
  // over to the copy, so 57 stays open across exec unless the spawning code closes it.
  ASSERT_EQ(::dup2(leaked, 57), 57);
  // Field 6 of /proc/PID/stat is the session's id, which equals the process's own id only for a
  // session leader. The script writes three lines: leader or member, where descriptor 0 points,
  // and whether 57 exists. The extra "sh" among the arguments fills $0, which makes the output
  // path $1.
  const std::string script =
      "{ [ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ] && echo leader || echo member;"
      "  readlink /proc/$$/fd/0;"
      "  [ -e /proc/$$/fd/57 ] && echo leaked || echo closed; } > \"$1\"";
  auto spawned = SpawnDetached({{"sh", "-c", script, "sh", tmp.file("out")}, ChildOutput::Discard, ""});
  ::close(57);
  ::close(leaked);
  ASSERT_TRUE(spawned);
  EXPECT_EQ(ExitOf(*spawned), 0);
  EXPECT_EQ(ReadFile(tmp.path() / "out"), "leader\n/dev/null\nclosed\n");
}

TEST(SpawnTest, AProgramThatCannotStartReportsTheSystemsNumber) {
  TempDir tmp;
  WriteFile(tmp.path() / "plain.txt", "x");
  // The failure comes back from the call itself, not later as an exit code. A missing path and a
  // name not found in PATH both give ENOENT, a file without the execute bit gives EACCES, and an
  // empty command is treated as a missing program.
  EXPECT_EQ(SpawnDetached({{"/no/such/program"}, ChildOutput::Discard, ""}).error(), ENOENT);
  EXPECT_EQ(SpawnDetached({{"no-such-program-velmora"}, ChildOutput::Log, ""}).error(), ENOENT);
  EXPECT_EQ(SpawnDetached({{tmp.file("plain.txt")}, ChildOutput::Discard, ""}).error(), EACCES);
  EXPECT_EQ(SpawnDetached({{}, ChildOutput::Discard, ""}).error(), ENOENT);
}

class LinuxShellTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(logging::Init(log.string())); }

  TempDir tmp;
  // Declared after tmp because members are initialised in that order and the path is built from
  // it.
  fs::path log = tmp.path() / "log.txt";
  LinuxShell shell;
};

TEST_F(LinuxShellTest, AScriptFromTheScriptsFolderRunsDetachedIntoTheLog) {
  const fs::path scripts = tmp.path() / "scripts";
  fs::create_directories(scripts);
  // One line for each way output can arrive: standard output, standard error, and a last piece
  // without a line break that is only complete when the stream ends. The code 3 tells this end
  // from a plain success.
  WriteFile(scripts / "отчёт.sh", "echo \"строка один\"\necho ошибка >&2\nprintf 'без конца строки'\nexit 3\n");

  // The way the launcher runs it: confined, by kind, hidden.
  auto real = confineToScripts(scripts.string(), (scripts / "отчёт.sh").string());
  ASSERT_TRUE(real) << real.error().message;
  const ScriptLaunch launch = scriptLaunch(scriptKindOf(*real, false), *real);
  ASSERT_TRUE(shell.StartHidden(launch.program, launch.args));

  const std::string label = "скрипт " + *real + ": ";
  // The end is awaited first and the log then read once, which relies on the script's output being
  // logged before the line about its end.
  ASSERT_TRUE(Eventually(log, label + "завершён с кодом 3")) << ReadFile(log);
  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("INFO  " + label + "строка один\n"), std::string::npos) << text;
  EXPECT_NE(text.find(label + "ошибка\n"), std::string::npos) << text;
  EXPECT_NE(text.find(label + "без конца строки\n"), std::string::npos) << text;
}

TEST_F(LinuxShellTest, APythonScriptAndAnExecutableRunToo) {
  WriteFile(tmp.path() / "a.py", "print('из питона')\n");
  WriteFile(tmp.path() / "tool", "#!/bin/sh\necho 'сам по себе'\n");
  // The file is run directly through its #! line, so it needs the execute bit that WriteFile does
  // not give it.
  fs::permissions(tmp.path() / "tool", fs::perms::owner_all);
  ASSERT_TRUE(shell.StartHidden("python3", {tmp.file("a.py")}));
  ASSERT_TRUE(shell.StartHidden(tmp.file("tool"), {}));
  // The label names the script, not the interpreter: the last argument when there are arguments,
  // as for python3 here, else the program itself, as for the tool below.
  EXPECT_TRUE(Eventually(log, "скрипт " + tmp.file("a.py") + ": из питона")) << ReadFile(log);
  EXPECT_TRUE(Eventually(log, "скрипт " + tmp.file("tool") + ": сам по себе")) << ReadFile(log);
}

TEST_F(LinuxShellTest, AFloodOfOutputIsCutShort) {
  // The label names the last argument: here the name the inline script runs under.
  ASSERT_TRUE(shell.StartHidden("sh", {"-c", "yes строка | head -n 5000; exit 0", "поток"}));
  ASSERT_TRUE(Eventually(log, "скрипт поток: завершён с кодом 0")) << ReadFile(log).substr(0, 2000);
  const std::string text = ReadFile(log);
  std::size_t lines = 0;
  // The condition moves the position to the next match and ++at steps past its start, so no line
  // is counted twice. Of the 5000 lines written exactly kMaxLoggedLines may appear; the notice and
  // the line about the end come on top of them.
  for (std::size_t at = 0; (at = text.find("скрипт поток: строка\n", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, static_cast<std::size_t>(kMaxLoggedLines));
  EXPECT_NE(text.find("скрипт поток: дальнейший вывод не записывается"), std::string::npos);
}

TEST_F(LinuxShellTest, StartRefusalsCarryTheCode) {
  WriteFile(tmp.path() / "plain.txt", "x");
  auto missing = shell.Start("/no/such/program", {});
  ASSERT_FALSE(missing);
  // The code is the system's errno: 2 is ENOENT, and 13 below is EACCES.
  EXPECT_EQ(missing.error().message, "не удалось открыть \"/no/such/program\" (код 2)");
  auto denied = shell.Start(tmp.file("plain.txt"), {"x"});
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().message, "не удалось открыть \"" + tmp.file("plain.txt") + "\" (код 13)");
}

TEST_F(LinuxShellTest, OpeningWhatDoesNotExistFailsWithGiosCode) {
  const std::string missing = tmp.file("нет такого.docx");
  auto opened = shell.Open(missing);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "не удалось открыть \"" + missing + "\" (код 2)");
  EXPECT_EQ(shell.Open("").error().message, "не удалось открыть \"\" (код 2)");
  // The caller's message names only the target and the code; the command that was run is found in
  // the log.
  EXPECT_TRUE(Eventually(log, "gio open \"" + missing + "\": код 2"));
}

}  // namespace
}  // namespace velmora::linux_platform
