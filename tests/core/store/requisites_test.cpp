// The requisites book: companies, the seed template, moves and reordering.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/core/store/store_fixture.h"

namespace velmora {
namespace {

// The tests run against the store that the base fixture opens in a temporary folder, so each
// starts with an empty book and profile 1. The helpers read lines back through ListRequisites, so
// an order checked here is the order a caller sees, and raw SQL is kept for states and counts the
// store's own operations do not give.
class RequisitesTest : public testing::StoreTest {
 protected:
  // A failed add is recorded with EXPECT and turned into id 0, so the calling test carries on and
  // later checks may fail as a consequence; the first failure reported is the one to read.
  std::int64_t NewCompany(const std::string& name = "ООО «Ромашка»") {
    auto id = store->AddCompany(1, name);
    EXPECT_TRUE(id) << id.error().message;
    return id.value_or(0);
  }
  std::vector<std::int64_t> Ids(std::int64_t company) {
    std::vector<std::int64_t> out;
    // The list is held in a local before the loop. Ranging straight over value() could walk a
    // reference into a result that is already destroyed.
    const auto lines = store->ListRequisites(company).value();
    for (const auto& r : lines) out.push_back(r.ID);
    return out;
  }
  std::vector<int> Orders(std::int64_t company) {
    std::vector<int> out;
    const auto lines = store->ListRequisites(company).value();
    for (const auto& r : lines) out.push_back(r.SortOrder);
    return out;
  }
  // Builds the positions a freshly numbered company must show: Iota(3) is {0, 1, 2}.
  static std::vector<int> Iota(std::size_t n) {
    std::vector<int> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<int>(i);
    return out;
  }
};

// The whole book in one query must hold exactly what asking company by company does: only the
// profile's companies, each company's lines in its own order (moves and equal positions
// included), and nothing for a company whose lines are all gone.
TEST_F(RequisitesTest, TheBookIsEachCompanyFollowedByItsLinesAsTheyAreListed) {
  const auto first = NewCompany("Первая");
  const auto emptied = NewCompany("Пустая");
  const auto last = NewCompany("Последняя");
  // Belongs to profile 2, so it must not turn up when the book of profile 1 is read.
  ASSERT_TRUE(store->AddCompany(2, "Чужая"));
  // A step of -3 from index 5 exchanges the lines at 5 and 2, so this company's order no longer
  // follows its ids.
  ASSERT_TRUE(store->MoveRequisite(Ids(first)[5], -3));
  ASSERT_TRUE(store->AddRequisite(last, "Доп.", "Extra"));
  // Ids returns a finished copy, so deleting rows inside the loop does not disturb the iteration.
  for (const auto id : Ids(emptied)) ASSERT_TRUE(store->DeleteRequisite(id));
  // Two lines at one position: the lower id first, as ListRequisites has it; the last company
  // moved before the first.
  const auto doubled = Ids(last)[3];
  ASSERT_TRUE(store->requisites().With([&](Conn& c) -> Status {
    // The line seeded at position 3 joins the one already at 7, which leaves a tie that sort_order
    // alone cannot settle.
    VELMORA_TRY(c.Run("UPDATE requisites SET sort_order = 7 WHERE id = ?", doubled));
    return c.Run("UPDATE companies SET sort_order = 0 WHERE id = ?", last);
  }));

  // Both sides are flattened to JSON text in reading order, so one comparison covers the fields of
  // the records, the order of lines and which company each line follows.
  std::vector<std::string> expected, actual;
  const auto companies = store->ListCompanies(1).value();
  for (const auto& company : companies) {
    expected.push_back(Json(company).dump());
    const auto lines = store->ListRequisites(company.ID).value();
    for (const auto& r : lines) expected.push_back(Json(r).dump());
  }
  ASSERT_TRUE(store->ReadBook(
      1, [&](const Company& c) { actual.push_back(Json(c).dump()); },
      [&](const Requisite& r) { actual.push_back(Json(r).dump()); }));
  EXPECT_EQ(actual, expected);
  // Three company records, 33 seeded lines of the first, none of the emptied one, and 33 + 1 lines
  // of the last: 70 entries.
  EXPECT_EQ(actual.size(), 3u + 33u + 34u);
  // Comparing the two readings cannot show an order that both get wrong. This pins it: position 0
  // comes before the first company's position 1.
  EXPECT_NE(actual.front().find("Последняя"), std::string::npos);
}

TEST_F(RequisitesTest, NewCompanyStartsWithTheSeedTemplate) {
  // The spaces around the name are there to be trimmed; the check on Name below expects them gone.
  const auto company = NewCompany("  ООО «Ромашка»  ");
  auto companies = store->ListCompanies(1);
  ASSERT_TRUE(companies);
  ASSERT_EQ(companies->size(), 1u);
  EXPECT_EQ((*companies)[0].Name, "ООО «Ромашка»");
  EXPECT_EQ((*companies)[0].SortOrder, 1);  // largest position (none) plus one

  auto lines = store->ListRequisites(company);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 33u);
  std::vector<std::string> sections;
  int requisites = 0;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    const auto& r = (*lines)[i];
    // Seeded lines count from 0, while companies count from 1.
    EXPECT_EQ(r.SortOrder, static_cast<int>(i));
    EXPECT_EQ(r.CompanyID, company);
    EXPECT_EQ(r.ValueRu, "");
    EXPECT_EQ(r.ValueEn, "");
    if (r.IsSection)
      sections.push_back(r.NameRu + " / " + r.NameEn);
    else
      ++requisites;
  }
  // With the 7 section headings below, the 26 requisites account for the 33 lines.
  EXPECT_EQ(requisites, 26);
  EXPECT_EQ(sections, (std::vector<std::string>{"Основные сведения / General information",
                                                "Адреса / Addresses", "Коды статистики / Statistics codes",
                                                "Международные идентификаторы / International identifiers",
                                                "Контакты / Contacts", "Банковские реквизиты / Bank details",
                                                "Руководитель / Director"}));
  // Samples near the start, near the end and at the very last index catch a template whose counts
  // are right but whose lines are shifted or whose languages are swapped.
  EXPECT_EQ((*lines)[4].NameRu, "ОГРН");
  EXPECT_EQ((*lines)[4].NameEn, "OGRN (PSRN)");
  EXPECT_EQ((*lines)[27].NameRu, "Корреспондентский счёт");
  EXPECT_EQ((*lines)[27].NameEn, "Correspondent account");
  EXPECT_EQ((*lines)[32].NameRu, "Действует на основании");
  EXPECT_EQ((*lines)[32].NameEn, "Acting on the basis of");

