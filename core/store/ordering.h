#pragma once
// Ordered lists kept in a sort_order column (companies, requisite lines, vault entries): a new
// row goes after the last one, and a move exchanges two rows and renumbers the owner's rows.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/store/db.h"

namespace velmora {

// The largest position the query reports plus one; 1 when there are no rows or the read
// fails. `maxSql` selects MAX(sort_order) of one owner, with the owner id as ?1.
std::int64_t NextSortOrder(Conn& c, std::string_view maxSql, std::int64_t ownerId);

// Sets sort_order of the row ids[i] of `table` to i, in one transaction; a failure rolls
// everything back and is returned.
Status RenumberRows(Conn& c, std::string_view table, const std::vector<std::int64_t>& ids);

// Moves the row `id` of `table` by `step` places among the rows with the same `ownerColumn`
// value (ordered by sort_order, then id) by exchanging it with the row that far away, then
// renumbers the owner's rows from 0 (RenumberRows). Everything is read before the
// transaction begins. A missing row fails with kNoRows; a target past either end changes
// nothing and succeeds; a row missing from its owner's list fails with `notFound`.
Status MoveRow(Conn& c, std::string_view table, std::string_view ownerColumn, std::int64_t id, int step,
               std::string_view notFound);

}  // namespace velmora
