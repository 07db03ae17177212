// Days marked by hand over the production calendar, and how they meet the updates of the
// online service and a year read from a file.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/calendar/calendar.h"
#include "tests/core/calendar/calendar_test_support.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using testing::D;
using testing::FakeXMLCalendarClient;
using testing::ReadFile;
using testing::YearDocument;

// 2027: 1 March is a Monday, so 10 March is a Wednesday and 13 March a Saturday.
class CalendarMarksTest : public ::testing::Test {
 protected:
  void SetUp() override { reload(); }

  // The calendar on the same files, as after a restart; the service answers documents[year].
  void reload() {
    cal_.reset();
    auto client = std::make_unique<FakeXMLCalendarClient>([this](int year) -> Result<std::string> {
      std::lock_guard lock(mu_);
      const auto it = documents_.find(year);
      if (it == documents_.end()) return Fail("нет соединения");
      return it->second;
    });
    auto [cal, err] = Calendar::Load(dir_.file("calendar-РФ.json"), std::move(client));
    ASSERT_TRUE(err) << err.error().message;
    cal_ = std::move(cal);
  }
  void serve(int year, const std::string& document) {
    std::lock_guard lock(mu_);
    documents_[year] = document;
  }
  CalendarUpdate update() { return cal_->UpdateFromXMLCalendar({2027}); }
  bool worked(const Date& d) const { return cal_->IsWorkday(d).Work; }

  testing::TempDir dir_;
  std::mutex mu_;
  std::map<int, std::string> documents_;  // guarded by mu_
  std::unique_ptr<Calendar> cal_;
};

TEST_F(CalendarMarksTest, MarksMoveWorkingDaysAndLeaveTheCalendarFileAlone) {
  serve(2027, YearDocument(2027));
  ASSERT_TRUE(update().Err);
  const std::string file = ReadFile(dir_.file("calendar-РФ.json"));
  ASSERT_EQ(cal_->NextWorkday(D(2027, 3, 9)), D(2027, 3, 10));

  ASSERT_EQ(cal_->SetDayMark(D(2027, 3, 10), "holiday").value(), "");
  EXPECT_FALSE(worked(D(2027, 3, 10)));
  EXPECT_EQ(cal_->NextWorkday(D(2027, 3, 9)), D(2027, 3, 11));
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 13), "work"));
  EXPECT_TRUE(worked(D(2027, 3, 13)));
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 14), "short"));  // a shortened day is worked
  EXPECT_TRUE(worked(D(2027, 3, 14)));
  EXPECT_EQ(cal_->AddWorkdays(D(2027, 3, 9), 3), D(2027, 3, 13));

  const auto march = cal_->MonthMap(2027, 3);
  EXPECT_EQ(march[9].Mark, "holiday");
  EXPECT_TRUE(march[9].Holiday);
  EXPECT_EQ(march[12].Mark, "work");
  EXPECT_EQ(march[13].Mark, "short");
  EXPECT_EQ(march[10].Mark, "");
  EXPECT_EQ(ReadFile(dir_.file("calendar-РФ.json")), file);

  // Changing a mark answers the kind it replaces; "" removes it.
  EXPECT_EQ(cal_->SetDayMark(D(2027, 3, 14), "holiday").value(), "short");
  EXPECT_EQ(cal_->SetDayMark(D(2027, 3, 14), "").value(), "holiday");
  EXPECT_FALSE(worked(D(2027, 3, 14)));

  reload();  // the marks are on disk, beside the calendar
  EXPECT_FALSE(worked(D(2027, 3, 10)));
  EXPECT_TRUE(worked(D(2027, 3, 13)));
  EXPECT_EQ(cal_->DayMarksOf(2027), (calendar::DayMarks{{"03.10", "holiday"}, {"03.13", "work"}}));
  EXPECT_EQ(cal_->MarkedYears(), std::vector<int>{2027});
}

