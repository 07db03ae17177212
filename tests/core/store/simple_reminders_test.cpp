// Simple reminders: names, positions per profile and the list of dates kept as JSON text.
#include <gtest/gtest.h>

#include "core/store/store.h"
#include "tests/core/store/store_fixture.h"

namespace velmora {
namespace {

// Id 0 makes SaveReminder insert a new row. Tests of updates build the record themselves with the
// id of an existing row.
SimpleReminder MakeReminder(std::int64_t profile, const std::string& name, std::vector<ReminderItem> items = {}) {
  return {0, profile, name, std::move(items)};
}

// Reminders are saved through the store and then checked twice over: as raw columns, to fix the
// stored form, and through the listings, to fix what callers get back.
class SimpleRemindersTest : public testing::StoreTest {
 protected:
  std::int64_t Save(const SimpleReminder& r) {
    auto id = store->SaveReminder(r);
    EXPECT_TRUE(id) << id.error().message;
    return id.value_or(0);
  }
  // The column name is spliced into the SQL because a name cannot be bound as a parameter. Values
  // come back as text, so numbers are compared as "1", and a failed read gives the error in angle
  // brackets.
  std::string Column(std::int64_t id, const char* column) {
    return Text(std::string("SELECT ") + column + " FROM reminders_simple WHERE id = " + std::to_string(id));
  }
};

TEST_F(SimpleRemindersTest, NamesAreTrimmedAndBlankNamesBecomeTheDefault) {
  const auto blank = Save(MakeReminder(1, " \t "));
  const auto named = Save(MakeReminder(1, "  Созвон  "));
  EXPECT_EQ(Column(blank, "name"), "Напоминание");
  EXPECT_EQ(Column(named, "name"), "Созвон");
  // A nonzero id takes the update path, which must apply the same default name as an insert.
  ASSERT_TRUE(store->SaveReminder({named, 1, "", {}}));
  EXPECT_EQ(Column(named, "name"), "Напоминание");
}

TEST_F(SimpleRemindersTest, PositionsCountPerProfileFromOneAndSurviveUpdates) {
  auto other = store->AddProfile("Второй");
  ASSERT_TRUE(other);
  const auto a = Save(MakeReminder(1, "a"));
  const auto b = Save(MakeReminder(1, "b"));
  const auto x = Save(MakeReminder(*other, "x"));
  const auto c = Save(MakeReminder(1, "c"));
  EXPECT_EQ(Column(a, "sort_order"), "1");
  EXPECT_EQ(Column(b, "sort_order"), "2");
  EXPECT_EQ(Column(x, "sort_order"), "1");
  // The other profile's reminder was saved between b and c, yet c gets 3: the count does not run
  // across profiles.
  EXPECT_EQ(Column(c, "sort_order"), "3");

  // An update never moves the reminder nor changes its owner.
  auto updated = store->SaveReminder({a, *other, "a2", {{"2026-03-11", "", {}}}});
  ASSERT_TRUE(updated);
  // An update returns the id it was given, here and for the missing row below.
  EXPECT_EQ(*updated, a);
  auto mine = store->ListReminders(1);
  ASSERT_TRUE(mine) << mine.error().message;
  ASSERT_EQ(mine->size(), 3u);
  EXPECT_EQ((*mine)[0].ID, a);
  EXPECT_EQ((*mine)[0].Name, "a2");
  EXPECT_EQ((*mine)[0].ProfileID, 1);
  EXPECT_EQ((*mine)[1].ID, b);
  EXPECT_EQ((*mine)[2].ID, c);

  // An update of an id without a row changes nothing.
  EXPECT_EQ(store->SaveReminder({999, 1, "нет", {}}).value_or(0), 999);
  // These are a, b, x and c; saving id 999 did not create a fifth row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM reminders_simple"), 4);

  auto all = store->ListAllReminders();
  ASSERT_TRUE(all) << all.error().message;
  std::vector<std::int64_t> ids;
  for (const auto& r : *all) ids.push_back(r.ID);
  // The order is by id. Sorting by position would put x, which has position 1, ahead of b.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{a, b, x, c}));
}

TEST_F(SimpleRemindersTest, ItemsAreStoredAsCompactJsonInTheirOrder) {
  // The later date comes first and the description holds quotes, so sorting the items or escaping
  // them wrongly would show in the stored text.
  const auto id = Save(MakeReminder(1, "Сроки", {{"2026-03-20", "сдать \"отчёт\"", {"10:00", "15:00"}},
                                                 {"2026-03-05", "", {}}}));
  EXPECT_EQ(Column(id, "items"),
            R"([{"date":"2026-03-20","descr":"сдать \"отчёт\"","times":["10:00","15:00"]},)"
            R"({"date":"2026-03-05","descr":"","times":[]}])");
  const auto empty = Save(MakeReminder(1, "Пусто"));
  EXPECT_EQ(Column(empty, "items"), "[]");

