// Bookkeeping of the scheduler's due scan, read and written in bulk: the scan runs every half
// minute over every running track and simple reminder, so its cost must not grow by one
// statement per record. The id and key lists travel as one bound JSON array (json_each),
// never spliced into the SQL text.
#include "core/store/rows.h"
#include "core/store/store.h"

namespace velmora {

Result<std::map<std::string, std::string>> Store::GetKVs(const std::vector<std::string>& keys) {
  std::map<std::string, std::string> out;
  if (keys.empty()) return out;
  const std::string list = JsonList(keys);
  return db_->With([&](Conn& c) -> Result<std::map<std::string, std::string>> {
    auto stmt = c.Query("SELECT key, value FROM kv WHERE key IN (SELECT value FROM json_each(?1))", list);
    if (!stmt) return Fail(stmt.error());
    VELMORA_TRY(ForEachRow(*stmt, [&](const Stmt& s) { out.emplace(s.Text(0), s.Text(1)); }));
    return out;
  });
}

Status Store::SetKVs(const std::vector<std::string>& keys, const std::string& value) {
  if (keys.empty()) return Ok();
  const std::string list = JsonList(keys);
  return db_->With([&](Conn& c) {
    // "WHERE true" keeps SQLite from reading ON CONFLICT as part of the SELECT.
    return c.Run(
        "INSERT INTO kv(key, value) SELECT value, ?2 FROM json_each(?1) WHERE true "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        list, value);
  });
}

Status Store::SetCycleStepsNotified(const std::vector<std::int64_t>& rowIds, const std::string& day) {
  if (rowIds.empty()) return Ok();
  const std::string list = JsonList(rowIds);
  return db_->With([&](Conn& c) {
    return c.Run("UPDATE cycle_steps SET last_notified = ?1 WHERE id IN (SELECT value FROM json_each(?2))",
                 day, list);
  });
}

}  // namespace velmora
