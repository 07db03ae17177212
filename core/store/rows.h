#pragma once
// Reading result sets of the store's own queries. A result set is always read to its end
// (or its first failing step) before the caller issues the next statement, which the single
// connection requires (see db.h).

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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

// Every row of the query, each turned into a T by read(stmt).
template <class T, class... Args>
Result<std::vector<T>> ReadAll(Conn& c, T (*read)(const Stmt&), std::string_view sql, Args&&... args) {
  auto stmt = c.Query(sql, std::forward<Args>(args)...);
  if (!stmt) return Fail(stmt.error());
  std::vector<T> out;
  VELMORA_TRY(ForEachRow(*stmt, [&](const Stmt& s) { out.push_back(read(s)); }));
  return out;
}

// The first row of the query as a T, or nothing when there is none.
template <class T, class... Args>
Result<std::optional<T>> ReadOne(Conn& c, T (*read)(const Stmt&), std::string_view sql, Args&&... args) {
  auto stmt = c.Query(sql, std::forward<Args>(args)...);
  if (!stmt) return Fail(stmt.error());
  auto row = stmt->Step();
  if (!row) return Fail(row.error());
  if (!*row) return std::optional<T>();
  return std::optional<T>(read(*stmt));
}

}  // namespace velmora
