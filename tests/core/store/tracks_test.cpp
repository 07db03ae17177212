// Deadline tracks: saving, loading, deletion, and the cycles with their per-step rows.
#include <gtest/gtest.h>

#include "core/store/store.h"
#include "tests/core/store/store_fixture.h"

namespace velmora {
namespace {

using testing::At;

// Exercises the store's deadline tracks and their cycles through its own calls, then checks the
// result by reading back through the store and by counting rows in the tables. MakeStep and
// MakeTrack build filled records, so a test sets just the fields it is about; Save turns a refused
// save into a test failure, and Dump turns a stored track into text so that two states can be
// compared whole. The cycle tests save a track first, open cycles on its id and then plan, notify
// or complete steps by their ordinal. The JSON test at the end works on the same records without a
// store.
Step MakeStep(const std::string& title, std::vector<Reminder> reminders = {}, std::vector<Outcome> outcomes = {}) {
  Step s;
  s.Title = title;
  // Derived from the title, so steps with different titles also differ here and a mix-up between
  // them shows in a whole-track comparison.
  s.Descr = title + " подробно";
  s.DateMode = "computed";
  s.Anchor = "prev_plan";
  s.OffsetN = 3;
  s.OffsetUnit = "work_day";
  s.MoveOffHoliday = true;
  s.Reminders = std::move(reminders);
  s.Outcomes = std::move(outcomes);
  return s;
}

// Leaves ID and SortOrder at zero. A zero ID makes SaveTrackFull insert a new track; a test that
// wants an update sets the ID or starts from a loaded track.
Track MakeTrack(const std::string& name, std::vector<Step> steps, std::int64_t profile = 1) {
  Track t;
  t.ProfileID = profile;
  t.Name = name;
  t.Descr = "описание";
  t.Mode = "advanced";
  t.StartDate = "2026-03-02";
  t.RepeatOn = true;
  t.RepeatN = 3;
  t.RepeatUnit = "month";
  t.RepeatAnchor = "plan";
  t.NotifyTime = "09:30";
  t.Active = true;
  t.Steps = std::move(steps);
  return t;
}

class TracksTest : public testing::StoreTest {
 protected:
  // Takes the track by value because SaveTrackFull writes the new ID, the trimmed name and the
  // step ordinals into its argument; the caller's record stays as it was built. EXPECT is used
  // since gtest's ASSERT macros need a void function, so a failed save returns 0 and the test runs
  // on.
  std::int64_t Save(Track t) {
    auto id = store->SaveTrackFull(t);
    EXPECT_TRUE(id) << id.error().message;
    return id.value_or(0);
  }
  // A failed load gives the error text in angle brackets, which cannot equal a track's JSON, so a
  // comparison with a real dump fails and shows the reason.
  std::string Dump(std::int64_t id) {
    auto t = store->GetTrack(id);
    return t ? Json(*t).dump() : "<" + t.error().message + ">";
  }
};

TEST_F(TracksTest, SaveRefusesBlankNamesAndTracksWithoutStepsAndWritesNothing) {
  // The last name is a no-break space, which a trim that knows just ASCII blanks would let
  // through.
  for (const char* blank : {"", "   ", "\t \n", "\u00a0"}) {
    Track t = MakeTrack(blank, {MakeStep("Шаг")});
    auto r = store->SaveTrackFull(t);
    // Printed as JSON so that a failing tab or newline appears as a visible escape.
    ASSERT_FALSE(r) << Json(blank).dump();
    EXPECT_EQ(r.error().message, "название срока не может быть пустым");
  }
  Track noSteps = MakeTrack("Без шагов", {});
  auto r = store->SaveTrackFull(noSteps);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "добавьте хотя бы один шаг");
  // Tracks and steps are separate tables, so a refusal has to come before either is written.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tracks"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM steps"), 0);
}

TEST_F(TracksTest, InsertTrimsNameDefaultsNotifyTimeAndDatesTheRow) {
  Track t = MakeTrack("  Отчёт ОПЕРУ \t", {MakeStep("Первый"), MakeStep("Второй")});
  t.NotifyTime = "";
  // Both steps claim ordinal 5. The save numbers them by their place in the list, so they become 0
  // and 1 and the duplicate never reaches the table.
  t.Steps[0].Ord = 5;
  t.Steps[1].Ord = 5;
  t.SortOrder = 4;
  // Called directly and not through Save, which would work on a copy and hide the changes made to
  // t.
  auto id = store->SaveTrackFull(t);
  ASSERT_TRUE(id) << id.error().message;
  // The record is updated in place.
  EXPECT_EQ(t.ID, *id);
  EXPECT_EQ(t.Name, "Отчёт ОПЕРУ");
  EXPECT_EQ(t.NotifyTime, "13:00");
  EXPECT_EQ(t.Steps[0].Ord, 0);
  EXPECT_EQ(t.Steps[1].Ord, 1);

  auto loaded = store->GetTrack(*id);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->Name, "Отчёт ОПЕРУ");
  EXPECT_EQ(loaded->NotifyTime, "13:00");
  EXPECT_EQ(loaded->SortOrder, 4);
  // Nothing in the record carries a creation date, so the store has to supply it when it inserts
  // the row.
  EXPECT_EQ(Text("SELECT created_at FROM tracks WHERE id = " + std::to_string(*id)), "2026-03-10");
}

