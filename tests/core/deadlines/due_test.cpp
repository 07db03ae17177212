// What is due at a moment: step notes of running cycles and notes of simple reminders.
#include <gtest/gtest.h>

#include "core/deadlines/engine.h"
#include "core/deadlines/tracker.h"
#include "tests/core/deadlines/deadlines_fixture.h"

namespace velmora {
namespace {

using testing::At;
using testing::D;
using testing::RuleStep;
using testing::SimpleTrack;

// Asks a tracker what is due at given moments and checks both the notes and the marks left behind.
// A test stores a track and starts its cycle, or stores a simple reminder, and then passes a
// series of moments to Due or Reminders. These calls are not plain reads: a step note is recorded
// in last_notified of its cycle_steps row, a reminder moment under a remfire key in kv. The order
// of calls within a test therefore matters, because an earlier moment can silence a later one.
class DueTest : public testing::DeadlinesTest {
 protected:
  // Err is a status that is true on success. A failed pass fails the test here, so tests that
  // expect a failure call the tracker directly.
  std::vector<StepNote> Due(const LocalTime& now) {
    DueNotes due = tracker->Due(now);
    EXPECT_TRUE(due.Err) << due.Err.error().message;
    return due.Notes;
  }
  std::vector<StepNote> Reminders(const LocalTime& now) {
    DueNotes due = tracker->DueReminders(now);
    EXPECT_TRUE(due.Err) << due.Err.error().message;
    return due.Notes;
  }
  // A one-step track planned on `plan` (no moving), with the reminders, started at once.
  std::pair<Track, std::int64_t> Running(const std::string& name, const Date& plan,
                                         std::vector<Reminder> reminders = {}, std::int64_t profile = 1) {
    // The anchor is the start, the offset is 0 and moving is off, so the plan date is exactly the
    // start date, even on a weekend or holiday.
    Step step = RuleStep(name + ": шаг", "start", 0, "cal_day", false);
    step.Reminders = std::move(reminders);
    Track t = Save(SimpleTrack(name, {step}, profile));
    return {t, Start(t, plan)};
  }
  std::int64_t AddReminder(const std::string& name, std::vector<ReminderItem> items,
                           std::int64_t profile = 1) {
    // The id that comes back is needed later, since note ids and marker keys are built from it. A
    // failed save is reported and gives 0.
    auto id = store->SaveReminder(SimpleReminder{0, profile, name, std::move(items)});
    EXPECT_TRUE(id) << id.error().message;
    return id.value_or(0);
  }
};

// Keeps the order of the notes, so comparing with a list of texts also checks the order in which
// the tracker returns them.
std::vector<std::string> Texts(const std::vector<StepNote>& notes) {
  std::vector<std::string> texts;
  for (const auto& n : notes) texts.push_back(n.Text);
  return texts;
}

TEST_F(DueTest, OverdueStepIsAnnouncedOncePerWorkingDayAfterTheNotifyTime) {
  // Planned on Saturday 17 January, not moved, no reminders.
  auto [t, cycle] = Running("Отчёт", D(2026, 1, 17));
  EXPECT_TRUE(Due(At(2026, 1, 16, 14)).empty());  // before the plan date
  EXPECT_TRUE(Due(At(2026, 1, 17, 14)).empty());  // Saturday
  EXPECT_TRUE(Due(At(2026, 1, 18, 14)).empty());  // Sunday
  // Monday is a working day, but 12:59 is a minute short of the track's 13:00.
  EXPECT_TRUE(Due(At(2026, 1, 19, 12, 59)).empty());

  const auto notes = Due(At(2026, 1, 19, 13, 0));
  ASSERT_EQ(notes.size(), 1u);
  const StepNote& n = notes[0];
  EXPECT_EQ(n.CycleID, cycle);
  EXPECT_EQ(n.Ord, 0);
  EXPECT_EQ(n.TrackID, t.ID);
  EXPECT_EQ(n.TrackName, "Отчёт");
  EXPECT_EQ(n.ProfileID, 1);
  EXPECT_EQ(n.ProfileName, "Основной");
  EXPECT_EQ(n.StepTitle, "Отчёт: шаг");
  EXPECT_EQ(n.StepDescr, "Отчёт: шаг: подробности");
  // Without a reminder to supply a text, the note falls back to the step title.
  EXPECT_EQ(n.Text, "Отчёт: шаг");
  EXPECT_EQ(n.TargetDate, "2026-01-17");
  // Counted from the day of the pass to the plan date: from the 19th to the 17th is -2, so overdue
  // steps have negative values.
  EXPECT_EQ(n.DaysLeft, -2);
  // A simple track has no outcomes of its own, so the note carries the single built-in one, whose
  // NextOrd of -1 names no following step.
  ASSERT_TRUE(n.Outcomes);
  ASSERT_EQ(n.Outcomes->size(), 1u);
  EXPECT_EQ(n.Outcomes->front().Label, "Готово");
  EXPECT_EQ(n.Outcomes->front().NextOrd, -1);
  // The mark is the day of the pass, not the plan date. It silences the two further passes on the
  // 19th below, while on the 20th it no longer matches and the step is announced again.
  EXPECT_EQ(Row(cycle, 0).LastNotified, "2026-01-19");

  EXPECT_TRUE(Due(At(2026, 1, 19, 13, 0)).empty());
  EXPECT_TRUE(Due(At(2026, 1, 19, 18, 0)).empty());
  EXPECT_EQ(Due(At(2026, 1, 20, 13, 30)).size(), 1u);

  // The 21st is a working Wednesday past the notify time, so only the completion can explain the
  // silence.
  Complete(cycle, 0, D(2026, 1, 20));
  EXPECT_TRUE(Due(At(2026, 1, 21, 14)).empty());
}

TEST_F(DueTest, NotifyTimeOfEachTrack) {
  const Date plan = D(2026, 3, 10);
  auto [one, c1] = Running("В 13:00", plan);
  auto [empty, c2] = Running("Без времени", plan);
  auto [early, c3] = Running("В 9:05", plan);
  auto [never, c4] = Running("В 25:00", plan);
  // The times are changed by SQL after the save, so these forms reach the tracker exactly as
  // written here.
  Exec("UPDATE tracks SET notify_time = '' WHERE id = " + std::to_string(empty.ID));
  Exec("UPDATE tracks SET notify_time = '9:05' WHERE id = " + std::to_string(early.ID));
  Exec("UPDATE tracks SET notify_time = '25:00' WHERE id = " + std::to_string(never.ID));

  EXPECT_TRUE(Due(At(2026, 3, 10, 9, 4)).empty());
  // The unpadded 9:05 is understood as a time, and at 12:59 it is the only one of the four already
  // reached.
  EXPECT_EQ(Texts(Due(At(2026, 3, 10, 12, 59))), std::vector<std::string>{"В 9:05: шаг"});
  // An empty time behaves as 13:00. The 9:05 track is missing because the previous call already
  // marked it for this day.
  EXPECT_EQ(Texts(Due(At(2026, 3, 10, 13, 0))),
            (std::vector<std::string>{"В 13:00: шаг", "Без времени: шаг"}));
  // The hour 25 is neither rejected nor replaced by the default: no moment of a day reaches it, so
  // the step stays silent and its row unmarked.
  EXPECT_TRUE(Due(At(2026, 3, 10, 23, 59)).empty());
  EXPECT_EQ(Row(c4, 0).LastNotified, "");
}

TEST_F(DueTest, StepRemindersBeforeThePlanDateAndTheirTexts) {
  const Date monday = D(2026, 3, 16);
  struct Case {
    const char* what;
    std::vector<velmora::Reminder> reminders;
    Date day;
    const char* text;  // nullptr: no note
  };
  // Reminder values run: id, kind, count, date, working-days flag, text. Counting 3 working days
  // back from Monday the 16th gives the 13th, 12th and 11th, so Wednesday fires and Tuesday the
  // 10th does not. Before the plan date a note needs a non-empty text from the first firing
  // reminder; from the plan date on, the title fills in for a missing text.
  const Case cases[] = {
      {"no reminder: silent before the plan date", {}, D(2026, 3, 13), nullptr},
      {"no reminder: the title on the plan date", {}, monday, "Срок: шаг"},
      {"1 calendar day before a Monday would be Sunday",
       {{0, "days_before", 1, "", false, "завтра"}},
       D(2026, 3, 13),
       nullptr},
      {"1 working day before a Monday is Friday",
       {{0, "days_before", 1, "", true, "в понедельник"}},
       D(2026, 3, 13),
       "в понедельник"},
      {"daily_until 0 gives its text on the plan date",
       {{0, "daily_until", 0, "", false, "сегодня"}},
       monday,
       "сегодня"},
      {"... and after it", {{0, "daily_until", 0, "", false, "сегодня"}}, D(2026, 3, 18), "сегодня"},
      {"3 working days before", {{0, "daily_until", 3, "", true, "скоро"}}, D(2026, 3, 11), "скоро"},
      {"... not 4", {{0, "daily_until", 3, "", true, "скоро"}}, D(2026, 3, 10), nullptr},
      {"on_date", {{0, "on_date", 0, "2026-03-12", false, "заранее"}}, D(2026, 3, 12), "заранее"},
      {"two reminders firing: the first one's text",
       {{0, "daily_until", 3, "", false, "первый"}, {0, "on_date", 0, "2026-03-13", false, "второй"}},
       D(2026, 3, 13),
       "первый"},
      {"an empty text hides a later reminder before the plan date",
       {{0, "daily_until", 3, "", false, ""}, {0, "on_date", 0, "2026-03-13", false, "второй"}},
       D(2026, 3, 13),
       nullptr},
      {"an empty text gives the title from the plan date",
       {{0, "daily_until", 3, "", false, ""}},
       monday,
       "Срок: шаг"},
  };
  for (const auto& c : cases) {
    // Tracks of earlier cases stay stored and active. Without their cycles they give no notes, so
    // the size check below sees only the current case.
    Exec("DELETE FROM track_cycles; DELETE FROM cycle_steps");
    auto [t, cycle] = Running("Срок", monday, c.reminders);
    // 14:00 is past the 13:00 of the track, so a silent case is decided by the date and the
    // reminders, not by the hour.
    const auto notes = Due(LocalTime{c.day, 14, 0, 0});
    if (!c.text) {
      EXPECT_TRUE(notes.empty()) << c.what;
      EXPECT_EQ(Row(cycle, 0).LastNotified, "") << c.what;  // nothing recorded for a note not returned
      continue;
    }
    ASSERT_EQ(notes.size(), 1u) << c.what;
    EXPECT_EQ(notes[0].Text, c.text) << c.what;
    // For example, 13 March gives 3 and 18 March gives -2.
    EXPECT_EQ(notes[0].DaysLeft, DaysBetween(c.day, monday)) << c.what;
    EXPECT_EQ(notes[0].StepTitle, "Срок: шаг") << c.what;
  }
}

TEST_F(DueTest, NotesOfAllProfilesSkippingInactiveDoneAndVanishedSteps) {
  auto second = store->AddProfile("Второй");
  ASSERT_TRUE(second);
  const Date plan = D(2026, 3, 10);
  auto [mine, c1] = Running("Мой", plan);
  auto [theirs, c2] = Running("Чужой", plan, {}, *second);
  auto [paused, c3] = Running("Приостановлен", plan);
  paused.Active = false;
  // Saved again after its cycle was started, so the cycle is still open and only the inactive
  // track keeps it out.
  Save(paused);
  auto [done, c4] = Running("Сделан", plan);
  // Only the flag is set, without CompleteStep, so the cycle still points at a step that is
  // already done.
  Exec("UPDATE cycle_steps SET done = 1 WHERE cycle_id = " + std::to_string(c4));
  auto [shrunk, c5] = Running("Сжат", plan);
  // The track has one step, at ord 0, so ord 3 points at nothing. The row planned below leaves the
  // absent step as the only reason to skip the cycle.
  Exec("UPDATE track_cycles SET cur_ord = 3 WHERE id = " + std::to_string(c5));
  ASSERT_TRUE(store->UpsertCycleStepPlan(c5, 3, "2026-03-10"));

  Step choose = RuleStep("Выбрать", "start", 0, "cal_day", false);
  choose.Outcomes = {{"Да", -1}, {"Нет", -1}};
  Track advanced = SimpleTrack("С выбором", {choose});
  // Outcomes of a step count only in an advanced track; in a simple one the note would carry the
  // built-in outcome instead.
  advanced.Mode = "advanced";
  advanced = Save(advanced);
  const std::int64_t c6 = Start(advanced, plan);

  const auto notes = Due(At(2026, 3, 11, 13, 0));
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].CycleID, c1);
  EXPECT_EQ(notes[0].ProfileName, "Основной");
  EXPECT_EQ(notes[1].CycleID, c2);
  EXPECT_EQ(notes[1].ProfileID, *second);
  EXPECT_EQ(notes[1].ProfileName, "Второй");
  EXPECT_EQ(notes[2].CycleID, c6);
  ASSERT_TRUE(notes[2].Outcomes);
  EXPECT_EQ(notes[2].Outcomes->size(), 2u);
  EXPECT_EQ(notes[2].DaysLeft, -1);
  // Exactly the three returned notes are marked; the skipped steps leave no trace.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM cycle_steps WHERE last_notified <> ''"), 3);
}

