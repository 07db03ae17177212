// Runs the velmora program with a temporary data folder and temporary XDG_DATA_HOME and HOME,
// so the real user's data is never touched.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "tests/host/child_env.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using velmora::testing::ExecArray;
using velmora::testing::IsolatedEnvironment;
using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A `velmora --serve` left running while the test runs others beside it; stopped with SIGTERM
// (or killed, as a crash would end it) by the test, else when the object goes.
class RunningServe {
 public:
  RunningServe(const fs::path& root, const fs::path& dataDir) : out_(root / ("serve-" + dataDir.filename().string())) {
    std::vector<std::string> envStrings = IsolatedEnvironment(root);
    std::vector<char*> envp = ExecArray(envStrings);
    std::vector<std::string> argStrings{VELMORA_BINARY, "--serve", "--port", "0", "--data-dir", dataDir.string()};
    std::vector<char*> argv = ExecArray(argStrings);
    WriteFile(out_, "");
    pid_ = ::fork();
    if (pid_ == 0) {
      if (!std::freopen(out_.c_str(), "w", stdout)) ::_exit(127);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~RunningServe() { (void)End(SIGTERM); }
  RunningServe(const RunningServe&) = delete;
  RunningServe& operator=(const RunningServe&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  // Whether it printed its address (start-up done) within 30 s.
  bool Serving() {
    for (int i = 0; i < 3000; ++i) {
      if (ReadFile(out_).find('\n') != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Sends the signal and returns the exit code (-1 when ended by a signal).
  int End(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  fs::path out_;
  pid_t pid_ = -1;
};

class VelmoraRun : public ::testing::Test {
 protected:
  [[nodiscard]] fs::path dataDir() const { return tmp.path() / "data"; }

  // Runs the program with the arguments in an environment isolated in the temporary folder.
  // A run that gets as far as serving (its first line of output, the address) has done all
  // of start-up; it is then stopped with SIGTERM, as a user stops browser mode.
  Outcome run(const std::vector<std::string>& args, const std::string& program = VELMORA_BINARY) {
    std::vector<std::string> envStrings = IsolatedEnvironment(tmp.path());
    std::vector<char*> envp = ExecArray(envStrings);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv = ExecArray(argStrings);

    const std::string outPath = tmp.file("stdout"), errPath = tmp.file("stderr");
    // The address of an earlier run must not pass for this one's.
    WriteFile(outPath, "");
    WriteFile(errPath, "");
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr)) ::_exit(127);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    int status = 0;
    bool stopped = std::ranges::find(args, "--serve") == args.end();  // nothing to stop
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (!stopped && ReadFile(outPath).find('\n') != std::string::npos) {
        ::kill(pid, SIGTERM);
        stopped = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outPath), ReadFile(errPath)};
  }

  // The whole start-up on the data folder, in browser mode (the desktop window needs a
  // display; its own tests run on a private one).
  Outcome runOnData() { return run({"--serve", "--data-dir", dataDir().string()}); }

  TempDir tmp;
};

// Every row of the profiles table, read without changing the database.
std::string profileRows(const fs::path& db) {
  sqlite3* conn = nullptr;
  std::string rows;
  if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn, "SELECT id, name FROM profiles ORDER BY id", -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW)
        rows += std::to_string(sqlite3_column_int64(stmt, 0)) + "|" +
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)) + "\n";
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(conn);
  return rows;
}

// Runs SQL on a database outside the program; the first column of the last row it returns, or
// the error's text in angle brackets.
std::string sql(const fs::path& db, const std::string& text) {
  sqlite3* conn = nullptr;
  std::string result;
  if (sqlite3_open(db.c_str(), &conn) != SQLITE_OK) return "<open>";
  sqlite3_stmt* stmt = nullptr;
  const char* tail = text.c_str();
  while (tail && *tail) {
    if (sqlite3_prepare_v2(conn, tail, -1, &stmt, &tail) != SQLITE_OK) {
      result = std::string("<") + sqlite3_errmsg(conn) + ">";
      break;
    }
    if (!stmt) break;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* value = sqlite3_column_text(stmt, 0);
      result = value ? reinterpret_cast<const char*>(value) : "";
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(conn);
  return result;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(VelmoraRun, VersionHelpAndUnknownOptions) {
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("Velmora ") + VELMORA_VERSION + "\n");

  const Outcome help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--data-dir"), std::string::npos) << help.out;

  for (const auto& args : std::vector<std::vector<std::string>>{{"--frobnicate"}, {"stray"}, {"--data-dir"}}) {
    const Outcome bad = run(args);
    EXPECT_EQ(bad.exitCode, 2) << args[0];
    EXPECT_TRUE(bad.out.empty()) << args[0];
    EXPECT_NE(bad.err.find("--data-dir"), std::string::npos) << bad.err;
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "xdg"));
}

TEST_F(VelmoraRun, PortBelongsToBrowserMode) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad{
      {{"--port", "8080"}, "параметр --port действует только вместе с --serve"},
      {{"--serve", "--port", "70000"}, "неверный порт --port: 70000"},
      {{"--serve", "--port=x"}, "неверный порт --port: x"},
      {{"--serve", "--port"}, "у параметра --port нет значения"},
  };
  for (const auto& [args, message] : bad) {
    const Outcome outcome = run(args);
    EXPECT_EQ(outcome.exitCode, 2) << args.back();
    EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
  }
  EXPECT_NE(run({"--help"}).out.find("--serve"), std::string::npos);
}

