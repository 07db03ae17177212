/*
 * Opens panel.db and requisites.db as one Store, brings both to the current schema, and handles
 * the key-value table, the profiles, backups and file replacement. Open builds the Store and runs
 * migrate before handing it out, and ReplaceDatabases runs migrate again on the files it swaps in.
 * The migration also moves companies out of panel.db and makes sure a profile exists. Database
 * work goes through With, which lends the connection to a lambda, and VELMORA_TRY leaves the
 * enclosing function or lambda at the first failure. The two free functions inspect a file through
 * their own SQLite handle, without a Store.
 */
#include "core/store/store.h"

#include <fmt/format.h>

#include <string>

#include "core/base/text.h"
#include "core/paths/path_text.h"
#include "core/store/rows.h"
#include "core/store/schema.h"

namespace velmora {

namespace {

// Has static lifetime, so the clock_ of a Store opened without a clock can point at it for as long
// as that Store exists.
const SystemClock kSystemClock;

// Adds a column to a table. The statement fails on a table that already has the column; that
// failure (and any other) is ignored, which makes the step repeatable.
void ensureColumn(Conn& c, std::string_view table, std::string_view column) {
  (void)c.Exec("ALTER TABLE " + std::string(table) + " ADD COLUMN " + std::string(column));
}

// Filled by position from the SELECT in moveCompaniesToReqDB, so the field order must match that
// query's column order.
struct LegacyCompany {
  std::int64_t id, profileId;
  std::string name;
  std::int64_t sortOrder;
};

// Filled by position as well. The flag stays an integer, so it is copied across exactly as stored.
struct LegacyRequisite {
  std::int64_t id, companyId;
  std::string nameRu, nameEn, valueRu, valueEn;
  std::int64_t sortOrder, isSection;
};

}  // namespace

// The clock and the key source are borrowed pointers that the Store never deletes, so they must
// outlive it. The two databases are owned.
Store::Store(std::unique_ptr<Db> db, std::unique_ptr<Db> reqDb, StoreOptions options)
    : db_(std::move(db)),
      reqDb_(std::move(reqDb)),
      clock_(options.clock ? options.clock : &kSystemClock),
      vaultKeys_(options.vaultKeys),
      vaultKdf_(options.vaultKdf) {}

Store::~Store() = default;

// Each failure path closes what was opened before it, and a Store reaches the caller only after a
// complete migration.
Result<std::unique_ptr<Store>> Store::Open(const std::string& panelDbPath, StoreOptions options) {
  auto db = Db::Open(panelDbPath);
  if (!db) return Fail(db.error());
  // The second database sits in the same folder as the first: "/data/panel.db" has the parent
  // "/data", which gives "/data/requisites.db".
  const std::string reqPath = paths::JoinUtf8(paths::Utf8Of(paths::PathFromUtf8(panelDbPath).parent_path()), "requisites.db");
  auto reqDb = Db::Open(reqPath);
  if (!reqDb) {
    (void)(*db)->Close();
    return Fail(reqDb.error());
  }
  // The constructor is private, so std::make_unique could not call it. From here the Store owns
  // both databases, and closing it closes both.
  std::unique_ptr<Store> store(new Store(std::move(*db), std::move(*reqDb), options));
  if (auto migrated = store->migrate(); !migrated) {
    (void)store->Close();
    return Fail(migrated.error());
  }
  return store;
}

// Copies panel.db first. If that fails, requisites.db is not copied and the first error is
// returned.
Status Store::BackupTo(const std::string& panelCopy, const std::string& requisitesCopy) {
  VELMORA_TRY(db_->BackupTo(panelCopy));
  return reqDb_->BackupTo(requisitesCopy);
}

Status Store::ReplaceDatabases(const std::string& panelStaged, const std::string& requisitesStaged) {
  // The key in memory belongs to the database that goes; the new one opens with its own lock.
  LockVault();
  if (!panelStaged.empty()) VELMORA_TRY(db_->Replace(panelStaged));
  if (!requisitesStaged.empty()) VELMORA_TRY(reqDb_->Replace(requisitesStaged));
  // The files swapped in may carry an older schema, since CheckDatabaseFile refuses only newer
  // ones. Migrating here gives the other methods the tables and columns they query.
  return migrate();
}

namespace {

// The first column of the query's first row ("" when there is none), or SQLite's error.
Result<std::string> firstRowOf(sqlite3* handle, const char* sql) {
  // If preparing fails, SQLite leaves this null and there is nothing to finalize, so the early
  // return below leaks nothing.
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) != SQLITE_OK) return Fail(sqlite3_errmsg(handle));
  const int rc = sqlite3_step(stmt);
  std::string text;
  // A NULL column yields a null pointer, which must not be assigned to a std::string. The text
  // then stays empty, as it does when there is no row.
  if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0))
    text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  // Copied before the statement is finalized, because the buffer behind sqlite3_errmsg may change
  // with later SQLite calls. A row and a normal end both count as success.
  std::string message = rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : sqlite3_errmsg(handle);
  sqlite3_finalize(stmt);
  if (!message.empty()) return Fail(message);
  return text;
}

}  // namespace

