#include "core/paths/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velmora::files {
namespace {

namespace fs = std::filesystem;
using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

// Windows keeps no POSIX permission bits (a file there is only read-only or not), so the
// modes are checked on Linux only; the rest of each test holds on both.
#ifdef _WIN32
#define EXPECT_MODE(path, mode) static_cast<void>(0)
#else
mode_t modeOf(const fs::path& p) {
  struct stat st {};
  ::stat(paths::Utf8Of(p).c_str(), &st);
  return st.st_mode & 0777;
}
#define EXPECT_MODE(path, mode) EXPECT_EQ(modeOf(path), mode)
#endif

// Sets the process's umask for one test so permission checks do not depend on the shell's.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() : oldMask_(::umask(022)) {}
  ~FilesTest() override { ::umask(oldMask_); }
  TempDir tmp;

 private:
  mode_t oldMask_;
};

TEST_F(FilesTest, MakeDirsCreatesParentsAndReportsAFileInTheWay) {
  const fs::path deep = tmp.path() / "a" / "b" / "c";
  ASSERT_TRUE(MakeDirs(paths::Utf8Of(deep)));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_MODE(tmp.path() / "a", 0755u);
  EXPECT_TRUE(MakeDirs(paths::Utf8Of(deep) + "/"));  // already there

  WriteFile(tmp.path() / "f", "x");
  auto blocked = MakeDirs(paths::Utf8Of(tmp.path() / "f" / "g"));
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message.rfind("mkdir " + paths::Utf8Of(tmp.path() / "f") + ": ", 0), 0u)
      << blocked.error().message;
}

TEST_F(FilesTest, ReadIfExistsTellsMissingFromUnreadable) {
  auto missing = ReadIfExists(tmp.file("none"));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());

  WriteFile(tmp.path() / "x", std::string("a\0b", 3));
  auto present = ReadIfExists(tmp.file("x"));
  ASSERT_TRUE(present && present->has_value());
  EXPECT_EQ(**present, std::string("a\0b", 3));

  fs::create_directories(tmp.path() / "dir");
  EXPECT_FALSE(ReadIfExists(tmp.file("dir")));
}

TEST_F(FilesTest, WriteAtomicReplacesWholeOrLeavesTheOldFile) {
  const std::string target = tmp.file("config.json");
  WriteFile(target, "old content that is longer than the new one");
  ASSERT_TRUE(WriteAtomic(target, "new", 0644));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_MODE(target, 0644u);

  // A target that cannot be replaced (a folder) fails and leaves nothing behind.
  fs::create_directories(tmp.path() / "busy");
  WriteFile(tmp.path() / "busy" / "inner", "keep");
  EXPECT_FALSE(WriteAtomic(tmp.file("busy"), "x", 0644));
  EXPECT_EQ(ReadFile(tmp.path() / "busy" / "inner"), "keep");
  EXPECT_FALSE(WriteAtomic(tmp.file("missing/dir/file"), "x", 0644));

  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++entries;
  EXPECT_EQ(entries, 2);  // config.json and busy
}

TEST_F(FilesTest, SweepTemporariesRemovesOnlyWhatAKilledWriterLeft) {
  for (const char* name : {"config.json.tmp-4242-0-0", "calendar-РФ.json.tmp-1-17-16"})
    WriteFile(tmp.file(name), "half");
  // Kept: the user's and the program's own files, near misses, and what is not a plain file.
  const char* kept[] = {"config.json", "notes.tmp-1-2", "a.tmp-1-2-3x", ".tmp-1-2-3", "a.tmp--1-2", "log.txt"};
  for (const char* name : kept) WriteFile(tmp.file(name), "keep");
  fs::create_directories(tmp.path() / "dir.tmp-1-2-3");
#ifndef _WIN32  // symbolic links need a privilege on Windows
  fs::create_symlink(tmp.file("config.json"), tmp.path() / "link.tmp-1-2-3");
#endif
  fs::create_directories(tmp.path() / "templates");
  WriteFile(tmp.path() / "templates" / "deep.tmp-1-2-3", "below");

  EXPECT_EQ(SweepTemporaries(paths::Utf8Of(tmp.path())), 2);
  for (const char* name : kept) EXPECT_TRUE(fs::exists(tmp.path() / paths::PathFromUtf8(name))) << name;
  EXPECT_FALSE(fs::exists(tmp.path() / "config.json.tmp-4242-0-0"));
  EXPECT_TRUE(fs::is_directory(tmp.path() / "dir.tmp-1-2-3"));
#ifndef _WIN32
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "link.tmp-1-2-3"));
#endif
  EXPECT_TRUE(fs::exists(tmp.path() / "templates" / "deep.tmp-1-2-3"));
  EXPECT_EQ(SweepTemporaries(tmp.file("missing")), 0);
}

TEST_F(FilesTest, CopyAtomicCopiesLargeFilesAndFailsOnMissingSource) {
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  WriteFile(tmp.path() / "src", big);
  ASSERT_TRUE(CopyAtomic(tmp.file("src"), tmp.file("dst"), 0666));
  EXPECT_EQ(ReadFile(tmp.path() / "dst"), big);
  EXPECT_MODE(tmp.path() / "dst", 0644u);  // 0666 less the umask

  EXPECT_FALSE(CopyAtomic(tmp.file("nothing"), tmp.file("dst"), 0666));
  EXPECT_EQ(ReadFile(tmp.path() / "dst"), big);
}

}  // namespace
}  // namespace velmora::files
