// Profile operations: the current profile in memory and in the store, their events, and the
// clean-up of a deleted profile's template files and queued notes.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/app/profiles.h"
#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using ProfilesTest = AppTest;

// One id has to agree in four places: the call's result, the event payload, the store's
// "current_profile" key, which holds it as decimal text, and the currentId of GetProfiles. The
// padded name is stored trimmed.
TEST_F(ProfilesTest, AddProfileCreatesRemembersAndSwitches) {
  const Json id = OkCall("AddProfile", Json::array({"  Второй  "}));
  ASSERT_TRUE(id.is_number_integer());
  const auto events = sink.Take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "profile:changed");
  EXPECT_EQ(events[0].payload, Json::array({id}));
  EXPECT_EQ(store->ProfileName(id.get<std::int64_t>()), "Второй");
  EXPECT_EQ(*store->GetKV("current_profile"), std::to_string(id.get<std::int64_t>()));
  EXPECT_EQ(OkCall("GetProfiles")["currentId"], id);

  // A new record of the page now lands in the new profile.
  const std::int64_t track = NewTrack("Срок второго");
  EXPECT_EQ(store->GetTrack(track)->ProfileID, id.get<std::int64_t>());
}

// The store holds just profile 1 here, so 77 names nothing and deleting 1 is the last-profile
// case. The current profile must still be 1 after all three refusals.
TEST_F(ProfilesTest, FailedChangesSendNothing) {
  EXPECT_EQ(ErrCall("AddProfile", Json::array({"   "})), "название профиля не может быть пустым");
  EXPECT_EQ(ErrCall("SwitchProfile", Json::array({77})), "профиль не найден");
  EXPECT_EQ(ErrCall("DeleteProfile", Json::array({1})), "нельзя удалить последний профиль");
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(app->context().currentProfile(), 1);
}

TEST_F(ProfilesTest, RenameSendsNoEvent) {
  OkCall("RenameProfile", Json::array({1, " Рабочий "}));
  EXPECT_EQ(store->ProfileName(1), "Рабочий");
  EXPECT_TRUE(sink.Take().empty());
}

// AddProfile has already made the second profile current, so no SwitchProfile is needed before the
// deletion. The fall back to id 1 must show in the event, in memory and in the store.
TEST_F(ProfilesTest, DeletingTheCurrentProfileSwitchesToTheFirst) {
  const auto second = OkCall("AddProfile", Json::array({"Второй"})).get<std::int64_t>();
  // Drops the profile:changed that AddProfile sent, so that the count below covers the deletion
  // alone.
  sink.Take();
  OkCall("DeleteProfile", Json::array({second}));
  const auto events = sink.Take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "profile:changed");
  EXPECT_EQ(events[0].payload, Json::array({1}));
  EXPECT_EQ(app->context().currentProfile(), 1);
  EXPECT_EQ(*store->GetKV("current_profile"), "1");
}

// The deleted profile's cards must leave the screen: the queue follows the switch.
TEST_F(ProfilesTest, DeletingTheCurrentProfileWithNotesSendsTheQueueAfterTheSwitch) {
  const auto second = OkCall("AddProfile", Json::array({"Второй"})).get<std::int64_t>();
  // The last argument of Note ties the card to a profile: cycle 5 belongs to profile 1 and cycle 6
  // to the profile about to go, so cycle 5 is the one that must stay queued.
  app->notifications().addNotifs({Note(5, 1, "своя", 1), Note(6, 2, "чужая", second)});
  sink.Take();

  OkCall("DeleteProfile", Json::array({second}));
  const auto events = sink.Take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "profile:changed");
  EXPECT_EQ(events[0].payload, Json::array({1}));
  EXPECT_EQ(events[1].name, "notify:changed");
  // The first of the two payload elements is the list of cards. The sizes are asserted, not just
  // expected, so a short array ends the test before it is indexed.
  ASSERT_EQ(events[1].payload.size(), 2u);
  ASSERT_EQ(events[1].payload[0].size(), 1u);
  EXPECT_EQ(events[1].payload[0][0]["cycleId"], 5);
}

