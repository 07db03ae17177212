// The records of the documents tab, the notepad, the requisites book and the vault as the
// page reaches them: the current profile, the events after each change and none after a
// failure.

#include <gtest/gtest.h>

#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

using RecordsTest = AppTest;

// Builds a record as the page sends it. An id of 0 makes SaveDoc create a record; profileId is a
// mere claim, which SaveDoc has to override with the current profile. The line break in descr
// makes each save carry text of more than one line.
Json DocJson(std::int64_t id, const std::string& title, const std::string& date, std::int64_t profileId = 0) {
  return Json{{"id", id}, {"profileId", profileId}, {"requestDate", date}, {"title", title}, {"descr", "строка 1\nстрока 2"}};
}

// ---- awaited documents ----

TEST_F(RecordsTest, SaveDocCreatesInTheCurrentProfileAndKeepsAnExistingOnesProfile) {
  const auto second = OkCall("AddProfile", Json::array({"Второй"})).get<std::int64_t>();
  sink.Take();
  // The record claims profile 1 while the second profile is current, so finding it under the
  // second shows that the claim was ignored. The title also arrives padded and must come back
  // trimmed.
  OkCall("SaveDoc", Json::array({DocJson(0, " Запрос в банк ", "2026-03-01", 1)}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"docs:changed"});
  Json docs = OkCall("ListDocs");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["profileId"], second);
  EXPECT_EQ(docs[0]["title"], "Запрос в банк");
  EXPECT_EQ(docs[0]["checklist"], Json::array());

  // An existing record keeps its profile whatever the record names.
  Json edited = docs[0];
  edited["profileId"] = 1;
  edited["title"] = "Запрос в банк (повторный)";
  OkCall("SaveDoc", Json::array({edited}));
  docs = OkCall("ListDocs");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["profileId"], second);
  EXPECT_EQ(docs[0]["title"], "Запрос в банк (повторный)");
}