  const auto second = NewCompany("АО «Лютик»");
  EXPECT_EQ(store->ListCompanies(1)->back().ID, second);
  EXPECT_EQ(store->ListCompanies(1)->back().SortOrder, 2);
  EXPECT_TRUE(store->ListCompanies(2)->empty());
}

TEST_F(RequisitesTest, BlankCompanyNamesAreRefused) {
  // One name is empty and the other becomes empty once trimmed; both must take the same refusal.
  for (const char* blank : {"", "  \t"}) {
    auto added = store->AddCompany(1, blank);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message, "название компании не может быть пустым");
  }
  // Adding a company also writes its template lines, so both tables are counted: a refusal must
  // leave neither a company nor stray lines.
  EXPECT_EQ(Int(store->requisites(), "SELECT COUNT(*) FROM companies"), 0);
  EXPECT_EQ(Int(store->requisites(), "SELECT COUNT(*) FROM requisites"), 0);

  const auto company = NewCompany();
  EXPECT_EQ(store->RenameCompany(company, " ").error().message, "название компании не может быть пустым");
  // Renaming follows the same rule as adding: trim first, then refuse what is blank.
  ASSERT_TRUE(store->RenameCompany(company, " ПАО «Василёк» "));
  EXPECT_EQ(store->ListCompanies(1)->at(0).Name, "ПАО «Василёк»");
}

