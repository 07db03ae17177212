// What is due at a moment: step notes of running cycles and moments of simple reminders.
//
// The scheduler asks every half minute over every profile, so each scan reads its data in a
// fixed number of queries and decides in one pass in memory. Most scans find everything
// already announced; those stop after the cheap queries (cycles and their rows, or the
// reminders and today's fired markers) without loading any track.
#include <unordered_map>
#include <unordered_set>

#include "core/base/text.h"
#include "core/deadlines/cycle_rows.h"
#include "core/deadlines/engine.h"
#include "core/deadlines/tracker.h"

namespace velmora {

using deadlines::CycleRows;

namespace {

// Profile names by id; a failed read leaves the names empty, as a profile without a name.
std::unordered_map<std::int64_t, std::string> profileNames(Store& store) {
  std::unordered_map<std::int64_t, std::string> names;
  if (auto profiles = store.ListProfiles())
    for (auto& p : *profiles) names.emplace(p.ID, std::move(p.Name));
  return names;
}

std::string nameOf(const std::unordered_map<std::int64_t, std::string>& names, std::int64_t id) {
  const auto it = names.find(id);
  return it == names.end() ? std::string() : it->second;
}

// The per-step row of a cycle that may be announced today: reached, not done, not yet
// announced today, with a plan date.
struct Candidate {
  const TrackCycle* cycle;
  const CycleStep* row;
  Date plan;
};

}  // namespace

DueNotes Tracker::Due(const LocalTime& now) {
  DueNotes due;
  const Date today = now.date;
  if (!cal_.IsWorkday(today).Work) return due;
  const std::string todayText = FormatDate(today);

  auto listed = store_.ListActiveTrackCycles();
  if (!listed) {
    due.Err = Fail(listed.error());
    return due;
  }
  const std::vector<TrackCycle>& cycles = *listed;
  if (cycles.empty()) return due;
  auto rowList = store_.ListOpenCycleSteps();
  if (!rowList) {
    due.Err = Fail(rowList.error());
    return due;
  }
  const CycleRows rows(std::move(*rowList));

  std::vector<Candidate> candidates;
  for (const auto& cycle : cycles) {
    const CycleStep* row = rows.Find(cycle.ID, cycle.CurOrd);
    if (!row || row->Done || row->LastNotified == todayText) continue;
    if (const auto plan = ParseDate(row->PlanDate)) candidates.push_back({&cycle, row, *plan});
  }
  if (candidates.empty()) return due;

  auto tracks = store_.ListAllTracks();
  if (!tracks) {
    due.Err = Fail(tracks.error());
    return due;
  }
  std::unordered_map<std::int64_t, const Track*> trackById;
  for (const auto& track : *tracks) trackById.emplace(track.ID, &track);
  std::unordered_map<std::int64_t, std::string> names;
  bool namesRead = false;

  std::vector<std::int64_t> stamped;
  for (const auto& [cycle, row, plan] : candidates) {
    const auto found = trackById.find(cycle->TrackID);
    if (found == trackById.end() || !found->second->Active) continue;
    const Track& track = *found->second;
    if (cycle->CurOrd < 0 || static_cast<std::size_t>(cycle->CurOrd) >= track.Steps.size()) continue;
    if (!deadlines::timeReached(now, track.NotifyTime)) continue;
    const Step& step = track.Steps[static_cast<std::size_t>(cycle->CurOrd)];

    const Reminder* fired = nullptr;
    for (const auto& reminder : step.Reminders) {
      if (deadlines::reminderFires(cal_, reminder, plan, today)) {
        fired = &reminder;
        break;
      }
    }
    std::string text;
    if (fired && !fired->Text.empty()) {
      text = fired->Text;
    } else {
      if (today < plan) continue;
      text = step.Title;
    }

    if (!namesRead) {
      names = profileNames(store_);
      namesRead = true;
    }
    stamped.push_back(row->ID);
    due.Notes.push_back(StepNote{cycle->ID, cycle->CurOrd, track.ID, track.Name, track.ProfileID,
                                 nameOf(names, track.ProfileID), step.Title, step.Descr, std::move(text),
                                 row->PlanDate, deadlines::daysBetween(today, plan),
                                 deadlines::outcomesFor(track, step), ""});
  }

  // Every note returned is recorded as announced today, or none is returned: a note that
  // could not be recorded would come back at every scan of the day.
  if (auto marked = store_.SetCycleStepsNotified(stamped, todayText); !marked) {
    due.Notes.clear();
    due.Err = marked;
  }
  return due;
}

DueNotes Tracker::DueReminders(const LocalTime& now) {
  DueNotes due;
  const std::string todayText = FormatDate(now.date);
  // Only reminders with an item of today can fire; the store narrows the rows before they
  // are parsed, and the items are still matched exactly below.
  auto reminders = store_.ListRemindersMentioning(todayText);
  if (!reminders) {
    due.Err = Fail(reminders.error());
    return due;
  }

  struct Moment {
    const SimpleReminder* reminder;
    std::size_t item;
    std::size_t time;
    std::string key;
  };
  static const std::vector<std::string> kDefaultTimes{"09:00"};
  std::vector<Moment> moments;
  for (const auto& reminder : *reminders) {
    for (std::size_t i = 0; i < reminder.Items.size(); ++i) {
      const ReminderItem& item = reminder.Items[i];
      if (item.Date != todayText) continue;
      const auto& times = item.Times.empty() ? kDefaultTimes : item.Times;
      for (std::size_t t = 0; t < times.size(); ++t) {
        if (!deadlines::timeReached(now, times[t])) continue;
        moments.push_back(
            {&reminder, i, t, "remfire:" + std::to_string(reminder.ID) + ":" + item.Date + ":" + times[t]});
      }
    }
  }
  if (moments.empty()) return due;

  std::vector<std::string> keys;
  keys.reserve(moments.size());
  for (const auto& m : moments) keys.push_back(m.key);
  // A marker that cannot be read counts as not fired.
  auto fired = store_.GetKVs(keys);
  const auto markers = fired ? std::move(*fired) : std::map<std::string, std::string>{};

  std::unordered_map<std::int64_t, std::string> names;
  bool namesRead = false;
  std::unordered_set<std::string> firing;  // the same key twice in one scan (repeated time) fires once
  std::vector<std::string> newKeys;
  for (auto& m : moments) {
    if (const auto it = markers.find(m.key); it != markers.end() && it->second == "1") continue;
    if (!firing.insert(m.key).second) continue;
    if (!namesRead) {
      names = profileNames(store_);
      namesRead = true;
    }
    const SimpleReminder& r = *m.reminder;
    const ReminderItem& item = r.Items[m.item];
    std::string text = Trim(item.Descr);
    if (text.empty()) text = r.Name;
    StepNote note;
    note.CycleID =
        -(r.ID * 10000 + static_cast<std::int64_t>(m.item) * 100 + static_cast<std::int64_t>(m.time));
    note.TrackID = -r.ID;
    note.TrackName = r.Name;
    note.ProfileID = r.ProfileID;
    note.ProfileName = nameOf(names, r.ProfileID);
    note.Text = std::move(text);
    note.TargetDate = item.Date;
    due.Notes.push_back(std::move(note));
    newKeys.push_back(std::move(m.key));
  }
  // A marker that cannot be written is let go: the moment may fire again, and the queue
  // still holds one note per CycleID.
  (void)store_.SetKVs(newKeys, "1");
  return due;
}

}  // namespace velmora
