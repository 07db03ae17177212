// The operation table as the page sees it: names, argument decoding, result encoding and the
// errors of a call that cannot be made.

#include <gtest/gtest.h>

#include <set>

#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

using DispatchTest = AppTest;

// The catalogue the page's app() object is built from, in its order.
const std::vector<std::string>& Catalogue() {
  // Built on the first call and then shared by reference. The order of the names matters, since
  // the list is compared as a whole vector.
  static const std::vector<std::string> names{
      "GetProfiles", "AddProfile", "RenameProfile", "DeleteProfile", "SwitchProfile", "GetConfig", "ReloadConfig",
      "OpenConfigFile", "ListTiles", "AddTile", "UpdateTile", "DeleteTile", "OpenTile", "ListScripts", "RunScript",
      "OpenScriptsDir", "PickFolder", "PickProgram", "OpenAppLocation", "ListTemplates", "AddTemplates",
      "RenameTemplate", "DeleteTemplate", "OpenTemplate", "CopyTemplateToDesktop", "CopyTemplateToClipboard",
      "TemplatesFolderURI", "ValidateNumber", "EgrulOpen", "ListOrgOpen", "FsspOpen", "CourtsOpen", "BankruptcyOpen",
      "ScreeningCheck", "ScreeningRecordCheck", "ScreeningDecide", "ScreeningJournal", "ExportScreeningJournal",
      "ScreeningLists", "ImportScreeningFile", "ImportScreeningData", "ListWatchedClients", "WatchClient",
      "DeleteWatchedClient", "ImportWatchedClients", "ImportWatchedClientsData", "BatchCheckFile", "BatchCheckData",
      "GetSettings",
      "SaveSettings", "SetTabOrder", "CheckUpdate", "ListJournal", "ExportJournalCSV", "ListTrackStates", "GetTrack",
      "SaveTrack", "DeleteTrack", "StartTrack", "StopTrack", "CompleteStep", "PreviewTrack", "CalendarMonth",
      "CalendarInfo", "UpdateCalendarNow", "PreviewCalendarFile", "ImportCalendarFile", "PreviewCalendarText",
      "ImportCalendarText", "SetDayMark", "ClearDayMarks", "TracksIcs", "ExportTracksIcs", "ListReminders", "SaveReminder", "DeleteReminder",
      "GetActiveNotifications", "DismissNotification", "ShowPanel", "HidePanel", "TogglePanel", "IsCollapsed",
      "SetPinned", "SetDragging", "EnterNotifyMode", "UpdateNotifyHeight", "CloseNotifyWindow", "QuitApp",
      "GetMonitors", "CopyToClipboard", "CopySecretToClipboard", "ReadClipboard", "ListDocs", "SaveDoc", "SetDocReceived", "DeleteDoc",
      "SetDocChecklist", "ListNotes", "SearchNotes", "GetNote", "AddNote", "SaveNote", "DeleteNote", "ListCompanies",
      "AddCompany", "RenameCompany", "DeleteCompany", "AddRequisite", "AddSection", "MoveRequisite",
      "ReorderRequisites", "SaveRequisite", "DeleteRequisite", "ListVault", "SaveVaultEntry", "DeleteVaultEntry",
      "MoveVaultEntry", "VaultLockEnabled", "SetVaultPassword", "CheckVaultPassword", "UnlockVault", "DisableVaultLock",
      "ResetVault",
      "BackupNow", "ListBackups", "RestoreBackup", "ExportBackup", "ImportBackup"};
  return names;
}

TEST_F(DispatchTest, EveryOperationOfTheCatalogueIsBoundInItsOrder) {
  // The count is a second guard on the list itself: adding or removing an operation means changing
  // this number as well as the name at its place.
  ASSERT_EQ(Catalogue().size(), 128u);
  EXPECT_EQ(app->OperationNames(), Catalogue());
}

// Names match by exact case, so "getprofiles" is unknown although "GetProfiles" exists. The error
// repeats the name as it was given, and for an empty name it ends after the colon and space.
TEST_F(DispatchTest, UnknownNamesAreRejected) {
  EXPECT_EQ(ErrCall("NoSuchThing"), "неизвестная операция: NoSuchThing");
  EXPECT_EQ(ErrCall(""), "неизвестная операция: ");
  EXPECT_EQ(ErrCall("getprofiles"), "неизвестная операция: getprofiles");
}