TEST_F(DueTest, FailuresAreReturnedAndUnrecordedNotesComeBack) {
  auto [t, cycle] = Running("Срок", D(2026, 3, 10));
  // Blocks only the writing of the mark, so the step is still found due and the pass fails at
  // recording it.
  Exec(
      "CREATE TRIGGER no_mark BEFORE UPDATE OF last_notified ON cycle_steps "
      "BEGIN SELECT RAISE(ABORT, 'отметка запрещена'); END");
  const DueNotes failed = tracker->Due(At(2026, 3, 10, 14));
  ASSERT_FALSE(failed.Err);
  EXPECT_EQ(failed.Err.error().message, "отметка запрещена");
  // A step note that could not be recorded is withheld. Nothing was marked, so the same moment
  // gives it once the trigger is gone.
  EXPECT_TRUE(failed.Notes.empty());
  Exec("DROP TRIGGER no_mark");
  EXPECT_EQ(Due(At(2026, 3, 10, 14)).size(), 1u);

  Exec("DROP TABLE cycle_steps");
  const DueNotes broken = tracker->Due(At(2026, 3, 11, 14));
  EXPECT_FALSE(broken.Err);
  EXPECT_TRUE(broken.Notes.empty());
  Exec("DROP TABLE track_cycles");
  EXPECT_FALSE(tracker->Due(At(2026, 3, 11, 14)).Err);
  // Not on a day off: nothing is even read.
  EXPECT_TRUE(tracker->Due(At(2026, 3, 14, 14)).Err);

  Exec("DROP TABLE reminders_simple");
  EXPECT_FALSE(tracker->DueReminders(At(2026, 3, 11, 14)).Err);
}

