// Cycles of deadline tracks: starting, completing steps, repeating, and the state the
// deadlines tab shows.
#include "core/deadlines/tracker.h"

#include <unordered_map>
#include <utility>

#include "core/deadlines/cycle_rows.h"
#include "core/deadlines/engine.h"

namespace velmora {

using deadlines::CycleRows;

namespace {

// The state of a track whose open cycle (if any) and current row (if any) are known.
TrackState stateOf(Track owned, const TrackCycle* cycle, const CycleStep* row, const Date& today) {
  TrackState state;
  state.Track = std::move(owned);
  const Track& track = state.Track;
  if (!cycle) return state;
  state.Running = true;
  state.CycleID = cycle->ID;
  state.CurOrd = cycle->CurOrd;
  // A track saved with fewer steps may leave its cycle at a position that no longer exists.
  if (cycle->CurOrd < 0 || static_cast<std::size_t>(cycle->CurOrd) >= track.Steps.size()) return state;
  const Step& step = track.Steps[static_cast<std::size_t>(cycle->CurOrd)];
  state.StepTitle = step.Title;
  state.Outcomes = deadlines::outcomesFor(track, step);
  if (row) {
    state.PlanDate = row->PlanDate;
    if (const auto plan = ParseDate(row->PlanDate)) state.DaysLeft = deadlines::daysBetween(today, *plan);
  }
  return state;
}

Json outcomesJson(const std::optional<std::vector<Outcome>>& outcomes) {
  return outcomes ? Json(*outcomes) : Json(nullptr);
}

}  // namespace

void WriteJson(JsonWriter& w, const TrackState& v) {
  w.BeginObject();
  w.Field("track", v.Track);
  w.Field("running", v.Running);
  w.Field("cycleId", v.CycleID);
  w.Field("curOrd", v.CurOrd);
  w.Field("stepTitle", v.StepTitle);
  w.Field("planDate", v.PlanDate);
  w.Field("daysLeft", v.DaysLeft);
  w.Field("outcomes", v.Outcomes);
  w.EndObject();
}

void to_json(Json& j, const StepNote& v) {
  j = Json{{"cycleId", v.CycleID},     {"ord", v.Ord},
           {"trackId", v.TrackID},     {"trackName", v.TrackName},
           {"profileId", v.ProfileID}, {"profileName", v.ProfileName},
           {"stepTitle", v.StepTitle}, {"stepDescr", v.StepDescr},
           {"text", v.Text},           {"targetDate", v.TargetDate},
           {"daysLeft", v.DaysLeft},   {"outcomes", outcomesJson(v.Outcomes)}};
}

Status FromJson(const Json& j, StepNote& v) {
  VELMORA_TRY(ReadFields(j, "cycleId", v.CycleID, "ord", v.Ord, "trackId", v.TrackID, "trackName",
                         v.TrackName, "profileId", v.ProfileID, "profileName", v.ProfileName, "stepTitle",
                         v.StepTitle, "stepDescr", v.StepDescr, "text", v.Text, "targetDate", v.TargetDate,
                         "daysLeft", v.DaysLeft));
  v.Outcomes.reset();
  const Json* outcomes = j.is_object() ? FindKey(j, "outcomes") : nullptr;
  if (!outcomes || outcomes->is_null()) return Ok();
  std::vector<Outcome> list;
  if (auto st = FromJson(*outcomes, list); !st) return Fail(st.error().wrap("outcomes"));
  v.Outcomes = std::move(list);
  return Ok();
}

Result<std::int64_t> Tracker::StartCycle(const Track& track, const Date& start) {
  if (track.Steps.empty()) return Fail("у срока нет шагов");
  auto id = store_.NewTrackCycle(track.ID, FormatDate(start));
  if (!id) return id;
  const Date plan = deadlines::stepPlan(cal_, track.Steps.front(), start, start, std::nullopt);
  VELMORA_TRY(store_.UpsertCycleStepPlan(*id, 0, FormatDate(plan)));
  return *id;
}

std::vector<std::string> Tracker::PreviewPlanDates(const Track& track, const std::string& start,
                                                   const Date& today) const {
  const Date s = ParseDate(start).value_or(today);
  std::vector<std::string> dates;
  dates.reserve(track.Steps.size());
  Date previous = s;
  for (const Step& step : track.Steps) {
    previous = deadlines::stepPlan(cal_, step, s, previous, std::nullopt);
    dates.push_back(FormatDate(previous));
  }
  return dates;
}

Result<std::optional<TrackCycle>> Tracker::cycleByID(std::int64_t cycleId) {
  auto cycles = store_.ListActiveTrackCycles();
  if (!cycles) return Fail(cycles.error());
  for (auto& cycle : *cycles)
    if (cycle.ID == cycleId) return std::optional<TrackCycle>(std::move(cycle));
  return std::optional<TrackCycle>();
}

Status Tracker::CompleteStep(std::int64_t cycleId, int ord, const Date& done, int outcomeIndex) {
  auto found = cycleByID(cycleId);
  if (!found) return Fail(found.error());
  if (!*found) return Fail("активный цикл " + std::to_string(cycleId) + " не найден");
  const TrackCycle& cycle = **found;
  auto track = store_.GetTrack(cycle.TrackID);
  if (!track) return Fail(track.error());
  const int count = static_cast<int>(track->Steps.size());
  if (ord < 0 || ord >= count) return Fail("шаг вне диапазона");
  const Step& step = track->Steps[static_cast<std::size_t>(ord)];

  int next = ord + 1 < count ? ord + 1 : -1;
  if (deadlines::outcomesChoose(*track, step)) {
    if (outcomeIndex < 0 || outcomeIndex >= static_cast<int>(step.Outcomes.size())) outcomeIndex = 0;
    next = step.Outcomes[static_cast<std::size_t>(outcomeIndex)].NextOrd;
  }
  const bool closes = next < 0 || next >= count;

  // The completed row's plan date anchors the next step; it is read before anything is
  // written, so a failed read leaves the cycle untouched instead of half-completed.
  std::optional<CycleStep> row;
  if (!closes) {
    auto read = store_.GetCycleStep(cycleId, ord);
    if (!read) return Fail(read.error());
    row = std::move(*read);
  }

  const std::string doneText = FormatDate(done);
  VELMORA_TRY(store_.MarkCycleStepDone(cycleId, ord, doneText));
  // The journal is a record for the user; losing a line must not undo the completion.
  (void)store_.AddJournal(track->ProfileID, track->ID, track->Name, "step_done:" + step.Title, doneText);

  if (closes) return closeAndMaybeRepeat(*track, cycle, done);

  // A position the cycle never reached has no row, and damaged rows hold dates that do not
  // parse; the completion date then stands in for the missing date.
  const Date start = ParseDate(cycle.StartedOn).value_or(done);
  const Date prevPlan = row ? ParseDate(row->PlanDate).value_or(done) : done;
  const Date plan =
      deadlines::stepPlan(cal_, track->Steps[static_cast<std::size_t>(next)], start, prevPlan, done);
  // A position completed earlier in this cycle keeps its done mark and actual date; only its
  // plan date changes (see UpsertCycleStepPlan), so a revisit raises no new notifications.
  VELMORA_TRY(store_.UpsertCycleStepPlan(cycleId, next, FormatDate(plan)));
  return store_.SetCycleCurOrd(cycleId, next);
}

Status Tracker::closeAndMaybeRepeat(const Track& track, const TrackCycle& cycle, const Date& done) {
  VELMORA_TRY(store_.CloseTrackCycle(cycle.ID));
  if (!track.RepeatOn || !track.Active) return Ok();
  Date base = done;
  if (track.RepeatAnchor == "plan") {
    if (const auto started = ParseDate(cycle.StartedOn)) base = *started;
  } else if (auto first = store_.GetCycleStep(cycle.ID, 0); first && *first) {
    // An unreadable row counts as a missing one: the repetition still starts, from the
    // completion date, rather than the track silently stopping.
    if (const auto actual = ParseDate((*first)->ActualDate)) base = *actual;
  }
  auto next = StartCycle(track, deadlines::addInterval(base, track.RepeatN, track.RepeatUnit));
  if (!next) return Fail(next.error());
  return Ok();
}

TrackState Tracker::StateFor(const Track& track, const LocalTime& now) {
  auto cycle = store_.ActiveTrackCycle(track.ID);
  if (!cycle || !*cycle) return stateOf(track, nullptr, nullptr, now.date);
  std::optional<CycleStep> row;
  if ((*cycle)->CurOrd >= 0 && static_cast<std::size_t>((*cycle)->CurOrd) < track.Steps.size()) {
    if (auto read = store_.GetCycleStep((*cycle)->ID, (*cycle)->CurOrd); read && *read)
      row = std::move(**read);
  }
  return stateOf(track, &**cycle, row ? &*row : nullptr, now.date);
}

std::vector<TrackState> Tracker::StatesFor(std::vector<Track> tracks, const LocalTime& now) {
  // As in StateFor, a failed lookup shows the tracks as not running.
  std::vector<TrackCycle> cycles = store_.ListActiveTrackCycles().value_or(std::vector<TrackCycle>{});
  std::unordered_map<std::int64_t, const TrackCycle*> newest;  // cycles come by id, so the last one wins
  for (const auto& cycle : cycles) newest[cycle.TrackID] = &cycle;
  auto rows = cycles.empty() ? Result<std::vector<CycleStep>>() : store_.ListOpenCycleSteps();
  const CycleRows byPosition(rows ? std::move(*rows) : std::vector<CycleStep>{});

  std::vector<TrackState> states;
  states.reserve(tracks.size());
  for (Track& track : tracks) {
    const auto it = newest.find(track.ID);
    const TrackCycle* cycle = it == newest.end() ? nullptr : it->second;
    const CycleStep* row = cycle ? byPosition.Find(cycle->ID, cycle->CurOrd) : nullptr;
    states.push_back(stateOf(std::move(track), cycle, row, now.date));
  }
  return states;
}

}  // namespace velmora