  auto list = store->ListReminders(1);
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->size(), 2u);
  const auto& items = (*list)[0].Items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Date, "2026-03-20");
  EXPECT_EQ(items[0].Descr, "сдать \"отчёт\"");
  EXPECT_EQ(items[0].Times, (std::vector<std::string>{"10:00", "15:00"}));
  EXPECT_EQ(items[1].Date, "2026-03-05");
  EXPECT_TRUE(items[1].Times.empty());
  EXPECT_TRUE((*list)[1].Items.empty());
}

TEST_F(SimpleRemindersTest, UnreadableItemsListAsEmptyWithoutFailingTheListing) {
  const auto good = Save(MakeReminder(1, "Целый", {{"2026-03-10", "x", {"09:00"}}}));
  // The samples cover empty text, JSON null, an empty list, broken JSON, an object in place of the
  // list, and times that are not a list. They are spliced between single quotes, so a new sample
  // must not contain one.
  for (const char* stored : {"", "null", "[]", "{не json", "{\"date\":\"2026-03-10\"}", "[{\"times\":\"10:00\"}]"})
    Exec(std::string("INSERT INTO reminders_simple(profile_id, name, items) VALUES(1, 'битый', '") + stored + "')");

  auto list = store->ListReminders(1);
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->size(), 7u);
  // The raw rows keep sort_order 0, so they list first, in id order.
  EXPECT_EQ(list->back().ID, good);
  EXPECT_EQ(list->back().Items.size(), 1u);
  // Writing the bound as i + 1 < size() skips the good reminder at the end and avoids the unsigned
  // wrap that size() - 1 would have on an empty list.
  for (std::size_t i = 0; i + 1 < list->size(); ++i) {
    EXPECT_TRUE((*list)[i].Items.empty()) << i;
    // The record must also serialise with an empty array, not null.
    EXPECT_EQ(Json((*list)[i])["items"], Json::array()) << i;
  }
  auto all = store->ListAllReminders();
  ASSERT_TRUE(all) << all.error().message;
  EXPECT_EQ(all->size(), 7u);
}

TEST_F(SimpleRemindersTest, DeleteRemovesTheRowAndKeepsFiredMarkers) {
  const auto id = Save(MakeReminder(1, "r", {{"2026-03-10", "", {"10:00"}}}));
  const std::string marker = "remfire:" + std::to_string(id) + ":2026-03-10:10:00";
  ASSERT_TRUE(store->SetKV(marker, "1"));
  ASSERT_TRUE(store->DeleteReminder(id));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM reminders_simple"), 0);
  // The marker lives in the key-value table and nothing ties it to the reminder's row, so the
  // delete must leave it alone.
  EXPECT_EQ(store->GetKV(marker).value(), "1");
}

TEST_F(SimpleRemindersTest, ReminderOfAnUnknownProfileIsRefusedByTheDatabase) {
  auto r = store->SaveReminder(MakeReminder(404, "чужой"));
  ASSERT_FALSE(r);
  // The text is SQLite's own, passed through unchanged. It appears only while foreign keys are
  // enforced on the connection.
  EXPECT_EQ(r.error().message, "FOREIGN KEY constraint failed");
}

TEST(SimpleReminderJsonTest, KeysInOrderAndNullListsReadAsEmpty) {
  const SimpleReminder r{3, 1, "Имя", {{"2026-03-10", "d", {"10:00"}}}};
  EXPECT_EQ(Json(r).dump(),
            R"({"id":3,"profileId":1,"name":"Имя","items":[{"date":"2026-03-10","descr":"d","times":["10:00"]}]})");
  auto back = Decode<SimpleReminder>(Json(r));
  ASSERT_TRUE(back);
  // Comparing the JSON of both sides covers the nested dates and times too.
  EXPECT_EQ(Json(*back), Json(r));

  auto sparse = Decode<SimpleReminder>(ParseJson(R"({"name":"n","items":[{"date":"2026-01-01","times":null}]})").value());
  ASSERT_TRUE(sparse) << sparse.error().message;
  ASSERT_EQ(sparse->Items.size(), 1u);
  EXPECT_TRUE(sparse->Items[0].Times.empty());
  // A wrong type fails the decoding here, whereas the same kind of damage in a stored row is
  // listed as no items.
  EXPECT_FALSE(Decode<SimpleReminder>(ParseJson(R"({"items":"2026-01-01"})").value()));
}

}  // namespace
}  // namespace velmora
