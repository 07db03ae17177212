// The list files: each format through a file the test writes, in both encodings and zipped,
// with unknown and missing elements, and the faults that must leave the old edition in use.

#include <gtest/gtest.h>

#include "core/screening/list_parsers.h"
#include "core/screening/screener.h"
#include "core/store/store.h"
#include "tests/core/screening/fixtures.h"
#include "tests/support/temp_dir.h"

namespace velmora::screening {
namespace {

using testing::MvkXml;
using testing::PerechenXml;
using testing::UnXml;

// Reads sample list files through ParseListFile and then imports them through a Screener into a
// real store. The parser tests take text from the fixtures, alter it where a fault is wanted, and
// check the resulting Edition or the parts of the error message. The import tests share a fixture
// with a temporary database, and check what the screener answers after good, broken and unwritable
// editions. Several open a second Screener on the same database, so that what is stored is tested
// apart from what is in memory.
const Subject* byId(const Edition& ed, const std::string& id) {
  for (const auto& s : ed.subjects)
    if (s.id == id) return &s;
  // A null result stands for an id not in the edition, so callers assert on it before reading.
  // Otherwise the pointer leads into ed.subjects and lasts only as long as that vector is
  // unchanged.
  return nullptr;
}

// Holds the expected content once for the three forms of the same file. A failed ASSERT here
// returns from this helper only, and the calling test goes on with the next form.
void expectPerechen(const Edition& ed) {
  EXPECT_EQ(ed.kind, ListKind::Perechen);
  EXPECT_EQ(ed.date, "2026-12-12");
  EXPECT_EQ(ed.previousDate, "2026-12-05");
  ASSERT_EQ(ed.subjects.size(), 4u);
  const Subject* p = byId(ed, "1001");
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->person);
  EXPECT_EQ(p->name, "ЩЁКИН ЮРИЙ ХАРИТОНОВИЧ");
  // The comparison is of whole vectors, so the order of the other names counts as well as their
  // text.
  EXPECT_EQ(p->otherNames, (std::vector<std::string>{"SHCHEKIN IURII KHARITONOVICH", "КРОТОВ ЮРИЙ"}));
  EXPECT_EQ(p->birthDates, std::vector<std::string>{"1980-05-17"});
  EXPECT_EQ(p->inn, "500100732259");
  EXPECT_EQ(p->snils, "112-233-445 95");
  EXPECT_EQ(p->documents, std::vector<std::string>{"4506123456"});
  EXPECT_NE(p->note.find("террорист"), std::string::npos);
  EXPECT_NE(p->note.find("включён 01.02.2020"), std::string::npos);
  const Subject* year = byId(ed, "1002");
  ASSERT_NE(year, nullptr);
  // A record with only a year keeps it in birthYears and leaves birthDates empty, so that no day
  // or month is made up.
  EXPECT_TRUE(year->birthDates.empty());
  EXPECT_EQ(year->birthYears, std::vector<std::string>{"1975"});
  const Subject* company = byId(ed, "2001");
  ASSERT_NE(company, nullptr);
  EXPECT_FALSE(company->person);
  EXPECT_EQ(company->name, "ООО «ВЕКТОР-ПЛЮС»");
  EXPECT_EQ(company->otherNames, std::vector<std::string>{"VEKTOR-PLUS LLC"});
  EXPECT_EQ(company->ogrn, "1027700132195");
  const Subject* org = byId(ed, "2002");
  ASSERT_NE(org, nullptr);
  EXPECT_FALSE(org->person);
  EXPECT_EQ(ed.includedIds, std::vector<std::string>{"1002"});
  // Subject 999 is reported as excluded and is not among the four subjects, while 1002, reported
  // as included, is.
  EXPECT_EQ(ed.excludedIds, std::vector<std::string>{"999"});
}

TEST(ListParsers, PerechenInUtf8Windows1251AndZipReadsTheSame) {
  auto utf8 = ParseListFile(PerechenXml());
  ASSERT_TRUE(utf8) << utf8.error().message;
  expectPerechen(*utf8);

  // The encoding named in the XML header and the actual bytes have to agree, so the text is made
  // with the new header and then recoded.
  auto cp1251 = ParseListFile(testing::ToCp1251(PerechenXml("windows-1251")));
  ASSERT_TRUE(cp1251) << cp1251.error().message;
  expectPerechen(*cp1251);

  // The first entry is not XML, so the parser has to pick the list out of the archive and not just
  // take what comes first.
  auto zipped = ParseListFile(testing::Zip({{"readme.txt", "не XML"}, {"perechen.xml", PerechenXml()}}));
  ASSERT_TRUE(zipped) << zipped.error().message;
  expectPerechen(*zipped);
}

TEST(ListParsers, MvkDecisionsGiveTheirSubjectsAndCancelledOnesAsExcluded) {
  auto ed = ParseListFile(MvkXml());
  ASSERT_TRUE(ed) << ed.error().message;
  EXPECT_EQ(ed->kind, ListKind::Mvk);
  EXPECT_EQ(ed->date, "2026-12-10");
  EXPECT_EQ(ed->previousDate, "2026-11-30");
  ASSERT_EQ(ed->subjects.size(), 2u);
  EXPECT_EQ(ed->subjects[0].id, "M-1");
  EXPECT_EQ(ed->subjects[0].name, "ГОРБУНОВ ОЛЕГ ИГОРЕВИЧ");  // from its parts, no ФИО element
  EXPECT_EQ(ed->subjects[0].birthDates, std::vector<std::string>{"1971-01-02"});
  EXPECT_NE(ed->subjects[0].note.find("№ 12 от 01.10.2026"), std::string::npos) << ed->subjects[0].note;
  EXPECT_EQ(ed->subjects[1].id, "12/2");  // no ИдСубъекта: the decision and the place in it
  EXPECT_FALSE(ed->subjects[1].person);
  EXPECT_EQ(ed->subjects[1].inn, "7736050003");
  // The cancelled subject is given by id alone; the two subjects checked above are the whole list.
  EXPECT_EQ(ed->excludedIds, std::vector<std::string>{"M-0"});
}

TEST(ListParsers, UnListReadsAliasesDatesWithZonesAndYears) {
  auto ed = ParseListFile(UnXml());
  ASSERT_TRUE(ed) << ed.error().message;
  EXPECT_EQ(ed->kind, ListKind::Un);
  EXPECT_EQ(ed->date, "2026-12-15");
  ASSERT_EQ(ed->subjects.size(), 3u);
  const Subject& ind = ed->subjects[0];
  EXPECT_EQ(ind.id, "6908001");
  EXPECT_EQ(ind.name, "YEVGENIY ZHUKOVSKIY");
  EXPECT_EQ(ind.otherNames, (std::vector<std::string>{"Евгений Жуковский", "Zhenya Bely"}));
  EXPECT_EQ(ind.birthDates, std::vector<std::string>{"1969-07-04"});
  EXPECT_EQ(ind.birthYears, std::vector<std::string>{"1970"});
  EXPECT_EQ(ind.documents, std::vector<std::string>{"721234567"});
  // The note shows dates as day.month.year, while the date fields keep year-month-day.
  EXPECT_NE(ind.note.find("включён 27.03.2015"), std::string::npos) << ind.note;
  EXPECT_TRUE(ed->subjects[1].birthDates.empty());  // no optional element at all
  EXPECT_FALSE(ed->subjects[2].person);
  EXPECT_EQ(ed->subjects[2].otherNames, std::vector<std::string>{"Zelyonyy Gorizont"});
}

TEST(ListParsers, FaultsNameTheLineAndTheElement) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> expected;  // parts of the message
  };
  // Cuts the text just before the first closing tag, so ФЛ is the element still open where the
  // input ends.
  std::string truncated = PerechenXml().substr(0, PerechenXml().find("</ФЛ>"));
  std::string nameless = PerechenXml();
  // The searched text must occur in the fixture exactly as written here: replace throws if find
  // returns npos. The length is taken from a std::string because it is counted in bytes, and a
  // Cyrillic letter takes two in UTF-8. The person is left without a ФИО, and the error is
  // expected on the enclosing «Субъект».
  nameless.replace(nameless.find("<ФЛ><ФИО>ПЕТРОВА АННА</ФИО>"), std::string("<ФЛ><ФИО>ПЕТРОВА АННА</ФИО>").size(),
                   "<ФЛ><Пусто/>");
  std::string undated = MvkXml();
  const std::string dateElement = "<ДатаСписка>2026-12-10</ДатаСписка>";
  undated.replace(undated.find(dateElement), dateElement.size(), "");
  const Case cases[] = {
      {"another XML file", "<?xml version=\"1.0\"?>\n<html><body/></html>", {"строка 2", "«html»", "не файл перечня"}},
      {"a file cut short", truncated, {"строка", "«ФЛ»", "обрывается"}},
      {"a mismatched tag", "<Перечень>\n<ДатаПеречня>2026-01-01</Дата>\n</Перечень>", {"строка 2", "«ДатаПеречня»"}},
      {"a subject with no name", nameless, {"«Субъект»", "нет ни ФЛ, ни ЮЛ"}},
      {"no edition date", undated, {"«СписокРешений»", "нет даты"}},
      {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"koi8-r\"?><Перечень/>", {"кодировка"}},
      {"a document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"b\">]><Перечень/>", {"строка 2", "DOCTYPE"}},
      {"an empty file", "", {"строка 1"}},
      {"a zip of two lists", testing::Zip({{"a.xml", UnXml()}, {"b.xml", UnXml()}}), {"архив", "больше одного"}},
      {"a zip without a list", testing::Zip({{"a.txt", "x"}}), {"архив", "нет файла XML"}},
  };
  for (const auto& c : cases) {
    auto ed = ParseListFile(c.file);
    ASSERT_FALSE(ed) << c.what;
    for (const auto& part : c.expected) EXPECT_NE(ed.error().message.find(part), std::string::npos) << c.what << ": " << ed.error().message;
  }
}

