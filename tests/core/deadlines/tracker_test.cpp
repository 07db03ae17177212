// Cycles of tracks: start, completion, outcomes, repetition, the state of a track, preview.
#include "core/deadlines/tracker.h"

#include <gtest/gtest.h>

#include "tests/core/deadlines/deadlines_fixture.h"

namespace velmora {
namespace {

using testing::At;
using testing::D;
using testing::RuleStep;
using testing::SimpleTrack;

// Drives cycles through the fixture's Save, Start and Complete, then checks the outcome in two
// ways: through Row and Open, and through raw SQL on the tables. The SQL also damages stored data
// on purpose, so these tests depend on table and column names as well as on the tracker's methods.
class TrackerTest : public testing::DeadlinesTest {
 protected:
  // Reads the position from the table by cycle id, so it shows what was stored rather than what
  // StateFor reports.
  std::int64_t CurOrd(std::int64_t cycle) {
    return Count("SELECT cur_ord FROM track_cycles WHERE id = " + std::to_string(cycle));
  }
};

// Keys come out in iteration order, so comparing the result with a vector checks the order of the
// JSON keys as well as their presence.
std::vector<std::string> Keys(const Json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST_F(TrackerTest, SimpleTrackRunsThroughItsStepsInWorkingDaysAndJournalsEachCompletion) {
  Track t = Save(SimpleTrack("Проверка клиента", {RuleStep("Запросить документы", "start", 0, "work_day"),
                                                  RuleStep("Проверить", "prev_plan", 3, "work_day"),
                                                  RuleStep("Отчитаться", "prev_actual", 2, "work_day")}));
  // 1 January 2026 falls in the long New Year break. An offset of 0 working days still has to land
  // on a working day, so the first plan date becomes Monday 12 January.
  const std::int64_t cycle = Start(t, D(2026, 1, 1));
  EXPECT_EQ(Text("SELECT started_on FROM track_cycles WHERE id = " + std::to_string(cycle)), "2026-01-01");
  EXPECT_EQ(Row(cycle, 0).PlanDate, "2026-01-12");
  EXPECT_EQ(CurOrd(cycle), 0);

  Complete(cycle, 0, D(2026, 1, 14));
  EXPECT_TRUE(Row(cycle, 0).Done);
  EXPECT_EQ(Row(cycle, 0).ActualDate, "2026-01-14");
  EXPECT_EQ(Row(cycle, 1).PlanDate, "2026-01-15");  // three working days after the plan, not the completion
  EXPECT_EQ(CurOrd(cycle), 1);

  // Completed on the 20th although planned for the 15th. The gap shows which date a prev_actual
  // step counts from: 20 + 2 gives the 22nd, while the plan would have given the 19th.
  Complete(cycle, 1, D(2026, 1, 20));
  EXPECT_EQ(Row(cycle, 2).PlanDate, "2026-01-22");  // two working days after the completion
  EXPECT_EQ(CurOrd(cycle), 2);

  // Completing the last step closes the cycle. Repetition is not switched on, so the row count
  // stays at 1.
  Complete(cycle, 2, D(2026, 1, 22));
  EXPECT_FALSE(Open(t.ID));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM track_cycles"), 1);

  auto journal = store->ListJournal(1);
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->size(), 3u);
  // The journal lists the newest entry first, so index 0 is the last step completed and index 2
  // the first.
  EXPECT_EQ(journal->at(0).Event, "step_done:Отчитаться");
  EXPECT_EQ(journal->at(2).Event, "step_done:Запросить документы");
  EXPECT_EQ(journal->at(2).FactDate, "2026-01-14");
  EXPECT_EQ(journal->at(2).RuleID, t.ID);
  EXPECT_EQ(journal->at(2).RuleName, "Проверка клиента");
}

TEST_F(TrackerTest, RefusalsLeaveTheCycleAsItWas) {
  Track empty = SimpleTrack("Пустой", {});
  // The refusal has to come before anything is inserted, hence the count of 0 cycles below.
  auto started = tracker->StartCycle(empty, D(2026, 3, 2));
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().message, "у срока нет шагов");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM track_cycles"), 0);

  Track t = Save(
      SimpleTrack("Срок", {RuleStep("Один", "start", 0, "cal_day"), RuleStep("Два", "start", 1, "cal_day")}));
  const std::int64_t cycle = Start(t, D(2026, 3, 2));

