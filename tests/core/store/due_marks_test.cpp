// The bulk reads and writes of the scheduler's due scan, and the one-transaction import of
// tracks.
#include <gtest/gtest.h>

#include "core/store/store.h"
#include "tests/core/store/store_fixture.h"

namespace velmora {
namespace {

// Drives the store's bulk calls through the fixture's store: many keys at once, notification marks
// on chosen steps, a date prefilter over reminders, and a track import. Each test writes rows
// first, by store calls or raw SQL, and then reads them back, so a call that touches too many or
// too few rows shows up.
class DueMarksTest : public testing::StoreTest {};

TEST_F(DueMarksTest, KeysAreReadAndWrittenInBulk) {
  ASSERT_TRUE(store->SetKV("remfire:1:2026-03-10:10:00", "1"));
  ASSERT_TRUE(store->SetKV("other", "x"));
  ASSERT_TRUE(
      store->SetKVs({"remfire:1:2026-03-10:10:00", "remfire:2:2026-03-10:09:00", "ключ с 'кавычкой'"}, "0"));
  // The last two keys have no row and must be left out of the map, whereas GetKV reads an absent
  // key as empty text. The last one also checks quoting: spliced into SQL unescaped, its quote and
  // OR could pull in the row of "other".
  auto values = store->GetKVs({"remfire:1:2026-03-10:10:00", "remfire:2:2026-03-10:09:00",
                               "ключ с 'кавычкой'", "absent", "other\" OR 1=1 --"});
  ASSERT_TRUE(values) << values.error().message;
  EXPECT_EQ(*values, (std::map<std::string, std::string>{{"remfire:1:2026-03-10:10:00", "0"},
                                                         {"remfire:2:2026-03-10:09:00", "0"},
                                                         {"ключ с 'кавычкой'", "0"}}));
  EXPECT_EQ(*store->GetKV("other"), "x");
  EXPECT_TRUE(store->GetKVs({})->empty());
  EXPECT_TRUE(store->SetKVs({}, "1"));
}

TEST_F(DueMarksTest, NotifiedMarksAreSetOnTheGivenRowsOnly) {
  for (int ord = 0; ord < 3; ++ord) ASSERT_TRUE(store->UpsertCycleStepPlan(7, ord, "2026-03-10"));
  const auto first = store->GetCycleStep(7, 0), last = store->GetCycleStep(7, 2);
  // A lookup can fail or find no row, so both layers are checked before the ids are read below.
  ASSERT_TRUE(first && *first && last && *last);
  // Marks ord 0 and 2 but not 1, so an update over the id range between them would fail the test.
  ASSERT_TRUE(store->SetCycleStepsNotified({(*first)->ID, (*last)->ID}, "2026-03-11"));
  EXPECT_EQ((*store->GetCycleStep(7, 0))->LastNotified, "2026-03-11");
  EXPECT_EQ((*store->GetCycleStep(7, 1))->LastNotified, "");
  EXPECT_EQ((*store->GetCycleStep(7, 2))->LastNotified, "2026-03-11");
}

TEST_F(DueMarksTest, RemindersMentioningADateIncludeEveryRowThatMayHaveIt) {
  auto save = [&](const std::string& name, std::vector<ReminderItem> items) {
    auto id = store->SaveReminder({0, 1, name, std::move(items)});
    EXPECT_TRUE(id) << id.error().message;
    return id.value_or(0);
  };
  const auto today = save("Сегодня", {{"2026-03-01", "", {}}, {"2026-03-11", "", {"10:00"}}});
  // "2026-03-1" is only a prefix of the date searched for below, so a match on less than the full
  // date would wrongly return this row.
  save("Другой день", {{"2026-03-1", "", {}}, {"2026-03-12", "", {}}});
  const auto inText = save("В тексте", {{"2026-03-12", "2026-03-11", {}}});  // a harmless extra row
  const auto spaced = save("Старый формат", {});
  // Blanks after the colons and null times differ from compact JSON. A search for the exact text
  // "date":"2026-03-11" would miss this row.
  Exec(
      "UPDATE reminders_simple SET items = '[{\"date\": \"2026-03-11\", \"descr\": \"\", \"times\": null}]' "
      "WHERE id = " +
      std::to_string(spaced));

  auto found = store->ListRemindersMentioning("2026-03-11");
  ASSERT_TRUE(found) << found.error().message;
  std::vector<std::int64_t> ids;
  for (const auto& r : *found) ids.push_back(r.ID);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{today, inText, spaced}));
  EXPECT_EQ(found->front().Items.size(), 2u);
}

TEST_F(DueMarksTest, ImportWritesAllTracksAndTheMarkerOrNothing) {
  auto track = [](const std::string& name) {
    Track t;
    t.ProfileID = 1;
    t.Name = name;
    Step s;
    s.Title = "Шаг";
    t.Steps = {s};
    return t;
  };
  // The valid track comes first, so its insert has to be undone when the blank name after it is
  // refused.
  std::vector<Track> bad{track("Первый"), track(" ")};
  auto refused = store->ImportTracks(bad, "done");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "название срока не может быть пустым");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tracks"), 0);
  EXPECT_EQ(*store->GetKV("done"), "");

  std::vector<Track> good{track(" Первый "), track("Второй")};
  ASSERT_TRUE(store->ImportTracks(good, "done"));
  EXPECT_EQ(*store->GetKV("done"), "1");
  // ImportTracks updates the caller's vector: the trimmed name, the default time and the new id
  // are read from it, not from the database.
  EXPECT_EQ(good[0].Name, "Первый");
  EXPECT_EQ(good[0].NotifyTime, "13:00");
  ASSERT_NE(good[1].ID, 0);
  auto loaded = store->GetTrack(good[1].ID);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Name, "Второй");
  EXPECT_EQ(loaded->Steps.size(), 1u);
}

}  // namespace
}  // namespace velmora
