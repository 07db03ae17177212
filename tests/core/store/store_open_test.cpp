// Opening, schema and migration of both databases, including files of older versions.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/store/rows.h"
#include "core/store/store.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::TempDir;

// Runs SQL directly on a database file, outside the store (to build old-version fixtures).
void RawExec(const std::string& path, const std::string& sql) {
  // Opening creates the file when it does not exist, which is how the fixtures come into being.
  // The handle is local, so it is released on return, before a test opens the store on the same
  // file. A failed ASSERT leaves only this helper, not the test that called it.
  auto db = Db::Open(path);
  ASSERT_TRUE(db) << db.error().message;
  auto st = (*db)->With([&](Conn& c) { return c.Exec(sql); });
  ASSERT_TRUE(st) << st.error().message;
}

// Names come in table order, so back() is the column added last. A table that does not exist gives
// an empty list, and an error ends the list early instead of failing the test.
std::vector<std::string> Columns(Db& db, const std::string& table) {
  std::vector<std::string> out;
  (void)db.With([&](Conn& c) -> Status {
    auto stmt = c.Query("SELECT name FROM pragma_table_info(?)", table);
    if (!stmt) return Fail(stmt.error());
    while (stmt->Step().value_or(false)) out.push_back(stmt->Text(0));
    return Ok();
  });
  return out;
}

// A query that fails counts as no table, so a false result alone does not prove that the database
// was readable.
bool HasTable(Db& db, const std::string& table) {
  auto n = db.With([&](Conn& c) {
    return c.QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name=?", table);
  });
  return n.value_or(0) > 0;
}

TEST(StoreOpenTest, EmptyFolderGetsBothDatabasesAllTablesAndOneProfile) {
  TempDir dir;
  auto store = Store::Open(dir.file("panel.db"));
  ASSERT_TRUE(store) << store.error().message;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "panel.db"));
  // Only the path of panel.db was passed; the second database is expected beside it in the same
  // folder.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "requisites.db"));
  for (const char* t : {"profiles", "tiles", "notes", "templates", "rules", "cycles", "journal", "docwait", "kv",
                        "vault", "reminders_simple", "tracks", "steps", "reminders", "outcomes", "track_cycles",
                        "cycle_steps"})
    EXPECT_TRUE(HasTable((*store)->panel(), t)) << t;
  EXPECT_TRUE(HasTable((*store)->requisites(), "companies"));
  EXPECT_TRUE(HasTable((*store)->requisites(), "requisites"));
  // The requisites book belongs to its own database, and a new panel.db must not get a leftover
  // copy of its tables.
  EXPECT_FALSE(HasTable((*store)->panel(), "companies"));

  auto profiles = (*store)->ListProfiles();
  ASSERT_TRUE(profiles);
  ASSERT_EQ(profiles->size(), 1u);
  EXPECT_EQ((*profiles)[0].ID, 1);
  EXPECT_EQ((*profiles)[0].Name, "Основной");
  // The flag is set even though there were no old companies to move, so a new folder counts as
  // already migrated.
  EXPECT_EQ((*store)->GetKV("companies_moved_to_reqdb").value(), "1");

  auto mode = (*store)->panel().With([](Conn& c) -> Result<std::string> {
    auto s = c.Query("PRAGMA journal_mode");
    if (!s) return Fail(s.error());
    (void)s->Step();
    return s->Text(0);
  });
  EXPECT_EQ(mode.value_or(""), "wal");
  // SQLite keeps this setting per connection and not in the file, so it has to be read through the
  // store's own connection. A separate handle would report its own value.
  auto fk = (*store)->panel().With([](Conn& c) { return c.QueryInt("PRAGMA foreign_keys"); });
  EXPECT_EQ(fk.value_or(0), 1);
  EXPECT_TRUE((*store)->Close());
}

