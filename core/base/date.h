#pragma once
// Calendar dates and local moments as the core passes them around.
// Dates travel as text YYYY-MM-DD, time stamps as YYYY-MM-DD HH:MM, times of day as HH:MM;
// the empty text means "no date".

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

using Date = std::chrono::year_month_day;

// The dates the text form YYYY-MM-DD can hold. Date arithmetic stops at these bounds, so
// nothing the core computes formats as a five-digit or negative year that would not read
// back.
inline constexpr Date kFirstDate{std::chrono::year(0), std::chrono::January, std::chrono::day(1)};
inline constexpr Date kLastDate{std::chrono::year(9999), std::chrono::December, std::chrono::day(31)};

// A moment in local time, to the second.
struct LocalTime {
  Date date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// Strict YYYY-MM-DD (four-digit year, two-digit month and day, a day that exists); nothing
// for anything else, the empty text included.
std::optional<Date> ParseDate(std::string_view text);
std::string FormatDate(const Date& d);

// Strict HH:MM with 00 <= HH <= 23 and 00 <= MM <= 59; nothing otherwise.
struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text);
std::string FormatTimeOfDay(TimeOfDay t);

// "YYYY-MM-DD HH:MM", the form of time stamps in the databases.
std::string FormatStamp(const LocalTime& t);

// Both stop at kFirstDate and kLastDate rather than leave the range.
Date AddDays(const Date& d, int days);
// Calendar months added with the day clamped to the last day of the target month
// (31 January + 1 month = 28 or 29 February).
Date AddMonthsClamped(const Date& d, int months);
// Days from a to b (b - a).
int DaysBetween(const Date& a, const Date& b);
bool IsWeekend(const Date& d);
// Monday = 1 ... Sunday = 7.
unsigned IsoWeekday(const Date& d);
unsigned DaysInMonth(int year, unsigned month);
// Every date of the year, 1 January to 31 December (a year the date form can hold).
std::vector<Date> DaysOfYear(int year);

}  // namespace velmora
