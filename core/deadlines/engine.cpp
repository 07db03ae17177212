/*
 * Works out a step's plan date, the range of days that date rests on, and whether a reminder
 * fires. stepPlan returns a typed date as it stands, or takes the anchor date from stepBase and
 * passes it to planFromBase, which applies the offset and then leaves non-working days.
 * countedDays retraces that arithmetic, so a change to the offset rules belongs in both places.
 * Unknown units and anchors fall through to a default branch, while an unknown reminder kind never
 * fires.
 */
#include "core/deadlines/engine.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/base/text.h"

namespace velmora::deadlines {

namespace {

// Reads an optionally signed decimal integer after optional blanks, the way a scanf-style
// "%d" does; advances `at` past it. Nothing when there are no digits or the value is absurd.
std::optional<std::int64_t> scanInt(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t first = at;
  std::int64_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    // The thirteenth digit refuses the number, leading zeros included. Values stay below 10^12, so
    // the hour * 60 in timeReached cannot overflow 64 bits.
    if (at - first >= 12) return std::nullopt;
    value = value * 10 + (text[at++] - '0');
  }
  if (at == first) return std::nullopt;
  return negative ? -value : value;
}

int clampOffset(int n) { return std::clamp(n, -kMaxOffset, kMaxOffset); }

bool withinOffset(int n) { return n >= -kMaxOffset && n <= kMaxOffset; }

// A date field that is either empty or a date; anything else is refused, a year past 9999
// among them.
Status checkDate(const std::string& text, const std::string& what) {
  if (text.empty() || ParseDate(text)) return Ok();
  return Fail(what + " " + Quote(text) + " не разобрана");
}

}  // namespace

Status checkTrackBounds(const Track& track) {
  const std::string offsetRange = " от " + std::to_string(-kMaxOffset) + " до " + std::to_string(kMaxOffset);
  if (track.RepeatN < 0 || track.RepeatN > kMaxRepeat)
    return Fail("интервал повтора должен быть от 0 до " + std::to_string(kMaxRepeat));
  for (std::size_t i = 0; i < track.Steps.size(); ++i) {
    const Step& step = track.Steps[i];
    const std::string stepName = "шаг " + std::to_string(i + 1);
    if (!withinOffset(step.OffsetN)) return Fail(stepName + ": сдвиг должен быть" + offsetRange);
    // Only the mode that uses the date has it checked; a leftover FixedDate in a computed step
    // does not block saving.
    if (step.DateMode == "calendar") VELMORA_TRY(checkDate(step.FixedDate, stepName + ": дата"));
    for (std::size_t r = 0; r < step.Reminders.size(); ++r) {
      const Reminder& reminder = step.Reminders[r];
      const std::string reminderName = stepName + ", напоминание " + std::to_string(r + 1);
      if (!withinOffset(reminder.N)) return Fail(reminderName + ": число дней должно быть" + offsetRange);
      if (reminder.Kind == "on_date") VELMORA_TRY(checkDate(reminder.OnDate, reminderName + ": дата"));
    }
  }
  return Ok();
}

Date addInterval(const Date& date, int n, std::string_view unit) {
  n = std::clamp(n, 1, kMaxRepeat);
  if (unit == "day") return AddDays(date, n);
  if (unit == "week") return AddDays(date, 7 * n);
  if (unit == "year") {
    if (static_cast<int>(date.year()) + n > static_cast<int>(kLastDate.year())) return kLastDate;
    // A day the target year lacks (29 February) rolls over into the next month.
    const Date first{date.year() + std::chrono::years(n), date.month(), std::chrono::day(1)};
    // Counting from the first of the month gives the rollover: 29 February 2024 plus one year is 1
    // February 2025 plus 28 days, 1 March 2025.
    return AddDays(first, static_cast<int>(static_cast<unsigned>(date.day())) - 1);
  }
  return AddMonthsClamped(date, n);
}

Date applyOffset(const Calendar& cal, const Date& date, int n, std::string_view unit) {
  n = clampOffset(n);
  if (unit == "month") return AddMonthsClamped(date, n);
  if (unit == "work_day") return n > 0 ? cal.AddWorkdays(date, n) : date;
  return AddDays(date, n);
}

Date moveOffHoliday(const Calendar& cal, const Date& date) {
  return cal.IsWorkday(date).Work ? date : cal.NextWorkday(date);
}