TEST_F(VelmoraRun, FirstRunFillsAnEmptyFolderAndASecondRunChangesNothing) {
  const Outcome first = runOnData();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  for (const char* name : {"config.json", "panel.db", "requisites.db", "log.txt"})
    EXPECT_TRUE(fs::is_regular_file(dataDir() / name)) << name;
  EXPECT_TRUE(fs::is_directory(dataDir() / "templates"));
  const std::string log = ReadFile(dataDir() / "log.txt");
  // The start, and whether this year or the next is answered from the Labour Code for want of data.
  EXPECT_TRUE(std::regex_match(
      log, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d INFO  запуск Velmora\n)"
                      R"((\d{4}/\d\d/\d\d \d\d:\d\d:\d\d INFO  календарь на \d{4} год предварительный: праздники по ТК РФ, )"
                      R"(переносы ещё не утверждены\n)*)")))
      << log;
  EXPECT_TRUE(first.err.empty()) << first.err;

  const std::string config = ReadFile(dataDir() / "config.json");
  const std::string profiles = profileRows(dataDir() / "panel.db");
  ASSERT_FALSE(profiles.empty());

  const Outcome second = runOnData();
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(ReadFile(dataDir() / "config.json"), config);
  EXPECT_EQ(profileRows(dataDir() / "panel.db"), profiles);
  EXPECT_EQ(count(ReadFile(dataDir() / "log.txt"), "запуск Velmora"), 2u);
  EXPECT_FALSE(fs::exists(tmp.path() / "xdg"));
}

TEST_F(VelmoraRun, BrokenConfigIsLoggedAndLeftForTheUser) {
  fs::create_directories(dataDir());
  WriteFile(dataDir() / "config.json", R"({"settings": {"theme": "light"},})");
  const Outcome outcome = runOnData();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dataDir() / "config.json"), R"({"settings": {"theme": "light"},})");
  const std::string log = ReadFile(dataDir() / "log.txt");
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ERROR config\.json: .+ \(использованы значения по умолчанию\)\n)")))
      << log;
}

TEST_F(VelmoraRun, DatabaseThatIsNotADatabaseStopsStartUpUntouched) {
  fs::create_directories(dataDir());
  const std::string garbage(4096, 'x');
  WriteFile(dataDir() / "panel.db", garbage);
  const Outcome outcome = runOnData();
  EXPECT_NE(outcome.exitCode, 0);
  EXPECT_EQ(ReadFile(dataDir() / "panel.db"), garbage);
  const std::string log = ReadFile(dataDir() / "log.txt");
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\d\d:\d\d:\d\d ERROR panel\.db: file is not a database\n)"))) << log;
}