TEST(ListParsers, DatesOfListFiles) {
  // The zone suffix starts with the same hyphen that separates the date parts, so only the first
  // ten characters, 2015-03-27, are the date.
  EXPECT_EQ(NormalizeDate("2015-03-27-04:00"), "2015-03-27");
  EXPECT_EQ(NormalizeDate("2015-03-27T10:00:00"), "2015-03-27");
  EXPECT_EQ(NormalizeDate(" 27.03.2015 "), "2015-03-27");
  // A bare year is not a date and gives an empty string, as does a form with slashes.
  EXPECT_EQ(NormalizeDate("1975"), "");
  EXPECT_EQ(NormalizeDate("27/03/2015"), "");
}

// Gives each import test its own empty database file and a loaded screener. A fatal failure in
// SetUp makes GoogleTest skip the test body, so the tests use store and screener without checking
// them.
class ScreenerImport : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Store::Open(dir.file("panel.db"));
    ASSERT_TRUE(opened) << opened.error().message;
    store = std::move(*opened);
    screener = std::make_unique<Screener>(store->panel());
    ASSERT_TRUE(screener->Load());
  }
  // Members are destroyed in reverse order: the screener goes before the store whose panel
  // database it was given, and the store before the directory that holds its file. Keep this order
  // of declaration.
  testing::TempDir dir;
  std::unique_ptr<Store> store;
  std::unique_ptr<Screener> screener;
};

