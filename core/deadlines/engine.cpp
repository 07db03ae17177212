#include "core/deadlines/engine.h"

#include <cstdint>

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
    if (at - first >= 12) return std::nullopt;
    value = value * 10 + (text[at++] - '0');
  }
  if (at == first) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

Date addInterval(const Date& date, int n, std::string_view unit) {
  if (n <= 0) n = 1;
  if (unit == "day") return AddDays(date, n);
  if (unit == "week") return AddDays(date, 7 * n);
  if (unit == "year") {
    // A day the target year lacks (29 February) rolls over into the next month.
    const Date first{date.year() + std::chrono::years(n), date.month(), std::chrono::day(1)};
    return AddDays(first, static_cast<int>(static_cast<unsigned>(date.day())) - 1);
  }
  return AddMonthsClamped(date, n);
}

Date applyOffset(const Calendar& cal, const Date& date, int n, std::string_view unit) {
  if (unit == "month") return AddMonthsClamped(date, n);
  if (unit == "work_day") return n > 0 ? cal.AddWorkdays(date, n) : date;
  return AddDays(date, n);
}

Date moveOffHoliday(const Calendar& cal, const Date& date) {
  return cal.IsWorkday(date).Work ? date : cal.NextWorkday(date);
}

Date subWorkdays(const Calendar& cal, const Date& date, int n) {
  Date d = date;
  for (int i = 0; i < n; ++i) {
    d = AddDays(d, -1);
    while (!cal.IsWorkday(d).Work) d = AddDays(d, -1);
  }
  return d;
}

Date stepPlan(const Calendar& cal, const Step& step, const Date& start, const Date& prevPlan,
              const std::optional<Date>& prevActual) {
  if (step.DateMode == "calendar") return ParseDate(step.FixedDate).value_or(start);
  Date base = start;
  if (step.Anchor == "prev_plan")
    base = prevPlan;
  else if (step.Anchor == "prev_actual")
    base = prevActual.value_or(prevPlan);
  Date planned = applyOffset(cal, base, step.OffsetN, step.OffsetUnit);
  if (step.MoveOffHoliday) planned = moveOffHoliday(cal, planned);
  return planned;
}

int daysBetween(const Date& a, const Date& b) {
  return DaysBetween(a, b);
}

bool timeReached(const LocalTime& moment, std::string_view time) {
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
  return std::int64_t{moment.hour} * 60 + moment.minute >= hour * 60 + minute;
}

bool reminderFires(const Calendar& cal, const Reminder& reminder, const Date& plan, const Date& day) {
  if (reminder.Kind == "on_date") {
    const auto on = ParseDate(reminder.OnDate);
    return on && *on == day;
  }
  if (reminder.Kind != "daily_until" && reminder.Kind != "days_before") return false;
  const Date base = reminder.UseWorkdays ? subWorkdays(cal, plan, reminder.N) : AddDays(plan, -reminder.N);
  return reminder.Kind == "daily_until" ? day >= base : day == base;
}

bool outcomesChoose(const Track& track, const Step& step) {
  return track.Mode == "advanced" && !step.Outcomes.empty();
}

std::vector<Outcome> outcomesFor(const Track& track, const Step& step) {
  if (outcomesChoose(track, step)) return step.Outcomes;
  return {Outcome{"Готово", -1}};
}

}  // namespace velmora::deadlines