TEST_F(TracksTest, EveryFieldRoundTripsAndEmptyListsLoadAsEmptyArrays) {
  // One step has two entries in both lists and the other has none, so filled and empty lists are
  // loaded within the same track.
  Track t = MakeTrack("Полный", {MakeStep("С напоминаниями",
                                           {{0, "days_before", 2, "", true, "за два дня"},
                                            {0, "on_date", 0, "2026-04-01", false, "в дату"}},
                                           {{"Да", 1}, {"Нет", -1}}),
                                  MakeStep("Пустой")});
  // These lines move the second step away from MakeStep's values, so the flag is seen both true
  // and false and a column that is dropped on the way shows up.
  t.Steps[1].DateMode = "calendar";
  t.Steps[1].FixedDate = "2026-05-05";
  t.Steps[1].MoveOffHoliday = false;
  t.Active = false;
  auto id = store->SaveTrackFull(t);
  ASSERT_TRUE(id) << id.error().message;

  auto loaded = store->GetTrack(*id);
  ASSERT_TRUE(loaded) << loaded.error().message;
  // Reminder ids come from the database; everything else is as saved.
  ASSERT_EQ(loaded->Steps.size(), 2u);
  ASSERT_EQ(loaded->Steps[0].Reminders.size(), 2u);
  EXPECT_GT(loaded->Steps[0].Reminders[0].ID, 0);
  // Ids rise in list order, which shows that the reminders were inserted and loaded in the order
  // given.
  EXPECT_GT(loaded->Steps[0].Reminders[1].ID, loaded->Steps[0].Reminders[0].ID);
  t.Steps[0].Reminders[0].ID = loaded->Steps[0].Reminders[0].ID;
  t.Steps[0].Reminders[1].ID = loaded->Steps[0].Reminders[1].ID;
  // Comparing the dumps covers every field of the JSON form at once, including the ID and ordinals
  // that the save wrote into t.
  EXPECT_EQ(Json(*loaded).dump(), Json(t).dump());

  const Json j = Json(*loaded);
  // Compared with an empty array because a null would also count as empty; whoever reads the JSON
  // can then loop over the lists without a null check.
  EXPECT_EQ(j["steps"][1]["reminders"], Json::array());
  EXPECT_EQ(j["steps"][1]["outcomes"], Json::array());
}