// Each case must fail with its exact message, and the store and the event sink are checked
// afterwards to show that none of the calls had an effect.
TEST_F(DispatchTest, BadArgumentsFailBeforeAnythingChanges) {
  struct Case {
    const char* op;
    // A whole Json value and not a list of arguments, so that a case can also pass something that
    // is not an array, as the GetProfiles one does.
    Json args;
    std::string error;
  };
  // Arguments are numbered from 1 in the messages, and a bad field inside an object adds its key,
  // as in "steps:". A fraction such as 1.5 is refused where a whole number is wanted and is not
  // rounded. 99999999999 is a whole number but is past 2147483647, the top of a 32-bit integer, so
  // it gets the range error and not the type error.
  const std::vector<Case> cases{
      {"AddProfile", Json::array(), "неверное число аргументов: ожидается 1, получено 0"},
      {"AddProfile", Json::array({"А", "Б"}), "неверное число аргументов: ожидается 1, получено 2"},
      {"AddProfile", Json::array({42}), "аргумент 1: ожидается строка, получено: number"},
      {"RenameProfile", Json::array({"1", "Новое имя"}), "аргумент 1: ожидается целое число, получено: string"},
      {"RenameProfile", Json::array({1.5, "Новое имя"}), "аргумент 1: ожидается целое число, получено: number"},
      {"SetPinned", Json::array({1}), "аргумент 1: ожидается логическое значение, получено: number"},
      {"SaveTrack", Json::array({"срок"}), "аргумент 1: ожидается объект, получено: string"},
      {"SaveTrack", Json::array({Json{{"name", "Срок"}, {"steps", "много"}}}),
       "аргумент 1: steps: ожидается список, получено: string"},
      {"CompleteStep", Json::array({1, 0, "2026-03-10", "первый"}),
       "аргумент 4: ожидается целое число, получено: string"},
      {"EnterNotifyMode", Json::array({99999999999LL}), "аргумент 1: число вне допустимого диапазона"},
      {"GetProfiles", Json::object(), "аргументы операции должны быть списком"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrCall(c.op, c.args), c.error) << c.op << " " << c.args.dump();
  }
  // No event was sent by the refused calls. The store still has its one profile under its first
  // name, so the RenameProfile cases did not reach it, and no track was saved.
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(store->ListProfiles()->size(), 1u);
  EXPECT_EQ(store->ProfileName(1), "Основной");
  EXPECT_TRUE(store->ListTracks(1)->empty());
}

// Missing input is not a decoding error: an absent key, a null object and a null flag all decode
// to the empty value of their type, and the operation itself then decides whether that will do.
TEST_F(DispatchTest, NullArgumentsAndMissingKeysTakeZeroValues) {
  // A track without a name reaches the store's own validation, not a decoding error.
  EXPECT_EQ(ErrCall("SaveTrack", Json::array({Json::object()})), "название срока не может быть пустым");
  // null in place of the whole object ends in the same error as an object without keys.
  EXPECT_EQ(ErrCall("SaveTrack", Json::array({nullptr})), "название срока не может быть пустым");
  // null for a flag is false.
  OkCall("SetPinned", Json::array({nullptr}));
}

// Checks the shape of the results: the page can loop over a list without testing for null first.
TEST_F(DispatchTest, ResultsAreEncodedAsThePageExpects) {
  // Lists are [] when empty, never null; an operation without a result gives null.
  EXPECT_EQ(OkCall("ListTrackStates"), Json::array());
  EXPECT_EQ(OkCall("ListReminders"), Json::array());
  EXPECT_EQ(OkCall("ListJournal"), Json::array());
  EXPECT_EQ(OkCall("GetActiveNotifications"), Json::array());
  // There is no month 13, and the answer is an empty list, not an error.
  EXPECT_EQ(OkCall("CalendarMonth", Json::array({2026, 13})), Json::array());
  EXPECT_EQ(OkCall("HidePanel"), Json(nullptr));
  // Asked after the HidePanel above, so the panel is collapsed at this point.
  EXPECT_EQ(OkCall("IsCollapsed"), Json(true));
  // Both sides are parsed Json, so the comparison does not depend on the order of the keys.
  EXPECT_EQ(OkCall("GetProfiles"), Json::parse(R"({"profiles":[{"id":1,"name":"Основной"}],"currentId":1})"));
  const Json month = OkCall("CalendarMonth", Json::array({2026, 3}));
  // March has 31 days. The size is asserted first because the next line indexes the list.
  ASSERT_EQ(month.size(), 31u);
  // Index 8 is day 9, a Monday. It is a holiday without being a weekend, so this one day shows
  // that the flags are set apart from each other.
  EXPECT_EQ(month[8], Json::parse(R"({"day":9,"work":false,"weekend":false,"holiday":true,"known":true})"));
}

}  // namespace
}  // namespace velmora::testing
