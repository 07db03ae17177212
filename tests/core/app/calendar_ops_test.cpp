// The calendar operations of the deadlines tab: a year loaded from a file chosen by the
// user, days marked by hand, and what the plan dates and the log make of them.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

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
  EXPECT_EQ(view, Json::parse(R"({"years":[2026],"currentYearOk":true,"markedYears":[2026],"provisionalYears":[2027]})"));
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
  EXPECT_EQ(ErrCall("SetDayMark", Json::array({"2101-03-14", "work"})),
            "за 2101 год нет данных производственного календаря");

  sink.Take();
  EXPECT_EQ(OkCall("ClearDayMarks", Json::array({2026})),
            Json::parse(R"({"years":[2026],"currentYearOk":true,"markedYears":[],"provisionalYears":[2027]})"));
  EXPECT_EQ(sink.TakeNames(), (Names{"calendar:changed", "deadlines:changed"}));
  EXPECT_EQ(OkCall("PreviewTrack", Json::array({track})), Json::array({"2026-03-12", "2026-03-17"}));
}

TEST_F(CalendarOpsTest, AYearFromAChosenFileIsPreviewedThenMerged) {
  const std::string file = dir.file("2027.json");
  WriteFile(file, YearDocument(2027, {{3, "6,7,8,9,13,14,20,21,27,28"}, {4, "3,4,10,11,17,18,24,25,30*"}}));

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
  EXPECT_EQ(preview["holidays"], Json::array({"2027-03-08", "2027-03-09"}));
  EXPECT_EQ(preview["shortened"], Json::array({"2027-04-30"}));
  // 2027 is provisional: 8 March is off already, 9 March is news.
  EXPECT_EQ(preview["nowOff"], Json::array({"2027-03-09"}));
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

namespace velmora::testing {
namespace {

// Late December 2026: the deadlines run into 2027, which has no data yet.
class ProvisionalYearTest : public AppTest {
 protected:
  ProvisionalYearTest() : AppTest(At(2026, 12, 24, 10, 0)) {}

  // A one-step track counted in working days from its start, started on `start`.
  std::int64_t StartTrack(const std::string& name, const std::string& start, const Json& step) {
    Json track = TrackJson(name);
    track["steps"] = Json::array({step});
    const Json id = OkCall("SaveTrack", Json::array({track}));
    OkCall("StartTrack", Json::array({id, start}));
    return id.get<std::int64_t>();
  }
  Json StateOf(std::int64_t trackId) {
    for (const Json& st : OkCall("ListTrackStates"))
      if (st["track"]["id"] == trackId) return st;
    return Json();
  }
  // The 2027 decree in the service's XML form: the New Year holidays, with 2 January (a
  // Saturday) moved to Monday 11 January, and the Code's holidays with their moves.
  static std::string Decree2027() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<calendar year=\"2027\" lang=\"ru\">\n<days>\n";
    for (const char* d : {"01.01", "01.02", "01.03", "01.04", "01.05", "01.06", "01.07", "01.08", "01.11", "02.23",
                          "03.08", "05.01", "05.03", "05.09", "05.10", "06.12", "06.14", "11.04"})
      xml += fmt::format("<day d=\"{}\" t=\"1\"/>\n", d);
    return xml + "</days>\n</calendar>\n";
  }
};

TEST_F(ProvisionalYearTest, DeadlinesCountedIntoAProvisionalYearFollowTheRealYear) {
  const Json counted{{"title", "Сдать отчёт"}, {"anchor", "start"}, {"offsetN", 5}, {"offsetUnit", "work_day"}};
  const Json typed{{"title", "Встреча"}, {"dateMode", "calendar"}, {"fixedDate", "2027-01-11"}};
  // 29 and 30 December, then (31 December and 1-10 January off) 11, 12 and 13 January.
  const auto report = StartTrack("Отчёт", "2026-12-28", counted);
  const auto meeting = StartTrack("Встреча", "2026-12-28", typed);
  EXPECT_EQ(StateOf(report)["planDate"], "2027-01-13");
  EXPECT_EQ(StateOf(report)["provisional"], true);
  EXPECT_EQ(StateOf(meeting)["provisional"], false);  // a typed date is not counted
  EXPECT_EQ(OkCall("CalendarInfo")["provisionalYears"], Json::array({2027}));
  EXPECT_EQ(OkCall("CalendarMonth", Json::array({2027, 1}))[4]["provisional"], true);

  // Malformed files change nothing.
  for (const std::string& bad : {std::string("<calendar year=\"2027\"><days><day d=\"01.01\"></days></calendar>"),
                                std::string(R"({"year": 2027, "months": [{"month": 1, "days": "1,x"}]})")}) {
    EXPECT_TRUE(ErrCall("ImportCalendarText", Json::array({bad})).starts_with("файл календаря: ")) << bad;
    EXPECT_EQ(StateOf(report)["planDate"], "2027-01-13");
  }
  EXPECT_TRUE(QueueIds().empty());

  sink.Take();
  const Json view = OkCall("ImportCalendarText", Json::array({Decree2027()}));
  EXPECT_EQ(view["years"], Json::array({2026, 2027}));
  EXPECT_EQ(view["provisionalYears"], Json::array());
  EXPECT_EQ(StateOf(report)["planDate"], "2027-01-14");
  EXPECT_EQ(StateOf(report)["provisional"], false);
  EXPECT_EQ(StateOf(meeting)["planDate"], "2027-01-11");  // typed by hand: stays on the new day off
  const Json queue = OkCall("GetActiveNotifications");
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0]["kind"], "notice");
  EXPECT_EQ(queue[0]["cycleId"], kCalendarMovesNote);
  EXPECT_EQ(queue[0]["text"], "срок «Отчёт» перенесён с 13.01.2027 на 14.01.2027: изменён производственный календарь");
  const auto names = sink.TakeNames();
  EXPECT_NE(std::ranges::find(names, "deadlines:changed"), names.end());
  EXPECT_NE(std::ranges::find(names, "notify:changed"), names.end());

  // A hand mark moves it again, and the notice gains a line.
  OkCall("SetDayMark", Json::array({"2027-01-12", "holiday"}));
  EXPECT_EQ(StateOf(report)["planDate"], "2027-01-15");
  EXPECT_EQ(OkCall("GetActiveNotifications")[0]["text"],
            "срок «Отчёт» перенесён с 13.01.2027 на 14.01.2027: изменён производственный календарь\n"
            "срок «Отчёт» перенесён с 14.01.2027 на 15.01.2027: изменён производственный календарь");
  // Resetting the marks brings it back; a day that changes nothing moves nothing.
  OkCall("ClearDayMarks", Json::array({2027}));
  EXPECT_EQ(StateOf(report)["planDate"], "2027-01-14");
  OkCall("SetDayMark", Json::array({"2027-03-10", "holiday"}));
  EXPECT_EQ(StateOf(report)["planDate"], "2027-01-14");
}

