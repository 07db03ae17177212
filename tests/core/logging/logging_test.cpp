#include "core/logging/logging.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace velmora::logging {
namespace {

using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;
using namespace std::chrono;

const LocalTime kMorning{Date{year(2024), month(3), day(5)}, 7, 4, 9};

// An anonymous pipe to stand for the fallback stream (Windows' C runtime calls it _pipe).
int openPipe(int fds[2]) {
#ifdef _WIN32
  return ::_pipe(fds, 4096, _O_BINARY);
#else
  return ::pipe(fds);
#endif
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(FormatLineTest, PrefixLevelAndSingleLineEnd) {
  struct Case {
    Level level;
    const char* message;
    const char* want;
  };
  const Case cases[] = {
      {Level::Error, "panel.db: file is not a database", "2024/03/05 07:04:09 ERROR panel.db: file is not a database\n"},
      {Level::Info, "запуск Velmora", "2024/03/05 07:04:09 INFO  запуск Velmora\n"},
      {Level::Info, "already ended\n", "2024/03/05 07:04:09 INFO  already ended\n"},
      {Level::Error, "", "2024/03/05 07:04:09 ERROR \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLine(kMorning, c.level, c.message), c.want);
}

// Entries before Open go to the fallback stream; Open appends to what the file already holds.
TEST(LogTest, FallbackUntilOpenThenAppendsToTheFile) {
  TempDir tmp;
  int pipeFds[2];
  ASSERT_EQ(openPipe(pipeFds), 0);
  FixedClock clock(kMorning);
  {
    Log log(clock, pipeFds[1]);
    log.Write(Level::Error, "каталог данных: mkdir /x: Permission denied");

    auto failed = log.Open(tmp.file("missing/log.txt"));
    EXPECT_FALSE(failed);
    log.Write(Level::Info, "still on the fallback");

    WriteFile(tmp.path() / "log.txt", "earlier line\n");
    ASSERT_TRUE(log.Open(tmp.file("log.txt")));
    log.Write(Level::Info, "запуск Velmora");
  }
  ::close(pipeFds[1]);
  std::string early(4096, '\0');
  early.resize(static_cast<std::size_t>(::read(pipeFds[0], early.data(), early.size())));
  ::close(pipeFds[0]);

  EXPECT_EQ(early,
            "2024/03/05 07:04:09 ERROR каталог данных: mkdir /x: Permission denied\n"
            "2024/03/05 07:04:09 INFO  still on the fallback\n");
  EXPECT_EQ(ReadFile(tmp.path() / "log.txt"), "earlier line\n2024/03/05 07:04:09 INFO  запуск Velmora\n");
}

TEST(LogTest, NewFileIsReadableByAll) {
  VELMORA_SKIP_ON_WINDOWS("POSIX permission bits");
  TempDir tmp;
  FixedClock clock(kMorning);
  const mode_t oldMask = ::umask(0);
  Log log(clock);
  ASSERT_TRUE(log.Open(tmp.file("log.txt")));
  ::umask(oldMask);
  struct stat st {};
  ASSERT_EQ(::stat(tmp.file("log.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(LogTest, EntriesFromManyThreadsNeverInterleave) {
  TempDir tmp;
  SystemClock clock;
  Log log(clock, 2, std::size_t{64} << 20);  // no rotation within the 12 MB written here
  ASSERT_TRUE(log.Open(tmp.file("log.txt")));
  constexpr int kThreads = 8;
  constexpr int kEntries = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      // Long messages make a torn write likely if entries were not written whole.
      const std::string body(5000, static_cast<char>('a' + t));
      for (int i = 0; i < kEntries; ++i) log.Write(i % 2 ? Level::Info : Level::Error, body);
    });
  }
  for (auto& th : threads) th.join();

  const auto all = lines(ReadFile(tmp.path() / "log.txt"));
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEntries));
  const std::regex prefix(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (ERROR|INFO ) )");
  for (const auto& line : all) {
    ASSERT_EQ(line.size(), 26u + 5000u) << line.substr(0, 40);
    ASSERT_TRUE(std::regex_match(line.substr(0, 26), prefix)) << line.substr(0, 40);
    ASSERT_EQ(line.find_first_not_of(line[26], 26), std::string::npos) << line.substr(0, 40);
  }
}

// The process's log: stderr before Init, the file after it, with fmt formatting.
TEST(ProcessLogTest, WritesToStderrBeforeInitAndToTheFileAfter) {
  TempDir tmp;
  ::testing::internal::CaptureStderr();
  Errorf("каталог данных: {}", "нет доступа");
  const std::string early = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(early, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d ERROR каталог данных: нет доступа\n)")))
      << early;

  ASSERT_TRUE(Init(tmp.file("log.txt")));
  Infof("запуск {}", "Velmora");
  Errorf("panel.db: {} ({})", "file is not a database", 26);
  const auto written = lines(ReadFile(tmp.path() / "log.txt"));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_TRUE(written[0].ends_with(" INFO  запуск Velmora")) << written[0];
  EXPECT_TRUE(written[1].ends_with(" ERROR panel.db: file is not a database (26)")) << written[1];
}

// Whatever a message holds, its entry stays one line: control characters are escaped, a
// single final line end is dropped as before.
TEST(FormatLineTest, ControlCharactersEscaped) {
  struct Case {
    std::string message;
    const char* want;
  };
  const Case cases[] = {
      {"two\nlines", "two\\nlines"},
      {"forged\n2024/03/05 07:04:09 INFO  entry\n", "forged\\n2024/03/05 07:04:09 INFO  entry"},
      {"tab\there\r", "tab\\there\\r"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"двойной\n\n", "двойной\\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatLine(kMorning, Level::Info, c.message), std::string("2024/03/05 07:04:09 INFO  ") + c.want + "\n")
        << c.message;
}

// Long texts are cut by characters, never inside one, and marked.
TEST(CutValueTest, CutsPastTheLimitOnACharacterBoundary) {
  EXPECT_EQ(CutValue(std::string(kMaxValueChars, 'a')), std::string(kMaxValueChars, 'a'));
  EXPECT_EQ(CutValue(std::string(kMaxValueChars + 1, 'a')), std::string(kMaxValueChars, 'a') + "…");

  std::string cyrillic;
  for (std::size_t i = 0; i < kMaxValueChars + 100; ++i) cyrillic += "ж";
  const std::string cut = CutValue(cyrillic);
  EXPECT_EQ(cut.size(), kMaxValueChars * 2 + std::string("…").size());
  EXPECT_TRUE(cut.starts_with(cyrillic.substr(0, kMaxValueChars * 2)));

  // A four-byte character straddling the limit is kept whole or dropped whole.
  const std::string mixed = std::string(kMaxValueChars - 1, 'a') + "😀😀";
  EXPECT_EQ(CutValue(mixed), std::string(kMaxValueChars - 1, 'a') + "😀…");
}

// Errorf and Infof cut each text argument; numbers and the format text stay as they are.
TEST(CutValueTest, FormattedEntriesCutTextArgumentsOnly) {
  const std::string huge(100'000, 'x');
  const std::string line = detail::format<const std::string&, long long>("вызов: {} ({})", huge, 12345678901234LL);
  EXPECT_EQ(line, "вызов: " + std::string(kMaxValueChars, 'x') + "… (12345678901234)");
}

// A file about to pass the limit moves to log.1.txt (replacing an older one) and a new
// log.txt starts; no entry is lost or torn, and a reopened file counts what it holds.
TEST(LogTest, RotatesAtTheLimitKeepingOnePreviousFile) {
  TempDir tmp;
  FixedClock clock(kMorning);
  const std::string logPath = tmp.file("log.txt");
  const std::string body(200, 'r');  // 227-byte lines
  const std::size_t lineSize = FormatLine(kMorning, Level::Info, body).size();
  const std::size_t perFile = kRotateBytes / lineSize;
  {
    Log log(clock);
    ASSERT_TRUE(log.Open(logPath));
    for (std::size_t i = 0; i < perFile + 10; ++i) log.Write(Level::Info, body);
  }
  ASSERT_TRUE(std::filesystem::exists(tmp.path() / "log.1.txt"));
  EXPECT_EQ(lines(ReadFile(tmp.path() / "log.1.txt")).size(), perFile);
  EXPECT_LE(std::filesystem::file_size(tmp.path() / "log.1.txt"), kRotateBytes);
  EXPECT_EQ(lines(ReadFile(logPath)).size(), 10u);

  {
    // Reopened, the file's 10 lines count towards the limit.
    Log log(clock);
    ASSERT_TRUE(log.Open(logPath));
    for (std::size_t i = 0; i < perFile - 10; ++i) log.Write(Level::Error, body);
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "log.2.txt"));
    EXPECT_EQ(lines(ReadFile(logPath)).size(), perFile);
    // Longer than a full file's spare room, which is less than one of its lines.
    log.Write(Level::Error, "third " + body);
  }
  const auto previous = lines(ReadFile(tmp.path() / "log.1.txt"));
  ASSERT_EQ(previous.size(), perFile);
  EXPECT_TRUE(previous.front().find(" INFO  ") != std::string::npos);
  EXPECT_TRUE(previous.back().ends_with(" ERROR " + body));
  EXPECT_EQ(ReadFile(logPath), "2024/03/05 07:04:09 ERROR third " + body + "\n");
}

}  // namespace
}  // namespace velmora::logging