TEST_F(RequisitesTest, AddedLinesGoAfterTheLastOne) {
  const auto company = NewCompany();
  auto line = store->AddRequisite(company, "Новый реквизит", "New field");
  ASSERT_TRUE(line);
  auto section = store->AddSection(company, "Новый раздел");
  ASSERT_TRUE(section);

  auto lines = store->ListRequisites(company).value();
  // The 33 template lines plus the requisite and the section. Template positions end at 32, so the
  // new ones take 33 and 34.
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[32].NameRu, "Действует на основании");
  EXPECT_EQ(lines[33].ID, *line);
  EXPECT_EQ(lines[33].SortOrder, 33);
  EXPECT_FALSE(lines[33].IsSection);
  EXPECT_EQ(lines[33].NameEn, "New field");
  EXPECT_EQ(lines[34].ID, *section);
  EXPECT_EQ(lines[34].SortOrder, 34);
  EXPECT_TRUE(lines[34].IsSection);
  EXPECT_EQ(lines[34].NameRu, "Новый раздел");
  // A section is given one name, and it is stored for both languages.
  EXPECT_EQ(lines[34].NameEn, "Новый раздел");

  // A company without lines starts at 1.
  Exec(store->requisites(), "INSERT INTO companies(id, profile_id, name) VALUES(500, 1, 'пустая')");
  // The company was inserted by raw SQL, which skips the template seeding of AddCompany, so this
  // is its first line.
  ASSERT_TRUE(store->AddRequisite(500, "a", "b"));
  EXPECT_EQ(store->ListRequisites(500)->at(0).SortOrder, 1);
}

TEST_F(RequisitesTest, UpdateWritesTextsAsTypedAndNothingElse) {
  const auto company = NewCompany();
  auto line = store->ListRequisites(company)->at(6);  // ИНН
  Requisite edit = line;
  edit.NameRu = " ИНН ";
  edit.ValueRu = " 7707083893\n";
  edit.ValueEn = "7707083893";
  // Position, section flag and owner are changed on purpose. The update must ignore them, so the
  // line is still found at index 6 of the same company afterwards.
  edit.SortOrder = 99;
  edit.IsSection = true;
  edit.CompanyID = 12345;
  ASSERT_TRUE(store->UpdateRequisite(edit));
  auto after = store->ListRequisites(company)->at(6);
  EXPECT_EQ(after.ID, line.ID);
  // Unlike company names, the texts of a line keep their outer spaces and line breaks.
  EXPECT_EQ(after.NameRu, " ИНН ");
  EXPECT_EQ(after.ValueRu, " 7707083893\n");
  EXPECT_EQ(after.ValueEn, "7707083893");
  EXPECT_EQ(after.SortOrder, 6);
  EXPECT_FALSE(after.IsSection);
}

TEST_F(RequisitesTest, MovesPastEitherEndChangeNothing) {
  const auto company = NewCompany();
  const auto before = Ids(company);
  ASSERT_TRUE(store->MoveRequisite(before.front(), -1));
  ASSERT_TRUE(store->MoveRequisite(before.back(), +1));
  // The target 5 + 100 lies far past the last index, 32. The step is dropped, not shortened to
  // reach the end, and the call still succeeds.
  ASSERT_TRUE(store->MoveRequisite(before[5], 100));
  EXPECT_EQ(Ids(company), before);
  EXPECT_EQ(Orders(company), Iota(33));
}