  auto missing = tracker->CompleteStep(cycle + 100, 0, D(2026, 3, 2), 0);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "активный цикл " + std::to_string(cycle + 100) + " не найден");
  // The values just outside the valid positions 0 and 1 of a two-step track.
  for (int ord : {-1, 2}) {
    auto outside = tracker->CompleteStep(cycle, ord, D(2026, 3, 2), 0);
    ASSERT_FALSE(outside) << ord;
    EXPECT_EQ(outside.error().message, "шаг вне диапазона");
  }
  EXPECT_FALSE(Row(cycle, 0).Done);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM journal"), 0);

  // A failing write of the done mark is returned, and nothing after it happens.
  Exec(
      "CREATE TRIGGER no_done BEFORE UPDATE OF done ON cycle_steps BEGIN SELECT RAISE(ABORT, 'запись "
      "запрещена'); END");
  auto refused = tracker->CompleteStep(cycle, 0, D(2026, 3, 2), 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "запись запрещена");
  EXPECT_EQ(CurOrd(cycle), 0);
  // Row gives an ID of -1 when the cycle has no row for that position. Here it proves that the
  // next step was not planned after the failed write.
  EXPECT_EQ(Row(cycle, 1).ID, -1);
  Exec("DROP TRIGGER no_done");

  // Only the track goes; its cycle stays open. The cycle is therefore still found and the error
  // names the track instead.
  Exec("DELETE FROM tracks WHERE id = " + std::to_string(t.ID));
  auto orphan = tracker->CompleteStep(cycle, 0, D(2026, 3, 2), 0);
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error().message, "срок " + std::to_string(t.ID) + " не найден");

  // The track is still deleted here, yet the error is now about the cycle: the open cycle is
  // looked up before its track.
  Exec("UPDATE track_cycles SET closed = 1");
  auto closed = tracker->CompleteStep(cycle, 0, D(2026, 3, 2), 0);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message, "активный цикл " + std::to_string(cycle) + " не найден");
}

TEST_F(TrackerTest, AFailedJournalWriteDoesNotStopTheCompletion) {
  Track t = Save(SimpleTrack("Срок", {RuleStep("Один", "start", 0, "cal_day"),
                                      RuleStep("Два", "prev_actual", 1, "cal_day", false)}));
  const std::int64_t cycle = Start(t, D(2026, 3, 2));
  // With the table gone every journal write fails, but the done mark, the next plan date and the
  // position must still be stored.
  Exec("DROP TABLE journal");
  Complete(cycle, 0, D(2026, 3, 6));
  EXPECT_TRUE(Row(cycle, 0).Done);
  // 6 March plus one calendar day is a Saturday, and the plan date stays on it.
  EXPECT_EQ(Row(cycle, 1).PlanDate, "2026-03-07");
  EXPECT_EQ(CurOrd(cycle), 1);
}

