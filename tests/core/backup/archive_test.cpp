// The backup archive on its own: which member names may be unpacked, and a written archive
// unpacked again member for member, names outside ASCII included.

#include "core/backup/archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace velmora::backup {
namespace {

using velmora::testing::ReadFile;
using velmora::testing::TempDir;
using velmora::testing::WriteFile;

TEST(SafeMemberNameTest, OnlyRelativeNamesWithinTwoLevelsPass) {
  struct Case {
    std::string name;
    bool safe;
  };
  // A name becomes a path below the target folder, so a leading slash or a ".." part could lead
  // out of it. The last name is given with its length of 6, since a plain literal would end at the
  // NUL and test "pa" instead.
  const Case cases[] = {
      {"panel.db", true},
      {"calendar-РФ.json", true},
      {"templates/Договор №1.docx", true},
      {"templates/a\\b.txt", true},  // a backslash is part of a Linux file name
      {"", false},
      {"/etc/passwd", false},
      {"../panel.db", false},
      {"templates/../../x", false},
      {"templates/..", false},
      {"./panel.db", false},
      {"templates//x", false},
      {"templates/", false},
      {"templates/sub/x", false},
      {std::string("pa\0nel", 6), false},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeMemberName(c.name), c.safe) << c.name;
}

TEST(ArchiveTest, WrittenMembersUnpackWithTheirChecksums) {
  TempDir dir;
  // The length 12 counts the NUL: 6 + 1 + 5. It shows that binary content survives the round trip.
  WriteFile(dir.file("a.db"), std::string("SQLite\0bytes", 12));
  WriteFile(dir.file("t.txt"), "шаблон");
  const std::string archive = dir.file("copy.tar.gz");
  auto written = Write(archive, {{dir.file("a.db"), "panel.db"}, {dir.file("t.txt"), "templates/Счёт.txt"}},
                       "2026-03-10 14:05:00", "1.2.3");
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_FALSE(std::filesystem::exists(archive + ".part"));

  // Just the target folder is made here; the templates folder inside it has to come from Unpack.
  std::filesystem::create_directory(dir.file("out"));
  auto unpacked = Unpack(archive, dir.file("out"));
  ASSERT_TRUE(unpacked) << unpacked.error().message;
  EXPECT_EQ(unpacked->Files, written->Files);
  EXPECT_EQ(unpacked->Created, "2026-03-10 14:05:00");
  EXPECT_EQ(unpacked->ProgramVersion, "1.2.3");
  // Index 1 is the second source given to Write, so the members must keep the order they were
  // passed in.
  EXPECT_EQ(unpacked->Files[1].SHA256, SHA256Hex("шаблон"));
  EXPECT_EQ(ReadFile(dir.file("out/templates/Счёт.txt")), "шаблон");
  EXPECT_EQ(ReadFile(dir.file("out/panel.db")), std::string("SQLite\0bytes", 12));
}

// A failed write must leave neither the final name nor the .part file, or an incomplete archive
// could be taken for a backup.
TEST(ArchiveTest, AMissingSourceWritesNoArchive) {
  TempDir dir;
  const std::string archive = dir.file("copy.tar.gz");
  EXPECT_FALSE(Write(archive, {{dir.file("absent"), "panel.db"}}, "", ""));
  EXPECT_FALSE(std::filesystem::exists(archive));
  EXPECT_FALSE(std::filesystem::exists(archive + ".part"));
}

}  // namespace
}  // namespace velmora::backup
