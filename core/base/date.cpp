/*
 * Parses, formats and computes calendar dates and times of day. Parsing checks the length and
 * separators first, then the digits, and only then converts and checks the ranges, so the helpers
 * can stay free of error handling. Arithmetic goes through sys_days for days and through a count
 * of months for months, and both kinds are held within kFirstDate and kLastDate. Nothing here
 * keeps state.
 */
#include "core/base/date.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace velmora {

namespace {

bool digits(std::string_view s) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Expects text that digits() has accepted; the callers pass at most four characters, so the sum
// cannot overflow.
int number(std::string_view s) {
  int n = 0;
  for (const char c : s) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

std::optional<Date> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  if (!digits(y) || !digits(m) || !digits(d)) return std::nullopt;
  const Date date{std::chrono::year(number(y)), std::chrono::month(static_cast<unsigned>(number(m))),
                  std::chrono::day(static_cast<unsigned>(number(d)))};
  // Digits in the right places are not enough: 2023-02-29 gets this far and is refused here.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string FormatDate(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  const auto h = text.substr(0, 2), m = text.substr(3, 2);
  if (!digits(h) || !digits(m)) return std::nullopt;
  const TimeOfDay t{number(h), number(m)};
  // No lower bounds are needed, since digits() has already ruled out a minus sign.
  if (t.hour > 23 || t.minute > 59) return std::nullopt;
  return t;
}

std::string FormatTimeOfDay(TimeOfDay t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
  return buf;
}

// The seconds of t are dropped, not rounded.
std::string FormatStamp(const LocalTime& t) {
  return FormatDate(t.date) + " " + FormatTimeOfDay({t.hour, t.minute});
}

Date AddDays(const Date& d, int days) {
  const auto day = std::chrono::sys_days(d) + std::chrono::days(days);
  return Date{std::clamp(day, std::chrono::sys_days(kFirstDate), std::chrono::sys_days(kLastDate))};
}

Date AddMonthsClamped(const Date& d, int months) {
  // Counted in 64 bits: a year_month past the range of std::chrono::year would wrap.
  constexpr std::int64_t kFirstMonth = 0, kLastMonth = 9999 * 12 + 11;
  // Months are counted from January of year 0. 2024-01-31 plus 1 is 2024 * 12 + 0 + 1 = 24289,
  // which divides back into year 2024, remainder 1: February. The day 31 is then cut to 29.
  const std::int64_t index =
      std::int64_t{static_cast<int>(d.year())} * 12 + std::int64_t{static_cast<unsigned>(d.month())} - 1 + months;
  if (index > kLastMonth) return kLastDate;
  // Must precede the division below: a negative index would give a negative remainder and no valid
  // month.
  if (index < kFirstMonth) return kFirstDate;
  const std::chrono::year_month first{std::chrono::year(static_cast<int>(index / 12)),
                                      std::chrono::month(static_cast<unsigned>(index % 12) + 1)};
  const auto last = std::chrono::year_month_day_last{first.year(), std::chrono::month_day_last{first.month()}};
  const auto day = d.day() > last.day() ? last.day() : d.day();
  return Date{first.year(), first.month(), day};
}

// Negative when b is before a, zero for the same day.
int DaysBetween(const Date& a, const Date& b) {
  return static_cast<int>((std::chrono::sys_days(b) - std::chrono::sys_days(a)).count());
}

unsigned IsoWeekday(const Date& d) { return std::chrono::weekday(std::chrono::sys_days(d)).iso_encoding(); }

bool IsWeekend(const Date& d) { return IsoWeekday(d) >= 6; }

unsigned DaysInMonth(int year, unsigned month) {
  const std::chrono::year_month_day_last last{std::chrono::year(year),
                                              std::chrono::month_day_last{std::chrono::month(month)}};
  return static_cast<unsigned>(last.day());
}

std::vector<Date> DaysOfYear(int year) {
  const std::chrono::sys_days first{std::chrono::year(year) / 1 / 1};
  const std::chrono::sys_days last{std::chrono::year(year) / 12 / 31};
  std::vector<Date> days;
  // Room for a leap year, so the vector does not grow while it is filled.
  days.reserve(366);
  for (auto day = first; day <= last; day += std::chrono::days(1)) days.emplace_back(day);
  return days;
}

}  // namespace velmora