TEST_F(ScreenerImport, AMalformedFileLeavesThePreviousEditionInUse) {
  auto first = screener->Import(PerechenXml(), "2026-12-12 09:00");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->info.subjects, 4);
  EXPECT_EQ(first->info.persons, 2);
  EXPECT_EQ(first->info.entities, 2);
  EXPECT_EQ(first->added.size(), 4u);  // a first edition adds everyone

  std::string broken = PerechenXml("UTF-8", "2026-12-19");
  // Half of the bytes leaves elements open, so the file fails in the parser, before any edition
  // exists to be stored.
  broken.resize(broken.size() / 2);
  auto second = screener->Import(broken, "2026-12-19 09:00");
  ASSERT_FALSE(second);
  // rfind with position 0 looks only at the start, so this checks that the message begins with the
  // given words.
  EXPECT_EQ(second.error().message.rfind("файл перечня: строка", 0), 0u) << second.error().message;

  auto lists = screener->Lists();
  ASSERT_TRUE(lists);
  ASSERT_EQ(lists->size(), 1u);
  EXPECT_EQ((*lists)[0].editionDate, "2026-12-12");
  EXPECT_EQ(screener->Check({"Щекин Юрий Харитонович", "", ""}).size(), 1u);

  // The stored edition is what a fresh start reads.
  Screener reopened(store->panel());
  ASSERT_TRUE(reopened.Load());
  // No import was made through this screener, so the hit can come only from what Load read back.
  EXPECT_EQ(reopened.Check({"7707083893", "", ""}).size(), 1u);
  EXPECT_EQ(reopened.Editions(), "Перечень от 12.12.2026");
}

