// The deadlines and the requisites book are asked for again and again while nothing changes, and
// their last answer is kept, item by item. Each change they depend on, whichever way it reaches
// the data, must show in the next answer, and an answer remade from kept items must be the one
// a program that kept nothing gives.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>

#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

// Compares answers made from kept items with answers read afresh. The tests change the data
// through the operations, through the store and through a second connection, and ask again after
// each change.
class KeptListsTest : public AppTest {
 protected:
  // The answer of `op` made from what the App kept, against that of a new App that kept nothing
  // (which then keeps its own for the next change).
  void ExpectAsReadAnew(const char* op) {
    // This answer must be taken before MakeApp, which puts a new app in place of the one that kept
    // the items. The second OkCall is then answered by the new app.
    const Json kept = OkCall(op);
    MakeApp();
    EXPECT_EQ(kept, OkCall(op));
  }
};

// A statement run on a connection of its own, as another program would.
void RunOutside(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // The app may hold a lock on the file at this moment. The statement then waits up to five
  // seconds instead of failing at once as busy.
  sqlite3_busy_timeout(db, 5000);
  // EXPECT and not ASSERT, so that a failing statement still reaches the close below.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Each change is followed by a look at the first track state. The changes build on each other, so
// a row may expect what an earlier one left behind.
TEST_F(KeptListsTest, TrackStatesShowEveryChangeTheyFollow) {
  const auto id = NewTrack("Отчёт");
  OkCall("StartTrack", Json::array({id, "2026-03-10"}));
  const std::string panelCopy = dir.file("data/panel-copy.db"), booksCopy = dir.file("data/requisites-copy.db");
  // The copy is made while the track still has its first name, which is what the last row of the
  // table expects back.
  ASSERT_TRUE(store->BackupTo(panelCopy, booksCopy));
  // An empty list gives a null Json, so the row that switches to a profile without tracks can
  // check for it and does not index an empty array.
  const auto first = [&] {
    const Json states = OkCall("ListTrackStates");
    return states.empty() ? Json() : states[0];
  };
  ASSERT_EQ(first()["track"]["name"], "Отчёт");
  // Two days are left on 10 March. The row that moves the clock to 11 March writes no data and
  // expects 1, so a kept answer must also depend on the date.
  ASSERT_EQ(first()["daysLeft"], 2);

  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<void(const Json&)> shows;
  };
  // The order of the rows is part of the test. Coming back to the profile expects the name set
  // from the other connection, and the restore expects the one in the copy.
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
         // The new profile has no tracks, so its list is empty after the switch.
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
    // Names the change in a failure message, as the checks in the table do not tell which row they
    // belong to.
    SCOPED_TRACE(change.what);
    change.make();
    change.shows(first());
  }
}

// The same idea for the requisites book: a write without an event, a write from outside and a
// restore must each show in the next ListCompanies.
TEST_F(KeptListsTest, TheBookShowsEveryWrite) {
  OkCall("AddCompany", Json::array({"Альфа"}));
  const std::string panelCopy = dir.file("data/panel-copy.db"), booksCopy = dir.file("data/requisites-copy.db");
  ASSERT_TRUE(store->BackupTo(panelCopy, booksCopy));
  const std::string booksFile = dir.file("data/requisites.db");
  // The ids in the order the answer lists them, which is what the reordering below changes.
  const auto lineIds = [&] {
    std::vector<std::int64_t> ids;
    const Json book = OkCall("ListCompanies");
    for (const Json& line : book[0]["requisites"]) ids.push_back(line["id"].get<std::int64_t>());
    return ids;
  };
  const auto name = [&] { return OkCall("ListCompanies")[0]["name"].get<std::string>(); };
  auto ids = lineIds();
  // A new company comes with lines of its own. The swap below needs at least two, so the test
  // stops here if they are missing.
  ASSERT_GE(ids.size(), 3u);

  // A new order is stored without an event: the page already shows it.
  std::swap(ids[0], ids[1]);
  OkCall("ReorderRequisites", Json::array({ids}));
  EXPECT_EQ(lineIds(), ids);

  RunOutside(booksFile, "UPDATE companies SET name = 'Бета'");
  EXPECT_EQ(name(), "Бета");

  // The copy was made before the rename from outside, so the first name must return.
  ASSERT_TRUE(store->ReplaceDatabases(panelCopy, booksCopy));
  EXPECT_EQ(name(), "Альфа");
}