TEST_F(CalendarMarksTest, MarksAreRefusedForUnknownKindsAndYearsOutsideTheCodesWithoutData) {
  auto bad = cal_->SetDayMark(D(2026, 3, 10), "выходной");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "неизвестная отметка дня \"выходной\"");
  for (const int year : {1990, 2101}) {
    auto unheld = cal_->SetDayMark(D(year, 3, 10), "holiday");
    ASSERT_FALSE(unheld) << year;
    EXPECT_EQ(unheld.error().message, fmt::format("за {} год нет данных производственного календаря", year));
  }
  EXPECT_TRUE(cal_->MarkedYears().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.file("calendar-marks.json")));
}

// 2027 has no data here: its days answer from the Labour Code, and marks lie over them until the
// year arrives, which keeps those on days it does not name and replaces the others.
TEST_F(CalendarMarksTest, MarksOnAProvisionalYearMeetTheRealYear) {
  ASSERT_TRUE(cal_->IsProvisional(2027));
  for (const int year : {1991, 2100}) EXPECT_TRUE(cal_->SetDayMark(D(year, 3, 10), "holiday")) << year;
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 1, 11), "holiday"));  // a Monday after the New Year holidays
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 10), "holiday"));  // a Wednesday
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 5, 10), "work"));     // the Code moves 9 May (a Sunday) here
  EXPECT_FALSE(worked(D(2027, 1, 11)));
  EXPECT_TRUE(worked(D(2027, 5, 10)));
  const auto january = cal_->MonthMap(2027, 1);
  EXPECT_TRUE(january[10].Provisional);
  EXPECT_FALSE(january[10].Known);
  EXPECT_EQ(january[10].Mark, "holiday");
  reload();
  EXPECT_FALSE(worked(D(2027, 1, 11)));

  // The decree's year names 10 May as a day off and says nothing of 11 January or 10 March.
  serve(2027, YearDocument(2027, {{1, "1,2,3,4,5,6,7,8,9,10,16,17,23,24,30,31"},
                                  {5, "1,2,3,8,9,10,15,16,22,23,29,30"}}));
  const auto arrived = update();
  ASSERT_TRUE(arrived.Err);
  EXPECT_EQ(arrived.MarksReplaced, std::vector<std::string>{"2027-05-10 (work)"});
  EXPECT_FALSE(cal_->IsProvisional(2027));
  EXPECT_FALSE(worked(D(2027, 1, 11)));
  EXPECT_TRUE(worked(D(2027, 3, 9)));
  EXPECT_FALSE(worked(D(2027, 3, 10)));
  EXPECT_FALSE(worked(D(2027, 5, 10)));
  EXPECT_EQ(cal_->DayMarksOf(2027), (calendar::DayMarks{{"01.11", "holiday"}, {"03.10", "holiday"}}));
}

TEST_F(CalendarMarksTest, UpdateKeepsMarksOnDaysItDoesNotNameAndWinsOnDaysItNames) {
  serve(2027, YearDocument(2027));
  ASSERT_TRUE(update().Err);
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 10), "holiday"));  // a Wednesday: not named
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 13), "work"));     // a Saturday: named as a day off

  auto again = update();
  ASSERT_TRUE(again.Err);
  EXPECT_EQ(again.MarksReplaced, std::vector<std::string>{"2027-03-13 (work)"});
  EXPECT_FALSE(worked(D(2027, 3, 10)));
  EXPECT_FALSE(worked(D(2027, 3, 13)));
  EXPECT_EQ(cal_->DayMarksOf(2027), (calendar::DayMarks{{"03.10", "holiday"}}));

  // The service now names 10 March as a shortened working day: its word beats the mark.
  serve(2027, YearDocument(2027, {{3, "6,7,10*,13,14,20,21,27,28"}}));
  again = update();
  ASSERT_TRUE(again.Err);
  EXPECT_EQ(again.MarksReplaced, std::vector<std::string>{"2027-03-10 (holiday)"});
  EXPECT_TRUE(worked(D(2027, 3, 10)));
  EXPECT_TRUE(cal_->MarkedYears().empty());
  reload();
  EXPECT_TRUE(worked(D(2027, 3, 10)));
}

