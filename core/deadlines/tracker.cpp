// Cycles of deadline tracks: starting, completing steps, repeating, and the state the
// deadlines tab shows.
#include "core/deadlines/tracker.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "core/base/text.h"

#include "core/deadlines/cycle_rows.h"
#include "core/deadlines/engine.h"

namespace velmora {

using deadlines::CycleRows;

namespace {

// The date the row's plan was counted from: as stored, or for a row planned before the base was
// kept, worked out again from the cycle: its start for a step anchored there (and for the first
// step), else the step completed last, the one that led to this row. Nothing for a date typed
// into the step, or when the base cannot be known.
std::optional<Date> planBaseOf(const Step& step, const TrackCycle& cycle, const CycleStep& row,
                               const std::function<const CycleStep*(int)>& rowAt, int stepCount) {
  if (step.DateMode == "calendar") return std::nullopt;
  if (!row.PlanBase.empty()) return ParseDate(row.PlanBase);
  const auto start = ParseDate(cycle.StartedOn);
  if (!start) return std::nullopt;
  if (row.Ord == 0 || (step.Anchor != "prev_plan" && step.Anchor != "prev_actual")) return start;
  const CycleStep* last = nullptr;
  for (int ord = 0; ord < stepCount; ++ord) {
    const CycleStep* other = rowAt(ord);
    if (!other || ord == row.Ord || !other->Done) continue;
    if (!last || other->ActualDate >= last->ActualDate) last = other;
  }
  if (!last) return std::nullopt;
  const auto plan = ParseDate(last->PlanDate);
  if (!plan) return std::nullopt;
  return deadlines::stepBase(step, *start, *plan, ParseDate(last->ActualDate));
}

// Whether the row's plan date was counted over a year without calendar data.
bool countedProvisionally(const Calendar& cal, const Step& step, const std::optional<Date>& base,
                          const CycleStep& row) {
  const auto plan = ParseDate(row.PlanDate);
  if (!plan || !base) return false;
  const auto span = deadlines::countedDays(step, *base, *plan);
  if (!span) return false;
  for (int year = static_cast<int>(span->First.year()); year <= static_cast<int>(span->Last.year()); ++year)
    if (cal.IsProvisional(year)) return true;
  return false;
}

// The state of a track whose open cycle (if any) and current row (if any) are known; `rowAt`
// finds the cycle's other rows.
TrackState stateOf(const Calendar& cal, Track owned, const TrackCycle* cycle, const CycleStep* row,
                   const std::function<const CycleStep*(int)>& rowAt, const Date& today) {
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
    const auto base = planBaseOf(step, *cycle, *row, rowAt, static_cast<int>(track.Steps.size()));
    state.Provisional = countedProvisionally(cal, step, base, *row);
  }
  return state;
}

// Refuses a plan date the date form cannot hold: arithmetic stops at the year 0, which does not
// exist in the calendar.
Status checkPlanDate(const Step& step, const Date& plan) {
  if (plan.year() >= std::chrono::year(1)) return Ok();
  return Fail("шаг " + Quote(step.Title) + ": плановая дата раньше 01.01.0001");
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
  w.Field("provisional", v.Provisional);
  w.EndObject();
}

void to_json(Json& j, const StepNote& v) {
  j = Json{{"cycleId", v.CycleID},     {"ord", v.Ord},
           {"trackId", v.TrackID},     {"trackName", v.TrackName},
           {"profileId", v.ProfileID}, {"profileName", v.ProfileName},
           {"stepTitle", v.StepTitle}, {"stepDescr", v.StepDescr},
           {"text", v.Text},           {"targetDate", v.TargetDate},
           {"daysLeft", v.DaysLeft},   {"outcomes", outcomesJson(v.Outcomes)},
           {"kind", v.Kind}};
}

Status FromJson(const Json& j, StepNote& v) {
  VELMORA_TRY(ReadFields(j, "cycleId", v.CycleID, "ord", v.Ord, "trackId", v.TrackID, "trackName",
                         v.TrackName, "profileId", v.ProfileID, "profileName", v.ProfileName, "stepTitle",
                         v.StepTitle, "stepDescr", v.StepDescr, "text", v.Text, "targetDate", v.TargetDate,
                         "daysLeft", v.DaysLeft));
  v.Kind.clear();
  if (const Json* kind = j.is_object() ? FindKey(j, "kind") : nullptr; kind && kind->is_string())
    v.Kind = kind->get<std::string>();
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
  const Step& first = track.Steps.front();
  const Date plan = deadlines::stepPlan(cal_, first, start, start, std::nullopt);
  VELMORA_TRY(checkPlanDate(first, plan));
  auto id = store_.NewTrackCycle(track.ID, FormatDate(start));
  if (!id) return id;
  const auto base = deadlines::stepBase(first, start, start, std::nullopt);
  VELMORA_TRY(store_.UpsertCycleStepPlan(*id, 0, FormatDate(plan), base ? FormatDate(*base) : ""));
  return *id;
}

Result<std::vector<std::string>> Tracker::PreviewPlanDates(const Track& track, const std::string& start,
                                                           const Date& today) const {
  const Date s = ParseDate(start).value_or(today);
  std::vector<std::string> dates;
  dates.reserve(track.Steps.size());
  Date previous = s;
  for (const Step& step : track.Steps) {
    previous = deadlines::stepPlan(cal_, step, s, previous, std::nullopt);
    VELMORA_TRY(checkPlanDate(step, previous));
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
  const Step& nextStep = track->Steps[static_cast<std::size_t>(next)];
  const Date plan = deadlines::stepPlan(cal_, nextStep, start, prevPlan, done);
  const auto base = deadlines::stepBase(nextStep, start, prevPlan, done);
  // A position completed earlier in this cycle keeps its done mark and actual date; only its
  // plan date changes (see UpsertCycleStepPlan), so a revisit raises no new notifications.
  VELMORA_TRY(store_.UpsertCycleStepPlan(cycleId, next, FormatDate(plan), base ? FormatDate(*base) : ""));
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
  if (!cycle || !*cycle) return stateOf(cal_, track, nullptr, nullptr, {}, now.date);
  const std::int64_t cycleId = (*cycle)->ID;
  std::unordered_map<int, std::optional<CycleStep>> read;
  const auto rowAt = [&](int ord) -> const CycleStep* {
    auto [it, fresh] = read.try_emplace(ord);
    if (fresh)
      if (auto row = store_.GetCycleStep(cycleId, ord); row && *row) it->second = std::move(**row);
    return it->second ? &*it->second : nullptr;
  };
  const CycleStep* row = (*cycle)->CurOrd >= 0 && static_cast<std::size_t>((*cycle)->CurOrd) < track.Steps.size()
                             ? rowAt((*cycle)->CurOrd)
                             : nullptr;
  return stateOf(cal_, track, &**cycle, row, rowAt, now.date);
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
    const auto rowAt = [&](int ord) { return byPosition.Find(cycle->ID, ord); };
    states.push_back(stateOf(cal_, std::move(track), cycle, row, rowAt, now.date));
  }
  return states;
}

PlanMoves Tracker::FollowCalendar(const std::vector<Date>& changed) {
  PlanMoves out;
  if (changed.empty()) return out;
  auto cycles = store_.ListActiveTrackCycles();
  if (!cycles) {
    out.Err = Fail(cycles.error());
    return out;
  }
  if (cycles->empty()) return out;
  auto rows = store_.ListOpenCycleSteps();
  if (!rows) {
    out.Err = Fail(rows.error());
    return out;
  }
  const CycleRows byPosition(std::move(*rows));
  for (const TrackCycle& cycle : *cycles) {
    const CycleStep* row = byPosition.Find(cycle.ID, cycle.CurOrd);
    if (!row || row->Done) continue;
    const auto plan = ParseDate(row->PlanDate);
    if (!plan) continue;
    auto track = store_.GetTrack(cycle.TrackID);
    if (!track) {
      out.Err = Fail(track.error());
      continue;
    }
    if (cycle.CurOrd < 0 || static_cast<std::size_t>(cycle.CurOrd) >= track->Steps.size()) continue;
    const Step& step = track->Steps[static_cast<std::size_t>(cycle.CurOrd)];
    const auto rowAt = [&](int ord) { return byPosition.Find(cycle.ID, ord); };
    const auto base = planBaseOf(step, cycle, *row, rowAt, static_cast<int>(track->Steps.size()));
    if (!base) continue;
    // A count that passed over none of the changed days ends where it ended before.
    const auto span = deadlines::countedDays(step, *base, *plan);
    if (!span) continue;
    const auto hit = std::lower_bound(changed.begin(), changed.end(), span->First);
    if (hit == changed.end() || *hit > span->Last) continue;
    const Date moved = deadlines::planFromBase(cal_, step, *base);
    if (moved == *plan) continue;
    if (auto st = store_.MoveCycleStepPlan(row->ID, row->PlanDate, FormatDate(moved)); !st) {
      out.Err = st;
      continue;
    }
    out.Moves.push_back({track->ID, track->Name, track->ProfileID, step.Title, row->PlanDate, FormatDate(moved)});
  }
  return out;
}

}  // namespace velmora
