#pragma once
// Reading result sets of the store's own queries. A result set is always read to its end
// (or its first failing step) before the caller issues the next statement, which the single
// connection requires (see db.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/json.h"
#include "core/base/result.h"
#include "core/store/db.h"

namespace velmora {

// Calls onRow(stmt) for every row; the first failing step ends the loop with its error.
template <class F>
Status ForEachRow(Stmt& stmt, F&& onRow) {
  for (;;) {
    auto row = stmt.Step();
    if (!row) return Fail(row.error());
    if (!*row) return Ok();
    onRow(stmt);
  }
}

template <class Read>
using RowType = std::decay_t<std::invoke_result_t<Read&, const Stmt&>>;

// Every row of the query, each turned into a value by read(stmt).
template <class Read, class... Args>
Result<std::vector<RowType<Read>>> ReadAll(Conn& c, Read&& read, std::string_view sql, Args&&... args) {
  auto stmt = c.Query(sql, std::forward<Args>(args)...);
  if (!stmt) return Fail(stmt.error());
  std::vector<RowType<Read>> out;
  VELMORA_TRY(ForEachRow(*stmt, [&](const Stmt& s) { out.push_back(read(s)); }));
  return out;
}

// The first row of the query, or nothing when there is none.
template <class Read, class... Args>
Result<std::optional<RowType<Read>>> ReadOne(Conn& c, Read&& read, std::string_view sql, Args&&... args) {
  auto stmt = c.Query(sql, std::forward<Args>(args)...);
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return std::optional<RowType<Read>>();
  return std::optional<RowType<Read>>(read(*stmt));
}

// The first column of every row, as ids.
template <class... Args>
Result<std::vector<std::int64_t>> ReadIds(Conn& c, std::string_view sql, Args&&... args) {
  return ReadAll(
      c, [](const Stmt& s) { return s.Int(0); }, sql, std::forward<Args>(args)...);
}

// The first two columns of every row, as ids with their revisions.
template <class... Args>
Result<std::vector<RowRevision>> ReadRevisions(Conn& c, std::string_view sql, Args&&... args) {
  return ReadAll(
      c, [](const Stmt& s) { return RowRevision{s.Int(0), s.Int(1)}; }, sql, std::forward<Args>(args)...);
}

// The values as the text of a JSON array, to bind where a query reads them with
// "IN (SELECT value FROM json_each(?))": one statement for any number of values, none of them
// spliced into the SQL.
template <class T>
std::string JsonList(const std::vector<T>& values) {
  return CompactJson(Json(values));
}

// Sets a key of the key-value table on the caller's connection (inside its transaction, if
// any).
inline Status WriteKV(Conn& c, std::string_view key, std::string_view value) {
  return c.Run("INSERT INTO kv(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value", key,
               value);
}

}  // namespace velmora
