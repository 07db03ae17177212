#pragma once
// Reading whole result sets. A result set is always read to its end before the next
// statement of the same connection runs (see db.h), so list operations collect rows first.

#include <string_view>
#include <utility>
#include <vector>

#include "core/store/db.h"

namespace velmora {

// Runs the query and turns every row into a T with read(const Stmt&).
template <class T, class Read, class... Args>
Result<std::vector<T>> CollectRows(Conn& c, std::string_view sql, Read&& read, Args&&... args) {
  auto stmt = c.Query(sql, std::forward<Args>(args)...);
  if (!stmt) return Fail(stmt.error());
  std::vector<T> out;
  for (;;) {
    auto row = stmt->Step();
    if (!row) return Fail(row.error());
    if (!*row) return out;
    out.push_back(read(*stmt));
  }
}

// The first column of every row, as ids.
template <class... Args>
Result<std::vector<std::int64_t>> CollectIds(Conn& c, std::string_view sql, Args&&... args) {
  return CollectRows<std::int64_t>(
      c, sql, [](const Stmt& s) { return s.Int(0); }, std::forward<Args>(args)...);
}

}  // namespace velmora