TEST(StoreOpenTest, SecondOpenChangesNothing) {
  TempDir dir;
  {
    auto store = Store::Open(dir.file("panel.db"));
    ASSERT_TRUE(store);
    // The first store is closed, and its scope ended, before the second open, so that one starts
    // from files on disk that no connection holds.
    ASSERT_TRUE((*store)->Close());
  }
  auto store = Store::Open(dir.file("panel.db"));
  ASSERT_TRUE(store) << store.error().message;
  // The default profile is created for a database that has none, not on each open.
  EXPECT_EQ((*store)->ListProfiles()->size(), 1u);
  const auto cols = Columns((*store)->panel(), "templates");
  // The column is there after the first open. The upgrade must notice that and skip it, since
  // SQLite refuses to add a column twice.
  EXPECT_EQ(std::count(cols.begin(), cols.end(), "profile_id"), 1);
}

TEST(StoreOpenTest, FileThatIsNotADatabaseFailsAndIsNotOverwritten) {
  TempDir dir;
  const std::string junk = "this is not a database, it is a note someone saved here\n";
  testing::WriteFile(dir.path() / "panel.db", junk);
  auto store = Store::Open(dir.file("panel.db"));
  ASSERT_FALSE(store);
  // Only part of the message is matched, so the wording around SQLite's text may change freely.
  EXPECT_NE(store.error().message.find("not a database"), std::string::npos) << store.error().message;
  // The content is compared in full: failing to open must not truncate the file or put a new
  // database in its place.
  EXPECT_EQ(testing::ReadFile(dir.path() / "panel.db"), junk);
}

// A panel.db as an older version left it: no profile_id in templates/rules/journal, no
// checklist in docwait, no start_date in tracks, no items in reminders_simple, and the
// requisites book still inside panel.db.
void WriteOldPanelDb(const std::string& path) {
  // Each upgraded table gets a single row, which the cross join in the upgrade test depends on.
  // The ids 7, 9, 40 and 41 leave gaps, so a copy that numbered the rows afresh would be noticed.
  // There is no rules table and no kv table, so the upgrade has to create tables as well as add
  // columns.
  RawExec(path, R"sql(
    CREATE TABLE profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);
    INSERT INTO profiles(id, name) VALUES (1, 'Старый');
    CREATE TABLE templates (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, file TEXT NOT NULL,
                            added_at TEXT NOT NULL);
    INSERT INTO templates(name, file, added_at) VALUES ('Анкета', 'anketa.docx', '2024-01-01');
    CREATE TABLE journal (id INTEGER PRIMARY KEY AUTOINCREMENT, rule_id INTEGER, rule_name TEXT NOT NULL,
                          event TEXT NOT NULL, fact_date TEXT NOT NULL, pressed_at TEXT NOT NULL);
    INSERT INTO journal(rule_id, rule_name, event, fact_date, pressed_at)
      VALUES (NULL, 'Проверка', 'check_done', '2024-02-01', '2024-02-01 10:00');
    CREATE TABLE docwait (id INTEGER PRIMARY KEY AUTOINCREMENT,
      profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE, due_date TEXT NOT NULL,
      title TEXT NOT NULL, descr TEXT NOT NULL DEFAULT '', received INTEGER NOT NULL DEFAULT 0, received_at TEXT);
    INSERT INTO docwait(profile_id, due_date, title) VALUES (1, '2024-03-01', 'Запрос');
    CREATE TABLE tracks (id INTEGER PRIMARY KEY AUTOINCREMENT, profile_id INTEGER NOT NULL, name TEXT NOT NULL,
      descr TEXT NOT NULL DEFAULT '', mode TEXT NOT NULL DEFAULT 'simple', repeat_on INTEGER NOT NULL DEFAULT 0,
      repeat_n INTEGER NOT NULL DEFAULT 1, repeat_unit TEXT NOT NULL DEFAULT 'month',
      repeat_anchor TEXT NOT NULL DEFAULT 'actual', notify_time TEXT NOT NULL DEFAULT '13:00',
      active INTEGER NOT NULL DEFAULT 1, sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);
    INSERT INTO tracks(profile_id, name, created_at) VALUES (1, 'Отчёт', '2024-01-01');
    CREATE TABLE reminders_simple (id INTEGER PRIMARY KEY AUTOINCREMENT,
      profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE, name TEXT NOT NULL DEFAULT '',
      sort_order INTEGER NOT NULL DEFAULT 0);
    INSERT INTO reminders_simple(profile_id, name, sort_order) VALUES (1, 'Налог', 1);
    CREATE TABLE companies (id INTEGER PRIMARY KEY AUTOINCREMENT, profile_id INTEGER NOT NULL,
      name TEXT NOT NULL, sort_order INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE requisites (id INTEGER PRIMARY KEY AUTOINCREMENT, company_id INTEGER NOT NULL,
      name_ru TEXT NOT NULL DEFAULT '', name_en TEXT NOT NULL DEFAULT '', value_ru TEXT NOT NULL DEFAULT '',
      value_en TEXT NOT NULL DEFAULT '', sort_order INTEGER NOT NULL DEFAULT 0,
      is_section INTEGER NOT NULL DEFAULT 0);
    INSERT INTO companies(id, profile_id, name, sort_order) VALUES (7, 1, 'ООО Ромашка', 1), (9, 1, 'АО Лютик', 2);
    INSERT INTO requisites(id, company_id, name_ru, name_en, value_ru, value_en, sort_order, is_section)
      VALUES (40, 7, 'ИНН', 'INN (TIN)', '7707083893', '7707083893', 0, 0),
             (41, 9, 'Адреса', 'Addresses', '', '', 0, 1);
  )sql");
}

