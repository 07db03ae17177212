#pragma once
// A thin layer over one SQLite connection.
//
// Thread contract: a Db is used from many threads, but its connection serves one of them at
// a time. All work goes through Db::With, which holds the database's lock for the whole
// callback; statements, result sets and transactions live only inside that callback. A
// result set is read to its end (or dropped) before the next statement of the same callback
// needs the connection, so a transaction can never wait on itself.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core/base/result.h"

namespace velmora {

// The text of the error a single-row read gives when there is no row.
inline constexpr std::string_view kNoRows = "нет строк в результате запроса";

// A row of a list, in the list's order, with its revision: a number the schema's triggers raise
// with every change of the row or of the rows that belong to it (see schema.h).
struct RowRevision {
  std::int64_t id = 0;
  std::int64_t revision = 0;
};

// Prepared statements kept for reuse by their text: the store runs the same few dozen
// statements again and again, and SQLite's parsing and planning of one costs about as much as
// reading a hundred rows. A statement is taken out while in use, so two of the same text can
// run at once. Used only under its Db's lock; finalized before the connection closes.
class StmtCache {
 public:
  StmtCache() = default;
  StmtCache(const StmtCache&) = delete;
  StmtCache& operator=(const StmtCache&) = delete;
  ~StmtCache() { Clear(); }

  // An idle statement of this text, or nullptr.
  sqlite3_stmt* Take(std::string_view sql);
  // A statement done with: reset and kept, or finalized when one of its text is kept already.
  void Give(sqlite3_stmt* stmt);
  void Clear();

 private:
  // Looked up by the caller's text as it is, without a copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> idle_;
};

class Stmt {
 public:
  Stmt() = default;
  // `cache`, when given, takes the statement back when it is done.
  Stmt(sqlite3* db, sqlite3_stmt* stmt, StmtCache* cache = nullptr) : db_(db), stmt_(stmt), cache_(cache) {}
  Stmt(Stmt&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)),
        stmt_(std::exchange(other.stmt_, nullptr)),
        cache_(std::exchange(other.cache_, nullptr)) {}
  Stmt& operator=(Stmt&& other) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // Binds the arguments to ?1, ?2, ... in order. Supported: integers, bool, double, texts,
  // nullptr (SQL NULL) and std::optional of those (nullopt binds NULL).
  template <class... Args>
  Status Bind(Args&&... args) {
    int index = 0;
    Status status = Ok();
    ((status = status ? bindOne(++index, std::forward<Args>(args)) : status), ...);
    return status;
  }

  // Advances to the next row: true when there is one, false at the end.
  Result<bool> Step();
  // Steps a statement that returns no rows.
  Status Run();
  // Makes the statement ready to run again with new arguments (a bulk insert prepares once).
  void Reset();

  [[nodiscard]] std::int64_t Int(int column) const;
  [[nodiscard]] bool Flag(int column) const { return Int(column) != 0; }
  [[nodiscard]] std::string Text(int column) const;  // NULL reads as the empty text
  // The same text without a copy, valid until the next Step.
  [[nodiscard]] std::string_view TextView(int column) const;
  [[nodiscard]] bool IsNull(int column) const;

 private:
  Status check(int rc);
  Status bindOne(int index, std::int64_t v);
  Status bindOne(int index, int v) { return bindOne(index, static_cast<std::int64_t>(v)); }
  Status bindOne(int index, bool v) { return bindOne(index, static_cast<std::int64_t>(v ? 1 : 0)); }
  Status bindOne(int index, double v);
  Status bindOne(int index, std::string_view v);
  Status bindOne(int index, const std::string& v) { return bindOne(index, std::string_view(v)); }
  Status bindOne(int index, const char* v) { return bindOne(index, std::string_view(v)); }
  Status bindOne(int index, std::nullptr_t);
  template <class T>
  Status bindOne(int index, const std::optional<T>& v) {
    return v ? bindOne(index, *v) : bindOne(index, nullptr);
  }
  void release();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  StmtCache* cache_ = nullptr;
};

