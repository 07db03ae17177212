// The deadlines tab's calendar export: the planned steps of the current profile's running
// cycles as an iCalendar text, for a calendar program to import or subscribe to.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "core/app/ics.h"
#include "core/app/tracks.h"
#include "core/deadlines/engine.h"
#include "core/paths/files.h"

namespace velmora {

namespace {

// The track's notification time in minutes after midnight; a text that does not read counts
// as 13:00, as it does for the notifications themselves.
int notifyMinutes(const std::string& time) {
  int hour = 0, minute = 0;
  char colon = 0;
  if (std::sscanf(time.c_str(), "%d%c%d", &hour, &colon, &minute) == 3 && colon == ':' && hour >= 0 &&
      hour < 24 && minute >= 0 && minute < 60)
    return hour * 60 + minute;
  return 13 * 60;
}

// The alarm of a step reminder, placed like the notification it stands for; nothing for a
// kind the engine does not fire or an "on_date" that does not read.
std::optional<ics::Alarm> alarmOf(const Calendar& cal, const Reminder& r, const Date& plan, int atMinutes,
                                  const std::string& fallbackText) {
  std::optional<Date> first;
  bool daily = false;
  if (r.Kind == "on_date") {
    first = ParseDate(r.OnDate);
  } else if (r.Kind == "days_before" || r.Kind == "daily_until") {
    const int n = std::clamp(r.N, -deadlines::kMaxOffset, deadlines::kMaxOffset);
    first = r.UseWorkdays ? deadlines::subWorkdays(cal, plan, n) : AddDays(plan, -n);
    daily = r.Kind == "daily_until";
  }
  if (!first) return std::nullopt;
  const int days = deadlines::daysBetween(plan, *first);
  ics::Alarm alarm;
  alarm.offsetMinutes = days * 1440 + atMinutes;
  alarm.repeatDays = daily && days < 0 ? -days : 0;
  alarm.text = r.Text.empty() ? fallbackText : r.Text;
  return alarm;
}

}  // namespace

Result<std::string> TrackOps::TracksIcs() {
  auto tracks = ctx_.store.ListTracks(ctx_.currentProfile());
  if (!tracks) return Fail(tracks.error());
  auto cycles = ctx_.store.ListActiveTrackCycles();
  if (!cycles) return Fail(cycles.error());
  auto rows = ctx_.store.ListOpenCycleSteps();
  if (!rows) return Fail(rows.error());

  std::unordered_map<std::int64_t, const Track*> byId;
  for (const auto& track : *tracks) byId.emplace(track.ID, &track);
  std::unordered_map<std::int64_t, const TrackCycle*> cycleById;
  for (const auto& cycle : *cycles) cycleById.emplace(cycle.ID, &cycle);

  std::vector<ics::Event> events;
  for (const CycleStep& row : *rows) {
    if (row.Done) continue;
    const auto plan = ParseDate(row.PlanDate);
    const auto cycle = cycleById.find(row.CycleID);
    if (!plan || cycle == cycleById.end()) continue;
    const auto track = byId.find(cycle->second->TrackID);
    if (track == byId.end()) continue;  // another profile's
    const Track& t = *track->second;
    if (row.Ord < 0 || static_cast<std::size_t>(row.Ord) >= t.Steps.size()) continue;
    const Step& step = t.Steps[static_cast<std::size_t>(row.Ord)];

    ics::Event e;
    // Ids, not names or dates: a renamed track or a moved date updates the same event.
    e.uid = fmt::format("track-{}-cycle-{}-step-{}@velmora", t.ID, row.CycleID, row.Ord);
    e.date = *plan;
    e.summary = step.Title.empty() ? t.Name : t.Name + " — " + step.Title;
    e.description = step.Descr;
    const int at = notifyMinutes(t.NotifyTime);
    for (const Reminder& r : step.Reminders)
      if (auto alarm = alarmOf(ctx_.calendar, r, *plan, at, e.summary)) e.alarms.push_back(std::move(*alarm));
    events.push_back(std::move(e));
  }
  std::ranges::sort(events, [](const ics::Event& a, const ics::Event& b) {
    return a.date != b.date ? a.date < b.date : a.uid < b.uid;
  });
  return ics::Calendar(events, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

Result<std::string> TrackOps::ExportTracksIcs() {
  auto text = TracksIcs();
  if (!text) return Fail(text.error());
  const std::string suggested = "сроки_" + FormatDate(ctx_.clock.Today()) + ".ics";
  auto target =
      ctx_.desktop.dialogs.SaveFile("Экспорт в календарь", suggested, {{"iCalendar (*.ics)", "*.ics"}});
  if (!target) return Fail(target.error());
  if (target->path.empty()) return std::string();
  VELMORA_TRY(files::WriteAtomic(target->path, *text, 0644));
  return target->shownAs.empty() ? target->path : target->shownAs;
}

}  // namespace velmora
