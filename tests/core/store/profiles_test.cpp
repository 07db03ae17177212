// The key-value table and the profile records.
#include <gtest/gtest.h>

#include "core/store/store.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

// Checks the key-value calls and the life of profiles against a store opened on a fresh file for
// each test. The tests rely on what a new store already holds: one profile with id 1, named
// "Основной". The largest test fills both databases, panel and requisites, for two profiles,
// deletes one and counts what is left in each table.
class ProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Store::Open(dir.file("panel.db"));
    ASSERT_TRUE(opened) << opened.error().message;
    store = std::move(*opened);
  }
  std::int64_t Count(Db& db, const std::string& sql) {
    // A failed query gives -1, which no COUNT(*) can return, so an error never passes for an
    // expected count.
    return db.With([&](Conn& c) { return c.QueryInt(sql); }).value_or(-1);
  }

  // Members are destroyed in reverse order, so the store goes before the directory that holds its
  // file. Keep dir declared first.
  testing::TempDir dir;
  std::unique_ptr<Store> store;
};

TEST_F(ProfilesTest, KeyValueReadsAbsentKeysAsEmptyAndReplacesValues) {
  EXPECT_EQ(store->GetKV("never_written").value(), "");
  ASSERT_TRUE(store->SetKV("current_profile", "1"));
  ASSERT_TRUE(store->SetKV("current_profile", "2"));
  EXPECT_EQ(store->GetKV("current_profile").value(), "2");
}

TEST_F(ProfilesTest, NamesAreTrimmedAndBlankNamesRefused) {
  auto id = store->AddProfile("  Второй \t");
  ASSERT_TRUE(id);
  EXPECT_EQ(store->ProfileName(*id), "Второй");
  for (const char* blank : {"", "   ", "\t\n"}) {
    auto bad = store->AddProfile(blank);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "название профиля не может быть пустым");
    // The id is a real one here, so the blank name alone can cause the refusal. An unknown id
    // would not do: renaming a missing row succeeds, as shown below.
    EXPECT_EQ(store->RenameProfile(*id, blank).error().message, "название профиля не может быть пустым");
  }
  ASSERT_TRUE(store->RenameProfile(*id, " Третий "));
  EXPECT_EQ(store->ProfileName(*id), "Третий");
  EXPECT_TRUE(store->RenameProfile(999, "Нет такого"));  // no row, no error
  // An unknown id reads as an empty name, not as an error, which is why the delete test can use
  // ProfileName to see that a profile is gone.
  EXPECT_EQ(store->ProfileName(999), "");
  EXPECT_EQ(store->FirstProfileID().value(), 1);
}

TEST_F(ProfilesTest, LastProfileCannotBeDeleted) {
  auto r = store->DeleteProfile(1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "нельзя удалить последний профиль");
  EXPECT_EQ(store->ProfileName(1), "Основной");
}