// The connection while its lock is held (see Db::With).
class Conn {
 public:
  Conn(sqlite3* db, StmtCache& statements) : db_(db), statements_(statements) {}

  // Executes one or more statements without arguments.
  Status Exec(std::string_view sql);
  Result<Stmt> Prepare(std::string_view sql);

  // Prepares and binds a statement.
  template <class... Args>
  Result<Stmt> Query(std::string_view sql, Args&&... args) {
    auto stmt = Prepare(sql);
    if (!stmt) return stmt;
    VELMORA_TRY(stmt->Bind(std::forward<Args>(args)...));
    return stmt;
  }

  // Runs one statement that returns no rows.
  template <class... Args>
  Status Run(std::string_view sql, Args&&... args) {
    auto stmt = Query(sql, std::forward<Args>(args)...);
    if (!stmt) return Fail(stmt.error());
    return stmt->Run();
  }

  // The single integer of a one-row, one-column query; kNoRows when there is no row.
  template <class... Args>
  Result<std::int64_t> QueryInt(std::string_view sql, Args&&... args) {
    auto stmt = Query(sql, std::forward<Args>(args)...);
    if (!stmt) return Fail(stmt.error());
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    if (!*row) return Fail(std::string(kNoRows));
    return stmt->Int(0);
  }

  [[nodiscard]] std::int64_t LastInsertId() const;
  [[nodiscard]] int Changes() const;

  // Runs fn between BEGIN and COMMIT. When fn fails, or the commit fails, the transaction
  // is rolled back and the error returned. fn returns Status or Result<T>.
  template <class F>
  auto Transaction(F&& fn) -> decltype(fn()) {
    VELMORA_TRY(Exec("BEGIN"));
    auto result = fn();
    if (!result) {
      (void)Exec("ROLLBACK");
      return result;
    }
    if (auto commit = Exec("COMMIT"); !commit) {
      (void)Exec("ROLLBACK");
      return Fail(commit.error());
    }
    return result;
  }

 private:
  sqlite3* db_;
  StmtCache& statements_;
};

class Db {
 public:
  // Opens (creating if missing) the database with a busy timeout of 5000 ms, the
  // write-ahead journal and foreign keys on.
  static Result<std::unique_ptr<Db>> Open(const std::string& path);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Runs fn(Conn&) with the connection to itself. Blocks while another thread uses it.
  template <class F>
  auto With(F&& fn) -> decltype(fn(std::declval<Conn&>())) {
    std::lock_guard lock(mu_);
    if (!db_) return Fail("база данных закрыта");
    Conn conn(db_, statements_);
    return fn(conn);
  }

  // Closes the connection; later calls of With fail. Returns SQLite's error, if any.
  Status Close();

  // A number that changes whenever the database's content changes: a write committed through
  // this connection or any other, or the file replaced. What was read from the database is
  // still true while the number stays.
  std::uint64_t Version();
  // How many times the file was replaced (see Replace). A revision read from the database
  // counts in the file of its time: after a replacement the same number may mean other rows.
  std::uint32_t Replacements();

  // Copies the whole database into a new file at `target` through SQLite's online backup,
  // holding the connection's lock, so the copy holds every write committed before and none
  // after; the copy keeps a rollback journal, so it is one file that stands on its own.
  // Fails (and removes what it wrote) when `target` exists or the copy fails.
  Status BackupTo(const std::string& target);
  // Replaces the database file by `staged` (a database file in the same folder): under the
  // connection's lock, closes the connection (which folds the write-ahead journal into the
  // file and removes it), renames `staged` over the file durably and opens it again. When
  // the rename fails the old file is opened again; when the reopening fails the connection
  // stays closed and later calls of With fail.
  Status Replace(const std::string& staged);

 private:
  Db(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  static Result<sqlite3*> openHandle(const std::string& path);
  Status copyTo(const std::string& target);  // BackupTo without the flush
  std::mutex mu_;
  sqlite3* db_;
  StmtCache statements_;  // of db_, cleared before it closes
  const std::string path_;
  std::uint32_t replaced_ = 0;  // times the file was replaced (see Version)
};

}  // namespace velmora
