// Years without data: the calendar answers from the Labour Code's holidays, says the answer is
// provisional, and tells which days a change of the calendar moved.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/calendar/calendar.h"
#include "core/calendar/labour_code.h"
#include "tests/core/calendar/calendar_test_support.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::D;

// The Monday-to-Friday days off of each year, worked out by hand from the Code's holidays and
// its rule for a holiday on a Saturday or Sunday (never for the New Year holidays).
TEST(LabourCodeYearTest, HolidaysAndTheirMovesByHand) {
  const std::map<int, std::vector<std::string>> expected{
      // 23 February is a Sunday and 8 March a Saturday: both move to the Monday after.
      {2025, {"01.01", "01.02", "01.03", "01.06", "01.07", "01.08", "02.24", "03.10", "05.01", "05.09", "06.12",
              "11.04"}},
      {2026, {"01.01", "01.02", "01.05", "01.06", "01.07", "01.08", "02.23", "03.09", "05.01", "05.11", "06.12",
              "11.04"}},
      // 1 and 9 May are a Saturday and a Sunday, 12 June a Saturday: three Mondays off; 2 and
      // 3 January fall on the weekend and stay there.
      {2027, {"01.01", "01.04", "01.05", "01.06", "01.07", "01.08", "02.23", "03.08", "05.03", "05.10", "06.14",
              "11.04"}},
      // A leap year: 1 January is a Saturday (not moved), 4 November a Saturday (moved).
      {2028, {"01.03", "01.04", "01.05", "01.06", "01.07", "02.23", "03.08", "05.01", "05.09", "06.12", "11.06"}},
      {2029, {"01.01", "01.02", "01.03", "01.04", "01.05", "01.08", "02.23", "03.08", "05.01", "05.09", "06.12",
              "11.05"}},
      {2030, {"01.01", "01.02", "01.03", "01.04", "01.07", "01.08", "02.25", "03.08", "05.01", "05.09", "06.12",
              "11.04"}},
  };
  for (const auto& [year, days] : expected) {
    const YearData data = calendar::LabourCodeYear(year);
    EXPECT_EQ(data.Holidays, days) << year;
    EXPECT_TRUE(data.Workdays.empty()) << year;
  }
}

// The shipped 2026 is the decree's; the Code's rule must agree with it on every move outside
// January (the decree's own moves of the New Year weekend, 9 January and 31 December, aside).
TEST(LabourCodeYearTest, AgreesWithTheShippedYearOutsideJanuary) {
  testing::TempDir dir;
  auto [cal, err] = Calendar::Load(dir.file("calendar-РФ.json"), nullptr);
  ASSERT_TRUE(err) << err.error().message;
  ASSERT_TRUE(cal->HasYear(2026));
  const auto code = calendar::LabourCodeYear(2026).Holidays;
  const std::set<std::string> byCode(code.begin(), code.end());
  for (unsigned month = 2; month <= 11; ++month)
    for (unsigned day = 1; day <= DaysInMonth(2026, month); ++day) {
      const Date date = D(2026, month, day);
      if (IsWeekend(date)) continue;
      const std::string key = fmt::format("{:02}.{:02}", month, day);
      EXPECT_EQ(!cal->IsWorkday(date).Work, byCode.contains(key)) << key;
    }
}

class ProvisionalCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [cal, err] = Calendar::Load(dir_.file("calendar-РФ.json"), nullptr);
    ASSERT_TRUE(err) << err.error().message;
    cal_ = std::move(cal);
  }
  testing::TempDir dir_;
  std::unique_ptr<Calendar> cal_;
};

TEST_F(ProvisionalCalendarTest, AYearWithoutDataAnswersFromTheCodeAndSaysSo) {
  EXPECT_FALSE(cal_->HasYear(2027));
  EXPECT_TRUE(cal_->IsProvisional(2027));
  EXPECT_FALSE(cal_->IsProvisional(2026));
  EXPECT_EQ(cal_->LoadedYears(), std::vector<int>{2026});
  EXPECT_EQ(cal_->IsWorkday(D(2027, 1, 5)), (WorkdayAnswer{false, false}));
  EXPECT_EQ(cal_->IsWorkday(D(2027, 1, 11)), (WorkdayAnswer{true, false}));
  // Counting across the New Year: 31 December 2026 is a holiday by the decree, 1 to 8 January
  // by the Code, 9 and 10 January a weekend.
  EXPECT_EQ(cal_->NextWorkday(D(2026, 12, 30)), D(2027, 1, 11));
  const auto may = cal_->MonthMap(2027, 5);
  EXPECT_TRUE(may[9].Holiday);  // 10 May, for 9 May on a Sunday
  EXPECT_TRUE(may[9].Provisional);
  EXPECT_FALSE(may[9].Known);
  EXPECT_FALSE(cal_->MonthMap(2026, 5)[0].Provisional);

  // Outside the Code's years there is no data at all: Monday to Friday.
  EXPECT_FALSE(cal_->IsProvisional(2101));
  EXPECT_EQ(cal_->IsWorkday(D(2101, 1, 3)), (WorkdayAnswer{true, false}));  // a Monday
  EXPECT_FALSE(cal_->MonthMap(2101, 1)[0].Provisional);
}

TEST_F(ProvisionalCalendarTest, ChangedDaysAreTheDaysWhoseAnswerMoved) {
  const auto before = cal_->Current();
  EXPECT_TRUE(cal_->DaysChangedSince(before).empty());
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 10), "holiday"));
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 13), "short"));  // a Saturday worked
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 15), "short"));  // a Monday, worked either way
  EXPECT_EQ(cal_->DaysChangedSince(before), (std::vector<Date>{D(2027, 3, 10), D(2027, 3, 13)}));

  // The year's data arrives: the Code's answer and the decree's differ on two days.
  ASSERT_TRUE(cal_->ClearDayMarks(2027));
  const auto beforeYear = cal_->Current();
  XMLCalendarYear year{2027, calendar::LabourCodeYear(2027), {}, {}};
  year.Data.Holidays.push_back("12.31");
  year.Data.Holidays.erase(std::ranges::find(year.Data.Holidays, std::string("06.14")));
  ASSERT_TRUE(cal_->MergeYear(year));
  EXPECT_EQ(cal_->DaysChangedSince(beforeYear), (std::vector<Date>{D(2027, 6, 14), D(2027, 12, 31)}));
}

}  // namespace
}  // namespace velmora
