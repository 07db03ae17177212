// Deadline, reminder and calendar operations: profile scoping, the page's dates, the queue
// kept in step with each change, and exactly the events of each operation.

#include <gtest/gtest.h>

#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

using TracksTest = AppTest;
using Names = std::vector<std::string>;

// The profile in the JSON is ignored both ways: a new track goes to the current profile, a saved
// one stays where it is.
TEST_F(TracksTest, SaveTrackFilesANewTrackUnderTheCurrentProfile) {
  // Adding through the store, unlike the page's AddProfile, leaves profile 1 current.
  ASSERT_TRUE(store->AddProfile("Второй"));  // id 2, not current
  const Json id = OkCall("SaveTrack", Json::array({TrackJson("Ежегодная проверка", 2)}));
  EXPECT_EQ(sink.TakeNames(), Names{"deadlines:changed"});
  Track saved = *store->GetTrack(id.get<std::int64_t>());
  EXPECT_EQ(saved.ProfileID, 1);

  // An existing track keeps its profile, whatever the page sends.
  ASSERT_TRUE(store->panel().With([](Conn& c) { return c.Exec("UPDATE tracks SET profile_id = 2"); }));
  Json edited = TrackJson("Ежегодная проверка (изм.)", 1);
  // With an id the save is an update, and the same id comes back.
  edited["id"] = id;
  EXPECT_EQ(OkCall("SaveTrack", Json::array({edited})), id);
  EXPECT_EQ(store->GetTrack(id.get<std::int64_t>())->ProfileID, 2);
  EXPECT_EQ(store->GetTrack(id.get<std::int64_t>())->Name, "Ежегодная проверка (изм.)");
}

