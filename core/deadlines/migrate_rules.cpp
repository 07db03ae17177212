/*
 * Builds a repeating track from each stored rule and hands the batch to the store together with
 * the marker key. The marker is read first, and a value of "1" ends the run before any rule is
 * loaded.
 */
#include "core/deadlines/migrate_rules.h"

namespace velmora {

namespace {

constexpr const char* kMarker = "rules_to_tracks";

// A step due on its own date rule and reminded every day from `remindDays` before it.
Step ruleStep(std::string title, std::string anchor, int offsetN, std::string offsetUnit, int remindDays) {
  Step step;
  step.Title = std::move(title);
  step.DateMode = "computed";
  step.Anchor = std::move(anchor);
  step.OffsetN = offsetN;
  step.OffsetUnit = std::move(offsetUnit);
  step.MoveOffHoliday = true;
  // The reminder text is copied from step.Title because the title parameter has already been moved
  // from.
  step.Reminders.push_back(Reminder{0, "daily_until", remindDays, "", false, step.Title});
  return step;
}

}  // namespace

Track TrackFromRule(const Rule& rule) {
  Track track;
  track.ProfileID = rule.ProfileID;
  track.Name = rule.Name;
  track.Mode = "simple";
  track.RepeatOn = true;
  track.RepeatN = rule.PeriodMonths;
  track.RepeatUnit = "month";
  // The next cycle counts from the first step's completion, not the report's: a check done on 10
  // March with a one-month period starts the next cycle on 10 April.
  track.RepeatAnchor = "actual";
  track.NotifyTime = rule.NotifyTime;
  track.Active = true;
  track.Steps.push_back(ruleStep(rule.Stage1Text.empty() ? "Провести проверку" : rule.Stage1Text, "start", 0,
                                 "cal_day", rule.BufferDays));
  if (rule.Stage2Enabled)
    track.Steps.push_back(ruleStep(rule.Stage2Text.empty() ? "Отправить отчёт" : rule.Stage2Text,
                                   "prev_actual", rule.Stage2Workdays, "work_day", 0));
  return track;
}

Status MigrateRulesToTracks(Store& store) {
  auto marker = store.GetKV(kMarker);
  if (!marker) return Fail(marker.error());
  if (*marker == "1") return Ok();
  auto rules = store.ListRules();
  if (!rules) return Fail(rules.error());
  std::vector<Track> tracks;
  tracks.reserve(rules->size());
  for (const Rule& rule : *rules) tracks.push_back(TrackFromRule(rule));
  // An empty list is passed on too, so the marker key reaches the store even without rules.
  return store.ImportTracks(tracks, kMarker);
}

}  // namespace velmora