TEST_F(TracksTest, SavingAgainKeepsIdentityAndRewritesStepsRemindersAndOutcomes) {
  Track t = MakeTrack("Срок", {MakeStep("A", {{0, "days_before", 1, "", false, "a"}}, {{"далее", 1}}),
                               MakeStep("B", {{0, "daily_until", 0, "", false, "b"}})});
  const auto id = Save(t);
  auto first = store->GetTrack(id);
  ASSERT_TRUE(first);
  // Kept to show below that a save replaces reminder rows and does not update them.
  const auto oldReminderA = first->Steps[0].Reminders[0].ID;

  // Moves the clock on, so an update that wrote the creation date again would be caught.
  clock.Set(At(2026, 6, 1, 10, 0));
  // The loaded copy carries the stored ID, and that makes the next save an update.
  Track edit = *first;
  edit.Name = " Срок изменён ";
  edit.ProfileID = 77;  // the owner never changes through a save
  edit.SortOrder = 9;   // nor does the position
  // After the swap and the append the list reads B, A, C, while B still carries ordinal 1 and A
  // carries 0. The expected ordinals 0, 1, 2 therefore come from the list position and not from
  // the field.
  std::swap(edit.Steps[0], edit.Steps[1]);
  edit.Steps.push_back(MakeStep("C"));
  ASSERT_EQ(store->SaveTrackFull(edit).value_or(0), id);

  auto second = store->GetTrack(id);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->Name, "Срок изменён");
  EXPECT_EQ(second->ProfileID, 1);
  EXPECT_EQ(second->SortOrder, 0);
  EXPECT_EQ(Text("SELECT created_at FROM tracks WHERE id = " + std::to_string(id)), "2026-03-10");
  ASSERT_EQ(second->Steps.size(), 3u);
  EXPECT_EQ(second->Steps[0].Title, "B");
  EXPECT_EQ(second->Steps[1].Title, "A");
  EXPECT_EQ(second->Steps[2].Title, "C");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(second->Steps[static_cast<std::size_t>(i)].Ord, i);
  ASSERT_EQ(second->Steps[1].Reminders.size(), 1u);
  // The reminder has a new id although its content is the same, so code must not hold on to a
  // reminder id across a save of its track.
  EXPECT_NE(second->Steps[1].Reminders[0].ID, oldReminderA);
  EXPECT_EQ(second->Steps[1].Outcomes.size(), 1u);
  // No rows of the first save are left behind.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM steps"), 3);
  // One reminder of A and one of B; C has none. Rows left over from the first save would make it
  // 4.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM reminders"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM outcomes"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM reminders WHERE id = " + std::to_string(oldReminderA)), 0);
}

TEST_F(TracksTest, UnknownIdsAreReportedAndAnUpdateOfOneWritesNoOrphanSteps) {
  auto missing = store->GetTrack(42);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "срок 42 не найден");

  // The step has a reminder and an outcome so that each of the four tables would gain a row if the
  // children were written despite the unknown track.
  Track ghost = MakeTrack("Призрак", {MakeStep("Шаг", {{0, "on_date", 0, "2026-01-01", false, "x"}}, {{"ok", -1}})});
  // A nonzero ID selects the update path. With no such row the save has to fail and must not fall
  // back to an insert.
  ghost.ID = 42;
  auto saved = store->SaveTrackFull(ghost);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "срок 42 не найден");
  for (const char* table : {"tracks", "steps", "reminders", "outcomes"})
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