// A table of single changes to one item among many, made through the program and behind its back.
struct ItemChange {
  const char* what;
  std::function<void()> make;
};

// The changes add up, since nothing is undone between them. The check after each one also leaves a
// freshly kept answer behind, against which the next change is made.
void ApplyEach(const std::vector<ItemChange>& changes, const std::function<void()>& check) {
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    check();
  }
}

// Thirty tracks with ten of them started, so each change touches one item while the others can be
// reused. A reused item that should have been remade shows as a difference from the new app's
// answer.
TEST_F(KeptListsTest, TrackStatesRemadeFromKeptItemsAreThoseReadAnew) {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 30; ++i) ids.push_back(NewTrack("Срок " + std::to_string(i)));
  // The remainder keeps the day to one digit, as the text already ends in 0: i = 8 gives
  // 2026-03-09 and i = 9 starts again at 2026-03-01.
  for (int i = 0; i < 10; ++i)
    OkCall("StartTrack", Json::array({ids[i], "2026-03-0" + std::to_string(1 + i % 9)}));
  const std::string file = paths->DBFile();
  // Run once before any change, so that the app already has a kept answer when the first one
  // comes.
  ExpectAsReadAnew("ListTrackStates");

  // Reads the whole track and sends it back with only the name changed, so that the save does not
  // drop its steps.
  const auto rename = [&](std::int64_t id, const std::string& name) {
    Json track = OkCall("GetTrack", Json::array({id}));
    track["name"] = name;
    OkCall("SaveTrack", Json::array({track}));
  };
  ApplyEach(
      {
          {"a step renamed from outside",
           [&] {
             // The statement writes to the steps table alone. The row of the track stays as it
             // was, yet the state of the track must be remade.
             RunOutside(file, "UPDATE steps SET title = 'Другой шаг' WHERE id = (SELECT min(id) FROM steps)");
           }},
          {"a plan date moved from outside",
           [&] {
             RunOutside(file,
                        "UPDATE cycle_steps SET plan_date = '2026-04-01' WHERE id = (SELECT min(id) FROM "
                        "cycle_steps)");
           }},
          {"an outcome added from outside",
           [&] {
             // The outcome is a new row in a table below the steps, so neither the track nor the
             // step it belongs to is written.
             RunOutside(file,
                        "INSERT INTO outcomes(step_id, label) VALUES((SELECT min(id) FROM steps), 'Иначе')");
           }},
          {"a reminder added from outside",
           [&] {
             RunOutside(file, "INSERT INTO reminders(step_id, n) VALUES((SELECT max(id) FROM steps), 3)");
           }},
          {"a cycle closed from outside",
           [&] {
             RunOutside(file,
                        "UPDATE track_cycles SET closed = 1 WHERE id = (SELECT max(id) FROM track_cycles)");
           }},
          {"a step completed",
           [&] {
             // ids[1] is one of the ten started tracks and so has an open cycle. The change before
             // closed the cycle with the highest id, not this one.
             OkCall("CompleteStep", Json::array({OpenCycle(ids[1]), 0, "2026-03-10", 0}));
           }},
          {"a track started",
           [&] {
             // ids[20] was not among the ten started above, so it can be started now.
             OkCall("StartTrack", Json::array({ids[20], "2026-03-10"}));
           }},
          {"a track renamed", [&] { rename(ids[25], "Переименован"); }},
          {"tracks reordered from outside",
           [&] { RunOutside(file, "UPDATE tracks SET sort_order = 100 - id"); }},
          {"a track deleted", [&] { OkCall("DeleteTrack", Json::array({ids[2]})); }},
          {"a track added", [&] { NewTrack("Новый"); }},
          // A restored file counts revisions from where the copy did: the same id and revision
          // may now mean another text.
          {"restored, then renamed as often as before",
           [&] {
             const std::string panelCopy = dir.file("data/panel-copy.db"),
                               booksCopy = dir.file("data/books-copy.db");
             ASSERT_TRUE(store->BackupTo(panelCopy, booksCopy));
             rename(ids[5], "До восстановления");
             // Reading here makes the app keep the state with the first new name. Without it there
             // would be no kept item for the restored data to be confused with.
             ExpectAsReadAnew("ListTrackStates");
             ASSERT_TRUE(store->ReplaceDatabases(panelCopy, booksCopy));
             // The track is renamed once after the copy on both paths. If its revision was 5 in
             // the copy, both names are stored under revision 6, so id and revision alone cannot
             // tell them apart.
             rename(ids[5], "После восстановления");
           }},
      },
      [&] { ExpectAsReadAnew("ListTrackStates"); });
  // The check after each change only shows that two answers agree. This one shows that the last
  // name was really stored and listed.
  const Json states = OkCall("ListTrackStates");
  EXPECT_TRUE(std::ranges::any_of(
      states, [](const Json& st) { return st["track"]["name"] == "После восстановления"; }));
}