Result<bool> HasWrappedVaultKey(const std::string& panelDbPath) {
  sqlite3* handle = nullptr;
  // Without the create flag a missing file is an error and no empty database is made in its place.
  if (sqlite3_open_v2(panelDbPath.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string message = handle ? sqlite3_errmsg(handle) : "не удалось открыть базу данных";
    // A failed open usually still allocates a handle, which has to be closed. Closing a null one
    // does nothing.
    sqlite3_close(handle);
    return Fail(message);
  }
  // A database without a kv table fails when the query is prepared, so the caller gets an error
  // and not "false".
  auto value = firstRowOf(handle, "SELECT value FROM kv WHERE key = 'vault_lock'");
  sqlite3_close(handle);
  if (!value) return Fail(value.error());
  return vault_wrap::WellFormed(*value);
}

Status CheckDatabaseFile(const std::string& path) {
  sqlite3* handle = nullptr;
  // Read-write but without the create flag, so a wrong path is reported and does not become a new,
  // empty database that passes the checks.
  if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string message = handle ? sqlite3_errmsg(handle) : "не удалось открыть базу данных";
    sqlite3_close(handle);
    return Fail(message);
  }
  auto firstRow = [&](const char* sql) { return firstRowOf(handle, sql); };
  Status status = Ok();
  // The tests form one chain, so the first failure decides the status and every outcome reaches
  // the single close below. For a damaged file SQLite returns descriptions of the problems in
  // place of "ok", and the first one goes into the message.
  if (auto check = firstRow("PRAGMA integrity_check"); !check) {
    status = Fail(check.error());
  } else if (*check != "ok") {
    status = Fail("база данных повреждена: " + *check);
  } else if (auto version = firstRow("PRAGMA user_version"); !version) {
    status = Fail(version.error());
  } else if (std::stoi(*version) > schema::kVersion) {
    // Equal and older versions pass. If kVersion were 5, a file marked 6 would be refused, while 5
    // and 4 would be accepted.
    status = Fail(fmt::format("база данных записана более новой версией программы (схема {}, эта версия знает до {})",
                              *version, schema::kVersion));
  }
  sqlite3_close(handle);
  return status;
}

Status Store::Close() {
  // The key is wiped before the databases close, so it does not stay in memory after them.
  LockVault();
  (void)reqDb_->Close();
  return db_->Close();
}