TEST_F(TracksTest, ListingsOrderTracksAndKeepEachTracksOwnSteps) {
  auto other = store->AddProfile("Второй");
  ASSERT_TRUE(other);
  // Saved first but given position 2 while the others stay at 0, so ordering by id and ordering by
  // position give different lists.
  Track late = MakeTrack("поздний", {MakeStep("l0"), MakeStep("l1")});
  late.SortOrder = 2;
  const auto idLate = Save(late);
  const auto idA = Save(MakeTrack("a", {MakeStep("a0", {{0, "days_before", 1, "", false, "ra"}}, {{"oa", -1}})}));
  const auto idOther = Save(MakeTrack("чужой", {MakeStep("o0")}, *other));
  const auto idB = Save(MakeTrack("b", {MakeStep("b0"), MakeStep("b1", {{0, "days_before", 2, "", true, "rb"}})}));
  // A step row of a track that no longer exists must not surface anywhere.
  Exec("INSERT INTO steps(track_id, ord, title) VALUES(999, 0, 'сирота')");

  // Ordered by position, then by id: a and b share position 0 and come in the order they were
  // saved, and the late track with 2 comes last.
  auto mine = store->ListTracks(1);
  ASSERT_TRUE(mine) << mine.error().message;
  ASSERT_EQ(mine->size(), 3u);
  EXPECT_EQ((*mine)[0].ID, idA);
  EXPECT_EQ((*mine)[1].ID, idB);
  EXPECT_EQ((*mine)[2].ID, idLate);

  // Across profiles the order is by id alone, so the late track comes first in spite of its
  // position 2.
  auto all = store->ListAllTracks();
  ASSERT_TRUE(all) << all.error().message;
  ASSERT_EQ(all->size(), 4u);
  const std::vector<std::int64_t> ids = {(*all)[0].ID, (*all)[1].ID, (*all)[2].ID, (*all)[3].ID};
  EXPECT_EQ(ids, (std::vector<std::int64_t>{idLate, idA, idOther, idB}));
  // Each track carries exactly what GetTrack gives for it.
  for (const Track& t : *all) EXPECT_EQ(Json(t).dump(), Dump(t.ID)) << t.Name;
  // Checked against literal texts as well, because the dump comparison would still pass if both
  // ways of loading made the same mistake.
  EXPECT_EQ((*all)[3].Steps[1].Reminders[0].Text, "rb");
  EXPECT_EQ((*all)[1].Steps[0].Outcomes[0].Label, "oa");

  // A profile id that was never handed out gives an empty list and no error.
  auto none = store->ListTracks(*other + 100);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(TracksTest, DeleteRemovesTheTrackWithItsCyclesButKeepsItsJournal) {
  const auto gone = Save(MakeTrack("удаляемый", {MakeStep("s", {{0, "days_before", 1, "", false, "r"}}, {{"o", -1}})}));
  const auto kept = Save(MakeTrack("остаётся", {MakeStep("s", {{0, "days_before", 1, "", false, "r"}}, {{"o", -1}})}));
  // Both tracks get identical content, one row per table, so after one deletion exactly one row
  // must remain in each.
  for (auto id : {gone, kept}) {
    auto cycle = store->NewTrackCycle(id, "2026-03-10");
    ASSERT_TRUE(cycle);
    ASSERT_TRUE(store->UpsertCycleStepPlan(*cycle, 0, "2026-03-13"));
    ASSERT_TRUE(store->AddJournal(1, id, "имя", "step_done:s", "2026-03-10"));
  }
  const std::string keptBefore = Dump(kept);

  ASSERT_TRUE(store->DeleteTrack(gone));
  EXPECT_EQ(store->GetTrack(gone).error().message, "срок " + std::to_string(gone) + " не найден");
  for (const char* table : {"tracks", "steps", "reminders", "outcomes", "track_cycles", "cycle_steps"})
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + table), 1) << table;
  // The journal row refers to the track by rule_id and outlives it, so a reader of the journal
  // cannot count on the track still being there.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM journal WHERE rule_id = " + std::to_string(gone)), 1);
  EXPECT_EQ(Dump(kept), keptBefore);
  EXPECT_TRUE(store->DeleteTrack(gone));  // already gone: nothing to do
}

// A statement that fails in the middle of a save must leave the stored track exactly as it
// was: the update of the row and the deletion of the old steps are rolled back too.
TEST_F(TracksTest, FailingStatementInsideSaveRollsBackEverything) {
  const auto id = Save(MakeTrack("исходный", {MakeStep("s0", {}, {{"o", -1}}), MakeStep("s1")}));
  const std::string before = Dump(id);
  // RAISE(ABORT) undoes just the statement that failed and leaves an open transaction open, so the
  // earlier statements are undone only if the save itself rolls back.
  Exec("CREATE TRIGGER fail_outcomes BEFORE INSERT ON outcomes BEGIN SELECT RAISE(ABORT, 'сбой записи'); END");

  auto edit = store->GetTrack(id);
  ASSERT_TRUE(edit);
  edit->Name = "изменённый";
  edit->Steps.push_back(MakeStep("s2", {{0, "days_before", 1, "", false, "r"}}, {{"новый", -1}}));
  auto r = store->SaveTrackFull(*edit);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "сбой записи");
  EXPECT_EQ(Dump(id), before);
  // Two steps are the stored ones; the edit had three.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM steps"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM reminders"), 0);

  Track fresh = MakeTrack("новый", {MakeStep("s", {}, {{"o", -1}})});
  auto inserted = store->SaveTrackFull(fresh);
  ASSERT_FALSE(inserted);
  // The ID has to stay 0 after a failed insert. Were it already set, a retry with the same record
  // would be taken as an update of a track that does not exist.
  EXPECT_EQ(fresh.ID, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM tracks"), 1);

  // The connection is usable again once the fault is gone.
  Exec("DROP TRIGGER fail_outcomes");
  EXPECT_TRUE(store->SaveTrackFull(*edit));
  EXPECT_EQ(store->GetTrack(id)->Steps.size(), 3u);
}

