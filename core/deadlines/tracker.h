#pragma once
// The deadline engine: plan dates of track steps in working days, cycles and repetitions,
// the state of each track, and which steps and simple reminders are due at a moment.
//
// Thread contract: called from the scheduler thread and from bound calls at the same time.
// The Tracker holds no lock of its own and keeps no state beyond the store and the calendar.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/date.h"
#include "core/base/json.h"
#include "core/base/json_writer.h"
#include "core/base/result.h"
#include "core/calendar/calendar.h"
#include "core/store/store.h"

namespace velmora {

// A track with its running cycle, as the deadlines tab shows it.
struct TrackState {
  // Qualified: an unqualified `Track Track;` would change what `Track` means inside the struct.
  velmora::Track Track;
  bool Running = false;
  std::int64_t CycleID = 0;
  int CurOrd = 0;
  std::string StepTitle;
  std::string PlanDate;
  int DaysLeft = 0;
  std::optional<std::vector<Outcome>> Outcomes;  // null when not running
  // The plan date was counted over a year the calendar has no data for (see
  // Calendar::IsProvisional): it may move when the year's data arrives.
  bool Provisional = false;
};
// Written directly: the deadlines tab asks for every state on each redraw.
void WriteJson(JsonWriter& w, const TrackState& v);
inline void to_json(Json& j, const TrackState& v) { ToJsonVia(j, v); }

// One notification: a due step of a running cycle (CycleID > 0) or one moment of a simple
// reminder (CycleID and TrackID negative).
struct StepNote {
  std::int64_t CycleID = 0;
  int Ord = 0;
  std::int64_t TrackID = 0;
  std::string TrackName;
  std::int64_t ProfileID = 0;
  std::string ProfileName;
  std::string StepTitle;
  std::string StepDescr;
  std::string Text;
  std::string TargetDate;
  int DaysLeft = 0;
  std::optional<std::vector<Outcome>> Outcomes;  // null for reminder notes
  // "" for a due step or reminder; "notice" for a message of the program's own (its Text, one
  // line per item), which has no date and nothing to complete.
  std::string Kind;
};
// The CycleID of the notice that lists the plan dates a change of the calendar moved.
inline constexpr std::int64_t kCalendarMovesNote = -1;
void to_json(Json& j, const StepNote& v);
Status FromJson(const Json& j, StepNote& v);

// A plan date moved because the calendar changed under it.
struct PlanMove {
  std::int64_t TrackID = 0;
  std::string TrackName;
  std::int64_t ProfileID = 0;
  std::string StepTitle;
  std::string From;  // YYYY-MM-DD
  std::string To;
};

// What following a change of the calendar did: the dates moved, and the last error met (a
// cycle that failed does not stop the others).
struct PlanMoves {
  std::vector<PlanMove> Moves;
  Status Err;
};

// Notes found by a scan, with the last error met; notes found before an error still count.
struct DueNotes {
  std::vector<StepNote> Notes;
  Status Err;
};

class Tracker {
 public:
  Tracker(Store& store, const Calendar& cal) : store_(store), cal_(cal) {}

  // Opens a cycle of the track on `start` and plans its first step. "у срока нет шагов"
  // for a track without steps; a plan date before 0001-01-01 is refused (see checkPlanDate).
  Result<std::int64_t> StartCycle(const Track& track, const Date& start);
  // One plan date (YYYY-MM-DD) per step of a possibly unsaved track; `start` that does not
  // parse counts as `today`. Writes nothing. Refuses a step whose date would fall before
  // 0001-01-01, a year the date form cannot hold.
  [[nodiscard]] Result<std::vector<std::string>> PreviewPlanDates(const Track& track, const std::string& start,
                                                                  const Date& today) const;
  // Marks step `ord` of the open cycle done on `done`, writes the journal (a failure there
  // is ignored), and moves to the next step, or closes the cycle and starts the next
  // repetition. Errors: "активный цикл %d не найден", "шаг вне диапазона", the store's.
  Status CompleteStep(std::int64_t cycleId, int ord, const Date& done, int outcomeIndex);
  // The track with its open cycle, days counted from the date of `now`. A failed lookup
  // reports the track as not running.
  TrackState StateFor(const Track& track, const LocalTime& now);
  // StateFor of each track, in the same order, read in a fixed number of queries however
  // many tracks there are (for listing a profile's tracks).
  std::vector<TrackState> StatesFor(std::vector<Track> tracks, const LocalTime& now);

  // After the calendar changed on `changed` days (ascending): re-plans the current step of every
  // running cycle, across all profiles, whose date was counted over one of those days, and
  // returns the dates that moved. Dates typed into a step and steps already done never move.
  PlanMoves FollowCalendar(const std::vector<Date>& changed);

  // The step notes due at `now`, across all profiles; records what it returns, so a second
  // call at the same moment returns nothing new.
  DueNotes Due(const LocalTime& now);
  // The simple-reminder notes due at `now`, across all profiles; records them likewise.
  DueNotes DueReminders(const LocalTime& now);

  [[nodiscard]] Store& store() const { return store_; }
  [[nodiscard]] const Calendar& calendar() const { return cal_; }

 private:
  // The open cycle with this id, or nothing when it is closed or does not exist.
  Result<std::optional<TrackCycle>> cycleByID(std::int64_t cycleId);
  // Closes the cycle and, when the track repeats and is active, opens the next one.
  Status closeAndMaybeRepeat(const Track& track, const TrackCycle& cycle, const Date& done);

  Store& store_;
  const Calendar& cal_;
};

}  // namespace velmora
