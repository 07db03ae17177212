// Simple reminders: a name and a list of dates kept as one JSON text in the row.
#include "core/base/text.h"
#include "core/store/rows.h"
#include "core/store/store.h"

namespace velmora {

namespace {

// The stored list, or an empty one for the empty text and for a text that does not read as
// the list: one damaged row must not hide the other reminders.
std::vector<ReminderItem> itemsFromText(const std::string& text) {
  if (text.empty()) return {};
  auto parsed = ParseJson(text);
  if (!parsed) return {};
  auto items = Decode<std::vector<ReminderItem>>(*parsed);
  return items ? std::move(*items) : std::vector<ReminderItem>{};
}

SimpleReminder readReminder(const Stmt& s) {
  return {s.Int(0), s.Int(1), s.Text(2), itemsFromText(s.Text(3))};
}

constexpr const char* kColumns = "SELECT id, profile_id, name, items FROM reminders_simple ";

}  // namespace

Result<std::vector<SimpleReminder>> Store::ListReminders(std::int64_t profileId) {
  return db_->With([&](Conn& c) {
    return ReadAll(c, readReminder, std::string(kColumns) + "WHERE profile_id = ? ORDER BY sort_order, id",
                   profileId);
  });
}

Result<std::vector<SimpleReminder>> Store::ListAllReminders() {
  return db_->With([](Conn& c) { return ReadAll(c, readReminder, std::string(kColumns) + "ORDER BY id"); });
}

Result<std::vector<SimpleReminder>> Store::ListRemindersMentioning(const std::string& date) {
  // An item list is stored as compact JSON, where a date text of digits and dashes appears
  // verbatim in quotes; the quotes keep "2026-03-1" from matching "2026-03-11".
  const std::string quoted = "\"" + date + "\"";
  return db_->With([&](Conn& c) {
    return ReadAll(c, readReminder, std::string(kColumns) + "WHERE instr(items, ?) > 0 ORDER BY id", quoted);
  });
}

Result<std::int64_t> Store::SaveReminder(const SimpleReminder& reminder) {
  std::string name = Trim(reminder.Name);
  if (name.empty()) name = "Напоминание";
  const std::string items = CompactJson(Json(reminder.Items));
  return db_->With([&](Conn& c) -> Result<std::int64_t> {
    if (reminder.ID != 0) {
      VELMORA_TRY(
          c.Run("UPDATE reminders_simple SET name = ?, items = ? WHERE id = ?", name, items, reminder.ID));
      return reminder.ID;
    }
    const auto last = c.QueryInt(
        "SELECT COALESCE(MAX(sort_order), 0) FROM reminders_simple WHERE profile_id = ?", reminder.ProfileID);
    VELMORA_TRY(c.Run("INSERT INTO reminders_simple(profile_id, name, items, sort_order) VALUES(?,?,?,?)",
                      reminder.ProfileID, name, items, last.value_or(0) + 1));
    return c.LastInsertId();
  });
}

Status Store::DeleteReminder(std::int64_t id) {
  return db_->With([&](Conn& c) { return c.Run("DELETE FROM reminders_simple WHERE id = ?", id); });
}

void to_json(Json& j, const ReminderItem& v) {
  j = Json{{"date", v.Date}, {"descr", v.Descr}, {"times", v.Times}};
}

void to_json(Json& j, const SimpleReminder& v) {
  j = Json{{"id", v.ID}, {"profileId", v.ProfileID}, {"name", v.Name}, {"items", v.Items}};
}

Status FromJson(const Json& j, ReminderItem& v) {
  return ReadFields(j, "date", v.Date, "descr", v.Descr, "times", v.Times);
}

Status FromJson(const Json& j, SimpleReminder& v) {
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "name", v.Name, "items", v.Items);
}

}  // namespace velmora
