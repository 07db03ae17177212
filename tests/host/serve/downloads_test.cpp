#include "host/serve/downloads.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velmora::serve {
namespace {

namespace fs = std::filesystem;
using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

TEST(DownloadsTest, AFileIsFetchedOnceUnderItsSuggestedName) {
  TempDir tmp;
  auto downloads = Downloads::Create(tmp.path().string());
  ASSERT_TRUE(downloads) << downloads.error().message;
  auto target = (*downloads)->Reserve("журнал_ПОДФТ_2026-03-10.csv");
  ASSERT_TRUE(target);
  ASSERT_TRUE(target->shownAs.starts_with(Downloads::kPrefix));
  const std::string id = target->shownAs.substr(Downloads::kPrefix.size());
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(fs::path(target->path).filename(), id);

  // Reserved but not written yet: nothing to fetch, and the reservation is used up.
  auto unwritten = (*downloads)->Reserve("a.csv");
  EXPECT_FALSE((*downloads)->Take(unwritten->shownAs.substr(Downloads::kPrefix.size())));

  WriteFile(target->path, "csv");
  auto file = (*downloads)->Take(id);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name, "журнал_ПОДФТ_2026-03-10.csv");
  EXPECT_EQ(file->body, "csv");
  EXPECT_FALSE(fs::exists(target->path));
  EXPECT_FALSE((*downloads)->Take(id));
  EXPECT_FALSE((*downloads)->Take("../" + id));
}

TEST(DownloadsTest, TheSpoolIsPrivateBoundedAndRemovedAtTheEnd) {
  TempDir tmp;
  fs::path dir;
  {
    auto downloads = Downloads::Create(tmp.path().string());
    ASSERT_TRUE(downloads);
    std::vector<platform::SaveTarget> targets;
    for (std::size_t i = 0; i <= Downloads::kMaxPending; ++i) {
      targets.push_back(*(*downloads)->Reserve("f.csv"));
      WriteFile(targets.back().path, "x");
    }
    dir = fs::path(targets[0].path).parent_path();
    struct stat st{};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The oldest reservation was forgotten, with its file.
    EXPECT_FALSE(fs::exists(targets[0].path));
    EXPECT_FALSE((*downloads)->Take(targets[0].shownAs.substr(Downloads::kPrefix.size())));
    EXPECT_TRUE((*downloads)->Take(targets[1].shownAs.substr(Downloads::kPrefix.size())));
  }
  EXPECT_FALSE(fs::exists(dir));
}

// The id of a process that has ended (and been reaped), so that no process has it for now.
pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// A run that was killed never removes its spool: the next run does, when the folder's process
// is gone, and leaves alone what belongs to a live run or is not a spool folder at all.
TEST(DownloadsTest, SpoolsOfEndedRunsAreRemovedAtTheNextStart) {
  TempDir tmp;
  const auto spool = [&](pid_t pid, const std::string& tail = "AbC123") {
    return tmp.path() / ("velmora-downloads-" + std::to_string(pid) + "-" + tail);
  };
  const pid_t gone = endedProcess();
  const fs::path abandoned = spool(gone);
  fs::create_directories(abandoned / "inner");
  WriteFile(abandoned / "inner" / "file.csv", "x");
  // A process that runs: the test's parent (the test runner), and this process itself.
  const fs::path live = spool(::getppid());
  const fs::path own = spool(::getpid());
  // Not the spool's own form, and a link in its place (never followed, never removed).
  const fs::path odd = tmp.path() / ("velmora-downloads-" + std::to_string(gone) + "-toolongtail");
  const fs::path older = tmp.path() / "velmora-downloads-Xy12Zq";  // an older version's: owner unknown
  const fs::path other = tmp.path() / "unrelated";
  for (const auto& dir : {live, own, odd, older, other}) {
    fs::create_directories(dir);
    WriteFile(dir / "keep", "x");
  }
  const fs::path linked = spool(endedProcess(), "Link00");
  fs::create_directory_symlink(other, linked);

  auto downloads = Downloads::Create(tmp.path().string());
  ASSERT_TRUE(downloads) << downloads.error().message;
  EXPECT_FALSE(fs::exists(abandoned));
  for (const auto& dir : {live, own, odd, older, other}) EXPECT_TRUE(fs::exists(dir / "keep")) << dir;
  EXPECT_TRUE(fs::is_symlink(linked));
  // The new spool carries this process's id, for the run after it to judge.
  auto target = (*downloads)->Reserve("a.csv");
  ASSERT_TRUE(target);
  const std::string name = fs::path(target->path).parent_path().filename().string();
  EXPECT_TRUE(name.starts_with("velmora-downloads-" + std::to_string(::getpid()) + "-")) << name;
}

}  // namespace
}  // namespace velmora::serve