TEST_F(DueTest, ReminderMomentsFireOnceEachOnAnyDay) {
  // Saturday 14 March: simple reminders ignore the production calendar.
  const std::int64_t id = AddReminder("Звонок", {{"2026-03-14", "  Позвонить в банк  ", {"10:00", "15:00"}},
                                                 {"2026-03-15", "Завтра", {"10:00"}}});
  EXPECT_TRUE(Reminders(At(2026, 3, 14, 9, 59)).empty());

  auto notes = Reminders(At(2026, 3, 14, 10, 0));
  ASSERT_EQ(notes.size(), 1u);
  const StepNote& n = notes[0];
  // The id is -(reminder * 10000 + item * 100 + time), with item and time counted from 0. For
  // reminder 1 the first time of the first item gives -10000, its second time -10001, and the
  // first time of a second item -10100.
  EXPECT_EQ(n.CycleID, -(id * 10000));
  EXPECT_EQ(n.TrackID, -id);
  EXPECT_EQ(n.Ord, 0);
  EXPECT_EQ(n.TrackName, "Звонок");
  EXPECT_EQ(n.ProfileID, 1);
  EXPECT_EQ(n.ProfileName, "Основной");
  EXPECT_EQ(n.StepTitle, "");
  EXPECT_EQ(n.StepDescr, "");
  EXPECT_EQ(n.Text, "Позвонить в банк");
  EXPECT_EQ(n.TargetDate, "2026-03-14");
  EXPECT_EQ(n.DaysLeft, 0);
  EXPECT_FALSE(n.Outcomes);
  // The marker key joins the reminder id, the date and the time, so the 15:00 moment of the same
  // item is still free to fire.
  EXPECT_EQ(*store->GetKV("remfire:" + std::to_string(id) + ":2026-03-14:10:00"), "1");

  EXPECT_TRUE(Reminders(At(2026, 3, 14, 10, 0)).empty());
  EXPECT_TRUE(Reminders(At(2026, 3, 14, 14, 59)).empty());
  notes = Reminders(At(2026, 3, 14, 15, 0));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].CycleID, -(id * 10000 + 1));
  EXPECT_TRUE(Reminders(At(2026, 3, 14, 23, 0)).empty());
}