TEST_F(ProfilesTest, DeleteProfileRemovesEveryRowOfItInBothDatabasesAndNothingElse) {
  auto second = store->AddProfile("Второй");
  ASSERT_TRUE(second);
  // One row of each kind for both profiles.
  for (std::int64_t p : {std::int64_t{1}, *second}) {
    auto st = store->panel().With([&](Conn& c) -> Status {
      VELMORA_TRY(c.Run("INSERT INTO tiles(profile_id, kind, name, target) VALUES(?, 'site', 'n', 't')", p));
      VELMORA_TRY(c.Run("INSERT INTO notes(profile_id, title, updated_at) VALUES(?, 'n', 'x')", p));
      VELMORA_TRY(c.Run("INSERT INTO templates(profile_id, name, file, added_at) VALUES(?, 'n', ?, 'x')", p,
                        "file" + std::to_string(p) + ".docx"));
      VELMORA_TRY(c.Run("INSERT INTO rules(profile_id, name, period_months, created_at) VALUES(?, 'r', 3, 'x')", p));
      // last_insert_rowid() is the rule inserted just above. Another insert placed between the two
      // would tie the cycle to the wrong parent.
      VELMORA_TRY(c.Run("INSERT INTO cycles(rule_id, d0, p, s, buffer_used) VALUES(last_insert_rowid(), 'a','b','c',0)"));
      VELMORA_TRY(c.Run("INSERT INTO journal(profile_id, rule_name, event, fact_date, pressed_at) "
                        "VALUES(?, 'r', 'e', 'd', 'p')", p));
      VELMORA_TRY(c.Run("INSERT INTO docwait(profile_id, due_date, title) VALUES(?, 'd', 't')", p));
      VELMORA_TRY(c.Run("INSERT INTO vault(profile_id, resource) VALUES(?, 'r')", p));
      VELMORA_TRY(c.Run("INSERT INTO reminders_simple(profile_id, name) VALUES(?, 'r')", p));
      VELMORA_TRY(c.Run("INSERT INTO tracks(profile_id, name, created_at) VALUES(?, 't', 'x')", p));
      // The id is kept in a variable because the inserts that follow move last_insert_rowid(),
      // while both steps and track_cycles need the track.
      const auto track = c.LastInsertId();
      VELMORA_TRY(c.Run("INSERT INTO steps(track_id, ord, title) VALUES(?, 0, 's')", track));
      const auto step = c.LastInsertId();
      VELMORA_TRY(c.Run("INSERT INTO reminders(step_id) VALUES(?)", step));
      VELMORA_TRY(c.Run("INSERT INTO outcomes(step_id, label) VALUES(?, 'o')", step));
      VELMORA_TRY(c.Run("INSERT INTO track_cycles(track_id, started_on) VALUES(?, 'x')", track));
      // Here the last inserted row is the track_cycles row, so this statement must stay directly
      // after it.
      return c.Run("INSERT INTO cycle_steps(cycle_id, ord) VALUES(last_insert_rowid(), 0)");
    });
    ASSERT_TRUE(st) << st.error().message;
    // Companies live in the second database, so they need their own With call and their own
    // connection's last_insert_rowid().
    auto req = store->requisites().With([&](Conn& c) -> Status {
      VELMORA_TRY(c.Run("INSERT INTO companies(profile_id, name) VALUES(?, 'c')", p));
      return c.Run("INSERT INTO requisites(company_id) VALUES(last_insert_rowid())");
    });
    ASSERT_TRUE(req) << req.error().message;
  }

  auto files = store->DeleteProfile(*second);
  ASSERT_TRUE(files) << files.error().message;
  // DeleteProfile returns the file names of the templates it removed. The names carry the profile
  // id, so a file of profile 1 in the list would be noticed.
  EXPECT_EQ(*files, std::vector<std::string>{"file" + std::to_string(*second) + ".docx"});

  // Each table held one row per profile. A count of 2 means the deleted profile left a row behind,
  // and 0 means the other profile lost its own.
  for (const char* table : {"tiles", "notes", "templates", "rules", "cycles", "journal", "docwait", "vault",
                            "reminders_simple", "tracks", "steps", "reminders", "outcomes", "track_cycles",
                            "cycle_steps", "profiles"})
    EXPECT_EQ(Count(store->panel(), std::string("SELECT COUNT(*) FROM ") + table), 1) << table;
  EXPECT_EQ(Count(store->requisites(), "SELECT COUNT(*) FROM companies"), 1);
  EXPECT_EQ(Count(store->requisites(), "SELECT COUNT(*) FROM requisites"), 1);
  // A total of 1 does not tell whose row survived, so the owner is checked here on tiles.
  EXPECT_EQ(Count(store->panel(), "SELECT COUNT(*) FROM tiles WHERE profile_id = 1"), 1);
  EXPECT_EQ(store->ProfileName(*second), "");
}

}  // namespace
}  // namespace velmora