// Steps already done keep their dates; the current step counted from the done one's plan moves.
// A deadline the year's data does not move changes only in the calendar, not in the store: its
// state must still stop being provisional.
TEST_F(ProvisionalYearTest, AStateTheYearsDataDoesNotMoveStopsBeingProvisional) {
  const auto report = StartTrack("Отчёт", "2027-03-01",
                                 Json{{"title", "Сдать"}, {"anchor", "start"}, {"offsetN", 2}, {"offsetUnit", "work_day"}});
  EXPECT_EQ(StateOf(report)["provisional"], true);
  const auto stored = store->panel().Version();
  OkCall("ImportCalendarText", Json::array({Decree2027()}));
  EXPECT_EQ(store->panel().Version(), stored);
  EXPECT_EQ(StateOf(report)["planDate"], "2027-03-03");
  EXPECT_EQ(StateOf(report)["provisional"], false);
}

TEST_F(ProvisionalYearTest, OnlyTheCurrentStepOfARunningCycleMoves) {
  Json track = TrackJson("Запрос");  // 2 working days from the start, then 3 from that plan
  const auto id = OkCall("SaveTrack", Json::array({track})).get<std::int64_t>();
  OkCall("StartTrack", Json::array({id, "2026-12-28"}));
  const auto cycle = OpenCycle(id);
  EXPECT_EQ(StateOf(id)["planDate"], "2026-12-30");
  OkCall("CompleteStep", Json::array({cycle, 0, "2026-12-30", 0}));
  EXPECT_EQ(StateOf(id)["planDate"], "2027-01-13");  // 11, 12, 13 January
  OkCall("ImportCalendarText", Json::array({Decree2027()}));
  EXPECT_EQ(StateOf(id)["planDate"], "2027-01-14");
  const auto first = store->GetCycleStep(cycle, 0);
  ASSERT_TRUE(first && *first);
  EXPECT_EQ((*first)->PlanDate, "2026-12-30");
  EXPECT_EQ((*first)->ActualDate, "2026-12-30");
}

// A plan counted by an older version, which took every weekday of a year without data as
// worked, moves once at start to the day the Labour Code gives.
TEST_F(ProvisionalYearTest, PlansCountedMondayToFridayMoveOnceAtStart) {
  const auto id = StartTrack("Отчёт", "2026-12-28",
                             Json{{"title", "Сдать"}, {"anchor", "start"}, {"offsetN", 5}, {"offsetUnit", "work_day"}});
  const auto cycle = OpenCycle(id);
  ASSERT_TRUE(store->UpsertCycleStepPlan(cycle, 0, "2027-01-05"));  // as planned before, with no base kept
  ASSERT_TRUE(store->SetKV("plans_follow_code_holidays", ""));
  MakeApp();
  app->Start();
  EXPECT_EQ(StateOf(id)["planDate"], "2027-01-13");
  EXPECT_EQ(OkCall("GetActiveNotifications")[0]["text"],
            "срок «Отчёт» перенесён с 05.01.2027 на 13.01.2027: изменён производственный календарь");
  ASSERT_TRUE(store->UpsertCycleStepPlan(cycle, 0, "2027-01-05"));
  MakeApp();
  app->Start();  // done once: the same folder is not walked again
  EXPECT_EQ(StateOf(id)["planDate"], "2027-01-05");
}

TEST_F(ProvisionalYearTest, APreviewBeforeTheFirstDayIsRefused) {
  Json track = TrackJson("Древность");
  track["startDate"] = "0001-01-01";
  track["steps"] = Json::array({Json{{"title", "Назад"}, {"anchor", "start"}, {"offsetN", -1}, {"offsetUnit", "cal_day"}}});
  EXPECT_EQ(ErrCall("PreviewTrack", Json::array({track})), "шаг \"Назад\": плановая дата раньше 01.01.0001");
  track["steps"][0]["offsetN"] = 0;
  EXPECT_EQ(OkCall("PreviewTrack", Json::array({track})), Json::array({"0001-01-01"}));
}

}  // namespace
}  // namespace velmora::testing