TEST_F(ProfilesTest, DeletingAnotherProfileSendsTheQueueWithoutItsNotes) {
  const auto second = OkCall("AddProfile", Json::array({"Второй"})).get<std::int64_t>();
  // Going back to profile 1 makes the deletion concern a profile that is not current, which is why
  // notify:changed is expected below without a profile:changed before it.
  OkCall("SwitchProfile", Json::array({1}));
  app->notifications().addNotifs({Note(5, 1, "своя", 1), Note(6, 2, "чужая", second)});
  sink.Take();

  OkCall("DeleteProfile", Json::array({second}));
  const auto events = sink.Take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "notify:changed");
  ASSERT_EQ(events[0].payload.size(), 2u);
  ASSERT_EQ(events[0].payload[0].size(), 1u);
  EXPECT_EQ(events[0].payload[0][0]["cycleId"], 5);
  EXPECT_EQ(app->context().currentProfile(), 1);
}

TEST_F(ProfilesTest, DeleteRemovesTheProfilesTemplateFilesOnly) {
  const auto second = OkCall("AddProfile", Json::array({"Второй"})).get<std::int64_t>();
  const fs::path templates = paths->TemplatesDir();
  // A path built from a u8 literal is read as UTF-8, while a plain literal would go through the
  // platform's narrow encoding and could name another file on Windows.
  WriteFile(templates / u8"договор.docx", "x");
  WriteFile(templates / u8"анкета.xlsx", "x");
  // The damaged row below points at this name through two parent steps; the file must survive the
  // deletion.
  WriteFile(dir.path() / "outside.txt", "keep");
  ASSERT_TRUE(store->AddTemplate(second, "договор.docx", "договор.docx"));
  // The control: a template of profile 1 in the same folder, which must outlive the other
  // profile's file.
  ASSERT_TRUE(store->AddTemplate(1, "анкета.xlsx", "анкета.xlsx"));
  // A damaged row must not reach outside the templates folder.
  ASSERT_TRUE(store->AddTemplate(second, "x", "../../outside.txt"));

  OkCall("DeleteProfile", Json::array({second}));
  EXPECT_FALSE(fs::exists(templates / u8"договор.docx"));
  EXPECT_TRUE(fs::exists(templates / u8"анкета.xlsx"));
  EXPECT_TRUE(fs::exists(dir.path() / "outside.txt"));
}

TEST_F(ProfilesTest, CurrentProfileIsTakenFromTheStoreAtConstruction) {
  ASSERT_TRUE(store->AddProfile("Второй"));  // id 2
  struct Case {
    const char* stored;
    std::int64_t expected;
  };
  // Only "2" is accepted as it stands: 7 has no profile, "2x" has a tail, "-2" is negative and "
  // 2" starts with a blank. Such values give profile 1 and no error.
  for (const Case& c : {Case{"2", 2}, Case{"", 1}, Case{"7", 1}, Case{"2x", 1}, Case{"-2", 1}, Case{" 2", 1}}) {
    ASSERT_TRUE(store->SetKV("current_profile", c.stored));
    EXPECT_EQ(loadCurrentProfile(*store), c.expected) << "stored " << c.stored;
  }
  ASSERT_TRUE(store->SetKV("current_profile", "2"));
  // The key is set before the App is built again, since an App already running would keep the
  // profile it holds in memory.
  MakeApp();
  EXPECT_EQ(OkCall("GetProfiles")["currentId"], 2);
}

TEST_F(ProfilesTest, EventsBeforeAttachAreDroppedButTheWorkIsDone) {
  MakeApp(/*attach=*/false);
  const auto id = OkCall("AddProfile", Json::array({"Тихий"})).get<std::int64_t>();
  EXPECT_EQ(app->context().currentProfile(), id);
  app->Attach(&sink);
  // Attaching replays nothing: the profile:changed of the earlier AddProfile is gone for good, and
  // the SwitchProfile that follows is the first change the sink hears of.
  EXPECT_TRUE(sink.Take().empty());
  OkCall("SwitchProfile", Json::array({1}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"profile:changed"});
}

}  // namespace
}  // namespace velmora::testing