TEST_F(TrackerTest, FinishedCycleRepeatsFromTheActualDateOrTheStart) {
  // Start and done differ in each case, so the expected date tells which of them was the base.
  // From 15 January and 20 February, a "plan" anchor gives 15 February, even though that is before
  // the completion.
  struct Case {
    const char* what;
    const char* anchor;
    int n;
    const char* unit;
    bool active;
    Date start, done;
    const char* nextStart;  // nullptr: no next cycle
  };
  // Months and years treat a missing day differently. 31 January plus a month is cut back to 28
  // February, while 29 February 2024 plus a year rolls over to 1 March 2025.
  const Case cases[] = {
      {"1 month after the actual date, clamped", "actual", 1, "month", true, D(2026, 1, 10), D(2026, 1, 31),
       "2026-02-28"},
      {"1 month after the start, whenever the step was done", "plan", 1, "month", true, D(2026, 1, 15),
       D(2026, 2, 20), "2026-02-15"},
      {"a count of 0 counts as 1", "plan", 0, "month", true, D(2026, 1, 15), D(2026, 2, 20), "2026-02-15"},
      {"an unknown anchor counts from the actual date", "", 2, "week", true, D(2026, 3, 2), D(2026, 3, 4),
       "2026-03-18"},
      {"days", "actual", 10, "day", true, D(2026, 3, 2), D(2026, 3, 4), "2026-03-14"},
      {"29 February plus a year", "actual", 1, "year", true, D(2024, 2, 1), D(2024, 2, 29), "2025-03-01"},
      {"an inactive track never repeats", "actual", 1, "month", false, D(2026, 3, 2), D(2026, 3, 4), nullptr},
  };
  for (const auto& c : cases) {
    Track t = SimpleTrack(c.what, {RuleStep("Шаг", "start", 0, "cal_day", false)});
    t.RepeatOn = true;
    t.RepeatAnchor = c.anchor;
    t.RepeatN = c.n;
    t.RepeatUnit = c.unit;
    t.Active = c.active;
    // Keep the returned track: Start and Open below depend on the ID of the saved copy.
    t = Save(t);
    const std::int64_t cycle = Start(t, c.start);
    Complete(cycle, 0, c.done);
    EXPECT_EQ(Count("SELECT closed FROM track_cycles WHERE id = " + std::to_string(cycle)), 1) << c.what;
    // Open looks up by track, so cycles left open by earlier cases do not get in the way.
    const auto next = Open(t.ID);
    if (!c.nextStart) {
      EXPECT_FALSE(next) << c.what;
      continue;
    }
    ASSERT_TRUE(next) << c.what;
    EXPECT_EQ(next->StartedOn, c.nextStart) << c.what;
    EXPECT_EQ(next->CurOrd, 0) << c.what;
    // The only step is planned 0 days from the start, so its plan date equals the new cycle's
    // start, even on a weekend.
    EXPECT_EQ(Row(next->ID, 0).PlanDate, c.nextStart) << c.what;
  }

  Track once = Save(SimpleTrack("Без повтора", {RuleStep("Шаг", "start", 0, "cal_day")}));
  Complete(Start(once, D(2026, 3, 2)), 0, D(2026, 3, 3));
  EXPECT_FALSE(Open(once.ID));
}

TEST_F(TrackerTest, RepeatFromTheActualDateOfTheFirstStepNotTheLast) {
  Track t = SimpleTrack("Два шага", {RuleStep("Проверка", "start", 0, "cal_day"),
                                     RuleStep("Отчёт", "prev_actual", 3, "work_day")});
  t.RepeatOn = true;
  t = Save(t);
  const std::int64_t cycle = Start(t, D(2026, 3, 2));
  Complete(cycle, 0, D(2026, 3, 3));
  Complete(cycle, 1, D(2026, 3, 20));
  const auto next = Open(t.ID);
  ASSERT_TRUE(next);
  // 3 March, when the first step was done, plus one month. Counting from the last step, done on 20
  // March, would give 20 April.
  EXPECT_EQ(next->StartedOn, "2026-04-03");

  // Without a readable actual date of the first step the completion date is the base.
  Complete(next->ID, 0, D(2026, 4, 6));
  // Overwrites the date in all rows of this cycle, including the first step's 6 April. The next
  // start is then 10 April plus a month, not 6 May.
  Exec("UPDATE cycle_steps SET actual_date = 'потеряно' WHERE cycle_id = " + std::to_string(next->ID));
  Complete(next->ID, 1, D(2026, 4, 10));
  const auto third = Open(t.ID);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->StartedOn, "2026-05-10");
}

TEST_F(TrackerTest, AdvancedOutcomesChooseTheNextStepOrEndTheCycle) {
  Step decide = RuleStep("Решить", "start", 0, "cal_day");
  // The number is the position to go to next, and -1 ends the cycle. Complete's last argument is
  // an index into this list, not a position.
  decide.Outcomes = {{"Да", 2}, {"Нет", -1}};
  Step gone = RuleStep("Уйти", "start", 0, "cal_day");
  // The track has positions 0 to 3, so 7 points nowhere.
  gone.Outcomes = {{"Дальше", 7}};
  Track t = SimpleTrack("Ветвление", {decide, RuleStep("Без выбора", "prev_plan", 1, "cal_day", false), gone,
                                      RuleStep("Последний", "start", 0, "cal_day")});
  t.Mode = "advanced";
  t = Save(t);

  // An index past the outcomes uses the first one.
  std::int64_t cycle = Start(t, D(2026, 3, 2));
  Complete(cycle, 0, D(2026, 3, 2), 5);
  EXPECT_EQ(CurOrd(cycle), 2);
  // An outcome naming a position that does not exist ends the cycle.
  Complete(cycle, 2, D(2026, 3, 3), 0);
  EXPECT_FALSE(Open(t.ID));

  cycle = Start(t, D(2026, 3, 2));
  Complete(cycle, 0, D(2026, 3, 2), 1);
  EXPECT_FALSE(Open(t.ID));

  cycle = Start(t, D(2026, 3, 2));
  // A negative index is treated like one that is too large: the first outcome applies and leads to
  // position 2.
  Complete(cycle, 0, D(2026, 3, 2), -4);
  EXPECT_EQ(CurOrd(cycle), 2);
  // A step without outcomes goes on in list order.
  Complete(cycle, 1, D(2026, 3, 5), 1);
  // Position 1 was skipped by the jump from 0 to 2, yet it can still be completed. List order then
  // leads from 1 to 2, so the position reads the same as before.
  EXPECT_EQ(CurOrd(cycle), 2);
  EXPECT_TRUE(Open(t.ID));

  // In simple mode the stored outcomes are ignored.
  t.Mode = "simple";
  t = Save(t);
  cycle = Start(t, D(2026, 3, 2));
  // In advanced mode index 1 would pick the outcome with -1 and end the cycle. Here the cycle
  // moves on to position 1, planned one day after the first step's plan date.
  Complete(cycle, 0, D(2026, 3, 2), 1);
  EXPECT_EQ(CurOrd(cycle), 1);
  EXPECT_EQ(Row(cycle, 1).PlanDate, "2026-03-03");
}