// A file read whole whose edition cannot be written (a full disk, a database gone read-only)
// changes nothing: the old edition stays stored and in use, and the error says so.
TEST_F(ScreenerImport, AnEditionThatCannotBeWrittenLeavesTheOldOneInUse) {
  // The good edition goes in before the trigger exists; afterwards the trigger would stop it too.
  ASSERT_TRUE(screener->Import(PerechenXml(), "2026-12-12 09:00"));
  // The trigger aborts each insert into screening_subjects with the text of a full disk, so the
  // file parses well and the failure comes only while writing.
  ASSERT_TRUE(store->panel().With([](Conn& c) {
    return c.Exec("CREATE TRIGGER full_disk BEFORE INSERT ON screening_subjects BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  }));
  auto failed = screener->Import(PerechenXml("UTF-8", "2026-12-19"), "2026-12-19 09:00");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message.find("database or disk is full"), std::string::npos) << failed.error().message;
  EXPECT_EQ(screener->Editions(), "Перечень от 12.12.2026");
  EXPECT_EQ(screener->Check({"7707083893", "", ""}).size(), 1u);
  // A list that had no edition before is a separate case: there is no old one to keep, and its
  // subjects must not be found from memory either.
  ASSERT_FALSE(screener->Import(UnXml(), "2026-12-19 09:00"));
  EXPECT_TRUE(screener->Check({"Green Horizon Trading", "", ""}).empty()) << "a list never written is not checked";

  // With the trigger gone, a fresh screener reads the old edition, so the failed import left the
  // stored rows as they were and not only the copy in memory.
  ASSERT_TRUE(store->panel().With([](Conn& c) { return c.Exec("DROP TRIGGER full_disk"); }));
  Screener reopened(store->panel());
  ASSERT_TRUE(reopened.Load());
  EXPECT_EQ(reopened.Editions(), "Перечень от 12.12.2026");
  EXPECT_EQ(reopened.Check({"7707083893", "", ""}).size(), 1u);
}

TEST_F(ScreenerImport, ANewEditionTellsWhichSubjectsItAdded) {
  ASSERT_TRUE(screener->Import(UnXml(), "2026-12-15 09:00"));
  std::string next = UnXml();
  // Changes the first occurrence only; 10 is the length of the date in bytes.
  next.replace(next.find("2026-12-15"), 10, "2026-12-16");
  // A length of 0 replaces nothing, so the new entity is inserted before the closing tag.
  next.replace(next.find("</ENTITIES>"), 0,
               "<ENTITY><DATAID>7000002</DATAID><FIRST_NAME>BLUE RIVER LLC</FIRST_NAME></ENTITY>");
  auto second = screener->Import(next, "2026-12-16 09:00");
  ASSERT_TRUE(second) << second.error().message;
  // Only 7000002 counts as added; the three subjects present in both editions do not, unlike in a
  // first import, where all of them would.
  ASSERT_EQ(second->added.size(), 1u);
  EXPECT_EQ(second->added[0].id, "7000002");
  EXPECT_EQ(second->info.added, 1);
  EXPECT_EQ(screener->Check({"Blue River", "", ""}).size(), 1u);
}

}  // namespace
}  // namespace velmora::screening
