#include "core/store/db.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "core/paths/files.h"
#include "core/paths/sys.h"

namespace velmora {

namespace {
std::unexpected<Error> sqliteError(sqlite3* db) {
  return Fail(sqlite3_errmsg(db));
}
}  // namespace

sqlite3_stmt* StmtCache::Take(std::string_view sql) {
  const auto it = idle_.find(sql);
  if (it == idle_.end()) return nullptr;
  sqlite3_stmt* stmt = it->second;
  idle_.erase(it);
  return stmt;
}

void StmtCache::Give(sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // Enough for every statement the store has; past that, texts made for one call are not kept.
  constexpr std::size_t kKept = 128;
  if (idle_.size() < kKept && idle_.try_emplace(sqlite3_sql(stmt), stmt).second) return;
  sqlite3_finalize(stmt);
}

void StmtCache::Clear() {
  for (auto& [sql, stmt] : idle_) sqlite3_finalize(stmt);
  idle_.clear();
}

void Stmt::release() {
  if (!stmt_) return;
  if (cache_)
    cache_->Give(stmt_);
  else
    sqlite3_finalize(stmt_);
  stmt_ = nullptr;
}

Stmt& Stmt::operator=(Stmt&& other) noexcept {
  if (this != &other) {
    release();
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
    cache_ = std::exchange(other.cache_, nullptr);
  }
  return *this;
}

Stmt::~Stmt() {
  release();
}

Status Stmt::check(int rc) {
  if (rc == SQLITE_OK) return Ok();
  return sqliteError(db_);
}

Status Stmt::bindOne(int index, std::int64_t v) {
  return check(sqlite3_bind_int64(stmt_, index, v));
}
Status Stmt::bindOne(int index, double v) {
  return check(sqlite3_bind_double(stmt_, index, v));
}
Status Stmt::bindOne(int index, std::string_view v) {
  return check(sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
Status Stmt::bindOne(int index, std::nullptr_t) {
  return check(sqlite3_bind_null(stmt_, index));
}

Result<bool> Stmt::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return sqliteError(db_);
}

void Stmt::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

Status Stmt::Run() {
  for (;;) {
    auto row = Step();
    if (!row) return Fail(row.error());
    if (!*row) return Ok();
  }
}

std::int64_t Stmt::Int(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

std::string Stmt::Text(int column) const { return std::string(TextView(column)); }

std::string_view Stmt::TextView(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

bool Stmt::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Status Conn::Exec(std::string_view sql) {
  const std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return sqliteError(db_);
  return Ok();
}

Result<Stmt> Conn::Prepare(std::string_view sql) {
  if (sqlite3_stmt* kept = statements_.Take(sql)) return Stmt(db_, kept, &statements_);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                         nullptr) != SQLITE_OK)
    return sqliteError(db_);
  return Stmt(db_, stmt, &statements_);
}

std::int64_t Conn::LastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}
int Conn::Changes() const {
  return sqlite3_changes(db_);
}

Result<sqlite3*> Db::openHandle(const std::string& path) {
  // SQLite counts its memory under a global lock on every allocation, for statistics the
  // program never reads; off, before SQLite starts.
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  sqlite3* handle = nullptr;
  // No mutex of SQLite's own: every use of the connection, statements included, runs inside
  // Db::With under the Db's lock, and SQLite's lock taken again around each of the ten columns
  // of each of tens of thousands of rows cost more than reading them.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
    std::string message = handle ? sqlite3_errmsg(handle) : "не удалось открыть базу данных";
    sqlite3_close(handle);
    return Fail(message);
  }
  sqlite3_extended_result_codes(handle, 0);
  sqlite3_busy_timeout(handle, 5000);
  // WAL and foreign keys; a file that is not a database fails here. The page cache may grow to
  // 16 MiB (SQLite's default is 2 MiB): a book of a thousand companies is some 5 MB, and with
  // the default every listing of it read most of its pages from the file again.
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA cache_size=-16384"}) {
    if (sqlite3_exec(handle, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::string message = sqlite3_errmsg(handle);
      sqlite3_close(handle);
      return Fail(message);
    }
  }
  return handle;
}

Result<std::unique_ptr<Db>> Db::Open(const std::string& path) {
  auto handle = openHandle(path);
  if (!handle) return Fail(handle.error());
  return std::unique_ptr<Db>(new Db(*handle, path));
}

Db::~Db() {
  statements_.Clear();
  if (db_) sqlite3_close_v2(db_);
}

Status Db::Close() {
  std::lock_guard lock(mu_);
  if (!db_) return Ok();
  statements_.Clear();
  const int rc = sqlite3_close_v2(db_);
  std::string message = rc == SQLITE_OK ? "" : sqlite3_errmsg(db_);
  db_ = nullptr;
  if (rc != SQLITE_OK) return Fail(message);
  return Ok();
}

std::uint64_t Db::Version() {
  std::lock_guard lock(mu_);
  if (!db_) return std::uint64_t{replaced_} << 32;
  // SQLite's data version counts this connection's commits, and another connection's once a
  // read has seen them: the pragma reads, so a write from outside counts at once.
  (void)sqlite3_exec(db_, "PRAGMA data_version", nullptr, nullptr, nullptr);
  unsigned int data = 0;
  (void)sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &data);
  // A reopened connection counts from the start again.
  return (std::uint64_t{replaced_} << 32) | data;
}

std::uint32_t Db::Replacements() {
  std::lock_guard lock(mu_);
  return replaced_;
}

Status Db::BackupTo(const std::string& target) {
  VELMORA_TRY(copyTo(target));
  // Flushed with the connection free again: writers need not wait on the disk.
  return files::SyncFile(target);
}

Status Db::copyTo(const std::string& target) {
  std::lock_guard lock(mu_);
  if (!db_) return Fail("база данных закрыта");
  sqlite3* dest = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE;
  if (::access(target.c_str(), F_OK) == 0) return Fail(files::SystemError("open", target, EEXIST));
  if (sqlite3_open_v2(target.c_str(), &dest, flags, nullptr) != SQLITE_OK) {
    std::string message = dest ? sqlite3_errmsg(dest) : "не удалось открыть базу данных";
    sqlite3_close(dest);
    return Fail(message);
  }
  std::string message;
  if (sqlite3_backup* copy = sqlite3_backup_init(dest, "main", db_, "main")) {
    // One step copies every page while the source's lock is held: a consistent snapshot.
    const int rc = sqlite3_backup_step(copy, -1);
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE) message = sqlite3_errstr(rc);
  } else {
    message = sqlite3_errmsg(dest);
  }
  // The copy carries the source's journal mode in its header; a copy in rollback mode needs
  // no companion files wherever it is read.
  if (message.empty() && sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
    message = sqlite3_errmsg(dest);
  sqlite3_close(dest);
  if (!message.empty()) {
    sys::Unlink(target);
    return Fail(message);
  }
  return Ok();
}

Status Db::Replace(const std::string& staged) {
  std::lock_guard lock(mu_);
  if (db_) {
    statements_.Clear();
    if (sqlite3_close(db_) != SQLITE_OK) return Fail(sqlite3_errmsg(db_));
    db_ = nullptr;
  }
  // A journal left beside the file belongs to the old content and must never be replayed
  // onto the new one.
  for (const char* suffix : {"-wal", "-shm"}) sys::Unlink((path_ + suffix));
  Status renamed = files::RenameDurable(staged, path_);
  ++replaced_;
  auto handle = openHandle(path_);
  if (!handle) return Fail(handle.error());
  db_ = *handle;
  return renamed;
}

}  // namespace velmora