TEST_F(TracksTest, ActiveCycleIsTheNewestOpenOneAndNoneWhenAllAreClosed) {
  const auto a = Save(MakeTrack("a", {MakeStep("s")}));
  const auto b = Save(MakeTrack("b", {MakeStep("s")}));
  // The result has two layers: the outer one tells whether the query worked, the inner one whether
  // there is an open cycle. Having none is a normal answer.
  auto none = store->ActiveTrackCycle(a);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  // Track a gets c1 and c3 with a cycle of track b between them, so a has two open cycles at once
  // and the later one must win.
  const auto c1 = store->NewTrackCycle(a, "2026-01-12").value();
  const auto c2 = store->NewTrackCycle(b, "2026-02-02").value();
  const auto c3 = store->NewTrackCycle(a, "2026-03-02").value();
  // The store takes the ordinal as given: track a has a single step, yet 2 is stored and read
  // back.
  ASSERT_TRUE(store->SetCycleCurOrd(c3, 2));

  auto active = store->ActiveTrackCycle(a);
  ASSERT_TRUE(active && active->has_value());
  EXPECT_EQ((*active)->ID, c3);
  EXPECT_EQ((*active)->TrackID, a);
  EXPECT_EQ((*active)->StartedOn, "2026-03-02");
  EXPECT_EQ((*active)->CurOrd, 2);
  EXPECT_FALSE((*active)->Closed);

  ASSERT_TRUE(store->CloseTrackCycle(c1));
  const auto open = store->ListActiveTrackCycles();
  ASSERT_TRUE(open);
  // With c1 closed, c2 and c3 remain, listed in the order they were opened across both tracks.
  ASSERT_EQ(open->size(), 2u);
  EXPECT_EQ((*open)[0].ID, c2);
  EXPECT_EQ((*open)[1].ID, c3);

  ASSERT_TRUE(store->CloseTrackCycle(c3));
  auto closed = store->ActiveTrackCycle(a);
  ASSERT_TRUE(closed) << closed.error().message;
  // Track b's c2 is still open here and must not be offered for track a.
  EXPECT_FALSE(closed->has_value());
}

