// The one-time conversion of legacy rules into repeating tracks.
#include "core/deadlines/migrate_rules.h"

#include <gtest/gtest.h>

#include "tests/core/deadlines/deadlines_fixture.h"

namespace velmora {
namespace {

using testing::At;
using testing::D;

// Runs the conversion of rows in the rules table into tracks and checks the stored result. Rules
// go in through plain SQL, MigrateRulesToTracks converts them, and the tracks are read back and
// compared as JSON or put through the tracker. The key rules_to_tracks in kv decides whether a run
// does anything: once it is 1, later runs leave the tracks alone. A run that fails must change
// neither the tracks nor that key.
class MigrateRulesTest : public testing::DeadlinesTest {
 protected:
  // An empty text or notify time is passed through as it is, so that the conversion has to supply
  // the default.
  void AddRule(std::int64_t profile, const std::string& name, int period, int buffer,
               const std::string& notify, const std::string& stage1, bool stage2, int workdays,
               const std::string& stage2Text) {
    auto st = store->panel().With([&](Conn& c) {
      return c.Run(
          "INSERT INTO rules(profile_id, name, period_months, buffer_days, notify_time, stage1_text, "
          "stage2_enabled, stage2_workdays, stage2_text, created_at) VALUES(?,?,?,?,?,?,?,?,?,'2024-05-01')",
          profile, name, period, buffer, notify, stage1, stage2, workdays, stage2Text);
    });
    ASSERT_TRUE(st) << st.error().message;
  }
  std::vector<Track> AllTracks() {
    auto tracks = store->ListAllTracks();
    EXPECT_TRUE(tracks) << tracks.error().message;
    return tracks.value_or(std::vector<Track>{});
  }
  void Migrate() {
    auto st = MigrateRulesToTracks(*store);
    ASSERT_TRUE(st) << st.error().message;
  }
};

// The title also serves as the reminder's text. It is copied first and moved only in the last
// assignment, so the order of these lines matters.
Step ExpectedStep(int ord, std::string title, std::string anchor, int n, std::string unit, int remindDays) {
  Step s;
  s.Ord = ord;
  s.Title = title;
  s.DateMode = "computed";
  s.Anchor = std::move(anchor);
  s.OffsetN = n;
  s.OffsetUnit = std::move(unit);
  s.MoveOffHoliday = true;
  s.Reminders = {{0, "daily_until", remindDays, "", false, std::move(title)}};
  return s;
}

// The loaded track in JSON with the ids the database chose blanked out.
std::string Shape(Track t) {
  // Works on its own copy, so the caller's track keeps its ids. Whatever else the JSON holds, such
  // as step order and reminder texts, still has to match.
  t.ID = 0;
  for (auto& s : t.Steps)
    for (auto& r : s.Reminders) r.ID = 0;
  return Json(t).dump();
}

TEST_F(MigrateRulesTest, ADatabaseWithoutRulesOnlyGainsTheMarker) {
  Migrate();
  EXPECT_EQ(*store->GetKV("rules_to_tracks"), "1");
  EXPECT_TRUE(AllTracks().empty());
}

TEST_F(MigrateRulesTest, EachRuleBecomesARepeatingTrackOnce) {
  auto second = store->AddProfile("Второй");
  ASSERT_TRUE(second);
  AddRule(1, "Проверка клиентов", 3, 5, "10:00", "Сверить перечень", true, 4, "Отправить сведения");
  AddRule(*second, "Без текстов", 0, 2, "", "", true, 3, "");
  AddRule(1, "Один этап", 12, 7, "13:00", "Обновить анкеты", false, 3, "не нужен");
  // An old cycle that is still open. The count of track_cycles further down shows that it is not
  // carried over.
  Exec(
      "INSERT INTO cycles(rule_id, d0, p, s, buffer_used, closed) VALUES(1, '2026-01-01', '2026-01-01', "
      "'2026-01-01', 0, 0)");
  Migrate();

  Track full;
  full.ProfileID = 1;
  full.Name = "Проверка клиентов";
  full.Mode = "simple";
  full.RepeatOn = true;
  full.RepeatN = 3;
  full.RepeatUnit = "month";
  full.RepeatAnchor = "actual";
  full.NotifyTime = "10:00";
  full.Active = true;
  // The buffer of 5 days becomes a daily reminder from 5 days before the start. The 4 working days
  // of the second stage count from the day the first step was actually done.
  full.Steps = {ExpectedStep(0, "Сверить перечень", "start", 0, "cal_day", 5),
                ExpectedStep(1, "Отправить сведения", "prev_actual", 4, "work_day", 0)};
  Track defaults = full;
  defaults.ProfileID = *second;
  defaults.Name = "Без текстов";
  defaults.RepeatN = 0;  // repeats every month: a count of 0 counts as 1
  defaults.NotifyTime = "13:00";
  // Empty stage texts are replaced by fixed titles, which also become the reminder texts.
  defaults.Steps = {ExpectedStep(0, "Провести проверку", "start", 0, "cal_day", 2),
                    ExpectedStep(1, "Отправить отчёт", "prev_actual", 3, "work_day", 0)};
  Track single = full;
  single.Name = "Один этап";
  single.RepeatN = 12;
  single.NotifyTime = "13:00";
  // With the second stage disabled there is one step, although the rule holds a count of days and
  // a text for it.
  single.Steps = {ExpectedStep(0, "Обновить анкеты", "start", 0, "cal_day", 7)};

  const auto tracks = AllTracks();
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(Shape(tracks[0]), Shape(full));
  EXPECT_EQ(Shape(tracks[1]), Shape(defaults));
  EXPECT_EQ(Shape(tracks[2]), Shape(single));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM track_cycles"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM rules"), 3);