// Runs in full on every open and every replacement without looking at the stored version, so each
// step must tolerate a database that already has its result.
Status Store::migrate() {
  VELMORA_TRY(db_->With([](Conn& c) -> Status {
    // Order matters in this block. ensureColumn also swallows the error for a missing table, so a
    // call placed before the script that creates its table would silently add nothing.
    VELMORA_TRY(c.Exec(schema::kBase));
    for (const char* table : {"templates", "rules", "journal"})
      ensureColumn(c, table, "profile_id INTEGER NOT NULL DEFAULT 1");
    ensureColumn(c, "docwait", "checklist TEXT NOT NULL DEFAULT ''");
    VELMORA_TRY(c.Exec(schema::kTracks));
    ensureColumn(c, "tracks", "start_date TEXT NOT NULL DEFAULT ''");
    ensureColumn(c, "cycle_steps", "plan_base TEXT NOT NULL DEFAULT ''");
    VELMORA_TRY(c.Exec(schema::kVault));
    VELMORA_TRY(c.Exec(schema::kSimpleReminders));
    ensureColumn(c, "reminders_simple", "items TEXT NOT NULL DEFAULT ''");
    ensureColumn(c, "tracks", "revision INTEGER NOT NULL DEFAULT 0");
    VELMORA_TRY(c.Exec(schema::RevisionTriggers("tracks", schema::kTrackParts)));
    VELMORA_TRY(c.Exec(schema::kTrackRevisionIndex));
    VELMORA_TRY(c.Exec(schema::kScreening));
    return c.Exec(schema::kPanelIndexes);
  }));
  VELMORA_TRY(reqDb_->With([](Conn& c) -> Status {
    VELMORA_TRY(c.Exec(schema::kRequisites));
    ensureColumn(c, "companies", "revision INTEGER NOT NULL DEFAULT 0");
    VELMORA_TRY(c.Exec(schema::RevisionTriggers("companies", schema::kCompanyParts)));
    return c.Exec(schema::kCompanyRevisionIndex);
  }));
  // Needs both schemas in place, since it reads the kv table of panel.db and inserts into the
  // tables of requisites.db.
  VELMORA_TRY(moveCompaniesToReqDB());
  // The version is written after the schema steps and the move, so a failure in them leaves the
  // old number. CheckDatabaseFile reads this number.
  for (Db* db : {db_.get(), reqDb_.get()})
    VELMORA_TRY(db->With([](Conn& c) { return c.Exec(fmt::format("PRAGMA user_version={}", schema::kVersion)); }));
  return db_->With([](Conn& c) -> Status {
    // An empty profiles table gets one default profile. DeleteProfile refuses to remove the last
    // one.
    auto count = c.QueryInt("SELECT COUNT(*) FROM profiles");
    if (!count) return Fail(count.error());
    if (*count == 0) return c.Run("INSERT INTO profiles(name) VALUES(?)", "Основной");
    return Ok();
  });
}

// Older versions kept the requisites book inside panel.db. The rows move once, keeping their
// ids so that company_id still points at the right company; the copy is one transaction on
// requisites.db, so a failure leaves it without companies and the next start copies again.
Status Store::moveCompaniesToReqDB() {
  // An absent key reads as empty text, which differs from "1", so a database that was never marked
  // goes on to the check below.
  auto moved = GetKV("companies_moved_to_reqdb");
  if (!moved) return Fail(moved.error());
  if (*moved == "1") return Ok();

  auto legacy = db_->With([](Conn& c) -> Result<bool> {
    auto stmt = c.Query("SELECT name FROM sqlite_master WHERE type='table' AND name='companies'");
    if (!stmt) return Fail(stmt.error());
    // Step yields true when there is a row, so the result says whether panel.db still has its own
    // companies table. A new database has none and goes straight to the mark.
    return stmt->Step();
  });
  if (!legacy) return Fail(legacy.error());

  if (*legacy) {
    // Guards against copying twice. If an earlier run committed the copy of 3 companies but
    // stopped before setting the mark, the count is 3, the copy is skipped, and only the drops and
    // the mark remain.
    auto existing = reqDb_->With([](Conn& c) { return c.QueryInt("SELECT COUNT(*) FROM companies"); });
    if (existing.value_or(0) == 0) {
      std::vector<LegacyCompany> companies;
      std::vector<LegacyRequisite> requisites;
      // Both tables are read into memory first, so the work on panel.db is finished before the
      // work on requisites.db begins.
      VELMORA_TRY(db_->With([&](Conn& c) -> Status {
        {
          // The braces around this part destroy the first statement before the second query is
          // prepared.
          auto stmt = c.Query("SELECT id, profile_id, name, sort_order FROM companies");
          if (!stmt) return Fail(stmt.error());
          for (;;) {
            auto row = stmt->Step();
            if (!row) return Fail(row.error());
            if (!*row) break;
            companies.push_back({stmt->Int(0), stmt->Int(1), stmt->Text(2), stmt->Int(3)});
          }
        }
        auto stmt = c.Query(
            "SELECT id, company_id, name_ru, name_en, value_ru, value_en, sort_order, is_section FROM "
            "requisites");
        if (!stmt) return Fail(stmt.error());
        for (;;) {
          auto row = stmt->Step();
          if (!row) return Fail(row.error());
          if (!*row) break;
          requisites.push_back({stmt->Int(0), stmt->Int(1), stmt->Text(2), stmt->Text(3), stmt->Text(4),
                                stmt->Text(5), stmt->Int(6), stmt->Int(7)});
        }
        return Ok();
      }));
      VELMORA_TRY(reqDb_->With([&](Conn& c) {
        return c.Transaction([&]() -> Status {
          for (const auto& co : companies)
            VELMORA_TRY(c.Run("INSERT INTO companies(id, profile_id, name, sort_order) VALUES(?,?,?,?)",
                              co.id, co.profileId, co.name, co.sortOrder));
          for (const auto& r : requisites)
            VELMORA_TRY(
                c.Run("INSERT INTO requisites(id, company_id, name_ru, name_en, value_ru, value_en, "
                      "sort_order, is_section) "
                      "VALUES(?,?,?,?,?,?,?,?)",
                      r.id, r.companyId, r.nameRu, r.nameEn, r.valueRu, r.valueEn, r.sortOrder, r.isSection));
          return Ok();
        });
      }));
    }
    // requisites.db is now the valid copy, also when it already held companies.
    (void)db_->With([](Conn& c) {
      (void)c.Exec("DROP TABLE IF EXISTS requisites");
      // The result of the drops is ignored. A table that could not be dropped is harmless to the
      // move, because the mark set below stops later runs before they look for it.
      return c.Exec("DROP TABLE IF EXISTS companies");
    });
  }
  // Set last, so a failed copy is tried again. It is also set when there was nothing to move.
  return SetKV("companies_moved_to_reqdb", "1");
}