TEST(StoreOpenTest, OldPanelDbIsUpgradedInPlaceWithNothingLost) {
  TempDir dir;
  WriteOldPanelDb(dir.file("panel.db"));
  auto store = Store::Open(dir.file("panel.db"));
  ASSERT_TRUE(store) << store.error().message;
  auto& db = (*store)->panel();

  // The rules table is absent from the old file and gets profile_id when it is created, while
  // templates and journal gain it as an added column.
  for (const char* t : {"templates", "rules", "journal"}) {
    const auto cols = Columns(db, t);
    EXPECT_NE(std::find(cols.begin(), cols.end(), "profile_id"), cols.end()) << t;
  }
  // SQLite appends added columns at the end, so the last name shows that the table was extended in
  // place.
  EXPECT_EQ(Columns(db, "docwait").back(), "checklist");
  const auto trackColumns = Columns(db, "tracks");
  // Two columns were appended to this table, and their order is fixed as well.
  EXPECT_EQ(std::vector<std::string>(trackColumns.end() - 2, trackColumns.end()),
            (std::vector<std::string>{"start_date", "revision"}));
  EXPECT_EQ(Columns(db, "reminders_simple").back(), "items");

  // Existing rows read the defaults of the added columns.
  auto row = db.With([](Conn& c) -> Result<std::string> {
    // Five tables with one row each join to exactly one row, without any condition. In SQL a NULL
    // operand makes the whole concatenation NULL, so the comparison also proves that none of the
    // new columns reads as NULL.
    auto s = c.Query(
        "SELECT t.profile_id || '|' || j.profile_id || '|' || d.checklist || '|' || tr.start_date || '|' || "
        "r.items "
        "|| '|' || tr.revision "
        "FROM templates t, journal j, docwait d, tracks tr, reminders_simple r");
    if (!s) return Fail(s.error());
    (void)s->Step();
    return s->Text(0);
  });
  // Read between the bars: profile 1 for the template, profile 1 for the journal entry, then empty
  // checklist, start_date and items, and revision 0.
  EXPECT_EQ(row.value_or("?"), "1|1||||0");

  // The profile survives; no second one is made.
  auto profiles = (*store)->ListProfiles();
  ASSERT_EQ(profiles->size(), 1u);
  EXPECT_EQ((*profiles)[0].Name, "Старый");

  // The requisites book moved out with its ids.
  EXPECT_FALSE(HasTable(db, "companies"));
  EXPECT_FALSE(HasTable(db, "requisites"));
  auto moved = (*store)->requisites().With([](Conn& c) -> Result<std::string> {
    // One line of text per company and requisite pair, so the check covers ids, names, the link
    // between the tables and the section flag together.
    auto s = c.Query(
        "SELECT group_concat(c.id || ':' || c.name || ':' || r.id || ':' || r.name_ru || ':' || r.is_section, ';') "
        "FROM companies c JOIN requisites r ON r.company_id = c.id ORDER BY c.id");
    if (!s) return Fail(s.error());
    (void)s->Step();
    return s->Text(0);
  });
  EXPECT_EQ(moved.value_or(""), "7:ООО Ромашка:40:ИНН:0;9:АО Лютик:41:Адреса:1");
  EXPECT_EQ((*store)->GetKV("companies_moved_to_reqdb").value(), "1");
}

