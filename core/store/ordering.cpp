/*
 * Keeps the order of an owner's rows as numbers in sort_order. New rows take the largest number
 * plus one, while a move reads the whole list, exchanges two ids in memory and writes every
 * position back from 0. The caller passes the Conn, so its lock is already held throughout.
 */
#include "core/store/ordering.h"

#include <algorithm>
#include <string>

#include "core/store/rows.h"

namespace velmora {

std::int64_t NextSortOrder(Conn& c, std::string_view maxSql, std::int64_t ownerId) {
  auto stmt = c.Query(maxSql, ownerId);
  if (!stmt) return 1;
  auto row = stmt->Step();
  // MAX over no rows still returns one row, holding NULL, so an empty list is recognised by the
  // NULL.
  if (!row || !*row || stmt->IsNull(0)) return 1;
  return stmt->Int(0) + 1;
}

Status RenumberRows(Conn& c, std::string_view table, const std::vector<std::int64_t>& ids) {
  const std::string sql = "UPDATE " + std::string(table) + " SET sort_order = ? WHERE id = ?";
  // SQLite refuses a BEGIN inside an open transaction, so call this outside one.
  return c.Transaction([&]() -> Status {
    for (std::size_t i = 0; i < ids.size(); ++i)
      VELMORA_TRY(c.Run(sql, static_cast<std::int64_t>(i), ids[i]));
    return Ok();
  });
}

Status MoveRow(Conn& c, std::string_view table, std::string_view ownerColumn, std::int64_t id, int step,
               std::string_view notFound) {
  const std::string from = " FROM " + std::string(table) + " WHERE ";
  auto owner = c.QueryInt("SELECT " + std::string(ownerColumn) + from + "id = ?", id);
  if (!owner) return Fail(owner.error());
  auto rows =
      ReadIds(c, "SELECT id" + from + std::string(ownerColumn) + " = ? ORDER BY sort_order, id", *owner);
  if (!rows) return Fail(rows.error());
  std::vector<std::int64_t>& ids = *rows;
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return Fail(std::string(notFound));
  const auto index = static_cast<std::int64_t>(it - ids.begin());
  const std::int64_t target = index + step;
  if (target < 0 || target >= static_cast<std::int64_t>(ids.size())) return Ok();
  // With ids 7, 9, 4, moving 4 by -1 swaps indexes 2 and 1, giving 7, 4, 9.
  std::swap(ids[static_cast<std::size_t>(index)], ids[static_cast<std::size_t>(target)]);
  return RenumberRows(c, table, ids);
}

}  // namespace velmora