TEST_F(TrackerTest, RevisitedStepKeepsItsDoneMarkAndRaisesNoNote) {
  Step check = RuleStep("Проверить", "prev_actual", 1, "work_day");
  check.Outcomes = {{"Принять", -1}, {"Вернуть", 0}};
  // The first step has no previous one, so its prev_actual rule counts from the cycle's start: 2
  // March plus one working day is 3 March.
  Track t = SimpleTrack("Возврат", {RuleStep("Собрать", "prev_actual", 1, "work_day"), check});
  t.Mode = "advanced";
  t = Save(t);
  const std::int64_t cycle = Start(t, D(2026, 3, 2));
  EXPECT_EQ(Row(cycle, 0).PlanDate, "2026-03-03");
  Complete(cycle, 0, D(2026, 3, 3));
  EXPECT_EQ(Row(cycle, 1).PlanDate, "2026-03-04");
  Complete(cycle, 1, D(2026, 3, 4), 1);

  // Going back reuses the step's row. The plan date is recalculated from the latest completion (4
  // March plus one working day), while the done mark and the old actual date remain.
  const CycleStep revisited = Row(cycle, 0);
  EXPECT_EQ(CurOrd(cycle), 0);
  EXPECT_EQ(revisited.PlanDate, "2026-03-05");
  EXPECT_TRUE(revisited.Done);
  EXPECT_EQ(revisited.ActualDate, "2026-03-03");
  // This is the step's new plan day, but the kept done mark suppresses the note. Err is true on
  // success, despite its name.
  const DueNotes due = tracker->Due(At(2026, 3, 5, 14, 0));
  ASSERT_TRUE(due.Err);
  EXPECT_TRUE(due.Notes.empty());

  // A second completion overwrites the actual date. One working day after Friday 6 March is
  // Tuesday the 10th, as Monday the 9th is a day off after the 8 March holiday.
  Complete(cycle, 0, D(2026, 3, 6));
  EXPECT_EQ(Row(cycle, 0).ActualDate, "2026-03-06");
  EXPECT_EQ(Row(cycle, 1).PlanDate, "2026-03-10");
}

TEST_F(TrackerTest, MissingOrDamagedDatesArePlannedFromTheCompletionDate) {
  Track t = Save(SimpleTrack(
      "Повреждён", {RuleStep("Один", "start", 0, "cal_day"), RuleStep("Два", "start", 1, "cal_day", false),
                    RuleStep("Три", "prev_plan", 1, "cal_day", false)}));
  const std::int64_t cycle = Start(t, D(2026, 3, 2));
  // The second step counts from the start, which can no longer be read. The completion date
  // replaces it: 10 March + 1 is the 11th, where the real start would have given the 3rd.
  Exec("UPDATE track_cycles SET started_on = 'вчера'");
  Complete(cycle, 0, D(2026, 3, 10));
  EXPECT_EQ(Row(cycle, 1).PlanDate, "2026-03-11");
  // There is no cycle filter, so this must run before the second cycle is started below.
  Exec("UPDATE cycle_steps SET plan_date = '' WHERE ord = 1");
  Complete(cycle, 1, D(2026, 3, 12));
  EXPECT_EQ(Row(cycle, 2).PlanDate, "2026-03-13");

  // A position the cycle never reached has no plan date to count from.
  const std::int64_t other = Start(t, D(2026, 3, 2));
  Complete(other, 1, D(2026, 3, 20));
  // Completing an unreached position succeeds without creating a row for it, and the next step is
  // planned from the completion date, 20 March.
  EXPECT_EQ(Row(other, 1).ID, -1);
  EXPECT_EQ(Row(other, 2).PlanDate, "2026-03-21");
  EXPECT_EQ(CurOrd(other), 2);
}

