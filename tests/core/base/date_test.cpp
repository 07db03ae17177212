/*
 * Checks calendar arithmetic together with the text form of dates, which has four-digit years.
 * Parsing accepts one exact form, month steps fall back to the last day of a shorter month, and
 * results past either end stop at 0000-01-01 or 9999-12-31. That keeps formatted results readable
 * by ParseDate.
 */
#include "core/base/date.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Nothing is checked in this helper, so pass it real dates.
Date D(int y, unsigned m, unsigned d) { return Date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)}; }

TEST(DateTest, ParsesOnlyStrictIsoDates) {
  EXPECT_EQ(ParseDate("2026-01-12"), D(2026, 1, 12));
  EXPECT_EQ(ParseDate("2028-02-29"), D(2028, 2, 29));
  for (const char* bad : {"", "2026-1-12", "2026-02-30", "2027-02-29", "12.01.2026", "2026-13-01", "2026-01-12 "})
    EXPECT_FALSE(ParseDate(bad).has_value()) << bad;
}

TEST(DateTest, AddsMonthsClampingTheDay) {
  EXPECT_EQ(AddMonthsClamped(D(2026, 1, 31), 1), D(2026, 2, 28));
  EXPECT_EQ(AddMonthsClamped(D(2028, 1, 31), 1), D(2028, 2, 29));
  // November plus 3 crosses into February of the next year, and day 30 becomes 28 because 2027 is
  // not a leap year.
  EXPECT_EQ(AddMonthsClamped(D(2026, 11, 30), 3), D(2027, 2, 28));
  EXPECT_EQ(AddMonthsClamped(D(2026, 3, 31), -1), D(2026, 2, 28));
}

TEST(DateTest, WeekdaysAndDayCounts) {
  EXPECT_EQ(IsoWeekday(D(2026, 3, 9)), 1u);  // a Monday
  EXPECT_TRUE(IsWeekend(D(2026, 1, 10)));
  EXPECT_EQ(DaysBetween(D(2026, 12, 31), D(2027, 1, 1)), 1);
  EXPECT_EQ(DaysInMonth(2028, 2), 29u);
  EXPECT_EQ(FormatDate(AddDays(D(2026, 12, 31), 1)), "2027-01-01");
}

// Arithmetic stops at the dates the text form holds: what it returns always reads back.
TEST(DateTest, ArithmeticStaysWithinFourDigitYears) {
  struct Case {
    Date got;
    const char* want;
  };
  // The limit is a whole date, not a clamped day: March 31 far into the past gives January 1. Two
  // billion days are over five million years, more than std::chrono::year can hold.
  const Case cases[] = {
      {AddDays(D(9999, 12, 30), 1), "9999-12-31"},
      {AddDays(D(9999, 12, 30), 2), "9999-12-31"},
      {AddDays(D(2026, 3, 10), 2'000'000'000), "9999-12-31"},
      {AddDays(D(2026, 3, 10), -2'000'000'000), "0000-01-01"},
      {AddMonthsClamped(D(9999, 11, 30), 1), "9999-12-30"},
      {AddMonthsClamped(D(9999, 12, 31), 1), "9999-12-31"},
      {AddMonthsClamped(D(2026, 1, 31), 2'000'000'000), "9999-12-31"},
      {AddMonthsClamped(D(2026, 3, 31), -2'000'000'000), "0000-01-01"},
      {AddMonthsClamped(D(9995, 6, 1), 3660), "9999-12-31"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDate(c.got), c.want);
    EXPECT_TRUE(ParseDate(FormatDate(c.got))) << FormatDate(c.got);
  }
  // The last text has the usual ten characters, so a length check alone would let it through.
  for (const char* beyond : {"10000-01-01", "+9999-01-01", "-001-01-01"}) EXPECT_FALSE(ParseDate(beyond)) << beyond;
}

TEST(DateTest, TimeOfDay) {
  EXPECT_EQ(ParseTimeOfDay("09:05"), (TimeOfDay{9, 5}));
  for (const char* bad : {"", "9:05", "24:00", "12:60", "ab:cd"}) EXPECT_FALSE(ParseTimeOfDay(bad)) << bad;
  // The seconds are dropped from the text.
  EXPECT_EQ(FormatStamp({D(2026, 1, 2), 3, 4, 5}), "2026-01-02 03:04");
}

}  // namespace
}  // namespace velmora