// Both records have id 0, so a list that is still empty shows that nothing was created before the
// refusal.
TEST_F(RecordsTest, SaveDocRefusalsSendNothing) {
  EXPECT_EQ(ErrCall("SaveDoc", Json::array({DocJson(0, "   ", "2026-03-01")})), "наименование записи не может быть пустым");
  EXPECT_EQ(ErrCall("SaveDoc", Json::array({DocJson(0, "Запрос", "")})), "укажите дату запроса");
  EXPECT_TRUE(OkCall("ListDocs").empty());
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(RecordsTest, ReceivedAndDeleteAnnounceChecklistDoesNot) {
  OkCall("SaveDoc", Json::array({DocJson(0, "Запрос", "2026-03-01")}));
  // The id comes from the list, as the test does not rely on SaveDoc returning one.
  const auto id = OkCall("ListDocs")[0]["id"].get<std::int64_t>();
  sink.Take();

  OkCall("SetDocReceived", Json::array({id, true}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"docs:changed"});
  // The call passes just an id and a flag, so the date recorded is supplied by the app and not by
  // the page.
  EXPECT_EQ(OkCall("ListDocs")[0]["receivedAt"], "2026-03-10");

  const Json checklist = Json::array({Json{{"text", "Выписка"}, {"done", true}}, Json{{"text", "Устав"}, {"done", false}}});
  OkCall("SetDocChecklist", Json::array({id, checklist}));
  // A checklist change is stored silently, unlike the received flag and the deletion around it.
  // The list is then compared whole, so the order of the items and their done marks must survive
  // too.
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(OkCall("ListDocs")[0]["checklist"], checklist);

  OkCall("DeleteDoc", Json::array({id}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"docs:changed"});
  EXPECT_TRUE(OkCall("ListDocs").empty());
}

// Each call has an argument of the wrong kind or lacks one: text for a record, no flag, text for a
// checklist, an id given as text. Only the failure is checked here, not its message.
TEST_F(RecordsTest, BadArgumentsChangeNothing) {
  EXPECT_FALSE(Call("SaveDoc", Json::array({"не запись"})));
  EXPECT_FALSE(Call("SetDocReceived", Json::array({1})));
  EXPECT_FALSE(Call("SetDocChecklist", Json::array({1, "x"})));
  EXPECT_FALSE(Call("MoveVaultEntry", Json::array({"1", 1})));
  EXPECT_TRUE(sink.Take().empty());
}

// ---- notepad ----

TEST_F(RecordsTest, NotesBelongToTheCurrentProfileAndSendNoEvents) {
  const auto id = OkCall("AddNote", Json::array({"   "})).get<std::int64_t>();
  // 2 << 20 is 2 * 1,048,576 = 2,097,152 bytes, so the note must pass through the call, the store
  // and the answer at a size of over two megabytes without being cut.
  const std::string content(2 << 20, 'z');
  OkCall("SaveNote", Json::array({id, " Контрагенты ", "ООО «Ромашка» — проверить\n" + content}));
  const Json note = OkCall("GetNote", Json::array({id}));
  EXPECT_EQ(note["title"], "Контрагенты");
  // Sizes are in bytes, and a Cyrillic letter takes two in UTF-8. The expected length is therefore
  // measured on the same literal instead of being counted in letters.
  EXPECT_EQ(note["content"].get<std::string>().size(), content.size() + std::string("ООО «Ромашка» — проверить\n").size());
  EXPECT_EQ(note["profileId"], 1);

  // The query is padded and in capitals, and the word stands in the content and not in the title.
  // The match thus shows trimming, Cyrillic case folding and a search through the body at once.
  const Json found = OkCall("SearchNotes", Json::array({"  РОМАШКА "}));
  ASSERT_EQ(found.size(), 1u);
  // A search result comes without its text; the content has to be fetched by id with GetNote.
  EXPECT_EQ(found[0]["content"], "");
  EXPECT_EQ(OkCall("ListNotes").size(), 1u);

  OkCall("AddProfile", Json::array({"Второй"}));
  // Drops the profile:changed of AddProfile. The check at the end of the test then speaks for the
  // note calls alone.
  sink.Take();
  EXPECT_TRUE(OkCall("ListNotes").empty());
  EXPECT_TRUE(OkCall("SearchNotes", Json::array({"ромашка"})).empty());
  // A note is reached by its id whatever profile it belongs to.
  EXPECT_EQ(OkCall("GetNote", Json::array({id}))["title"], "Контрагенты");
  // The deletion also goes by id: it succeeds while the second profile is current, although the
  // note belongs to profile 1.
  OkCall("DeleteNote", Json::array({id}));
  EXPECT_FALSE(Call("GetNote", Json::array({id})));
  EXPECT_TRUE(sink.Take().empty());
}

// A title with nothing but blanks, a tab included, is replaced, and the replacement depends on the
// call: AddNote gives "Новая запись" and SaveNote gives "Без названия".
TEST_F(RecordsTest, NewNotesTakeTheDefaultTitles) {
  const auto id = OkCall("AddNote", Json::array({""})).get<std::int64_t>();
  EXPECT_EQ(OkCall("GetNote", Json::array({id}))["title"], "Новая запись");
  OkCall("SaveNote", Json::array({id, " \t ", "текст"}));
  EXPECT_EQ(OkCall("GetNote", Json::array({id}))["title"], "Без названия");
}

// ---- requisites book ----

TEST_F(RecordsTest, CompaniesListWithTheirLines) {
  OkCall("AddCompany", Json::array({" ООО «Ромашка» "}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"requisites:changed"});
  const Json companies = OkCall("ListCompanies");
  ASSERT_EQ(companies.size(), 1u);
  EXPECT_EQ(companies[0]["name"], "ООО «Ромашка»");
  EXPECT_EQ(companies[0]["profileId"], 1);
  // A new company is filled with 33 lines, the first of them a section heading. The indexes 32, 33
  // and 34 in the tests below rest on this number.
  ASSERT_EQ(companies[0]["requisites"].size(), 33u);
  EXPECT_EQ(companies[0]["requisites"][0]["nameRu"], "Основные сведения");
  EXPECT_EQ(companies[0]["requisites"][0]["isSection"], true);

  // The new profile becomes current at once, so the company of profile 1 drops out of the list.
  OkCall("AddProfile", Json::array({"Второй"}));
  EXPECT_TRUE(OkCall("ListCompanies").empty());
}

TEST_F(RecordsTest, RequisiteChangesAnnounceAndReorderDoesNot) {
  OkCall("AddCompany", Json::array({"Альфа"}));
  const auto company = OkCall("ListCompanies")[0]["id"].get<std::int64_t>();
  sink.Take();

  // New lines go to the end. After the 33 initial ones, at indexes 0 to 32, the requisite lands at
  // 33 and the section at 34.
  OkCall("AddRequisite", Json::array({company}));
  OkCall("AddSection", Json::array({company}));
  Json lines = OkCall("ListCompanies")[0]["requisites"];
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[33]["nameRu"], "Новый реквизит");
  EXPECT_EQ(lines[33]["nameEn"], "New field");
  EXPECT_EQ(lines[34]["nameRu"], "Новый раздел");
  // A new section carries the Russian text in both languages, unlike a new requisite, which has an
  // English name of its own.
  EXPECT_EQ(lines[34]["nameEn"], "Новый раздел");
  EXPECT_EQ(lines[34]["isSection"], true);

  Json line = lines[33];
  line["valueRu"] = "  7707083893 ";
  line["sortOrder"] = 0;  // position and kind never change through a save
  OkCall("SaveRequisite", Json::array({line}));
  lines = OkCall("ListCompanies")[0]["requisites"];
  // The value keeps its blanks, whereas company names are trimmed. Finding it at index 33 also
  // shows that the sortOrder of 0 sent with it was ignored.
  EXPECT_EQ(lines[33]["valueRu"], "  7707083893 ");

  // The second argument is an offset: -1 takes the section from index 34 to 33, and the requisite
  // that was there drops to 34.
  OkCall("MoveRequisite", Json::array({lines[34]["id"], -1}));
  lines = OkCall("ListCompanies")[0]["requisites"];
  EXPECT_EQ(lines[33]["nameRu"], "Новый раздел");
  // One event each for AddRequisite, AddSection, SaveRequisite and MoveRequisite.
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>(4, "requisites:changed"));

  Json reversed = Json::array();
  // ReorderRequisites takes the ids of the lines in their new order. Walking the list backwards
  // moves every line but the middle one of the 35.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) reversed.push_back((*it)["id"]);
  OkCall("ReorderRequisites", Json::array({reversed}));
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(OkCall("ListCompanies")[0]["requisites"][0]["id"], reversed[0]);

  OkCall("DeleteRequisite", Json::array({reversed[0]}));
  OkCall("RenameCompany", Json::array({company, "Альфа-2"}));
  OkCall("DeleteCompany", Json::array({company}));
  // One event each for the line deleted, the company renamed and the company deleted.
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>(3, "requisites:changed"));
  EXPECT_TRUE(OkCall("ListCompanies").empty());
}