TEST_F(TracksTest, CycleStepRowsKeepCompletionAcrossReplanning) {
  const auto track = Save(MakeTrack("t", {MakeStep("s0"), MakeStep("s1")}));
  const auto cycle = store->NewTrackCycle(track, "2026-03-02").value();
  const auto closedCycle = store->NewTrackCycle(track, "2026-01-12").value();

  auto missing = store->GetCycleStep(cycle, 0);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  // Updates of a row that does not exist change nothing and are no error.
  EXPECT_TRUE(store->MarkCycleStepDone(cycle, 0, "2026-03-03"));
  EXPECT_TRUE(store->SetCycleStepNotified(cycle, 0, "2026-03-03"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM cycle_steps"), 0);

  // Step 1 is planned before step 0, so the list below shows ordering by ordinal and not by
  // insertion.
  ASSERT_TRUE(store->UpsertCycleStepPlan(cycle, 1, "2026-03-10"));
  ASSERT_TRUE(store->UpsertCycleStepPlan(cycle, 0, "2026-03-05"));
  ASSERT_TRUE(store->UpsertCycleStepPlan(closedCycle, 0, "2026-01-15"));
  ASSERT_TRUE(store->SetCycleStepNotified(cycle, 0, "2026-03-04"));
  ASSERT_TRUE(store->MarkCycleStepDone(cycle, 0, "2026-03-04"));
  // The second plan for step 0 comes after the notification and the completion. It may change the
  // plan date alone; an upsert that replaced the whole row would lose the done flag and both other
  // dates.
  ASSERT_TRUE(store->UpsertCycleStepPlan(cycle, 0, "2026-03-06"));
  ASSERT_TRUE(store->CloseTrackCycle(closedCycle));

  auto row = store->GetCycleStep(cycle, 0);
  ASSERT_TRUE(row && row->has_value());
  EXPECT_EQ((*row)->CycleID, cycle);
  EXPECT_EQ((*row)->Ord, 0);
  EXPECT_EQ((*row)->PlanDate, "2026-03-06");
  EXPECT_TRUE((*row)->Done);
  EXPECT_EQ((*row)->ActualDate, "2026-03-04");
  EXPECT_EQ((*row)->LastNotified, "2026-03-04");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM cycle_steps WHERE cycle_id = " + std::to_string(cycle)), 2);

  auto open = store->ListOpenCycleSteps();
  ASSERT_TRUE(open) << open.error().message;
  // Open describes the cycle and not the step: step 0 is done and still listed, while the row of
  // the closed cycle is gone.
  ASSERT_EQ(open->size(), 2u);
  EXPECT_EQ((*open)[0].Ord, 0);
  EXPECT_EQ((*open)[1].Ord, 1);
  EXPECT_EQ((*open)[1].PlanDate, "2026-03-10");
  EXPECT_FALSE((*open)[1].Done);
  for (const auto& cs : *open) EXPECT_EQ(cs.CycleID, cycle);
}

TEST(TrackJsonTest, RoundTripKeepsEveryFieldWithKeysInTableOrder) {
  Track t = MakeTrack("Срок", {MakeStep("Шаг", {{7, "daily_until", 2, "", true, "текст"}}, {{"Да", 1}})});
  t.ID = 5;
  t.SortOrder = 3;
  const Json j = t;

  // Collects the keys in iteration order, so an object type that sorts its keys alphabetically
  // would fail the comparisons below.
  auto keys = [](const Json& obj) {
    std::vector<std::string> out;
    for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
    return out;
  };
  EXPECT_EQ(keys(j), (std::vector<std::string>{"id", "profileId", "name", "descr", "mode", "startDate", "repeatOn",
                                               "repeatN", "repeatUnit", "repeatAnchor", "notifyTime", "active",
                                               "sortOrder", "steps"}));
  EXPECT_EQ(keys(j["steps"][0]),
            (std::vector<std::string>{"ord", "title", "descr", "dateMode", "fixedDate", "anchor", "offsetN",
                                      "offsetUnit", "moveOffHoliday", "reminders", "outcomes"}));
  EXPECT_EQ(keys(j["steps"][0]["reminders"][0]),
            (std::vector<std::string>{"id", "kind", "n", "onDate", "useWorkdays", "text"}));
  EXPECT_EQ(keys(j["steps"][0]["outcomes"][0]), (std::vector<std::string>{"label", "nextOrd"}));
  // A boolean and a number are different JSON types, so a 1 in this place would not be equal.
  EXPECT_EQ(j["repeatOn"], true);

  // Goes through text and back, so the parser is tested together with the field mapping.
  auto back = Decode<Track>(ParseJson(j.dump()).value());
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(Json(*back), j);

  // A page that sends null lists or leaves keys out gets empty lists and zero values.
  auto sparse = Decode<Track>(ParseJson(R"({"name":"x","steps":[{"title":"s","reminders":null}]})").value());
  ASSERT_TRUE(sparse) << sparse.error().message;
  EXPECT_EQ(Json(*sparse)["steps"][0]["reminders"], Json::array());
  EXPECT_EQ(Json(*sparse)["steps"][0]["outcomes"], Json::array());
  // A value of the wrong type is an error, unlike a null list or a left-out key, which are filled
  // in.
  auto wrong = Decode<Track>(ParseJson(R"({"steps":[{"offsetN":"три"}]})").value());
  EXPECT_FALSE(wrong);
}

}  // namespace
}  // namespace velmora