// The counterpart for the book: twenty-five companies, with changes to a company, to its lines, to
// their order and to which company a line belongs to.
TEST_F(KeptListsTest, TheBookRemadeFromKeptCompaniesIsTheBookReadAnew) {
  for (int i = 0; i < 25; ++i) OkCall("AddCompany", Json::array({"Компания " + std::to_string(i)}));
  const std::string file = dir.file("data/requisites.db");
  // Each use asks for the list again, so the index is a position in the present order and not a
  // fixed company. After the reordering from outside, position 0 may be another company than
  // before.
  const auto company = [&](std::size_t at) { return OkCall("ListCompanies")[at]; };
  // The line is taken by value, so changing its text here leaves the caller's copy as it was. The
  // last change relies on that to save the same line twice.
  const auto save = [&](Json line, const std::string& value) {
    line["valueRu"] = value;
    OkCall("SaveRequisite", Json::array({line}));
  };
  ExpectAsReadAnew("ListCompanies");

  ApplyEach(
      {
          {"a value typed", [&] { save(company(3)["requisites"][1], "Значение"); }},
          {"a value changed from outside",
           [&] {
             RunOutside(
                 file,
                 "UPDATE requisites SET value_en = 'Value' WHERE id = (SELECT max(id) FROM requisites)");
           }},
          {"a line moved to another company from outside",
           [&] {
             // One write changes two companies: one loses the line and the next gains it. Both
             // must be remade, although only the new owner's id is left in the row.
             RunOutside(file,
                        "UPDATE requisites SET company_id = company_id + 1 WHERE id = (SELECT min(id) FROM "
                        "requisites)");
           }},
          {"a line added", [&] { OkCall("AddRequisite", Json::array({company(7)["id"]})); }},
          {"a line deleted",
           [&] { OkCall("DeleteRequisite", Json::array({company(8)["requisites"][2]["id"]})); }},
          {"lines reordered",
           [&] {
             std::vector<std::int64_t> order;
             // Copied into a variable of its own, since the list that company() returns is gone at
             // the end of the statement and the loop needs the lines to outlive it.
             const Json lines = company(9)["requisites"];
             for (const Json& line : lines) order.insert(order.begin(), line["id"].get<std::int64_t>());
             OkCall("ReorderRequisites", Json::array({order}));
           }},
          {"a company renamed",
           [&] {
             OkCall("RenameCompany", Json::array({company(10)["id"], "Новое имя"}));
           }},
          {"companies reordered from outside",
           [&] { RunOutside(file, "UPDATE companies SET sort_order = 100 - id"); }},
          {"a company deleted", [&] { OkCall("DeleteCompany", Json::array({company(0)["id"]})); }},
          {"a company added", [&] { OkCall("AddCompany", Json::array({"Новая"})); }},
          {"restored, then typed into as often as before",
           [&] {
             const std::string panelCopy = dir.file("data/panel-copy.db"),
                               booksCopy = dir.file("data/books-copy.db");
             // Read once, before the copy, and used for both saves, so they write to the same line
             // and differ only in the value.
             const Json line = company(3)["requisites"][1];
             ASSERT_TRUE(store->BackupTo(panelCopy, booksCopy));
             save(line, "До восстановления");
             // Makes the app keep the company with the first value before the file under it is
             // replaced by the copy.
             ExpectAsReadAnew("ListCompanies");
             ASSERT_TRUE(store->ReplaceDatabases(panelCopy, booksCopy));
             save(line, "После восстановления");
           }},
      },
      [&] { ExpectAsReadAnew("ListCompanies"); });
  // Proves that the second value was stored. The comparison in the table would also pass if both
  // answers lacked it.
  EXPECT_EQ(company(3)["requisites"][1]["valueRu"], "После восстановления");
}

}  // namespace
}  // namespace velmora::testing