TEST_F(CalendarMarksTest, ClearingAYearRemovesOnlyThatYearsMarks) {
  serve(2027, YearDocument(2027));
  ASSERT_TRUE(update().Err);
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 10), "holiday"));
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 11), "holiday"));
  ASSERT_TRUE(cal_->SetDayMark(D(2026, 3, 10), "holiday"));  // the seed holds 2026

  EXPECT_EQ(cal_->ClearDayMarks(2027).value(), 2);
  EXPECT_TRUE(worked(D(2027, 3, 10)));
  EXPECT_TRUE(worked(D(2027, 3, 11)));
  EXPECT_FALSE(worked(D(2026, 3, 10)));
  EXPECT_EQ(cal_->ClearDayMarks(2027).value(), 0);
  reload();
  EXPECT_EQ(cal_->MarkedYears(), std::vector<int>{2026});
}

TEST_F(CalendarMarksTest, AMarksFileThatDoesNotReadKeepsWhatDoesAndTheCalendarLoads) {
  testing::WriteFile(
      dir_.file("calendar-marks.json"),
      R"({"years": {"2026": {"03.10": "holiday", "03.11": "отгул", "13.01": "work", "03.12": 5},
                                   "год": {"03.10": "work"}}})");
  reload();
  EXPECT_EQ(cal_->DayMarksOf(2026), (calendar::DayMarks{{"03.10", "holiday"}}));
  EXPECT_FALSE(worked(D(2026, 3, 10)));
  testing::WriteFile(dir_.file("calendar-marks.json"), "не JSON");
  reload();
  EXPECT_TRUE(cal_->MarkedYears().empty());
  EXPECT_EQ(cal_->LoadedYears(), std::vector<int>{2026});
}

TEST_F(CalendarMarksTest, PreviewOfAFileYearListsItsDaysAndWhatChanges) {
  serve(2027, YearDocument(2027));
  ASSERT_TRUE(update().Err);
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 12), "holiday"));  // a Friday the file names
  ASSERT_TRUE(cal_->SetDayMark(D(2027, 3, 16), "holiday"));  // a Tuesday it does not
  const auto year = ParseXMLCalendarFile(YearDocument(2027, {{3, "6,7,8,12*,13,14,20+,21,27,28"}}));
  ASSERT_TRUE(year) << year.error().message;

  const YearPreview preview = cal_->Preview(*year);
  EXPECT_EQ(preview.Year, 2027);
  EXPECT_TRUE(preview.Replaces);
  EXPECT_EQ(preview.Holidays, std::vector<std::string>{"2027-03-08"});
  EXPECT_EQ(preview.Shortened, std::vector<std::string>{"2027-03-12"});
  EXPECT_TRUE(preview.Workdays.empty());
  EXPECT_EQ(preview.NowOff, std::vector<std::string>{"2027-03-08"});
  EXPECT_EQ(preview.NowWorked, std::vector<std::string>{"2027-03-12"});
  EXPECT_EQ(preview.MarksReplaced, std::vector<std::string>{"2027-03-12 (holiday)"});
  EXPECT_TRUE(worked(D(2027, 3, 8)));  // a preview changes nothing

  const auto replaced = cal_->MergeYear(*year);
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_EQ(*replaced, preview.MarksReplaced);
  EXPECT_FALSE(worked(D(2027, 3, 8)));
  EXPECT_TRUE(worked(D(2027, 3, 12)));
  EXPECT_FALSE(worked(D(2027, 3, 16)));
}

TEST(ParseXMLCalendarFile, RefusesDocumentsWithoutAYearOrWithAnUnlikelyOne) {
  const std::map<std::string, std::string> cases{
      {R"({"months": []})", "в файле не указан год"},
      {R"({"year": 1812, "months": []})", "в файле указан год 1812 вне 1900-2999"},
      {R"({"year": "2027", "months": []})", "year: ожидается целое число, получено: string"},
      {R"({"year": 2027, "months": [{"month": 1, "days": "1,x"}]})", "xmlcalendar: не разобран день \"x\""},
  };
  for (const auto& [text, error] : cases) {
    const auto parsed = ParseXMLCalendarFile(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().message, error) << text;
  }
  EXPECT_FALSE(ParseXMLCalendarFile("не JSON"));
}

}  // namespace
}  // namespace velmora