  // A later start converts nothing, even rules that appeared meanwhile.
  AddRule(1, "Новое правило", 1, 1, "13:00", "", false, 0, "");
  // The first run set the marker to 1, so this one stops before looking at the new rule.
  Migrate();
  EXPECT_EQ(AllTracks().size(), 3u);
}

TEST_F(MigrateRulesTest, AFailedConversionLeavesNoTracksAndRunsAgainInFull) {
  ASSERT_TRUE(store->SetKV("rules_to_tracks", "да"));  // only "1" marks the conversion done
  AddRule(1, "Годится", 1, 5, "13:00", "", false, 0, "");
  AddRule(1, "   ", 1, 5, "13:00", "", false, 0, "");
  auto failed = MigrateRulesToTracks(*store);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "название срока не может быть пустым");
  // The first rule was valid, yet its track is gone too: the conversion is kept as a whole or not
  // at all.
  EXPECT_TRUE(AllTracks().empty());
  EXPECT_EQ(*store->GetKV("rules_to_tracks"), "да");

  Exec("UPDATE rules SET name = 'Исправлено' WHERE name = '   '");
  Migrate();
  const auto tracks = AllTracks();
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].Name, "Годится");
  EXPECT_EQ(tracks[1].Name, "Исправлено");

  // A write that fails inside the conversion also leaves nothing behind.
  Exec("DELETE FROM kv WHERE key = 'rules_to_tracks'");
  // Two tracks are already stored. The first converted rule makes three, which the condition
  // allows, and the second makes four, so the write fails halfway through the run.
  Exec(
      "CREATE TRIGGER no_steps BEFORE INSERT ON steps WHEN NEW.title = 'Провести проверку' AND "
      "(SELECT COUNT(*) FROM tracks) > 3 BEGIN SELECT RAISE(ABORT, 'диск полон'); END");
  auto broken = MigrateRulesToTracks(*store);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message, "диск полон");
  EXPECT_EQ(AllTracks().size(), 2u);
  // A missing key reads as an empty string, so the marker removed before this run was not written
  // by it.
  EXPECT_EQ(*store->GetKV("rules_to_tracks"), "");
}

TEST_F(MigrateRulesTest, AConvertedTrackRemindsChecksAndReportsLikeTheRule) {
  AddRule(1, "Ежемесячная проверка", 1, 5, "10:00", "Проверить", true, 3, "Отчитаться");
  Migrate();
  const Track t = AllTracks().at(0);
  const std::int64_t cycle = Start(t, D(2026, 3, 16));
  EXPECT_EQ(Row(cycle, 0).PlanDate, "2026-03-16");

  // The 10th is 6 days before the plan date, one more than the buffer of 5, so the reminder starts
  // on the 11th.
  EXPECT_TRUE(tracker->Due(At(2026, 3, 10, 10)).Notes.empty());
  auto due = tracker->Due(At(2026, 3, 11, 10));
  ASSERT_EQ(due.Notes.size(), 1u);
  EXPECT_EQ(due.Notes[0].Text, "Проверить");
  EXPECT_EQ(due.Notes[0].DaysLeft, 5);

  Complete(cycle, 0, D(2026, 3, 17));
  // Three working days after the actual 17 March are the 18th, 19th and 20th. Counting from the
  // plan date would give the 19th.
  EXPECT_EQ(Row(cycle, 1).PlanDate, "2026-03-20");
  due = tracker->Due(At(2026, 3, 20, 10));
  ASSERT_EQ(due.Notes.size(), 1u);
  EXPECT_EQ(due.Notes[0].Text, "Отчитаться");

  Complete(cycle, 1, D(2026, 3, 20));
  const auto next = Open(t.ID);
  ASSERT_TRUE(next);
  // One month after 17 March, the day the first step was done. Neither the planned 16 March nor
  // the last step's 20 March sets the rhythm.
  EXPECT_EQ(next->StartedOn, "2026-04-17");
}

}  // namespace
}  // namespace velmora