TEST_F(TracksTest, SaveTrackPassesTheStoresValidationAndSendsNothing) {
  Json noSteps = TrackJson("Без шагов");
  noSteps["steps"] = Json::array();
  // The store's message comes through word for word.
  EXPECT_EQ(ErrCall("SaveTrack", Json::array({noSteps})), "добавьте хотя бы один шаг");
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(TracksTest, ListTrackStatesShowsTheRunningCycle) {
  const auto idle = NewTrack("Стоит");
  const auto running = NewTrack("Идёт");
  OkCall("StartTrack", Json::array({running, "2026-03-10"}));
  const Json states = OkCall("ListTrackStates");
  ASSERT_EQ(states.size(), 2u);
  // Not alphabetical: "Идёт" would come before "Стоит".
  EXPECT_EQ(states[0]["track"]["id"], idle);
  EXPECT_EQ(states[0]["running"], false);
  EXPECT_EQ(states[1]["running"], true);
  EXPECT_EQ(states[1]["cycleId"], OpenCycle(running));
  // Two working days after Tuesday 10 March.
  EXPECT_EQ(states[1]["planDate"], "2026-03-12");
  // Counted from the fixture's today, 10 March, to the plan date, 12 March.
  EXPECT_EQ(states[1]["daysLeft"], 2);
}

TEST_F(TracksTest, StartTrackRefusesBadDatesAndASecondCycle) {
  const auto id = NewTrack("Срок");
  sink.Take();
  // A month 13, a day-first form, an empty string and a well-formed day that February does not
  // have. Each is refused with the text quoted back.
  for (const char* date : {"2026-13-01", "10.03.2026", "", "2026-02-30"}) {
    EXPECT_EQ(ErrCall("StartTrack", Json::array({id, date})), std::string("дата \"") + date + "\" не разобрана");
  }
  EXPECT_EQ(ErrCall("StartTrack", Json::array({999, "2026-03-10"})), "срок 999 не найден");
  EXPECT_TRUE(sink.Take().empty());
  // OpenCycle gives 0 for a track with no open cycle.
  EXPECT_EQ(OpenCycle(id), 0);

  OkCall("StartTrack", Json::array({id, "2026-03-10"}));
  EXPECT_EQ(sink.TakeNames(), Names{"deadlines:changed"});
  const auto cycle = OpenCycle(id);
  // A different start date does not restart the track; the first cycle stays open under its id.
  EXPECT_EQ(ErrCall("StartTrack", Json::array({id, "2026-03-11"})), "срок уже запущен");
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(OpenCycle(id), cycle);
}

TEST_F(TracksTest, StartTrackRefusesATrackRunningByRepetition) {
  Json repeating = TrackJson("Повторяется");
  repeating["repeatOn"] = true;
  repeating["repeatN"] = 1;
  repeating["repeatUnit"] = "month";
  // One step is left, so completing it ends the cycle and repetition opens the next.
  repeating["steps"] = Json::array({repeating["steps"][0]});
  const auto id = OkCall("SaveTrack", Json::array({repeating})).get<std::int64_t>();
  OkCall("StartTrack", Json::array({id, "2026-03-10"}));
  const auto first = OpenCycle(id);
  OkCall("CompleteStep", Json::array({first, 0, "2026-03-10", 0}));
  // This cycle was opened by the completion, not by StartTrack, and must block a second start all
  // the same.
  const auto second = OpenCycle(id);
  ASSERT_NE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(ErrCall("StartTrack", Json::array({id, "2026-03-10"})), "срок уже запущен");
}

TEST_F(TracksTest, CompleteStepDropsTheCycleNoteAndMovesOn) {
  const auto id = NewTrack("Срок");
  OkCall("StartTrack", Json::array({id, "2026-03-10"}));
  const auto cycle = OpenCycle(id);
  // Step notes carry the cycle's id; reminder notes carry negative numbers, here 7 * 10000 + 100
  // with the sign turned. The second note must outlive the step.
  app->notifications().addNotifs({Note(cycle, id, "шаг"), Note(-70100, -7, "напоминание")});
  sink.Take();

  EXPECT_EQ(ErrCall("CompleteStep", Json::array({cycle, 0, "завтра", 0})), "дата \"завтра\" не разобрана");
  EXPECT_EQ(ErrCall("CompleteStep", Json::array({cycle, 5, "2026-03-10", 0})), "шаг вне диапазона");
  EXPECT_EQ(ErrCall("CompleteStep", Json::array({cycle + 100, 0, "2026-03-10", 0})),
            "активный цикл " + std::to_string(cycle + 100) + " не найден");
  EXPECT_TRUE(sink.Take().empty());
  // Refused completions must leave the queue alone, or a reminder would vanish for a step still to
  // be done.
  EXPECT_EQ(QueueIds(), (std::vector<std::int64_t>{cycle, -70100}));

  OkCall("CompleteStep", Json::array({cycle, 0, "2026-03-11", 0}));
  const auto events = sink.Take();
  ASSERT_EQ(events.size(), 2u);
  // The queue is announced first, with what is left in it as the payload, then the deadlines.
  EXPECT_EQ(events[0].name, "notify:changed");
  EXPECT_EQ(events[0].payload[0].size(), 1u);
  EXPECT_EQ(events[0].payload[0][0]["cycleId"], -70100);
  EXPECT_EQ(events[1].name, "deadlines:changed");
  // Steps count from 0, so this is the second one.
  EXPECT_EQ(OkCall("ListTrackStates")[0]["curOrd"], 1);
  const Json journal = OkCall("ListJournal");
  ASSERT_EQ(journal.size(), 1u);
  // The journal entry holds the name of the completed step after the colon.
  EXPECT_EQ(journal[0]["event"], "step_done:Запросить документы");
}

TEST_F(TracksTest, StopTrackClosesTheCycleAndDropsItsNotes) {
  const auto id = NewTrack("Срок");
  OkCall("StartTrack", Json::array({id, "2026-03-10"}));
  const auto cycle = OpenCycle(id);
  app->notifications().addNotifs({Note(cycle, id, "шаг")});
  sink.Take();
  OkCall("StopTrack", Json::array({cycle}));
  // Same order as for a completed step: queue, then deadlines.
  EXPECT_EQ(sink.TakeNames(), (Names{"notify:changed", "deadlines:changed"}));
  EXPECT_EQ(OpenCycle(id), 0);
  EXPECT_TRUE(QueueIds().empty());
  // Stopping is not journalled, unlike completing a step.
  EXPECT_TRUE(OkCall("ListJournal").empty());
}

TEST_F(TracksTest, DeleteTrackDropsItsStepNotesButNotReminderNotes) {
  const auto id = NewTrack("Срок");
  const auto other = NewTrack("Другой");
  OkCall("StartTrack", Json::array({id, "2026-03-10"}));
  const auto cycle = OpenCycle(id);
  // The second note belongs to a reminder with the same number as the track; only the sign tells
  // them apart. The third belongs to another track.
  app->notifications().addNotifs({Note(cycle, id, "шаг"), Note(-10000 * id, -id, "напоминание"),
                                  Note(cycle + 50, other, "другой")});
  sink.Take();
  OkCall("DeleteTrack", Json::array({id}));
  // Here the deadlines come first, the reverse of StopTrack.
  EXPECT_EQ(sink.TakeNames(), (Names{"deadlines:changed", "notify:changed"}));
  EXPECT_EQ(QueueIds(), (std::vector<std::int64_t>{-10000 * id, cycle + 50}));
  EXPECT_FALSE(store->GetTrack(id));
}

TEST_F(TracksTest, PreviewUsesTheTracksOwnStartOrToday) {
  Json track = TrackJson("Черновик");
  track["startDate"] = "2026-03-06";
  // Friday 6 March; 9 March is a holiday: two working days later is 11 March, three more 16 March.
  EXPECT_EQ(OkCall("PreviewTrack", Json::array({track})), Json::array({"2026-03-11", "2026-03-16"}));
  // A start that cannot be read is no error in a preview: it counts from today, 10 March. Two
  // working days give the 12th; three more, over the weekend, the 17th.
  track["startDate"] = "скоро";
  EXPECT_EQ(OkCall("PreviewTrack", Json::array({track})), Json::array({"2026-03-12", "2026-03-17"}));
  EXPECT_TRUE(sink.Take().empty());
}

// Counts that would make the engine walk billions of days, and dates past 9999, are refused
// by save and preview alike; nothing is written or announced.
TEST_F(TracksTest, SaveAndPreviewRefuseCountsAndDatesOutOfBounds) {
  struct Case {
    // A plain function pointer is enough, as the lambdas capture nothing.
    void (*change)(Json&);
    const char* error;
  };
  // Each case spoils one thing in an otherwise valid track, so the message can come from that
  // alone. Messages count from 1: steps[0] is "шаг 1".
  const Case cases[] = {
      {[](Json& t) { t["steps"][0]["offsetN"] = 2'000'000'000; }, "шаг 1: сдвиг должен быть от -3660 до 3660"},
      {[](Json& t) {
         t["steps"][1]["reminders"] = Json::array({Json{{"kind", "days_before"}, {"n", 2'000'000'000}}});
       },
       "шаг 2, напоминание 1: число дней должно быть от -3660 до 3660"},
      {[](Json& t) {
         t["repeatOn"] = true;
         t["repeatN"] = 300'000'001;
       },
       "интервал повтора должен быть от 0 до 1200"},
      {[](Json& t) {
         // The fixed date goes with the "calendar" mode, so both are set. The date itself exists
         // but has a five-digit year.
         t["steps"][0]["dateMode"] = "calendar";
         t["steps"][0]["fixedDate"] = "10000-01-01";
       },
       "шаг 1: дата \"10000-01-01\" не разобрана"},
  };
  for (const Case& c : cases) {
    Json track = TrackJson("За пределами");
    c.change(track);
    EXPECT_EQ(ErrCall("SaveTrack", Json::array({track})), c.error);
    EXPECT_EQ(ErrCall("PreviewTrack", Json::array({track})), c.error);
  }
  EXPECT_TRUE(OkCall("ListTrackStates").empty());
  EXPECT_TRUE(sink.Take().empty());

  // The limits themselves are accepted.
  Json edge = TrackJson("На границе");
  // The bounds are inclusive: 3660 days and 1200 repeats pass, so a check written with >= would
  // fail here.
  edge["steps"][0]["offsetN"] = 3660;
  edge["repeatOn"] = true;
  edge["repeatN"] = 1200;
  OkCall("SaveTrack", Json::array({edge}));
}

TEST_F(TracksTest, SaveReminderRefusesDatesThatCannotBe) {
  // The first item is valid, so the refusal must cover the whole reminder, not save the good part.
  // Items count from 1 in the message.
  const Json bad{{"name", "Далёкое"},
                 {"items", Json::array({Json{{"date", "2026-03-10"}}, Json{{"date", "10000-01-01"}}})}};
  EXPECT_EQ(ErrCall("SaveReminder", Json::array({bad})), "пункт 2: дата \"10000-01-01\" не разобрана");
  EXPECT_TRUE(OkCall("ListReminders").empty());
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(TracksTest, RemindersAreScopedToTheProfileAndKeepTheQueueInStep) {
  const Json reminder = Json::parse(R"({"name":"Отчёт","profileId":5,
      "items":[{"date":"2026-03-10","descr":"сдать","times":["10:00","15:00"]}]})");
  OkCall("SaveReminder", Json::array({reminder}));
  EXPECT_EQ(sink.TakeNames(), Names{"reminders:changed"});
  const Json list = OkCall("ListReminders");
  ASSERT_EQ(list.size(), 1u);
  // The 5 sent by the page is replaced with the current profile.
  EXPECT_EQ(list[0]["profileId"], 1);
  const auto id = list[0]["id"].get<std::int64_t>();

  // Note numbers are the reminder's id times 10000 plus a running number, negated: for id 1,
  // -10000 and -10001. The other two must stay: one of the next reminder, and a step note whose
  // positive number equals the reminder's id.
  app->notifications().addNotifs({Note(-(id * 10000), -id, "10:00"), Note(-(id * 10000 + 1), -id, "15:00"),
                                  Note(-999, -(id + 1), "чужое"), Note(id, id, "шаг")});
  sink.Take();
  OkCall("DeleteReminder", Json::array({id}));
  EXPECT_EQ(sink.TakeNames(), (Names{"notify:changed", "reminders:changed"}));
  EXPECT_EQ(QueueIds(), (std::vector<std::int64_t>{-999, id}));
  // An empty list is an empty array, never null, so the page can walk it without a check.
  EXPECT_EQ(OkCall("ListReminders"), Json::array());
}

TEST_F(TracksTest, CalendarInfoAndUpdate) {
  // Before any update 2026 is known and 2027 is provisional.
  EXPECT_EQ(OkCall("CalendarInfo"), Json::parse(R"({"years":[2026],"currentYearOk":true,"markedYears":[],"provisionalYears":[2027]})"));
  const std::string failed = ErrCall("UpdateCalendarNow");
  EXPECT_TRUE(failed.starts_with("обновление календаря: ")) << failed;
  // A failed update keeps quiet, as the calendar did not change.
  EXPECT_TRUE(sink.Take().empty());

  {
    // The lock ends with the block, before the update is called; holding it longer could block
    // whoever reads the flag during the call.
    std::lock_guard lock(calendarMu);
    calendarOnline = true;
  }
  const Json view = OkCall("UpdateCalendarNow");
  // 2027 has moved from the provisional years to the known ones.
  EXPECT_EQ(view, Json::parse(R"({"years":[2026,2027],"currentYearOk":true,"markedYears":[],"provisionalYears":[]})"));
  const auto events = sink.Take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "calendar:changed");
  // The event carries the same view as the call returns, so the page need not ask again.
  EXPECT_EQ(events[0].payload, Json::array({view}));
  EXPECT_EQ(events[1].name, "deadlines:changed");  // plan dates follow the calendar
}

}  // namespace
}  // namespace velmora::testing