TEST_F(DueTest, ReminderItemsWithoutTimesOrTextsAndSeveralItemsOfADay) {
  auto second = store->AddProfile("Второй");
  ASSERT_TRUE(second);
  // The first item has no times and waits for 9:00. Both items lack a real text, one being empty
  // and the other only spaces, so their notes show the reminder's name.
  const std::int64_t a = AddReminder("Налог", {{"2026-03-10", "", {}}, {"2026-03-10", "  ", {"08:00"}}});
  const std::int64_t b = AddReminder("Чужое", {{"2026-03-10", "Своё", {"8:00", "8:00"}}}, *second);
  // A moment that already fired stays quiet; any other marker value does not count.
  const std::int64_t c = AddReminder("Отмечено", {{"2026-03-10", "", {"07:00", "07:30"}}});
  ASSERT_TRUE(store->SetKV("remfire:" + std::to_string(c) + ":2026-03-10:07:00", "1"));
  ASSERT_TRUE(store->SetKV("remfire:" + std::to_string(c) + ":2026-03-10:07:30", "0"));

  auto notes = Reminders(At(2026, 3, 10, 8, 59));
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].CycleID, -(a * 10000 + 100));  // the second item, first time
  EXPECT_EQ(notes[0].Text, "Налог");
  EXPECT_EQ(notes[1].CycleID, -(b * 10000));  // the same time twice fires once
  EXPECT_EQ(notes[1].ProfileName, "Второй");
  EXPECT_EQ(notes[1].Text, "Своё");
  // The time at index 1 is 07:30, whose marker held 0. The 07:00 moment, marked 1, gives no note.
  EXPECT_EQ(notes[2].CycleID, -(c * 10000 + 1));

  notes = Reminders(At(2026, 3, 10, 9, 0));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].CycleID, -(a * 10000));
  EXPECT_EQ(notes[0].Text, "Налог");
  EXPECT_EQ(*store->GetKV("remfire:" + std::to_string(a) + ":2026-03-10:09:00"), "1");
  // Items belong to their own date and are not carried over to the next day.
  EXPECT_TRUE(Reminders(At(2026, 3, 11, 9, 0)).empty());
}

