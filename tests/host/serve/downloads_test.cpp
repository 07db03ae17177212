#include "host/serve/downloads.h"

#include <sys/stat.h>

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

}  // namespace
}  // namespace velmora::serve