TEST_F(TrackerTest, StateForReportsTheCurrentStepAndTheDaysLeft) {
  Track t = Save(SimpleTrack(
      "Состояние", {RuleStep("Первый", "start", 0, "cal_day"), RuleStep("Второй", "start", 1, "cal_day"),
                    RuleStep("Третий", "start", 2, "cal_day")}));
  TrackState idle = tracker->StateFor(t, At(2026, 3, 2, 10));
  EXPECT_FALSE(idle.Running);
  EXPECT_EQ(idle.CycleID, 0);
  // A track that is not running has no outcomes at all, which is different from an empty list.
  EXPECT_FALSE(idle.Outcomes);
  EXPECT_EQ(idle.Track.Name, "Состояние");

  const std::int64_t cycle = Start(t, D(2026, 3, 2));
  struct Case {
    LocalTime now;
    int daysLeft;
  };
  // Days are counted between dates, ignoring the time: 23:59 on 27 February is still 3 days before
  // 2 March, and midnight on the day itself gives 0. Overdue steps go negative.
  for (const auto& c :
       {Case{At(2026, 2, 27, 23, 59), 3}, Case{At(2026, 3, 2, 0, 0), 0}, Case{At(2026, 3, 3, 9), -1}}) {
    const TrackState s = tracker->StateFor(t, c.now);
    EXPECT_TRUE(s.Running);
    EXPECT_EQ(s.CycleID, cycle);
    EXPECT_EQ(s.CurOrd, 0);
    EXPECT_EQ(s.StepTitle, "Первый");
    EXPECT_EQ(s.PlanDate, "2026-03-02");
    EXPECT_EQ(s.DaysLeft, c.daysLeft) << FormatStamp(c.now);
    ASSERT_TRUE(s.Outcomes);
    ASSERT_EQ(s.Outcomes->size(), 1u);
    EXPECT_EQ(s.Outcomes->front().Label, "Готово");
  }

  // A track saved with fewer steps than the running position.
  Complete(cycle, 0, D(2026, 3, 2));
  Complete(cycle, 1, D(2026, 3, 3));
  // The running cycle is at position 2, but the track now has only position 0. The state keeps
  // Running and CurOrd and leaves the step's fields blank, so DaysLeft of 0 does not mean due
  // today here.
  t.Steps.resize(1);
  t = Save(t);
  const TrackState shrunk = tracker->StateFor(t, At(2026, 3, 4, 10));
  EXPECT_TRUE(shrunk.Running);
  EXPECT_EQ(shrunk.CurOrd, 2);
  EXPECT_EQ(shrunk.StepTitle, "");
  EXPECT_EQ(shrunk.PlanDate, "");
  EXPECT_EQ(shrunk.DaysLeft, 0);
  EXPECT_FALSE(shrunk.Outcomes);
  auto refused = tracker->CompleteStep(cycle, 2, D(2026, 3, 4), 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "шаг вне диапазона");
}

TEST_F(TrackerTest, StatesForMatchesStateForTrackByTrack) {
  Step choose = RuleStep("Выбрать", "start", 2, "work_day");
  choose.Outcomes = {{"А", -1}, {"Б", 0}};
  Track advanced = SimpleTrack("Расширенный", {choose});
  advanced.Mode = "advanced";
  std::vector<Track> tracks{
      Save(SimpleTrack("Простой",
                       {RuleStep("Шаг", "start", 0, "cal_day"), RuleStep("Ещё", "start", 3, "cal_day")})),
      Save(advanced), Save(SimpleTrack("Стоит", {RuleStep("Шаг", "start", 0, "cal_day")}))};
  Complete(Start(tracks[0], D(2026, 3, 2)), 0, D(2026, 3, 2));
  Start(tracks[1], D(2026, 3, 2));
  // An older open cycle of the same track is not the one shown.
  Start(tracks[1], D(2026, 3, 16));

  const LocalTime now = At(2026, 3, 4, 12);
  const auto states = tracker->StatesFor(tracks, now);
  ASSERT_EQ(states.size(), tracks.size());
  // Comparing the JSON text covers every serialized field at once, and pairing by index requires
  // the states to come back in the order of the tracks.
  for (std::size_t i = 0; i < tracks.size(); ++i)
    EXPECT_EQ(Json(states[i]).dump(), Json(tracker->StateFor(tracks[i], now)).dump()) << tracks[i].Name;
  // 16 March plus two working days, so the newer cycle is shown. The older one would give 4 March.
  EXPECT_EQ(states[1].PlanDate, "2026-03-18");
  EXPECT_TRUE(states[0].Running);
  EXPECT_FALSE(states[2].Running);
}