TEST(StoreOpenTest, LegacyCompaniesAreDroppedButNotCopiedWhenRequisitesDbHasCompanies) {
  TempDir dir;
  WriteOldPanelDb(dir.file("panel.db"));
  // One company is enough to mark this book as in use. The requisites table is left out, so
  // opening must still complete the schema.
  RawExec(dir.file("requisites.db"), R"sql(
    CREATE TABLE companies (id INTEGER PRIMARY KEY AUTOINCREMENT, profile_id INTEGER NOT NULL,
      name TEXT NOT NULL, sort_order INTEGER NOT NULL DEFAULT 0);
    INSERT INTO companies(id, profile_id, name) VALUES (1, 1, 'Новая');
  )sql");
  auto store = Store::Open(dir.file("panel.db"));
  ASSERT_TRUE(store) << store.error().message;
  EXPECT_FALSE(HasTable((*store)->panel(), "companies"));
  auto names = (*store)->requisites().With([](Conn& c) -> Result<std::string> {
    auto s = c.Query("SELECT group_concat(name, ',') FROM companies");
    if (!s) return Fail(s.error());
    (void)s->Step();
    return s->Text(0);
  });
  // Neither of the two old companies was merged in: the book in requisites.db wins over the one
  // inside panel.db.
  EXPECT_EQ(names.value_or(""), "Новая");
  // The move counts as done although nothing was copied, just as in a new folder.
  EXPECT_EQ((*store)->GetKV("companies_moved_to_reqdb").value(), "1");
}

