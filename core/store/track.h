#pragma once
// Deadline tracks: a named list of steps with date rules, reminders and outcomes; and their
// runs (cycles) with the per-step plan/actual dates.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/base/json_writer.h"

namespace velmora {

struct Reminder {
  std::int64_t ID = 0;
  std::string Kind;  // "days_before", "daily_until" or "on_date"
  int N = 0;
  std::string OnDate;
  bool UseWorkdays = false;
  std::string Text;
};

struct Outcome {
  std::string Label;
  int NextOrd = 0;  // position of the next step; -1 ends the cycle
};

struct Step {
  int Ord = 0;
  std::string Title;
  std::string Descr;
  std::string DateMode;    // "computed" or "calendar"
  std::string FixedDate;   // date of a "calendar" step
  std::string Anchor;      // "start", "prev_plan" or "prev_actual"
  int OffsetN = 0;
  std::string OffsetUnit;  // "work_day", "cal_day" or "month"
  bool MoveOffHoliday = false;
  std::vector<Reminder> Reminders;
  std::vector<Outcome> Outcomes;
};

struct Track {
  std::int64_t ID = 0;
  std::int64_t ProfileID = 0;
  std::string Name;
  std::string Descr;
  std::string Mode;  // "simple" or "advanced"
  std::string StartDate;
  bool RepeatOn = false;
  int RepeatN = 0;
  std::string RepeatUnit;    // "day", "week", "month" or "year"
  std::string RepeatAnchor;  // "actual" or "plan"
  std::string NotifyTime;
  bool Active = false;
  int SortOrder = 0;
  std::vector<Step> Steps;
};

// One run of a track (internal, never sent to the page).
struct TrackCycle {
  std::int64_t ID = 0;
  std::int64_t TrackID = 0;
  std::string StartedOn;
  int CurOrd = 0;
  bool Closed = false;
};

// One step reached in a cycle (internal).
struct CycleStep {
  std::int64_t ID = 0;
  std::int64_t CycleID = 0;
  int Ord = 0;
  std::string PlanDate;
  std::string ActualDate;
  bool Done = false;
  std::string LastNotified;
  // The date the plan was counted from ("" for a date typed into the step, and in rows planned
  // before the base was kept).
  std::string PlanBase;
};

// Written directly: every track goes to the page on each redraw of the deadlines tab.
void WriteJson(JsonWriter& w, const Reminder& v);
void WriteJson(JsonWriter& w, const Outcome& v);
void WriteJson(JsonWriter& w, const Step& v);
void WriteJson(JsonWriter& w, const Track& v);
inline void to_json(Json& j, const Reminder& v) { ToJsonVia(j, v); }
inline void to_json(Json& j, const Outcome& v) { ToJsonVia(j, v); }
inline void to_json(Json& j, const Step& v) { ToJsonVia(j, v); }
inline void to_json(Json& j, const Track& v) { ToJsonVia(j, v); }
Status FromJson(const Json& j, Reminder& v);
Status FromJson(const Json& j, Outcome& v);
Status FromJson(const Json& j, Step& v);
Status FromJson(const Json& j, Track& v);

}  // namespace velmora