TEST_F(VelmoraRun, LegacyRulesBecomeTracksOnceAndAFailedConversionIsLoggedAndRetried) {
  ASSERT_EQ(runOnData().exitCode, 0);
  const fs::path db = dataDir() / "panel.db";
  EXPECT_EQ(sql(db, "SELECT value FROM kv WHERE key = 'rules_to_tracks'"), "1");
  sql(db,
      "DELETE FROM kv WHERE key = 'rules_to_tracks';"
      "INSERT INTO rules(profile_id, name, period_months, created_at) VALUES(1, 'Проверка', 3, '2024-01-01');"
      "INSERT INTO rules(profile_id, name, period_months, created_at) VALUES(1, ' ', 3, '2024-01-01');");

  const Outcome failed = runOnData();
  EXPECT_EQ(failed.exitCode, 0) << failed.err;
  EXPECT_TRUE(std::regex_search(
      ReadFile(dataDir() / "log.txt"),
      std::regex(R"(\d\d:\d\d:\d\d ERROR миграция правил в сроки: название срока не может быть пустым\n)")))
      << ReadFile(dataDir() / "log.txt");
  EXPECT_EQ(sql(db, "SELECT COUNT(*) FROM tracks"), "0");

  sql(db, "UPDATE rules SET name = 'Отчёт' WHERE name = ' '");
  ASSERT_EQ(runOnData().exitCode, 0);
  ASSERT_EQ(runOnData().exitCode, 0);
  EXPECT_EQ(sql(db, "SELECT group_concat(name, '|') FROM (SELECT name FROM tracks ORDER BY id)"),
            "Проверка|Отчёт");
  EXPECT_EQ(count(ReadFile(dataDir() / "log.txt"), "ERROR"), 1u);
}

TEST_F(VelmoraRun, CalendarIsSeededAndABrokenFileIsLoggedAndKept) {
  ASSERT_EQ(runOnData().exitCode, 0);
  const fs::path calendar = dataDir() / "calendar-РФ.json";
  EXPECT_NE(ReadFile(calendar).find("\"2026\""), std::string::npos) << ReadFile(calendar);

  WriteFile(calendar, "{\"years\": ");
  const Outcome outcome = runOnData();
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(ReadFile(calendar), "{\"years\": ");
  const std::string log = ReadFile(dataDir() / "log.txt");
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\d\d:\d\d:\d\d ERROR календарь: .+ \(праздники по ТК РФ\)\n)")))
      << log;
}

// The desktop window on a machine without a display: start-up runs up to the window, then
// the program says why it cannot go on and ends with an error.
TEST_F(VelmoraRun, WithoutADisplayTheDesktopRunEndsWithAClearError) {
#if !VELMORA_HAVE_DESKTOP
  GTEST_SKIP() << "built without the desktop window";
#endif
  fs::create_directories(tmp.path() / "xdg-runtime");
  fs::permissions(tmp.path() / "xdg-runtime", fs::perms::owner_all);
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const Outcome outcome = run({"--data-dir", dataDir().string()});
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(fs::is_regular_file(dataDir() / "panel.db"));
  const std::string log = ReadFile(dataDir() / "log.txt");
  EXPECT_NE(log.find("ERROR нет дисплея: окно открыть не удалось (DISPLAY=не задан)"), std::string::npos) << log;
}

// The desktop program runs browser mode as the program beside it; copied alone, it says what
// it could not start and touches no data.
TEST_F(VelmoraRun, BrowserModeWithoutItsProgramSaysSoAndTouchesNothing) {
#if !VELMORA_HAVE_DESKTOP
  GTEST_SKIP() << "without the desktop window browser mode is the program itself";
#endif
  const fs::path alone = tmp.path() / "alone";
  fs::create_directories(alone);
  fs::copy_file(VELMORA_BINARY, alone / "velmora");
  const Outcome outcome = run({"--serve", "--data-dir", dataDir().string()}, (alone / "velmora").string());
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("velmora: браузерный режим: не удалось запустить " + (alone / "velmora-serve").string() +
                             ": No such file or directory"),
            std::string::npos)
      << outcome.err;
  EXPECT_FALSE(fs::exists(dataDir()));
}

