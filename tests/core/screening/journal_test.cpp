// The check journal: what each record keeps, the officer's decision, the CSV export and its
// guard against cells a spreadsheet would run as formulas; the clients' CSV file.

#include <gtest/gtest.h>

#include "core/screening/csv.h"
#include "core/screening/journal_csv.h"
#include "core/screening/list_store.h"
#include "core/screening/screener.h"
#include "core/store/store.h"
#include "tests/core/screening/fixtures.h"
#include "tests/support/temp_dir.h"

namespace velmora::screening {
namespace {

class Journal : public ::testing::Test {
 protected:
  // The fatal assertion needs a function returning void, so the database is opened here and not in
  // a constructor. If it fails, the test body does not run with an empty store.
  void SetUp() override {
    auto opened = Store::Open(dir.file("panel.db"));
    ASSERT_TRUE(opened) << opened.error().message;
    store = std::move(*opened);
    lists = std::make_unique<ListStore>(store->panel());
  }

  // Makes an unsaved record whose candidates differ in a predictable way: subject ids run 100, 101
  // and scores 90, 89. The candidate name starts with an equals sign on purpose, for the export
  // test.
  CheckRecord record(std::string at, std::string query, int candidates) {
    CheckRecord r;
    r.profileId = 1;
    r.profileName = "Основной";
    r.checkedAt = std::move(at);
    r.source = "check";
    r.query = std::move(query);
    r.birthDate = "1980-05-17";
    r.inn = "500100732259";
    r.editions = "Перечень от 12.12.2026";
    for (int i = 0; i < candidates; ++i) {
      JournalCandidate c;
      c.list = "perechen";
      c.subjectId = "10" + std::to_string(i);
      c.name = "=HYPERLINK(\"http://x\")";
      c.details = "д.р. 17.05.1980";
      c.score = 90 - i;
      c.reason = "инициалы";
      r.candidates.push_back(c);
    }
    return r;
  }

  // Members are destroyed in reverse order: first lists, which was built on the store's panel,
  // then the store, and the folder with the database file last.
  testing::TempDir dir;
  std::unique_ptr<Store> store;
  std::unique_ptr<ListStore> lists;
};

TEST_F(Journal, EachCheckKeepsItsQueryEditionsAndCandidates) {
  auto a = record("2026-12-01 10:00", "Иванов И.И.", 2);
  auto b = record("2026-12-03 11:30", "Ромашка", 0);
  ASSERT_TRUE(lists->AddCheck(a));
  ASSERT_TRUE(lists->AddCheck(b));
  // Empty dates leave the range open at both ends, and the zero does not limit the count, since
  // both records come back.
  auto all = lists->ListChecks("", "", 0);
  ASSERT_TRUE(all) << all.error().message;
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0].query, "Ромашка");  // newest first
  EXPECT_EQ((*all)[0].hits, 0);
  const CheckRecord& first = (*all)[1];
  EXPECT_EQ(first.profileName, "Основной");
  EXPECT_EQ(first.birthDate, "1980-05-17");
  EXPECT_EQ(first.inn, "500100732259");
  EXPECT_EQ(first.editions, "Перечень от 12.12.2026");
  ASSERT_EQ(first.candidates.size(), 2u);
  EXPECT_EQ(first.candidates[0].score, 90);
  EXPECT_EQ(first.candidates[0].details, "д.р. 17.05.1980");

  // The dates filter by day, both ends included.
  auto day = lists->ListChecks("2026-12-01", "2026-12-01", 0);
  ASSERT_TRUE(day);
  // The record was made at 10:00, while the end bound is a bare day. Compared as plain text,
  // "2026-12-01 10:00" would sort after "2026-12-01" and drop out, so the end has to cover the
  // whole day.
  ASSERT_EQ(day->size(), 1u);
  EXPECT_EQ((*day)[0].query, "Иванов И.И.");
  EXPECT_EQ(lists->ListChecks("2026-12-02", "", 0)->size(), 1u);
}

TEST_F(Journal, ADecisionIsRecordedOnItsCandidateOnly) {
  auto a = record("2026-12-01 10:00", "Иванов", 2);
  // AddCheck also fills in the candidates' ids in the record passed to it; the calls to Decide
  // below depend on them.
  ASSERT_TRUE(lists->AddCheck(a));
  ASSERT_TRUE(lists->Decide(a.candidates[1].id, std::string(kDecisionFalse), "другая дата рождения", "2026-12-01 10:05"));
  auto unknown = lists->Decide(a.candidates[0].id, "не знаю", "", "2026-12-01 10:06");
  ASSERT_FALSE(unknown);
  // A decision for an id that is not in the journal is reported as a failure, not silently
  // accepted.
  EXPECT_FALSE(lists->Decide(999999, std::string(kDecisionConfirmed), "", "2026-12-01 10:06"));
  auto all = lists->ListChecks("", "", 0);
  ASSERT_TRUE(all);
  const auto& cands = (*all)[0].candidates;
  // The refused decision on this candidate must have stored nothing.
  EXPECT_EQ(cands[0].decision, "");
  EXPECT_EQ(cands[1].decision, kDecisionFalse);
  EXPECT_EQ(cands[1].comment, "другая дата рождения");
  EXPECT_EQ(cands[1].decidedAt, "2026-12-01 10:05");
}

