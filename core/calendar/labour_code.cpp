#include "core/calendar/labour_code.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "core/base/date.h"

namespace velmora::calendar {

namespace {

struct MonthDay {
  unsigned month;
  unsigned day;
};

// The non-working public holidays: 1-6 and 8 January (the New Year holidays), 7 January,
// 23 February, 8 March, 1 May, 9 May, 12 June and 4 November.
constexpr std::array<MonthDay, 14> kHolidays{{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7},
                                              {1, 8}, {2, 23}, {3, 8}, {5, 1}, {5, 9}, {6, 12}, {11, 4}}};

}  // namespace

YearData LabourCodeYear(int year) {
  std::vector<Date> off;
  const auto isOff = [&](const Date& d) { return IsWeekend(d) || std::ranges::find(off, d) != off.end(); };
  for (const auto& h : kHolidays) off.push_back(Date{std::chrono::year(year), std::chrono::month(h.month), std::chrono::day(h.day)});
  // A holiday on a Saturday or Sunday gives its day off to the next working day after it.
  for (const auto& h : kHolidays) {
    const Date date{std::chrono::year(year), std::chrono::month(h.month), std::chrono::day(h.day)};
    if (h.month == 1 || !IsWeekend(date)) continue;
    Date moved = AddDays(date, 1);
    while (isOff(moved)) moved = AddDays(moved, 1);
    off.push_back(moved);
  }
  std::ranges::sort(off);
  YearData out;
  for (const Date& d : off)
    if (!IsWeekend(d) && d.year() == std::chrono::year(year))
      out.Holidays.push_back(fmt::format("{:02}.{:02}", static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day())));
  return out;
}

}  // namespace velmora::calendar