TEST_F(DueTest, AMarkerThatCannotBeWrittenLetsTheMomentFireAgain) {
  const std::int64_t id = AddReminder("Встреча", {{"2026-03-10", "", {"10:00"}}});
  Exec("CREATE TRIGGER no_kv BEFORE INSERT ON kv BEGIN SELECT RAISE(ABORT, 'нельзя'); END");
  // Unlike a step note, a reminder is returned even when its mark cannot be written, and the pass
  // still reports success. The price is a repeat a minute later.
  EXPECT_EQ(Reminders(At(2026, 3, 10, 10)).size(), 1u);
  const auto again = Reminders(At(2026, 3, 10, 10, 1));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].CycleID, -(id * 10000));
}

// A track stored before counts were bounded (an old database) must not make a scheduler
// pass walk billions of days: the engine clamps what it reads.
TEST_F(DueTest, StoredTrackWithHugeCountsDoesNotHangAPass) {
  // Fits a 32-bit int, but seven times as much, as a count of weeks needs, does not.
  constexpr int kHuge = 2'000'000'000;
  Step step = RuleStep("Огромный сдвиг", "start", kHuge, "work_day", false);
  step.Reminders = {Reminder{0, "daily_until", kHuge, "", true, "каждый день"}};
  Track stored = SimpleTrack("Старая база", {step});
  stored.RepeatOn = true;
  stored.RepeatN = kHuge;
  stored.RepeatUnit = "week";
  const Track t = Save(stored);  // straight into the store, as an old database holds it
  const std::int64_t cycle = Start(t, D(2026, 3, 10));
  const std::string plan = Row(cycle, 0).PlanDate;
  // The stored count is still huge; the plan is the one that kMaxOffset working days would give.
  EXPECT_EQ(plan, FormatDate(deadlines::applyOffset(calendar.get(), D(2026, 3, 10), deadlines::kMaxOffset, "work_day")));

  // The reminder counts ten years of working days back, so it fires today.
  EXPECT_EQ(Texts(Due(At(2026, 3, 10, 14))), std::vector<std::string>{"каждый день"});

  // The repetition is spaced by the largest count allowed, not an overflowed one.
  Complete(cycle, 0, D(2026, 3, 11));
  const auto next = Open(t.ID);
  ASSERT_TRUE(next);
  // Counted from the actual completion on 11 March, not from the far-off plan date, because the
  // track repeats from the actual date.
  EXPECT_EQ(next->StartedOn, FormatDate(AddDays(D(2026, 3, 11), 7 * deadlines::kMaxRepeat)));
}

}  // namespace
}  // namespace velmora