TEST_F(Journal, CsvExportGuardsFormulasAndQuotesSeparators) {
  auto a = record("2026-12-01 10:00", "+7 Иванов; \"Ваня\"", 1);
  ASSERT_TRUE(lists->AddCheck(a));
  ASSERT_TRUE(lists->Decide(a.candidates[0].id, std::string(kDecisionConfirmed), "-проверено", "2026-12-01 10:05"));
  auto all = lists->ListChecks("", "", 0);
  ASSERT_TRUE(all);
  std::string csv = JournalCsv(*all);
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBFВремя;Профиль;", 0), 0u);
  // The leading plus gets an apostrophe so that a spreadsheet reads the cell as text. The cell
  // also holds a semicolon and quotes, so it is wrapped in quotes and the inner ones are doubled.
  EXPECT_NE(csv.find(";\"'+7 Иванов; \"\"Ваня\"\"\";"), std::string::npos) << csv;
  EXPECT_NE(csv.find(";\"'=HYPERLINK(\"\"http://x\"\")\";"), std::string::npos) << csv;
  // The 100 is the subject id, made from "10" and index 0; the score of this candidate is 90.
  EXPECT_NE(csv.find(";Перечень;100;"), std::string::npos) << csv;
  // The comment starts with a minus and is guarded too, but it has no separator or quote inside
  // and so stays unquoted.
  EXPECT_NE(csv.find(";совпадение подтверждено;'-проверено;"), std::string::npos) << csv;
}

TEST(Csv, ClientFilesInBothEncodingsWithAHeader) {
  const std::string file =
      "Наименование/ФИО;Дата рождения;ИНН;ОГРН\r\n"
      "Иванов Иван Иванович;17.05.1980;500100732259;\r\n"
      "\"ООО \"\"Ромашка; и К\"\"\";;7707083893;1027700132195\r\n"
      "\r\n";
  // The same table as plain UTF-8, as windows-1251 and as UTF-8 with a byte order mark; the parser
  // is not told which one it gets. The header and the blank last line must not become clients,
  // which leaves two.
  for (const std::string& bytes : {file, testing::ToCp1251(file), "\xEF\xBB\xBF" + file}) {
    auto clients = ParseClientsCsv(bytes);
    ASSERT_TRUE(clients) << clients.error().message;
    ASSERT_EQ(clients->size(), 2u);
    EXPECT_EQ((*clients)[0].name, "Иванов Иван Иванович");
    EXPECT_EQ((*clients)[0].birthDate, "1980-05-17");
    EXPECT_EQ((*clients)[1].name, "ООО \"Ромашка; и К\"");
    EXPECT_EQ((*clients)[1].ogrn, "1027700132195");
  }
  // A first line with an impossible date must be refused with its line number, not skipped as if
  // it were a header.
  auto bad = ParseClientsCsv("Иванов;32.13.1980;;\r\n");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("строка 1"), std::string::npos);
}

TEST(Recheck, ClientsMatchedByANewEditionsSubjects) {
  Subject s;
  s.id = "N1";
  s.name = "КУЗНЕЦОВ ПАВЕЛ СЕРГЕЕВИЧ";
  s.birthDates = {"1985-02-03"};
  Subject firm;
  firm.id = "N2";
  firm.person = false;
  firm.name = "ООО «ЛУЧ»";
  firm.ogrn = "1027700132195";
  // The first client matches N1 by name in another letter case and by birth date, the second
  // matches nothing, and the third shares its registration number with the firm while its name
  // lacks the legal form.
  Client a{1, "Кузнецов Павел Сергеевич", "1985-02-03", "", "", ""};
  Client b{2, "Смирнов Олег", "", "", "", ""};
  Client c{3, "Луч", "", "", "1027700132195", ""};
  auto hits = Screener::Recheck(ListKind::Perechen, {s, firm}, {{1, a}, {1, b}, {2, c}});
  // Only a lower bound is checked, so further hits are allowed as long as none of them is for the
  // client who matches nothing.
  ASSERT_GE(hits.size(), 2u);
  EXPECT_EQ(hits[0].client.name, "Кузнецов Павел Сергеевич");
  EXPECT_EQ(hits[0].hit.subjectId, "N1");
  // The place of the firm's hit in the result is not fixed, so the loop looks for it among all
  // hits.
  bool firmFound = false;
  for (const auto& h : hits) {
    EXPECT_NE(h.client.name, "Смирнов Олег");
    if (h.client.id == 3 && h.hit.subjectId == "N2") firmFound = true;
  }
  EXPECT_TRUE(firmFound);
}

}  // namespace
}  // namespace velmora::screening
