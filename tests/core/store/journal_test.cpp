// The journal of completed steps and the legacy rules read by their conversion to tracks.
#include <gtest/gtest.h>

#include "core/store/store.h"
#include "tests/core/store/store_fixture.h"

namespace velmora {
namespace {

using testing::At;

class JournalTest : public testing::StoreTest {};

TEST_F(JournalTest, ListsNewestFactFirstThenNewestEntry) {
  auto other = store->AddProfile("Второй");
  ASSERT_TRUE(other);
  // Written in this order; the second entry is backdated by the user.
  ASSERT_TRUE(store->AddJournal(1, 10, "Отчёт", "step_done:Проверка", "2026-03-05"));
  clock.Set(At(2026, 3, 11, 9, 7));
  ASSERT_TRUE(store->AddJournal(1, 10, "Отчёт", "step_done:Отправка", "2026-02-27"));
  ASSERT_TRUE(store->AddJournal(1, 11, "Анкета", "step_done:Сверка", "2026-03-05"));
  ASSERT_TRUE(store->AddJournal(*other, 12, "Чужой", "step_done:x", "2026-03-06"));
  // A row of an earlier version, written before tracks existed, has no rule id.
  Exec("INSERT INTO journal(profile_id, rule_id, rule_name, event, fact_date, pressed_at) "
       "VALUES(1, NULL, 'Правило', 'check_done', '2025-12-01', '2025-12-01 10:00')");

  auto list = store->ListJournal(1);
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ((*list)[0].Event, "step_done:Сверка");  // same fact date, written later
  EXPECT_EQ((*list)[1].Event, "step_done:Проверка");
  EXPECT_EQ((*list)[2].Event, "step_done:Отправка");
  EXPECT_EQ((*list)[3].Event, "check_done");
  EXPECT_EQ((*list)[3].RuleID, 0);

  const JournalEntry& e = (*list)[1];
  EXPECT_EQ(e.ProfileID, 1);
  EXPECT_EQ(e.RuleID, 10);
  EXPECT_EQ(e.RuleName, "Отчёт");
  EXPECT_EQ(e.FactDate, "2026-03-05");
  EXPECT_EQ(e.PressedAt, "2026-03-10 14:05");
  EXPECT_EQ((*list)[0].PressedAt, "2026-03-11 09:07");

  EXPECT_EQ(Json(e).dump(),
            R"({"id":)" + std::to_string(e.ID) +
                R"(,"profileId":1,"ruleId":10,"ruleName":"Отчёт","event":"step_done:Проверка",)"
                R"("factDate":"2026-03-05","pressedAt":"2026-03-10 14:05"})");
  auto back = Decode<JournalEntry>(Json(e));
  ASSERT_TRUE(back);
  EXPECT_EQ(Json(*back), Json(e));
}

TEST_F(JournalTest, RulesReadEveryColumnInIdOrder) {
  Exec("INSERT INTO rules(id, profile_id, name, period_months, buffer_days, notify_time, stage1_text, "
       "stage2_enabled, stage2_workdays, stage2_text, created_at) "
       "VALUES(7, 2, 'Полная', 3, 4, '10:15', 'проверить', 2, 6, 'отправить', '2024-05-01')");
  // Defaults of a row written by the oldest versions.
  Exec("INSERT INTO rules(id, name, period_months, created_at) VALUES(3, 'Старая', 12, '2023-01-09')");

  auto rules = store->ListRules();
  ASSERT_TRUE(rules) << rules.error().message;
  ASSERT_EQ(rules->size(), 2u);
  const Rule& old = (*rules)[0];
  EXPECT_EQ(old.ID, 3);
  EXPECT_EQ(old.ProfileID, 1);
  EXPECT_EQ(old.BufferDays, 5);
  EXPECT_EQ(old.NotifyTime, "13:00");
  EXPECT_FALSE(old.Stage2Enabled);
  EXPECT_EQ(old.Stage2Workdays, 3);

  const Rule& full = (*rules)[1];
  EXPECT_EQ(full.ID, 7);
  EXPECT_EQ(full.ProfileID, 2);
  EXPECT_EQ(full.Name, "Полная");
  EXPECT_EQ(full.PeriodMonths, 3);
  EXPECT_EQ(full.BufferDays, 4);
  EXPECT_EQ(full.NotifyTime, "10:15");
  EXPECT_EQ(full.Stage1Text, "проверить");
  EXPECT_TRUE(full.Stage2Enabled);  // any non-zero value
  EXPECT_EQ(full.Stage2Workdays, 6);
  EXPECT_EQ(full.Stage2Text, "отправить");
  EXPECT_EQ(full.CreatedAt, "2024-05-01");
}

}  // namespace
}  // namespace velmora