TEST_F(RequisitesTest, MoveExchangesTwoLinesAndRenumbersFromZero) {
  const auto company = NewCompany();
  // Gaps in the positions, as a line deleted and lines added leave them.
  ASSERT_TRUE(store->DeleteRequisite(Ids(company)[10]));
  // The positions are now 0 to 9, 11 to 32 and 33: again 33 lines, but with a hole at 10 that the
  // next move has to close.
  ASSERT_TRUE(store->AddRequisite(company, "Хвост", "Tail"));
  auto ids = Ids(company);
  ASSERT_EQ(ids.size(), 33u);

  ASSERT_TRUE(store->MoveRequisite(ids[1], +1));
  // The local list is the model of the expected order. Each successful move is repeated on it, so
  // later indexes refer to the current order and not the original one.
  std::swap(ids[1], ids[2]);
  EXPECT_EQ(Ids(company), ids);
  EXPECT_EQ(Orders(company), Iota(33));

  // A longer step exchanges the two lines; the ones between stay where they are.
  ASSERT_TRUE(store->MoveRequisite(ids[3], +3));
  // Index 3 and index 6 trade places, while 4 and 5 stay. Shifting the line along would have moved
  // those two as well.
  std::swap(ids[3], ids[6]);
  EXPECT_EQ(Ids(company), ids);

  ASSERT_TRUE(store->MoveRequisite(ids.back(), -1));
  std::swap(ids[31], ids[32]);
  EXPECT_EQ(Ids(company), ids);

  // An id with no row is an error, unlike a step past either end, which succeeds without effect.
  auto missing = store->MoveRequisite(999999, 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, kNoRows);
}

TEST_F(RequisitesTest, ReorderSetsPositionsInTheGivenOrder) {
  const auto company = NewCompany();
  auto ids = Ids(company);
  std::reverse(ids.begin(), ids.end());
  auto withUnknown = ids;
  withUnknown.push_back(999999);  // ignored
  ASSERT_TRUE(store->ReorderRequisites(withUnknown));
  EXPECT_EQ(Ids(company), ids);
  // The unknown id uses up no position: the 33 real lines are numbered 0 to 32.
  EXPECT_EQ(Orders(company), Iota(33));
  EXPECT_EQ(store->ListRequisites(company)->front().NameRu, "Действует на основании");
}

TEST_F(RequisitesTest, DeleteCompanyRemovesItsLinesOnly) {
  const auto gone = NewCompany("Удаляемая");
  const auto kept = NewCompany("Остаётся");
  ASSERT_TRUE(store->DeleteCompany(gone));
  EXPECT_TRUE(store->ListRequisites(gone)->empty());
  // Counted in the table itself, so lines left behind without their company would show.
  EXPECT_EQ(
      Int(store->requisites(), "SELECT COUNT(*) FROM requisites WHERE company_id = " + std::to_string(gone)),
      0);
  EXPECT_EQ(store->ListRequisites(kept)->size(), 33u);
  auto companies = store->ListCompanies(1).value();
  ASSERT_EQ(companies.size(), 1u);
  EXPECT_EQ(companies[0].ID, kept);
  EXPECT_TRUE(store->DeleteCompany(gone));  // already gone: no error
}

TEST_F(RequisitesTest, RecordsCrossAsJsonWithTheirKeysInTableOrder) {
  const Requisite r{3, 4, "ИНН", "INN (TIN)", "1", "2", 6, false};
  // The raw strings need the delimiter j because the text contains a closing bracket followed by a
  // quote, after TIN, which would end a plain raw string there.
  EXPECT_EQ(Json(r).dump(), R"j({"id":3,"companyId":4,"nameRu":"ИНН","nameEn":"INN (TIN)","valueRu":"1",)j"
                            R"j("valueEn":"2","sortOrder":6,"isSection":false})j");
  EXPECT_EQ(Json(Company{1, 2, "n", 3}).dump(), R"({"id":1,"profileId":2,"name":"n","sortOrder":3})");
  // The key is written "ID" here and "id" on output, so decoding must accept both spellings; keys
  // left out are not an error.
  auto back = Decode<Requisite>(Json::parse(R"({"ID":3,"valueRu":"x","isSection":true})"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->ID, 3);
  EXPECT_EQ(back->ValueRu, "x");
  EXPECT_TRUE(back->IsSection);
}

}  // namespace
}  // namespace velmora