Result<std::string> Store::GetKV(const std::string& key) {
  return db_->With([&](Conn& c) -> Result<std::string> {
    auto stmt = c.Query("SELECT value FROM kv WHERE key = ?", key);
    if (!stmt) return Fail(stmt.error());
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    // A key stored with an empty value and an absent key give the same result, so callers cannot
    // tell them apart.
    return *row ? stmt->Text(0) : std::string();
  });
}

Status Store::SetKV(const std::string& key, const std::string& value) {
  return db_->With([&](Conn& c) { return WriteKV(c, key, value); });
}

Result<std::vector<Profile>> Store::ListProfiles() {
  return db_->With([](Conn& c) -> Result<std::vector<Profile>> {
    auto stmt = c.Query("SELECT id, name FROM profiles ORDER BY id");
    if (!stmt) return Fail(stmt.error());
    std::vector<Profile> out;
    for (;;) {
      auto row = stmt->Step();
      if (!row) return Fail(row.error());
      if (!*row) return out;
      out.push_back({stmt->Int(0), stmt->Text(1)});
    }
  });
}

Result<std::int64_t> Store::AddProfile(const std::string& name) {
  const std::string trimmed = Trim(name);
  // Tested after trimming, so a name made only of spaces is refused too. The trimmed form is what
  // gets stored.
  if (trimmed.empty()) return Fail("название профиля не может быть пустым");
  return db_->With([&](Conn& c) -> Result<std::int64_t> {
    VELMORA_TRY(c.Run("INSERT INTO profiles(name) VALUES(?)", trimmed));
    // The last insert id belongs to the connection, which all threads share, so it is read in the
    // same With call as its insert.
    return c.LastInsertId();
  });
}

Status Store::RenameProfile(std::int64_t id, const std::string& name) {
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) return Fail("название профиля не может быть пустым");
  // An id that matches no profile changes no row.
  return db_->With([&](Conn& c) { return c.Run("UPDATE profiles SET name = ? WHERE id = ?", trimmed, id); });
}

std::string Store::ProfileName(std::int64_t id) {
  auto name = db_->With([&](Conn& c) -> Result<std::string> {
    auto stmt = c.Query("SELECT name FROM profiles WHERE id = ?", id);
    if (!stmt) return Fail(stmt.error());
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    return *row ? stmt->Text(0) : std::string();
  });
  return name.value_or("");
}

Result<std::int64_t> Store::FirstProfileID() {
  // The lowest id, so the same profile that ListProfiles puts first.
  return db_->With([](Conn& c) { return c.QueryInt("SELECT id FROM profiles ORDER BY id LIMIT 1"); });
}

