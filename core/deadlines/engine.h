#pragma once
// The date rules of the deadline engine: how a step's plan date follows from the cycle's
// start, the step before it and the production calendar, how a repetition is spaced, and
// when a step reminder fires. Pure functions over the calendar; they read nothing else.
//
// Thread contract: any thread; they only read the calendar (which takes its own lock).

#include <optional>
#include <string_view>
#include <vector>

#include "core/base/date.h"
#include "core/calendar/calendar.h"
#include "core/store/track.h"

namespace velmora::deadlines {

// The counts a track may hold. Working days are counted one day at a time, and the
// scheduler recomputes dates every half minute, so a count must stay small enough to walk;
// ten years of offset and a hundred years (or 1,200 months) of spacing are more than any
// real schedule needs. The functions below clamp larger counts, so an old database cannot
// make them walk for long either.
inline constexpr int kMaxOffset = 3660;       // step offsets and reminder days, either sign
inline constexpr int kMaxRepeat = 1200;       // units between repetitions

// Whether the track's counts, the dates of its "calendar" steps and of its "on_date"
// reminders lie within what the engine computes (a date is empty or reads as one, so no year
// past 9999): nothing when they do, else the Russian text that says which field is wrong.
// The start date is left alone: one that does not read counts as today. Called before a
// track is saved or previewed.
Status checkTrackBounds(const Track& track);

// The date n units later, for spacing repetitions: "day", "week", "year" (29 February rolls
// over to 1 March), anything else months with the day clamped. A count of 0 or less counts as 1,
// one above kMaxRepeat as kMaxRepeat.
Date addInterval(const Date& date, int n, std::string_view unit);

// The date shifted by a step offset: "month" (clamped, may be negative), "work_day" (the n-th
// working day after; n <= 0 keeps the date), anything else calendar days (may be negative).
// n is clamped to +-kMaxOffset.
Date applyOffset(const Calendar& cal, const Date& date, int n, std::string_view unit);

// The date if it is a working day, else the next working day.
Date moveOffHoliday(const Calendar& cal, const Date& date);

// n working days back: each time one day back, then further back past non-working days.
// n <= 0 keeps the date; the walk stops at kFirstDate.
Date subWorkdays(const Calendar& cal, const Date& date, int n);

// The plan date of a step from the cycle's start, the previous plan date and, when one is
// known, the previous actual completion date.
Date stepPlan(const Calendar& cal, const Step& step, const Date& start, const Date& prevPlan,
              const std::optional<Date>& prevActual);

// The date a computed step counts from (its anchor's date); a "calendar" step has none.
std::optional<Date> stepBase(const Step& step, const Date& start, const Date& prevPlan,
                             const std::optional<Date>& prevActual);

// The plan date of a computed step counted from its base date.
Date planFromBase(const Calendar& cal, const Step& step, const Date& base);

// The days whose working-day answer the step's plan date rests on, counted from `base` to the
// plan date: for a working-day offset the days after the base up to the plan date, for moving
// off holidays the days from the shifted date to the plan date. Nothing when the date does not
// depend on the calendar at all (a "calendar" step, or a calendar-day or month offset that is
// not moved off holidays).
struct DaySpan {
  Date First;
  Date Last;
};
std::optional<DaySpan> countedDays(const Step& step, const Date& base, const Date& plan);

// Whole days from a to b; negative when b lies before a.
int daysBetween(const Date& a, const Date& b);

// Whether the moment's time of day has reached the time text ("H:M", read leniently); a text
// that does not read counts as 13:00.
bool timeReached(const LocalTime& moment, std::string_view time);

// Whether a step reminder fires on `day` for a step planned on `plan`; its count is clamped
// to +-kMaxOffset.
bool reminderFires(const Calendar& cal, const Reminder& reminder, const Date& plan, const Date& day);

// The choices offered for a step: its own outcomes in "advanced" mode when it has any, else
// the single default "Готово" (next position -1, which means "the next step in order").
std::vector<Outcome> outcomesFor(const Track& track, const Step& step);

// Whether the step's own outcomes choose the next position (rather than list order).
bool outcomesChoose(const Track& track, const Step& step);

}  // namespace velmora::deadlines
