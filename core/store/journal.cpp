// The legacy rules (read once by their conversion to tracks) and the journal of completed steps.
#include "core/store/rows.h"
#include "core/store/store.h"

namespace velmora {

namespace {

// Reads columns by position, so the order here must match the SELECT in ListRules. A column added
// in the middle of that list shifts every index after it.
Rule readRule(const Stmt& s) {
  Rule r;
  r.ID = s.Int(0);
  r.ProfileID = s.Int(1);
  r.Name = s.Text(2);
  r.PeriodMonths = static_cast<int>(s.Int(3));
  r.BufferDays = static_cast<int>(s.Int(4));
  r.NotifyTime = s.Text(5);
  r.Stage1Text = s.Text(6);
  r.Stage2Enabled = s.Flag(7);
  r.Stage2Workdays = static_cast<int>(s.Int(8));
  r.Stage2Text = s.Text(9);
  r.CreatedAt = s.Text(10);
  return r;
}

// Rows of earlier versions may have no rule_id; SQLite reads NULL as 0.
JournalEntry readJournal(const Stmt& s) {
  // Fills JournalEntry in the order its fields are declared. The three leading integers and the
  // texts after them convert silently, so the struct, this list and the SELECT in ListJournal must
  // change together.
  return {s.Int(0), s.Int(1), s.Int(2), s.Text(3), s.Text(4), s.Text(5), s.Text(6)};
}

}  // namespace

Result<std::vector<Rule>> Store::ListRules() {
  return db_->With([](Conn& c) {
    return ReadAll(c, readRule,
                   "SELECT id, profile_id, name, period_months, buffer_days, notify_time, stage1_text, "
                   "stage2_enabled, stage2_workdays, stage2_text, created_at FROM rules ORDER BY id");
  });
}

// The track's id and name go into rule_id and rule_name. The name is copied into the row, so
// ListJournal needs no join to show it.
Status Store::AddJournal(std::int64_t profileId, std::int64_t trackId, const std::string& trackName,
                         const std::string& event, const std::string& factDate) {
  // Taken before With, so time spent waiting for the connection doesn't shift the moment recorded.
  const std::string pressedAt = Now();
  return db_->With([&](Conn& c) {
    return c.Run(
        "INSERT INTO journal(profile_id, rule_id, rule_name, event, fact_date, pressed_at) "
        "VALUES(?,?,?,?,?,?)",
        profileId, trackId, trackName, event, factDate, pressedAt);
  });
}

Result<std::vector<JournalEntry>> Store::ListJournal(std::int64_t profileId) {
  return db_->With([&](Conn& c) {
    // Entries sharing a fact_date come with the highest id first, which keeps their order stable
    // between reads.
    return ReadAll(c, readJournal,
                   "SELECT id, profile_id, rule_id, rule_name, event, fact_date, pressed_at FROM journal "
                   "WHERE profile_id = ? ORDER BY fact_date DESC, id DESC",
                   profileId);
  });
}

// The key stays "ruleId" even where the number is a track's id.
void to_json(Json& j, const JournalEntry& v) {
  j = Json{
      {"id", v.ID},       {"profileId", v.ProfileID}, {"ruleId", v.RuleID},      {"ruleName", v.RuleName},
      {"event", v.Event}, {"factDate", v.FactDate},   {"pressedAt", v.PressedAt}};
}

Status FromJson(const Json& j, JournalEntry& v) {
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "ruleId", v.RuleID, "ruleName", v.RuleName,
                    "event", v.Event, "factDate", v.FactDate, "pressedAt", v.PressedAt);
}

}  // namespace velmora