TEST_F(VelmoraRun, UncreatableDataFolderEndsBeforeAnyLogExists) {
  WriteFile(tmp.path() / "file", "x");
  const Outcome outcome = run({"--serve", "--data-dir", (tmp.path() / "file" / "data").string()});
  EXPECT_NE(outcome.exitCode, 0);
  EXPECT_TRUE(std::regex_search(outcome.err, std::regex(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ERROR каталог данных: )")))
      << outcome.err;
  EXPECT_FALSE(fs::exists(tmp.path() / "xdg"));
}

TEST_F(VelmoraRun, OlderInstallationIsCarriedIntoANewDataFolder) {
  const fs::path legacy = tmp.path() / "xdg" / "Velmora";
  fs::create_directories(legacy);
  ASSERT_EQ(runOnData().exitCode, 0);  // makes a real database to carry over
  fs::copy_file(dataDir() / "panel.db", legacy / "panel.db");
  WriteFile(legacy / "config.json", R"({"settings": {"theme": "sunset"}})");
  fs::remove_all(dataDir());

  ASSERT_EQ(runOnData().exitCode, 0);
  EXPECT_EQ(ReadFile(dataDir() / "config.json"), R"({"settings": {"theme": "sunset"}})");
  EXPECT_EQ(profileRows(dataDir() / "panel.db"), profileRows(legacy / "panel.db"));
}

// One program per data folder: a second browser mode, and a desktop copy, on the folder of a
// running browser mode end at once with a message naming the folder, before they read or write
// anything there (the log included); on another folder both run.
TEST_F(VelmoraRun, ASecondProgramOnTheSameDataFolderIsRefused) {
  RunningServe first(tmp.path(), dataDir());
  ASSERT_TRUE(first.Serving());
  const std::string log = ReadFile(dataDir() / "log.txt");
  const std::string config = ReadFile(dataDir() / "config.json");
  const std::string refusal = "Каталог данных " + dataDir().string() + " уже открыт другой запущенной копией Velmora";

  const Outcome serve = runOnData();
  EXPECT_EQ(serve.exitCode, 1);
  EXPECT_EQ(serve.out, "") << "the second browser mode served";
  EXPECT_NE(serve.err.find(refusal), std::string::npos) << serve.err;

#if VELMORA_HAVE_DESKTOP
  // The desktop copy (its own runtime folder is free, so its single-instance check passes);
  // with no display it says so on the standard error stream only.
  fs::create_directories(tmp.path() / "xdg-runtime");
  fs::permissions(tmp.path() / "xdg-runtime", fs::perms::owner_all);
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const Outcome desktop = run({"--data-dir", dataDir().string()});
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(desktop.exitCode, 1);
  EXPECT_NE(desktop.err.find(refusal), std::string::npos) << desktop.err;
  EXPECT_EQ(desktop.err.find("нет дисплея"), std::string::npos) << desktop.err;
#endif
  EXPECT_EQ(ReadFile(dataDir() / "log.txt"), log);
  EXPECT_EQ(ReadFile(dataDir() / "config.json"), config);

  // Another folder is another program's.
  RunningServe other(tmp.path(), tmp.path() / "other");
  EXPECT_TRUE(other.Serving());
  EXPECT_EQ(other.End(SIGTERM), 0);
  EXPECT_EQ(first.End(SIGTERM), 0);
  // The folder is free again once its program has ended, also when it was killed.
  RunningServe killed(tmp.path(), dataDir());
  ASSERT_TRUE(killed.Serving());
  killed.End(SIGKILL);
  EXPECT_EQ(runOnData().exitCode, 0);
}

// Browser mode keeps its download spool in the user's runtime folder; a run that was killed
// leaves it behind, and the next run removes it.
TEST_F(VelmoraRun, TheDownloadSpoolOfAKilledRunIsRemovedByTheNext) {
  const fs::path runtime = tmp.path() / "xdg-runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const auto spools = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(runtime))
      if (e.path().filename().string().starts_with("velmora-downloads-")) names.push_back(e.path().filename());
    return names;
  };

  RunningServe crashed(tmp.path(), dataDir());
  ASSERT_TRUE(crashed.Serving());
  const std::string prefix = "velmora-downloads-" + std::to_string(crashed.pid()) + "-";
  const auto left = spools();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(prefix)) << left[0];
  crashed.End(SIGKILL);
  EXPECT_EQ(spools(), left) << "nobody removes it while no program runs";

  RunningServe next(tmp.path(), dataDir());
  ASSERT_TRUE(next.Serving());
  const auto now = spools();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_TRUE(now[0].starts_with("velmora-downloads-" + std::to_string(next.pid()) + "-")) << now[0];
  EXPECT_EQ(next.End(SIGTERM), 0);
  EXPECT_TRUE(spools().empty()) << "a clean end removes its own";
}

}  // namespace
}  // namespace velmora