// The calls succeed although nothing moves. A step that is too long is not cut down to the end of
// the list: 5 + 100 = 105 lies past the last index, 32, and the line stays at 5 instead of going
// to 32.
TEST_F(RecordsTest, RequisiteMovesPastEitherEndChangeNothing) {
  OkCall("AddCompany", Json::array({"Альфа"}));
  const Json before = OkCall("ListCompanies")[0]["requisites"];
  OkCall("MoveRequisite", Json::array({before[0]["id"], -1}));
  OkCall("MoveRequisite", Json::array({before[32]["id"], 1}));
  OkCall("MoveRequisite", Json::array({before[5]["id"], 100}));
  const Json after = OkCall("ListCompanies")[0]["requisites"];
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i]["id"], before[i]["id"]);
}

TEST_F(RecordsTest, RequisiteRefusalsSendNothing) {
  EXPECT_EQ(ErrCall("AddCompany", Json::array({"  "})), "название компании не может быть пустым");
  OkCall("AddCompany", Json::array({"Альфа"}));
  const auto company = OkCall("ListCompanies")[0]["id"].get<std::int64_t>();
  sink.Take();
  EXPECT_EQ(ErrCall("RenameCompany", Json::array({company, ""})), "название компании не может быть пустым");
  // An unknown id must fail with some message; its wording is left open here.
  EXPECT_FALSE(ErrCall("MoveRequisite", Json::array({987654, 1})).empty());
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(OkCall("ListCompanies")[0]["name"], "Альфа");
}

// ---- password vault ----

Json Entry(std::int64_t id, const std::string& resource, const std::string& password, std::int64_t profileId = 0) {
  return Json{{"id", id}, {"profileId", profileId}, {"resource", resource}, {"login", "officer"}, {"password", password},
              {"comment", ""}};
}

TEST_F(RecordsTest, VaultEntriesAlwaysGoToTheCurrentProfile) {
  const auto second = OkCall("AddProfile", Json::array({"Второй"})).get<std::int64_t>();
  sink.Take();
  // The entry claims profile 1 while the second is current. Its resource is trimmed, but the
  // password must come back exactly as it was sent.
  OkCall("SaveVaultEntry", Json::array({Entry(0, " Личный кабинет ФСФМ ", "S3cr3t пароль", 1)}));
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"vault:changed"});
  const Json entries = OkCall("ListVault");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["profileId"], second);
  EXPECT_EQ(entries[0]["resource"], "Личный кабинет ФСФМ");
  EXPECT_EQ(entries[0]["password"], "S3cr3t пароль");

  // Looking from profile 1 as well shows that no entry was put under the claimed profile.
  OkCall("SwitchProfile", Json::array({1}));
  EXPECT_TRUE(OkCall("ListVault").empty());
}

