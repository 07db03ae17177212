// The lists through the App: the import from the bytes the browser-mode page reads, the live
// check with its editions and the stale warning, the journal with decisions, and the re-check
// of the watched clients that a new edition triggers.

#include "core/base/text.h"
#include "tests/core/app/app_fixture.h"
#include "tests/core/screening/fixtures.h"

namespace velmora::testing {
namespace {

class ScreeningOpsTest : public AppTest {
 protected:
  // The file travels as Base64, so bytes in whatever encoding pass through a JSON string intact.
  // The answer describes every list, whether or not this import filled it.
  Json Import(const std::string& file) { return OkCall("ImportScreeningData", Json::array({Base64Encode(file)})); }
};

TEST_F(ScreeningOpsTest, ACheckNamesTheEditionsAndWarnsOfAnOldList) {
  Json empty = OkCall("ScreeningCheck", Json::array({"Иванов", "", ""}));
  // A check without any list loaded is not an error. It succeeds with loaded set to false, which
  // tells it apart from a check that found nobody.
  EXPECT_FALSE(empty.at("loaded").get<bool>());

  Json lists = Import(PerechenXml("UTF-8", "2026-03-05"));
  // All three lists are reported after one import: the first now holds 4 subjects, and the second
  // still says it is not loaded.
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[0].at("subjects"), 4);
  EXPECT_FALSE(lists[0].at("stale").get<bool>());
  EXPECT_FALSE(lists[1].at("loaded").get<bool>());
  EXPECT_EQ(sink.Count("screening:changed"), 1u);

  Json clear = OkCall("ScreeningCheck", Json::array({"Смирнов Олег", "", ""}));
  EXPECT_TRUE(clear.at("hits").empty());
  // The edition date goes in as 2026-03-05 and is shown as 05.03.2026.
  EXPECT_EQ(clear.at("editions"), "Перечень от 05.03.2026");
  EXPECT_FALSE(clear.at("stale").get<bool>());

  // Only the clock moves, to eight days after the edition of 5 March. The next check must carry
  // the stale mark with no new import, and still return its hits.
  clock.Set(At(2026, 3, 13, 10, 0));
  Json late = OkCall("ScreeningCheck", Json::array({"Щекин Ю.Х.", "17.05.1980", ""}));
  EXPECT_TRUE(late.at("stale").get<bool>());
  ASSERT_EQ(late.at("hits").size(), 1u);
  EXPECT_EQ(late.at("hits")[0].at("subjectId"), "1001");
  EXPECT_NE(late.at("hits")[0].at("reason").get<std::string>().find("совпадает дата рождения"), std::string::npos);

  EXPECT_EQ(ErrCall("ScreeningCheck", Json::array({"Иванов", "31.02.19", ""})), "дата рождения не распознана: «31.02.19»");
  // rfind with position 0 matches at the very start or not at all, so this is a test of the
  // prefix; the rest of the message is left open.
  EXPECT_EQ(ErrCall("ImportScreeningData", Json::array({Base64Encode("<html/>")})).rfind("файл перечня: строка 1", 0), 0u);
}

TEST_F(ScreeningOpsTest, RecordedChecksTakeADecisionPerCandidate) {
  Import(PerechenXml());
  Json rec = OkCall("ScreeningRecordCheck", Json::array({"ООО Вектор Плюс", "", ""}));
  ASSERT_EQ(rec.at("candidates").size(), 1u);
  EXPECT_EQ(rec.at("editions"), "Перечень от 12.12.2026");
  EXPECT_EQ(rec.at("profileName"), "Основной");
  // A decision is attached to the id of a candidate and not to that of the check, so each hit of
  // one check can be judged separately.
  const auto cand = rec.at("candidates")[0].at("id").get<std::int64_t>();
  OkCall("ScreeningDecide", Json::array({cand, "ложное срабатывание", "другой ИНН"}));
  // A decision outside the known set is refused, and the journal below must still show the one
  // recorded before it.
  EXPECT_NE(ErrCall("ScreeningDecide", Json::array({cand, "может быть", ""})).find("неизвестное решение"), std::string::npos);

  Json journal = OkCall("ScreeningJournal", Json::array({"", ""}));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].at("query"), "ООО Вектор Плюс");
  EXPECT_EQ(journal[0].at("candidates")[0].at("decision"), "ложное срабатывание");
  EXPECT_EQ(journal[0].at("candidates")[0].at("comment"), "другой ИНН");
  EXPECT_EQ(ErrCall("ScreeningRecordCheck", Json::array({"  ", "", ""})), "пустой запрос");
}

TEST_F(ScreeningOpsTest, ANewEditionRechecksTheWatchedClientsOnOneCard) {
  OkCall("WatchClient", Json::array({"Кузнецов Павел Сергеевич", "03.02.1985", "", ""}));
  const std::string clients = "Наименование;Дата рождения;ИНН;ОГРН\r\nСмирнов Олег;;;\r\nООО Луч;;;\r\n";
  // Three lines of text give 2 clients, as the first is the heading. The text goes in as
  // Windows-1251, so the names must be converted on import. With the client added by hand that
  // makes three.
  EXPECT_EQ(OkCall("ImportWatchedClientsData", Json::array({Base64Encode(ToCp1251(clients))})), 2);
  EXPECT_EQ(OkCall("ListWatchedClients").size(), 3u);

  Import(UnXml());
  EXPECT_TRUE(QueueIds().empty()) << "nobody watched is on the first edition";

  std::string next = UnXml();
  // Makes a later edition by changing the date in place, ten characters for ten. The next replace
  // has a length of 0, so it inserts the new person before the closing tag and removes nothing.
  next.replace(next.find("2026-12-15"), 10, "2026-12-16");
  next.replace(next.find("</INDIVIDUALS>"), 0,
               "<INDIVIDUAL><DATAID>6908003</DATAID><FIRST_NAME>PAVEL</FIRST_NAME><SECOND_NAME>SERGEEVICH</SECOND_NAME>"
               "<THIRD_NAME>KUZNETSOV</THIRD_NAME></INDIVIDUAL>");
  Import(next);
  ASSERT_EQ(QueueIds(), std::vector<std::int64_t>{kScreeningNoteCycle});
  Json card = OkCall("GetActiveNotifications")[0];
  const std::string text = card.dump();
  // The client is watched in Cyrillic and listed in Latin letters, so the match has to cross the
  // alphabets; the card must show both spellings.
  EXPECT_NE(text.find("Кузнецов Павел Сергеевич"), std::string::npos) << text;
  EXPECT_NE(text.find("PAVEL SERGEEVICH KUZNETSOV"), std::string::npos) << text;
  EXPECT_EQ(text.find("Смирнов"), std::string::npos) << text;

  Json journal = OkCall("ScreeningJournal", Json::array({"", ""}));
  // Three clients are watched and two editions were imported, yet there is one entry: a re-check
  // without a hit leaves no trace in the journal.
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].at("source"), "recheck");
  EXPECT_EQ(journal[0].at("candidates")[0].at("subjectId"), "6908003");
}

}  // namespace
}  // namespace velmora::testing