Result<std::vector<std::string>> Store::DeleteProfile(std::int64_t id) {
  auto profiles = ListProfiles();
  if (!profiles) return Fail(profiles.error());
  // With a single profile left, every id is refused, even one that does not exist.
  if (profiles->size() <= 1) return Fail("нельзя удалить последний профиль");

  // The file names have to be collected before the template rows that hold them are deleted.
  auto files = db_->With([&](Conn& c) -> Result<std::vector<std::string>> {
    auto stmt = c.Query("SELECT file FROM templates WHERE profile_id = ?", id);
    if (!stmt) return Fail(stmt.error());
    std::vector<std::string> out;
    for (;;) {
      auto row = stmt->Step();
      if (!row) return Fail(row.error());
      if (!*row) return out;
      out.push_back(stmt->Text(0));
    }
  });
  if (!files) return files;

  // The requisites book lives in the other database; its rows go first, outside the
  // transaction below, and a failure there does not stop the deletion.
  (void)reqDb_->With([&](Conn& c) -> Status {
    (void)c.Run("DELETE FROM requisites WHERE company_id IN (SELECT id FROM companies WHERE profile_id = ?)",
                id);
    (void)c.Run("DELETE FROM companies WHERE profile_id = ?", id);
    return Ok();
  });

  // Children come before parents, because the subqueries find a profile's rows through its tracks
  // and rules. If track 7 were deleted first, the lookup for its steps would return no track and
  // the steps would be left behind.
  static constexpr const char* kDeletes[] = {
      "DELETE FROM cycles WHERE rule_id IN (SELECT id FROM rules WHERE profile_id = ?1)",
      "DELETE FROM cycle_steps WHERE cycle_id IN (SELECT id FROM track_cycles WHERE track_id IN "
      "(SELECT id FROM tracks WHERE profile_id = ?1))",
      "DELETE FROM track_cycles WHERE track_id IN (SELECT id FROM tracks WHERE profile_id = ?1)",
      "DELETE FROM reminders WHERE step_id IN (SELECT id FROM steps WHERE track_id IN "
      "(SELECT id FROM tracks WHERE profile_id = ?1))",
      "DELETE FROM outcomes WHERE step_id IN (SELECT id FROM steps WHERE track_id IN "
      "(SELECT id FROM tracks WHERE profile_id = ?1))",
      "DELETE FROM steps WHERE track_id IN (SELECT id FROM tracks WHERE profile_id = ?1)",
      "DELETE FROM tracks WHERE profile_id = ?1",
      "DELETE FROM rules WHERE profile_id = ?1",
      "DELETE FROM templates WHERE profile_id = ?1",
      "DELETE FROM tiles WHERE profile_id = ?1",
      "DELETE FROM notes WHERE profile_id = ?1",
      "DELETE FROM docwait WHERE profile_id = ?1",
      "DELETE FROM journal WHERE profile_id = ?1",
      "DELETE FROM vault WHERE profile_id = ?1",
      "DELETE FROM reminders_simple WHERE profile_id = ?1",
      "DELETE FROM screening_clients WHERE profile_id = ?1",
      "DELETE FROM profiles WHERE id = ?1",
  };
  VELMORA_TRY(db_->With([&](Conn& c) {
    return c.Transaction([&]() -> Status {
      // The first statement that fails ends the loop, and its error ends the transaction.
      for (const char* sql : kDeletes) VELMORA_TRY(c.Run(sql, id));
      return Ok();
    });
  }));
  // Reached only once the transaction has succeeded, so the caller does not get file names to
  // remove for a profile whose rows are still there.
  return files;
}

std::string Store::Now() const {
  // The time comes from clock_, so a Clock passed in StoreOptions decides what both Now and Today
  // return.
  return FormatStamp(clock_->Now());
}
std::string Store::Today() const {
  return FormatDate(clock_->Today());
}

void to_json(Json& j, const Profile& v) {
  j = Json{{"id", v.ID}, {"name", v.Name}};
}
Status FromJson(const Json& j, Profile& v) {
  // The keys must stay the same as in to_json above, or a profile written by one could not be read
  // by the other.
  return ReadFields(j, "id", v.ID, "name", v.Name);
}

}  // namespace velmora