TEST_F(RecordsTest, VaultChangesAnnounceAndRefusalsDoNot) {
  EXPECT_EQ(ErrCall("SaveVaultEntry", Json::array({Entry(0, "   ", "x")})), "укажите ресурс");
  EXPECT_TRUE(sink.Take().empty());

  OkCall("SaveVaultEntry", Json::array({Entry(0, "Банк", "1")}));
  OkCall("SaveVaultEntry", Json::array({Entry(0, "Почта", "2")}));
  Json entries = OkCall("ListVault");
  OkCall("MoveVaultEntry", Json::array({entries[0]["id"], 1}));
  entries = OkCall("ListVault");
  EXPECT_EQ(entries[0]["resource"], "Почта");
  OkCall("MoveVaultEntry", Json::array({entries[0]["id"], -1}));  // past the top: nothing moves
  EXPECT_EQ(OkCall("ListVault")[0]["resource"], "Почта");
  // The list was read after the first move, and the second move changed nothing, so index 1 is
  // still "Банк".
  OkCall("DeleteVaultEntry", Json::array({entries[1]["id"]}));
  // Two saves, two moves and one deletion. The move past the top counts too: it succeeds, so it is
  // announced even though the order stays the same.
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>(5, "vault:changed"));

  // An unknown id is an error, unlike a step past the end, and an error sends no event.
  EXPECT_FALSE(ErrCall("MoveVaultEntry", Json::array({424242, 1})).empty());
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(RecordsTest, VaultLockIsSetCheckedAndDisabledOnlyWithThePassword) {
  EXPECT_EQ(OkCall("VaultLockEnabled"), false);
  // With no lock set, a check answers false instead of failing.
  EXPECT_EQ(OkCall("CheckVaultPassword", Json::array({""})), false);
  EXPECT_EQ(ErrCall("SetVaultPassword", Json::array({""})), "пароль не может быть пустым");
  OkCall("SetVaultPassword", Json::array({"Пароль-1"}));
  EXPECT_EQ(OkCall("VaultLockEnabled"), true);
  EXPECT_EQ(OkCall("CheckVaultPassword", Json::array({"Пароль-1"})), true);
  // The two passwords differ only in the case of the first letter, so the comparison must be
  // exact, without the case folding that the note search uses.
  EXPECT_EQ(OkCall("CheckVaultPassword", Json::array({"пароль-1"})), false);

  EXPECT_EQ(ErrCall("DisableVaultLock", Json::array({"Пароль-2"})), "неверный пароль");
  // The failed attempt must leave the lock in place, or a wrong password would be enough to remove
  // it.
  EXPECT_EQ(OkCall("VaultLockEnabled"), true);
  OkCall("DisableVaultLock", Json::array({"Пароль-1"}));
  EXPECT_EQ(OkCall("VaultLockEnabled"), false);
  // Turning the lock on and off is announced (the settings switch follows it); wrong
  // passwords change nothing and are not.
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>(2, "vault:changed"));
}

// ResetVault takes no password, even with the lock on; it clears the lock and the entries together
// and announces all of it with a single event.
TEST_F(RecordsTest, ResetVaultWipesEveryProfileAndTheLock) {
  OkCall("SaveVaultEntry", Json::array({Entry(0, "Банк", "1")}));
  OkCall("AddProfile", Json::array({"Второй"}));
  OkCall("SaveVaultEntry", Json::array({Entry(0, "Почта", "2")}));
  OkCall("SetVaultPassword", Json::array({"замок"}));
  sink.Take();

  OkCall("ResetVault");
  EXPECT_EQ(sink.TakeNames(), std::vector<std::string>{"vault:changed"});
  EXPECT_EQ(OkCall("VaultLockEnabled"), false);
  EXPECT_TRUE(OkCall("ListVault").empty());
  // ListVault through the page shows the current profile, which is the second here, so profile 1
  // has to be read straight from the store.
  EXPECT_TRUE(store->ListVault(1)->empty());
}

}  // namespace
}  // namespace velmora::testing