TEST_F(TrackerTest, PreviewPlansEachStepFromTheOneBeforeWithoutWriting) {
  Step fixed = RuleStep("Сдать", "start", 0, "cal_day");
  // In calendar mode the fixed date replaces the rule's offset, and it is kept even though 13 June
  // 2026 is a Saturday.
  fixed.DateMode = "calendar";
  fixed.FixedDate = "2026-06-13";
  const Track t = SimpleTrack("Черновик", {RuleStep("Начать", "start", 0, "work_day"),
                                           RuleStep("Проверить", "prev_actual", 3, "work_day"), fixed,
                                           RuleStep("Закрыть", "prev_plan", 1, "month")});
  // With nothing completed yet, a prev_actual step counts from the previous planned date: 12
  // January plus three working days is the 15th. The step after the fixed date continues from it,
  // so 13 June plus a month is 13 July.
  EXPECT_EQ(tracker->PreviewPlanDates(t, "2026-01-01", D(2026, 3, 4)).value(),
            (std::vector<std::string>{"2026-01-12", "2026-01-15", "2026-06-13", "2026-07-13"}));
  // A start that is not in year-month-day form falls back to the date in the last argument.
  EXPECT_EQ(tracker->PreviewPlanDates(t, "01.01.2026", D(2026, 3, 4)).value().front(), "2026-03-04");
  EXPECT_TRUE(tracker->PreviewPlanDates(SimpleTrack("Пусто", {}), "2026-01-01", D(2026, 3, 4)).value().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM track_cycles"), 0);
}

TEST(TrackerJson, StatesAndNotesKeepTheirKeyOrderAndNullOutcomes) {
  TrackState idle;
  idle.Track.Name = "Срок";
  const Json state = idle;
  EXPECT_EQ(Keys(state), (std::vector<std::string>{"track", "running", "cycleId", "curOrd", "stepTitle",
                                                   "planDate", "daysLeft", "outcomes", "provisional"}));
  EXPECT_TRUE(state["outcomes"].is_null());
  EXPECT_EQ(state["track"]["steps"].dump(), "[]");
  // Null and an empty list must stay distinct in JSON.
  idle.Outcomes = std::vector<Outcome>{};
  EXPECT_EQ(Json(idle)["outcomes"].dump(), "[]");

  // The values are given by position, in the same order as the keys checked below, so adding or
  // moving a field in StepNote shifts them.
  StepNote note{-1230102, 0,  -123,        "Напомнить",  2, "Второй",
                "",       "", "Позвонить", "2026-03-02", 0, std::nullopt, ""};
  const Json j = note;
  EXPECT_EQ(Keys(j), (std::vector<std::string>{"cycleId", "ord", "trackId", "trackName", "profileId",
                                               "profileName", "stepTitle", "stepDescr", "text", "targetDate",
                                               "daysLeft", "outcomes", "kind"}));
  EXPECT_TRUE(j["outcomes"].is_null());
  auto back = Decode<StepNote>(j);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(Json(*back).dump(), j.dump());

  note.Outcomes = std::vector<Outcome>{{"Готово", -1}};
  auto withOutcomes = Decode<StepNote>(Json(note));
  ASSERT_TRUE(withOutcomes);
  ASSERT_TRUE(withOutcomes->Outcomes);
  EXPECT_EQ(withOutcomes->Outcomes->front().Label, "Готово");
  // Text where a list of outcomes belongs makes decoding fail instead of being read as no
  // outcomes.
  EXPECT_FALSE(Decode<StepNote>(Json{{"outcomes", "нет"}}));
}

}  // namespace
}  // namespace velmora
