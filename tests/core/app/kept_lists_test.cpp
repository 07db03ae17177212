// The deadlines and the requisites book are asked for again and again while nothing changes, and
// their last answer is kept. Each change they depend on, whichever way it reaches the data,
// must show in the next answer.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

using KeptListsTest = AppTest;

// A statement run on a connection of its own, as another program would.
void RunOutside(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(KeptListsTest, TrackStatesShowEveryChangeTheyFollow) {
  const auto id = NewTrack("Отчёт");
  OkCall("StartTrack", Json::array({id, "2026-03-10"}));
  const std::string panelCopy = dir.file("data/panel-copy.db"), booksCopy = dir.file("data/requisites-copy.db");
  ASSERT_TRUE(store->BackupTo(panelCopy, booksCopy));
  const auto first = [&] {
    const Json states = OkCall("ListTrackStates");
    return states.empty() ? Json() : states[0];
  };
  ASSERT_EQ(first()["track"]["name"], "Отчёт");
  ASSERT_EQ(first()["daysLeft"], 2);

  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<void(const Json&)> shows;
  };
  const std::vector<Change> changes = {
      {"a write that sends no event",
       [&] { ASSERT_TRUE(store->panel().With([](Conn& c) { return c.Exec("UPDATE tracks SET name = 'Свой'"); })); },
       [](const Json& st) { EXPECT_EQ(st["track"]["name"], "Свой"); }},
      {"a write from another connection", [&] { RunOutside(paths->DBFile(), "UPDATE tracks SET name = 'Чужой'"); },
       [](const Json& st) { EXPECT_EQ(st["track"]["name"], "Чужой"); }},
      {"the next day", [&] { clock.Set(At(2026, 3, 11, 9, 0)); },
       [](const Json& st) { EXPECT_EQ(st["daysLeft"], 1); }},
      {"another profile",
       [&] {
         const Json other = OkCall("AddProfile", Json::array({"Второй"}));
         OkCall("SwitchProfile", Json::array({other}));
       },
       [](const Json& st) { EXPECT_TRUE(st.is_null()); }},
      {"the profile again", [&] { OkCall("SwitchProfile", Json::array({1})); },
       [](const Json& st) { EXPECT_EQ(st["track"]["name"], "Чужой"); }},
      {"the database restored", [&] { ASSERT_TRUE(store->ReplaceDatabases(panelCopy, booksCopy)); },
       [](const Json& st) { EXPECT_EQ(st["track"]["name"], "Отчёт"); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    change.shows(first());
  }
}

TEST_F(KeptListsTest, TheBookShowsEveryWrite) {
  OkCall("AddCompany", Json::array({"Альфа"}));
  const std::string panelCopy = dir.file("data/panel-copy.db"), booksCopy = dir.file("data/requisites-copy.db");
  ASSERT_TRUE(store->BackupTo(panelCopy, booksCopy));
  const std::string booksFile = dir.file("data/requisites.db");
  const auto lineIds = [&] {
    std::vector<std::int64_t> ids;
    const Json book = OkCall("ListCompanies");
    for (const Json& line : book[0]["requisites"]) ids.push_back(line["id"].get<std::int64_t>());
    return ids;
  };
  const auto name = [&] { return OkCall("ListCompanies")[0]["name"].get<std::string>(); };
  auto ids = lineIds();
  ASSERT_GE(ids.size(), 3u);

  // A new order is stored without an event: the page already shows it.
  std::swap(ids[0], ids[1]);
  OkCall("ReorderRequisites", Json::array({ids}));
  EXPECT_EQ(lineIds(), ids);

  RunOutside(booksFile, "UPDATE companies SET name = 'Бета'");
  EXPECT_EQ(name(), "Бета");

  ASSERT_TRUE(store->ReplaceDatabases(panelCopy, booksCopy));
  EXPECT_EQ(name(), "Альфа");
}

}  // namespace
}  // namespace velmora::testing
