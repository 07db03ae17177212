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
};
void to_json(Json& j, const StepNote& v);
Status FromJson(const Json& j, StepNote& v);

// Notes found by a scan, with the last error met; notes found before an error still count.
struct DueNotes {
  std::vector<StepNote> Notes;
  Status Err;
};

class Tracker {
 public:
  Tracker(Store& store, const Calendar& cal) : store_(store), cal_(cal) {}

  // Opens a cycle of the track on `start` and plans its first step. "у срока нет шагов"
  // for a track without steps.
  Result<std::int64_t> StartCycle(const Track& track, const Date& start);
  // One plan date (YYYY-MM-DD) per step of a possibly unsaved track; `start` that does not
  // parse counts as `today`. Writes nothing.
  [[nodiscard]] std::vector<std::string> PreviewPlanDates(const Track& track, const std::string& start,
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
