// The calendar operations of the deadlines tab: a year loaded from a file chosen by the
// user, days marked by hand, and what the plan dates and the log make of them.

#include <gtest/gtest.h>

#include "tests/core/app/app_fixture.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {
namespace {

using CalendarOpsTest = AppTest;
using Names = std::vector<std::string>;

TEST_F(CalendarOpsTest, AMarkedDayMovesPlanDatesUntilTheYearIsReset) {
  Json track = TrackJson("Проверка");
  track["startDate"] = "2026-03-10";
  // Tuesday 10 March: two working days later is 12 March, three more 17 March.
  ASSERT_EQ(OkCall("PreviewTrack", Json::array({track})), Json::array({"2026-03-12", "2026-03-17"}));

  const Json view = OkCall("SetDayMark", Json::array({"2026-03-11", "holiday"}));
  EXPECT_EQ(view, Json::parse(R"({"years":[2026],"currentYearOk":true,"markedYears":[2026]})"));
  EXPECT_EQ(sink.TakeNames(), (Names{"calendar:changed", "deadlines:changed"}));
  EXPECT_EQ(OkCall("PreviewTrack", Json::array({track})), Json::array({"2026-03-13", "2026-03-18"}));
  EXPECT_EQ(
      OkCall("CalendarMonth", Json::array({2026, 3}))[10],
      Json::parse(R"({"day":11,"work":false,"weekend":false,"holiday":true,"known":true,"mark":"holiday"})"));

  // A Saturday marked as a shortened working day counts as worked.
  OkCall("SetDayMark", Json::array({"2026-03-14", "short"}));
  EXPECT_EQ(OkCall("PreviewTrack", Json::array({track})), Json::array({"2026-03-13", "2026-03-17"}));

  EXPECT_EQ(ErrCall("SetDayMark", Json::array({"14.03.2026", "work"})), "дата \"14.03.2026\" не разобрана");
  EXPECT_EQ(ErrCall("SetDayMark", Json::array({"2026-03-14", "выходной"})),
            "неизвестная отметка дня \"выходной\"");
  EXPECT_EQ(ErrCall("SetDayMark", Json::array({"2030-03-14", "work"})),
            "за 2030 год нет данных производственного календаря");

  sink.Take();
  EXPECT_EQ(OkCall("ClearDayMarks", Json::array({2026})),
            Json::parse(R"({"years":[2026],"currentYearOk":true,"markedYears":[]})"));
  EXPECT_EQ(sink.TakeNames(), (Names{"calendar:changed", "deadlines:changed"}));
  EXPECT_EQ(OkCall("PreviewTrack", Json::array({track})), Json::array({"2026-03-12", "2026-03-17"}));
}

TEST_F(CalendarOpsTest, AYearFromAChosenFileIsPreviewedThenMerged) {
  const std::string file = dir.file("2027.json");
  WriteFile(file, YearDocument(2027, {{3, "6,7,8,13,14,20,21,27,28"}, {4, "3,4,10,11,17,18,24,25,30*"}}));

  // Cancelled dialog: nothing to preview.
  EXPECT_EQ(OkCall("PreviewCalendarFile", Json::array({""})), Json(nullptr));
  {
    std::lock_guard lock(fake.dialogs.mu);
    fake.dialogs.pickPath = file;
  }
  const Json preview = OkCall("PreviewCalendarFile", Json::array({""}));
  EXPECT_EQ(preview["path"], file);
  EXPECT_EQ(preview["year"], 2027);
  EXPECT_EQ(preview["replaces"], false);
  EXPECT_EQ(preview["holidays"], Json::array({"2027-03-08"}));
  EXPECT_EQ(preview["shortened"], Json::array({"2027-04-30"}));
  EXPECT_EQ(preview["nowOff"], Json::array({"2027-03-08"}));
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(OkCall("CalendarInfo")["years"], Json::array({2026}));

  const Json view = OkCall("ImportCalendarFile", Json::array({file}));
  EXPECT_EQ(view["years"], Json::array({2026, 2027}));
  EXPECT_EQ(sink.TakeNames(), (Names{"calendar:changed", "deadlines:changed"}));
  EXPECT_FALSE(
      calendar->IsWorkday(Date{std::chrono::year(2027), std::chrono::March, std::chrono::day(8)}).Work);

  // The browser-mode page sends the text itself.
  const Json textPreview = OkCall("PreviewCalendarText", Json::array({ReadFile(file)}));
  EXPECT_EQ(textPreview["replaces"], true);
  EXPECT_EQ(textPreview["nowOff"], Json::array());
  EXPECT_EQ(OkCall("ImportCalendarText", Json::array({ReadFile(file)}))["years"], Json::array({2026, 2027}));

  WriteFile(dir.file("bad.json"), R"({"months": []})");
  EXPECT_EQ(ErrCall("ImportCalendarFile", Json::array({dir.file("bad.json")})),
            "файл календаря: в файле не указан год");
  EXPECT_EQ(ErrCall("PreviewCalendarText", Json::array({"{\"year\": 1700}"})),
            "файл календаря: в файле указан год 1700 вне 1900-2999");
  const std::string missing = ErrCall("ImportCalendarFile", Json::array({dir.file("нет.json")}));
  EXPECT_TRUE(missing.starts_with("файл календаря: ")) << missing;
  WriteFile(dir.file("big.json"), std::string(kXMLCalendarMaxBody + 1, ' '));
  EXPECT_EQ(ErrCall("ImportCalendarFile", Json::array({dir.file("big.json")})),
            "файл календаря: \"" + dir.file("big.json") + "\" длиннее 1048576 байт");
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

// What the officer changed by hand, and what an update took back, is in the log.
TEST_F(CalendarOpsTest, TheLogSaysWhatMarksAndUpdatesChanged) {
  ::testing::internal::CaptureStderr();
  OkCall("SetDayMark", Json::array({"2026-03-11", "holiday"}));
  OkCall("SetDayMark", Json::array({"2026-03-11", "short"}));
  OkCall("SetDayMark", Json::array({"2026-03-07", "work"}));  // a Saturday the service names
  {
    std::lock_guard lock(calendarMu);
    calendarOnline = true;
  }
  OkCall("UpdateCalendarNow");
  OkCall("ClearDayMarks", Json::array({2026}));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  for (const char* line : {"календарь: правка 2026-03-11: нет -> holiday", "календарь: правка 2026-03-11: holiday -> short",
                           "обновление календаря заменило правки: 2026-03-07 (work)",
                           "календарь: правки 2026 года сброшены: 03.11 (short)"})
    EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
}

}  // namespace
}  // namespace velmora::testing
