// The date rules of the engine on the seeded 2026 calendar.
#include "core/deadlines/engine.h"

#include <gtest/gtest.h>

#include "tests/core/deadlines/deadlines_fixture.h"

namespace velmora::deadlines {
namespace {

using testing::D;
using testing::RuleStep;

// Checks the engine's date rules as plain functions: a calendar, dates and a step, reminder or
// track go in, and a date, a yes or no, or an error comes out. Nothing is stored, so cases do not
// affect one another. Most tests are tables whose rows give the inputs and the wanted result, with
// a label printed on failure. Tests that need working days use the fixture's calendar; bounds,
// notify times and outcomes do without it.
class EngineTest : public ::testing::Test {
 protected:
  const Calendar& cal() const { return calendar_.get(); }

 private:
  testing::SeededCalendar calendar_;
};

// The offset of 5 working days and the moving flag are set on purpose: in calendar mode neither
// may affect the result, which is why a fixed Saturday stays a Saturday.
Step CalendarStep(std::string fixedDate) {
  Step s = RuleStep("Фиксированная дата", "start", 5, "work_day");
  s.DateMode = "calendar";
  s.FixedDate = std::move(fixedDate);
  return s;
}

TEST_F(EngineTest, StepPlanOfTheWorkedExamplesAndTheOffsetEdges) {
  struct Case {
    const char* what;
    Step step;
    Date start, prevPlan;
    std::optional<Date> prevActual;
    Date want;
  };
  // Fills the dates a case should not depend on. If a rule picked the wrong anchor, the result
  // would land near April and the case would fail.
  const Date any = D(2026, 4, 1);
  // From 1 January the move passes the holidays 1, 2 and 5 to 9 and the weekends between, and
  // stops on Monday the 12th. One month from 31 January is clamped to Saturday 28 February and
  // then moved to Monday 2 March. From Friday 20 February one day gives Saturday, and the weekend
  // and the holiday on the 23rd push it to the 24th. A working-day offset of 0 or less leaves the
  // anchor where it is, so only moving can take it off a holiday.
  const Case cases[] = {
      {"0 work days from New Year, moved off",
       RuleStep("", "start", 0, "work_day"),
       D(2026, 1, 1),
       any,
       {},
       D(2026, 1, 12)},
      {"3 work days after the previous plan",
       RuleStep("", "prev_plan", 3, "work_day", false),
       any,
       D(2026, 1, 12),
       {},
       D(2026, 1, 15)},
      {"1 month from 31 January, moved off Saturday 28 February",
       RuleStep("", "start", 1, "month"),
       D(2026, 1, 31),
       any,
       {},
       D(2026, 3, 2)},
      {"1 calendar day, past the weekend and 23 February",
       RuleStep("", "start", 1, "cal_day"),
       D(2026, 2, 20),
       any,
       {},
       D(2026, 2, 24)},
      {"1 month from 31 January, not moved",
       RuleStep("", "start", 1, "month", false),
       D(2026, 1, 31),
       any,
       {},
       D(2026, 2, 28)},
      {"fixed date on a Saturday stays", CalendarStep("2026-06-13"), any, any, D(2026, 5, 5), D(2026, 6, 13)},
      {"fixed date that does not parse gives the start",
       CalendarStep(""),
       D(2026, 3, 3),
       any,
       {},
       D(2026, 3, 3)},
      {"0 work days on a holiday, not moved",
       RuleStep("", "start", 0, "work_day", false),
       D(2026, 1, 7),
       any,
       {},
       D(2026, 1, 7)},
      {"negative work days keep the anchor",
       RuleStep("", "start", -3, "work_day", false),
       D(2026, 3, 4),
       any,
       {},
       D(2026, 3, 4)},
      {"negative calendar days move back",
       RuleStep("", "start", -3, "cal_day", false),
       D(2026, 3, 4),
       any,
       {},
       D(2026, 3, 1)},
      {"negative months move back, clamped",
       RuleStep("", "start", -1, "month", false),
       D(2026, 3, 31),
       any,
       {},
       D(2026, 2, 28)},
      {"unknown unit counts calendar days",
       RuleStep("", "start", 2, "fortnight", false),
       D(2026, 3, 4),
       any,
       {},
       D(2026, 3, 6)},
      {"prev_actual uses the actual date when known", RuleStep("", "prev_actual", 1, "work_day"), any,
       D(2026, 3, 2), D(2026, 3, 10), D(2026, 3, 11)},
      {"prev_actual without an actual date uses the plan",
       RuleStep("", "prev_actual", 1, "work_day"),
       any,
       D(2026, 3, 2),
       {},
       D(2026, 3, 3)},
      {"unknown anchor counts from the start", RuleStep("", "elsewhere", 0, "cal_day"), D(2026, 3, 4),
       D(2026, 5, 5), D(2026, 6, 6), D(2026, 3, 4)},
  };
  // The case with an unknown anchor has different dates for start, previous plan and previous
  // actual, so the result shows which one was used.
  for (const auto& c : cases)
    EXPECT_EQ(FormatDate(stepPlan(cal(), c.step, c.start, c.prevPlan, c.prevActual)), FormatDate(c.want))
        << c.what;
}

TEST_F(EngineTest, AddIntervalUnitsAndCounts) {
  struct Case {
    Date from;
    int n;
    const char* unit;
    Date want;
  };
  // A count below 1 acts as 1: 0 days from 30 March gives the 31st, and -4 months gives the same
  // as 1. An empty unit means months. Months clamp to the last day, so 31 January gives 28
  // February, whereas a year from 29 February rolls over to 1 March unless the target year is a
  // leap year.
  const Case cases[] = {
      {D(2026, 1, 31), 1, "month", D(2026, 2, 28)},  {D(2026, 1, 31), 1, "", D(2026, 2, 28)},
      {D(2026, 1, 31), 0, "month", D(2026, 2, 28)},  {D(2026, 1, 31), -4, "month", D(2026, 2, 28)},
      {D(2026, 11, 30), 3, "month", D(2027, 2, 28)}, {D(2026, 3, 30), 2, "day", D(2026, 4, 1)},
      {D(2026, 3, 30), 2, "week", D(2026, 4, 13)},   {D(2024, 2, 29), 1, "year", D(2025, 3, 1)},
      {D(2024, 2, 29), 4, "year", D(2028, 2, 29)},   {D(2026, 3, 30), 0, "day", D(2026, 3, 31)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDate(addInterval(c.from, c.n, c.unit)), FormatDate(c.want))
        << FormatDate(c.from) << " + " << c.n << " " << c.unit;
}

TEST_F(EngineTest, WorkingDaysBackAndForwardAcrossHolidaysAndYearsWithoutData) {
  // Back from the first working day of 2026 lands in 2025, which has no data (Monday to Friday).
  EXPECT_EQ(FormatDate(subWorkdays(cal(), D(2026, 1, 12), 1)), "2025-12-31");
  // The 23rd is a holiday and the 22nd and 21st are a weekend, so one working day back from the
  // 24th is Friday the 20th.
  EXPECT_EQ(FormatDate(subWorkdays(cal(), D(2026, 2, 24), 1)), "2026-02-20");
  // The days counted are 13, 12, 11 and 10 March and then the 6th, since the 9th is a holiday
  // between two weekend days and the 10th.
  EXPECT_EQ(FormatDate(subWorkdays(cal(), D(2026, 3, 16), 5)), "2026-03-06");
  // A count of 0 or less returns the date untouched, here a Saturday; it is not moved to a working
  // day.
  EXPECT_EQ(FormatDate(subWorkdays(cal(), D(2026, 1, 3), 0)), "2026-01-03");
  EXPECT_EQ(FormatDate(subWorkdays(cal(), D(2026, 1, 3), -2)), "2026-01-03");

  // Moving goes forward only, and a date that is already a working day stays as it is.
  EXPECT_EQ(FormatDate(moveOffHoliday(cal(), D(2026, 3, 9))), "2026-03-10");
  EXPECT_EQ(FormatDate(moveOffHoliday(cal(), D(2026, 3, 10))), "2026-03-10");
  EXPECT_EQ(FormatDate(applyOffset(cal(), D(2026, 3, 6), 1, "work_day")), "2026-03-10");
  // The difference is signed: a second date that lies earlier gives a negative count.
  EXPECT_EQ(daysBetween(D(2026, 3, 10), D(2026, 3, 10)), 0);
  EXPECT_EQ(daysBetween(D(2026, 3, 10), D(2026, 3, 9)), -1);
  // 31 days reach 31 January, 28 more reach 28 February, and 1 March is the 60th.
  EXPECT_EQ(daysBetween(D(2025, 12, 31), D(2026, 3, 1)), 60);
}

// Counts far past the limits (an old database, a page that skipped the checks) are clamped,
// so no rule walks billions of days or overflows, and no date passes 9999.
TEST_F(EngineTest, HugeCountsAreClampedAndDatesStopAt9999) {
  constexpr int kHuge = 2'000'000'000;
  const Date ten = AddDays(D(2026, 3, 10), kMaxOffset);
  EXPECT_EQ(FormatDate(applyOffset(cal(), D(2026, 3, 10), kHuge, "cal_day")), FormatDate(ten));
  // The limit holds in both directions: a huge negative offset stops at -kMaxOffset calendar days.
  EXPECT_EQ(FormatDate(applyOffset(cal(), D(2026, 3, 10), -kHuge, "cal_day")),
            FormatDate(AddDays(D(2026, 3, 10), -kMaxOffset)));
  EXPECT_EQ(applyOffset(cal(), D(2026, 3, 10), kHuge, "work_day"),
            applyOffset(cal(), D(2026, 3, 10), kMaxOffset, "work_day"));
  EXPECT_EQ(subWorkdays(cal(), D(2026, 3, 10), kHuge), subWorkdays(cal(), D(2026, 3, 10), kMaxOffset));
  // The count has to be clamped before it is turned into days, because 2,000,000,000 weeks times 7
  // no longer fits a 32-bit int.
  EXPECT_EQ(addInterval(D(2026, 3, 10), kHuge, "week"), AddDays(D(2026, 3, 10), 7 * kMaxRepeat));
  EXPECT_EQ(addInterval(D(2026, 3, 10), kHuge, "day"), AddDays(D(2026, 3, 10), kMaxRepeat));
  // The repeat limit is 1200, and 1200 months are exactly 100 years.
  EXPECT_EQ(FormatDate(addInterval(D(2026, 3, 10), kHuge, "month")), "2126-03-10");

  // Near the end of the range every rule stops at 31 December 9999.
  for (const char* unit : {"work_day", "cal_day", "month"})
    EXPECT_EQ(FormatDate(applyOffset(cal(), D(9995, 6, 1), kMaxOffset, unit)), "9999-12-31") << unit;
  // 9000 plus 1200 years would be 10200, so even a count within the limit needs the stop at the
  // last date.
  EXPECT_EQ(FormatDate(addInterval(D(9000, 2, 28), kMaxRepeat, "year")), "9999-12-31");
  EXPECT_EQ(FormatDate(addInterval(D(9999, 6, 1), kMaxRepeat, "week")), "9999-12-31");
  EXPECT_EQ(FormatDate(moveOffHoliday(cal(), D(9999, 12, 31))), "9999-12-31");  // a Friday
  // And backwards at 1 January of year 0, a Saturday: no working day before it to find.
  EXPECT_EQ(FormatDate(subWorkdays(cal(), D(0, 1, 3), 5)), "0000-01-01");

  Reminder r{0, "days_before", kHuge, "", true, ""};
  const Date plan = D(2026, 3, 10);
  // This kind fires on a single day, so a hit exactly kMaxOffset working days before the plan
  // shows the count was clamped to that value.
  EXPECT_TRUE(reminderFires(cal(), r, plan, subWorkdays(cal(), plan, kMaxOffset)));
  r.UseWorkdays = false;
  // With the flag off the same count means calendar days, which gives a different and later day
  // than the working-day count above.
  EXPECT_TRUE(reminderFires(cal(), r, plan, AddDays(plan, -kMaxOffset)));
}

TEST(TrackBounds, CountsAndDatesOutsideTheLimitsAreRefusedByName) {
  // Builds a track whose offsets and reminder counts sit exactly on their limits and whose last
  // date is 9999-12-31. It must pass, so a case that changes one thing fails for that reason
  // alone.
  const auto track = [] {
    Track t;
    t.Name = "Срок";
    t.StartDate = "2026-03-10";
    t.RepeatOn = true;
    t.RepeatN = 12;
    Step first = RuleStep("Первый", "start", -kMaxOffset, "cal_day");
    first.Reminders.push_back(Reminder{0, "days_before", kMaxOffset, "", true, ""});
    Step second = RuleStep("Второй", "prev_plan", kMaxOffset, "work_day");
    second.Reminders.push_back(Reminder{0, "on_date", 0, "9999-12-31", false, ""});
    t.Steps = {first, second};
    return t;
  };
  EXPECT_TRUE(checkTrackBounds(track()));

  struct Case {
    void (*change)(Track&);
    const char* error;
  };
  const Case cases[] = {
      {[](Track& t) { t.RepeatN = kMaxRepeat + 1; }, "интервал повтора должен быть от 0 до 1200"},
      {[](Track& t) { t.RepeatN = -1; }, "интервал повтора должен быть от 0 до 1200"},
      {[](Track& t) { t.Steps[1].OffsetN = 2'000'000'000; }, "шаг 2: сдвиг должен быть от -3660 до 3660"},
      {[](Track& t) { t.Steps[0].OffsetN = -kMaxOffset - 1; }, "шаг 1: сдвиг должен быть от -3660 до 3660"},
      {[](Track& t) { t.Steps[0].Reminders[0].N = kMaxOffset + 1; },
       "шаг 1, напоминание 1: число дней должно быть от -3660 до 3660"},
      {[](Track& t) {
         // FixedDate matters only in calendar mode, so the mode is switched along with it. The
         // date has the right form, but February has no 30th day.
         t.Steps[1].DateMode = "calendar";
         t.Steps[1].FixedDate = "2026-02-30";
       },
       "шаг 2: дата \"2026-02-30\" не разобрана"},
      {[](Track& t) { t.Steps[1].Reminders[0].OnDate = "99999-01-01"; },
       "шаг 2, напоминание 1: дата \"99999-01-01\" не разобрана"},
  };
  for (const Case& c : cases) {
    // A fresh track for each case, so one broken value never carries over into the next.
    Track t = track();
    c.change(t);
    const Status st = checkTrackBounds(t);
    ASSERT_FALSE(st) << c.error;
    // Messages count steps and reminders from 1: Steps[1].Reminders[0] is reported as step 2,
    // reminder 1.
    EXPECT_EQ(st.error().message, c.error);
  }
}

TEST(TimeReached, ReadsHoursAndMinutesLeniently) {
  struct Case {
    const char* time;
    int hour, minute;
    bool want;
  };
  // Single digits, a leading space and text after the minutes are accepted. An empty or unreadable
  // time acts as 13:00: abc is not reached at 12:59 but is at 13:00. Numbers are not checked for
  // range, so 25:00 is never reached and -1:00 has passed by midnight. An hour without minutes
  // does not count as that hour: 10 and 10: are both still unreached at 10:00.
  const Case cases[] = {
      {"13:00", 12, 59, false}, {"13:00", 13, 0, true},   {"13:00", 23, 59, true},      {"", 12, 59, false},
      {"", 13, 0, true},        {"9:05", 9, 4, false},    {"9:05", 9, 5, true},         {"09:5", 9, 5, true},
      {" 8:30", 8, 30, true},   {"25:00", 23, 59, false}, {"abc", 12, 59, false},       {"abc", 13, 0, true},
      {"10", 10, 0, false},     {"10:", 10, 0, false},    {"10:30 утра", 10, 30, true}, {"-1:00", 0, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(timeReached(LocalTime{D(2026, 3, 10), c.hour, c.minute, 0}, c.time), c.want)
        << "\"" << c.time << "\" at " << c.hour << ":" << c.minute;
}

TEST_F(EngineTest, ReminderKindsCountCalendarOrWorkingDays) {
  // 16 March follows an ordinary weekend. 10 March is a Tuesday after a weekend and a Monday
  // holiday, so one working day before it is Friday the 6th.
  const Date monday = D(2026, 3, 16), afterHoliday = D(2026, 3, 10);
  struct Case {
    const char* what;
    Reminder reminder;
    Date plan, day;
    bool want;
  };
  const Reminder calendarDayBefore{0, "days_before", 1, "", false, ""};
  const Reminder workingDayBefore{0, "days_before", 1, "", true, ""};
  const Reminder fromPlan{0, "daily_until", 0, "", false, ""};
  const Reminder fromThreeBefore{0, "daily_until", 3, "", false, ""};
  const Reminder onDate{0, "on_date", 0, "2026-03-02", false, ""};
  // days_before matches one day only, and on_date matches its own date whatever the plan is.
  // daily_until has a first day but no last one: with 3 and a plan on the 16th it starts on the
  // 13th and goes on past the plan date.
  const Case cases[] = {
      {"1 calendar day before a Monday is the Sunday", calendarDayBefore, monday, D(2026, 3, 15), true},
      {"... and not the Friday", calendarDayBefore, monday, D(2026, 3, 13), false},
      {"1 working day before a Monday is the Friday", workingDayBefore, monday, D(2026, 3, 13), true},
      {"... and only the Friday", workingDayBefore, monday, monday, false},
      {"1 working day before 10 March skips the 9 March holiday", workingDayBefore, afterHoliday,
       D(2026, 3, 6), true},
      {"daily_until 0 fires on the plan date", fromPlan, monday, monday, true},
      {"daily_until 0 fires after the plan date", fromPlan, monday, D(2026, 3, 20), true},
      {"daily_until 0 is silent before", fromPlan, monday, D(2026, 3, 15), false},
      {"daily_until 3 fires from three days before", fromThreeBefore, monday, D(2026, 3, 13), true},
      {"daily_until 3 is silent four days before", fromThreeBefore, monday, D(2026, 3, 12), false},
      {"on_date fires on its date", onDate, monday, D(2026, 3, 2), true},
      {"on_date only on its date", onDate, monday, D(2026, 3, 3), false},
      {"on_date that does not parse never fires",
       {0, "on_date", 0, "02.03.2026", false, ""},
       monday,
       D(2026, 3, 2),
       false},
      {"an unknown kind never fires", {0, "weekly", 0, "", false, ""}, monday, monday, false},
  };
  // The rule says only whether the day matches. Days off and notes already given are not its
  // concern, which is why the Sunday case may be true here.
  for (const auto& c : cases) EXPECT_EQ(reminderFires(cal(), c.reminder, c.plan, c.day), c.want) << c.what;
}

TEST(Outcomes, OwnOutcomesOnlyForAdvancedStepsThatHaveThem) {
  Step withOutcomes = RuleStep("Шаг", "start", 0, "cal_day");
  withOutcomes.Outcomes = {{"Да", 2}, {"Нет", -1}};
  Step without = RuleStep("Шаг", "start", 0, "cal_day");
  Track advanced = testing::SimpleTrack("Срок", {});
  advanced.Mode = "advanced";
  Track simple = testing::SimpleTrack("Срок", {});

  // The step's own outcomes come back in their order, with labels and targets as set.
  const auto own = outcomesFor(advanced, withOutcomes);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[1].Label, "Нет");
  // Two ways to the fallback: a simple track ignores the outcomes its step has, and an advanced
  // track has a step with none.
  for (const auto& [track, step] : {std::pair{simple, withOutcomes}, std::pair{advanced, without}}) {
    const auto fallback = outcomesFor(track, step);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].Label, "Готово");
    EXPECT_EQ(fallback[0].NextOrd, -1);
    // The single built-in outcome leaves nothing to choose between.
    EXPECT_FALSE(outcomesChoose(track, step));
  }
}

}  // namespace
}  // namespace velmora::deadlines