Date subWorkdays(const Calendar& cal, const Date& date, int n) {
  n = std::min(n, kMaxOffset);
  Date d = date;
  // The starting date itself is not tested. With an ordinary weekend, one working day back from
  // Monday passes Sunday and Saturday and ends on Friday, and so does one back from Sunday.
  for (int i = 0; i < n && d > kFirstDate; ++i) {
    d = AddDays(d, -1);
    while (!cal.IsWorkday(d).Work && d > kFirstDate) d = AddDays(d, -1);
  }
  return d;
}

Date stepPlan(const Calendar& cal, const Step& step, const Date& start, const Date& prevPlan,
              const std::optional<Date>& prevActual) {
  // A typed date is not moved off holidays; one that does not parse gives way to the cycle's
  // start.
  if (step.DateMode == "calendar") return ParseDate(step.FixedDate).value_or(start);
  // The dereference relies on the check above: stepBase returns nothing only for a "calendar"
  // step.
  return planFromBase(cal, step, *stepBase(step, start, prevPlan, prevActual));
}

std::optional<Date> stepBase(const Step& step, const Date& start, const Date& prevPlan,
                             const std::optional<Date>& prevActual) {
  if (step.DateMode == "calendar") return std::nullopt;
  if (step.Anchor == "prev_plan") return prevPlan;
  // Without a completion date, as in a preview, the previous plan date stands in.
  if (step.Anchor == "prev_actual") return prevActual.value_or(prevPlan);
  return start;
}

Date planFromBase(const Calendar& cal, const Step& step, const Date& base) {
  Date planned = applyOffset(cal, base, step.OffsetN, step.OffsetUnit);
  if (step.MoveOffHoliday) planned = moveOffHoliday(cal, planned);
  return planned;
}

std::optional<DaySpan> countedDays(const Step& step, const Date& base, const Date& plan) {
  if (step.DateMode == "calendar") return std::nullopt;
  const int n = clampOffset(step.OffsetN);
  // With an ordinary weekend, one working day from Friday gives Saturday to Monday. The minimum
  // keeps First from passing Last when the given plan does not lie after the base.
  if (step.OffsetUnit == "work_day" && n > 0) return DaySpan{std::min(AddDays(base, 1), plan), plan};
  if (!step.MoveOffHoliday) return std::nullopt;
  // A "work_day" count of 0 or less leaves the base unshifted, as applyOffset does. For five
  // calendar days from the 10th, moved from the 15th to the 17th, the span is 15 to 17; the days
  // before the 15th do not matter.
  Date shifted = base;
  if (step.OffsetUnit == "month")
    shifted = AddMonthsClamped(base, n);
  else if (step.OffsetUnit != "work_day")
    shifted = AddDays(base, n);
  return DaySpan{std::min(shifted, plan), plan};
}

int daysBetween(const Date& a, const Date& b) {
  return DaysBetween(a, b);
}

bool timeReached(const LocalTime& moment, std::string_view time) {
  // Both numbers must read before either replaces the default, so "9:" still means 13:00.
  std::int64_t hour = 13, minute = 0;
  std::size_t at = 0;
  const auto h = scanInt(time, at);
  if (h && at < time.size() && time[at] == ':') {
    ++at;
    if (const auto m = scanInt(time, at)) {
      hour = *h;
      minute = *m;
    }
  }
  // Hours and minutes are not range-checked: "9:30" becomes 570, while "25:00" becomes 1500,
  // beyond a day's last minute, 1439.
  return std::int64_t{moment.hour} * 60 + moment.minute >= hour * 60 + minute;
}

bool reminderFires(const Calendar& cal, const Reminder& reminder, const Date& plan, const Date& day) {
  if (reminder.Kind == "on_date") {
    const auto on = ParseDate(reminder.OnDate);
    return on && *on == day;
  }
  if (reminder.Kind != "daily_until" && reminder.Kind != "days_before") return false;
  const int n = clampOffset(reminder.N);
  const Date base = reminder.UseWorkdays ? subWorkdays(cal, plan, n) : AddDays(plan, -n);
  // "daily_until" has no upper end: with a plan on the 20th and N = 3 in calendar days it fires
  // from the 17th on, even after the plan date, while "days_before" fires on the 17th alone.
  return reminder.Kind == "daily_until" ? day >= base : day == base;
}

bool outcomesChoose(const Track& track, const Step& step) {
  // Tracker::CompleteStep indexes Outcomes once this is true, so the non-empty test must stay.
  return track.Mode == "advanced" && !step.Outcomes.empty();
}

std::vector<Outcome> outcomesFor(const Track& track, const Step& step) {
  if (outcomesChoose(track, step)) return step.Outcomes;
  return {Outcome{"Готово", -1}};
}

}  // namespace velmora::deadlines