TEST(StoreOpenTest, FailedCopyOfLegacyCompaniesLeavesNothingHalfCopied) {
  TempDir dir;
  WriteOldPanelDb(dir.file("panel.db"));
  // A requisites table whose unique index rejects the second legacy line makes the copy fail
  // part-way; the transaction must leave requisites.db without any of the copied rows.
  RawExec(dir.file("requisites.db"), R"sql(
    CREATE TABLE requisites (id INTEGER PRIMARY KEY AUTOINCREMENT, company_id INTEGER NOT NULL,
      name_ru TEXT NOT NULL DEFAULT '', name_en TEXT NOT NULL DEFAULT '', value_ru TEXT NOT NULL DEFAULT '',
      value_en TEXT NOT NULL DEFAULT '', sort_order INTEGER NOT NULL DEFAULT 0,
      is_section INTEGER NOT NULL DEFAULT 0);
    CREATE UNIQUE INDEX one_per_order ON requisites(sort_order);
  )sql");
  auto store = Store::Open(dir.file("panel.db"));
  // Both old lines, 40 and 41, have sort_order 0. The first one fits the unique index, the second
  // is rejected, and the error must reach the caller of Open.
  ASSERT_FALSE(store);
  // The store never opened, so the file is inspected through a plain connection.
  auto db = Db::Open(dir.file("requisites.db"));
  ASSERT_TRUE(db);
  auto n = (*db)->With([](Conn& c) { return c.QueryInt("SELECT COUNT(*) FROM companies"); });
  // The prepared file had no companies table, so opening must have created it. A result of -1
  // would mean that the query failed, while 0 means that the table exists and the copied companies
  // were rolled back.
  EXPECT_EQ(n.value_or(-1), 0);
  // The legacy tables stay in panel.db for the next attempt.
  auto panel = Db::Open(dir.file("panel.db"));
  EXPECT_TRUE(HasTable(**panel, "companies"));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The connection keeps its prepared statements for reuse. A statement of the same text may run
// inside another, a kept one starts without the last call's values, and none keeps the
// connection from closing or its file from being replaced.
TEST(DbStatementsTest, KeptStatementsRunNestedStartAfreshAndLetTheFileGo) {
  testing::TempDir dir;
  const std::string file = dir.file("kept.db"), staged = dir.file("staged.db");
  // The single value 7 does not occur in the first file, so a result shows which of the two files
  // was read.
  RawExec(staged, "CREATE TABLE t(x INTEGER); INSERT INTO t VALUES (7)");
  auto opened = Db::Open(file);
  ASSERT_TRUE(opened) << opened.error().message;
  Db& db = **opened;
  ASSERT_TRUE(db.With(
      [](Conn& c) { return c.Exec("CREATE TABLE t(x INTEGER); INSERT INTO t VALUES (1), (2), (3)"); }));
  // All the reads below share this exact text, which is what makes them compete for the same kept
  // statement.
  constexpr const char* kAbove = "SELECT x FROM t WHERE x > ? ORDER BY x";
  // Each call goes through With again, so the statement is taken up anew with a new floor.
  const auto above = [&](std::int64_t floor) {
    return db.With([&](Conn& c) { return ReadIds(c, kAbove, floor); });
  };

  auto nested = db.With([&](Conn& c) -> Result<std::vector<std::int64_t>> {
    auto outer = c.Query(kAbove, 0);
    if (!outer) return Fail(outer.error());
    std::vector<std::int64_t> pairs;
    while (outer->Step().value_or(false)) {
      // Runs the same text while the outer statement is still between rows. Handing out the busy
      // statement a second time would rebind it and lose the outer position.
      auto inner = ReadIds(c, kAbove, outer->Int(0));
      if (!inner) return Fail(inner.error());
      // The outer value is read again after the inner query has finished, so it must still stand
      // on its own row.
      pairs.push_back(outer->Int(0) * 10 + static_cast<std::int64_t>(inner->size()));
    }
    return pairs;
  });
  ASSERT_TRUE(nested) << nested.error().message;
  // Tens hold the outer value and units the number of greater ones: 1 has two above it, 2 has one
  // and 3 has none, which gives 12, 21 and 30.
  EXPECT_EQ(*nested, (std::vector<std::int64_t>{12, 21, 30}));
  // The innermost query last ran with a floor of 3, which matches no rows. Getting 2 and 3 shows
  // that the new value was bound.
  EXPECT_EQ(above(1).value_or(std::vector<std::int64_t>{}), (std::vector<std::int64_t>{2, 3}));
  // A statement left in the middle of its rows starts from the first row next time.
  ASSERT_TRUE(db.With([&](Conn& c) -> Status {
    auto stmt = c.Query(kAbove, 0);
    if (!stmt) return Fail(stmt.error());
    // One step is taken and the statement is dropped with two of the three rows unread.
    return stmt->Step() ? Ok() : Fail("no row");
  }));
  EXPECT_EQ(above(0).value_or(std::vector<std::int64_t>{}), (std::vector<std::int64_t>{1, 2, 3}));

  // Statements prepared on the old file must be let go before it can be replaced, and the same
  // text must then be prepared against the new one.
  ASSERT_TRUE(db.Replace(staged));
  EXPECT_EQ(above(0).value_or(std::vector<std::int64_t>{}), (std::vector<std::int64_t>{7}));
  EXPECT_TRUE(db.Close());
  // SQLite removes the write-ahead log when the last connection closes properly. A statement still
  // held would keep the connection open and leave the log behind.
  EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
}

}  // namespace
}  // namespace velmora
