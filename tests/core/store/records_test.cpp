// Tiles, notes, templates and awaited documents.
#include <gtest/gtest.h>

#include "tests/core/store/store_fixture.h"

namespace velmora {
namespace {

// Covers the user's records in the store: how tiles, notes, templates and awaited documents are
// validated, defaulted, ordered and turned into JSON. The clock is fixed at 2024-03-01 10:00 and
// moves only when a test sets it, so expected timestamps are exact and rows written in one test
// usually share a minute. Most checks go through the store's own calls; raw SQL is used where a
// column's stored text matters or where a row must hold something those calls would not write.
class RecordsTest : public testing::StoreTest {
 protected:
  RecordsTest() : StoreTest(testing::At(2024, 3, 1, 10, 0)) {}
};

std::vector<std::string> Titles(const std::vector<Note>& notes) {
  std::vector<std::string> out;
  for (const auto& n : notes) out.push_back(n.Title);
  return out;
}

TEST_F(RecordsTest, TilesListInCreationOrderAndKeepTheirKind) {
  auto site = store->AddTile(1, "site", "ФНС", "https://nalog.ru");
  auto folder = store->AddTile(1, "folder", "Отчёты", "/home/u/reports");
  ASSERT_TRUE(site && folder);
  // UpdateTile takes no kind, so the tile must still read "site" afterwards. It also keeps its
  // place in the list, which follows creation.
  ASSERT_TRUE(store->UpdateTile(*site, "ФНС России", "https://www.nalog.gov.ru"));
  EXPECT_TRUE(store->UpdateTile(999, "x", "y"));  // no such tile: no error, no change

  auto tiles = store->ListTiles(1);
  ASSERT_TRUE(tiles);
  ASSERT_EQ(tiles->size(), 2u);
  EXPECT_EQ((*tiles)[0].ID, *site);
  EXPECT_EQ((*tiles)[0].Kind, "site");
  EXPECT_EQ((*tiles)[0].Name, "ФНС России");
  EXPECT_EQ((*tiles)[0].Target, "https://www.nalog.gov.ru");
  EXPECT_EQ((*tiles)[1].Kind, "folder");

  ASSERT_TRUE(store->DeleteTile(*site));
  EXPECT_EQ(store->ListTiles(1)->size(), 1u);
}

TEST_F(RecordsTest, RowsOfAProfileThatDoesNotExistAreRefused) {
  EXPECT_FALSE(store->AddTile(42, "site", "n", "t"));
  EXPECT_FALSE(store->AddNote(42, "n"));
  Doc doc;
  // Title and date are filled in so that validation passes and the unknown profile is the reason
  // left for a refusal.
  doc.ProfileID = 42;
  doc.Title = "Запрос";
  doc.RequestDate = "2024-03-01";
  EXPECT_FALSE(store->SaveDoc(doc));
}

TEST_F(RecordsTest, BlankNoteTitlesGetTheirDefaults) {
  auto id = store->AddNote(1, " \t ");
  ASSERT_TRUE(id);
  auto note = store->GetNote(*id);
  ASSERT_TRUE(note);
  // AddNote and SaveNote use different defaults for a blank title: "Новая запись" for a new note,
  // "Без названия" for a saved one.
  EXPECT_EQ(note->Title, "Новая запись");
  EXPECT_EQ(note->Content, "");
  EXPECT_EQ(note->UpdatedAt, "2024-03-01 10:00");

  // A one-digit hour and minute show that the stamp is zero-padded. The order of notes by
  // UpdatedAt relies on this if the texts are compared.
  clock.Set(testing::At(2024, 3, 2, 9, 7));
  ASSERT_TRUE(store->SaveNote(*id, "   ", "  текст как есть \n"));
  note = store->GetNote(*id);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->Title, "Без названия");
  // Only the title is trimmed; the content keeps its blanks and line break.
  EXPECT_EQ(note->Content, "  текст как есть \n");
  EXPECT_EQ(note->UpdatedAt, "2024-03-02 09:07");

  ASSERT_TRUE(store->SaveNote(*id, "  План  ", "x"));
  EXPECT_EQ(store->GetNote(*id)->Title, "План");
}

TEST_F(RecordsTest, GetOfAMissingRowIsTheNoRowsError) {
  auto note = store->GetNote(12345);
  ASSERT_FALSE(note);
  EXPECT_EQ(note.error().message, kNoRows);
  auto tpl = store->GetTemplate(12345);
  ASSERT_FALSE(tpl);
  EXPECT_EQ(tpl.error().message, kNoRows);
}

TEST_F(RecordsTest, NotesListNewestFirstAndSameMinuteByNewerId) {
  auto first = store->AddNote(1, "Первая");
  auto second = store->AddNote(1, "Вторая");
  ASSERT_TRUE(first && second);
  // Both notes were stamped 10:00, so the newer id decides the order.
  EXPECT_EQ(Titles(store->ListNotes(1).value()), (std::vector<std::string>{"Вторая", "Первая"}));

  // One minute later the save stamps the first note 10:01 against 10:00 for the second, which
  // moves it to the front despite its lower id.
  clock.Set(testing::At(2024, 3, 1, 10, 1));
  ASSERT_TRUE(store->SaveNote(*first, "Первая", "новый текст"));
  auto notes = store->ListNotes(1);
  ASSERT_TRUE(notes);
  EXPECT_EQ(Titles(*notes), (std::vector<std::string>{"Первая", "Вторая"}));
  // The first note now has text, yet the list leaves Content empty. A caller that needs the text
  // has to use GetNote.
  for (const auto& n : *notes) EXPECT_EQ(n.Content, "") << n.Title;
  EXPECT_TRUE(store->ListNotes(2)->empty());
}

TEST_F(RecordsTest, SearchFoldsCaseOfCyrillicAndNothingElse) {
  const auto a = store->AddNote(1, "План").value();
  const auto b = store->AddNote(1, "Разное").value();
  const auto c = store->AddNote(1, "ПРОВЕРКА клиентов").value();
  const auto d = store->AddNote(1, "Ёлка").value();
  // The word stands in this note's content only, in lower case, while note c has it in the title
  // in capitals. The query below must find both.
  ASSERT_TRUE(store->SaveNote(a, "План", "Сегодня проверка контрагента"));
  ASSERT_TRUE(store->SaveNote(b, "Разное", "ничего важного"));
  (void)c;
  (void)d;

  // The query is trimmed and folded before matching; the blanks around it would otherwise prevent
  // a match.
  auto found = store->SearchNotes(1, "  ПРОВЕРКА \t");
  ASSERT_TRUE(found);
  // Newest id first within the minute; the content never leaves the search.
  EXPECT_EQ(Titles(*found), (std::vector<std::string>{"ПРОВЕРКА клиентов", "План"}));
  for (const auto& n : *found) EXPECT_EQ(n.Content, "");

  struct Case {
    const char* query;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"ёлка", {"Ёлка"}},                  // capital Ё folds to ё
      {"елка", {}},                        // but ё is not merged with е
      {"контрагента", {"План"}},           // content only
      {"проверка контрагента", {"План"}},  // a phrase, not words
      {"проверкаконтрагента", {}},
      {"   ", {"Ёлка", "ПРОВЕРКА клиентов", "Разное", "План"}},  // blank: the whole list
  };
  for (const auto& tc : cases) {
    auto r = store->SearchNotes(1, tc.query);
    ASSERT_TRUE(r) << tc.query;
    EXPECT_EQ(Titles(*r), tc.titles) << tc.query;
  }
  // A profile without notes, even one that does not exist, gives an empty list and not an error.
  EXPECT_TRUE(store->SearchNotes(2, "план")->empty());
}

TEST_F(RecordsTest, TemplatesSortLatinWithoutCaseThenCyrillicByCode) {
  for (const char* name : {"анкета", "Бланк", "Beta", "Анкета", "alpha"})
    ASSERT_TRUE(store->AddTemplate(1, name, std::string(name) + ".docx"));
  auto list = store->ListTemplates(1);
  ASSERT_TRUE(list);
  std::vector<std::string> names;
  for (const auto& t : *list) names.push_back(t.Name);
  // In plain code order "Beta" would precede "alpha", so Latin letters are compared without case.
  // Cyrillic is not folded: capitals have lower code points than small letters, which puts "Бланк"
  // before "анкета".
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "Анкета", "Бланк", "анкета"}));
  EXPECT_EQ((*list)[0].AddedAt, "2024-03-01");
  EXPECT_EQ((*list)[0].File, "alpha.docx");

  ASSERT_TRUE(store->RenameTemplate((*list)[0].ID, "Акт", "akt.docx"));
  auto renamed = store->GetTemplate((*list)[0].ID);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->Name, "Акт");
  EXPECT_EQ(renamed->File, "akt.docx");
  // The list was read before the rename, but its id still names the same row, so this deletes
  // "Акт" and leaves four.
  ASSERT_TRUE(store->DeleteTemplate((*list)[0].ID));
  EXPECT_EQ(store->ListTemplates(1)->size(), 4u);
}

// Leaves ID at its default, which makes SaveDoc insert a new row. A test that wants to update a
// row sets ID afterwards.
Doc NewDoc(const std::string& title, const std::string& date) {
  Doc d;
  d.ProfileID = 1;
  d.Title = title;
  d.RequestDate = date;
  return d;
}

TEST_F(RecordsTest, SaveDocValidatesTitleAndDate) {
  struct Case {
    const char* title;
    const char* date;
    const char* message;
  };
  const Case cases[] = {
      {"", "2024-03-01", "наименование записи не может быть пустым"},
      {" \t ", "2024-03-01", "наименование записи не может быть пустым"},
      {"Запрос", "", "укажите дату запроса"},
  };
  for (const auto& tc : cases) {
    auto r = store->SaveDoc(NewDoc(tc.title, tc.date));
    ASSERT_FALSE(r) << tc.title;
    EXPECT_EQ(r.error().message, tc.message);
  }
  // The refused saves must not have left a row behind.
  EXPECT_EQ(Int(store->panel(), "SELECT COUNT(*) FROM docwait"), 0);

  auto id = store->SaveDoc(NewDoc("  Запрос в банк ", "не дата"));  // the date's form is not checked
  ASSERT_TRUE(id);
  EXPECT_EQ(store->ListDocs(1)->at(0).Title, "Запрос в банк");
}

TEST_F(RecordsTest, DocsListNewestRequestFirstThenNewerId) {
  const auto older = store->SaveDoc(NewDoc("Старый", "2024-01-10")).value();
  const auto a = store->SaveDoc(NewDoc("А", "2024-02-01")).value();
  const auto b = store->SaveDoc(NewDoc("Б", "2024-02-01")).value();
  auto docs = store->ListDocs(1);
  ASSERT_TRUE(docs);
  ASSERT_EQ(docs->size(), 3u);
  // Б and А share a date, so the later id comes first; the row with the oldest date is last
  // although it was saved first.
  EXPECT_EQ((*docs)[0].ID, b);
  EXPECT_EQ((*docs)[1].ID, a);
  EXPECT_EQ((*docs)[2].ID, older);
}

TEST_F(RecordsTest, ReceivedFlagSurvivesSavesAndKeepsTheFirstDate) {
  auto id = store->SaveDoc(NewDoc("Ответ ФНС", "2024-02-20"));
  ASSERT_TRUE(id);
  ASSERT_TRUE(store->SetDocReceived(*id, true));

  // A save from a form that knows nothing of the receipt leaves it alone.
  Doc edited = NewDoc("Ответ ФНС (уточнение)", "2024-02-21");
  // With an id set, SaveDoc updates that row and returns the same id. The title and date are taken
  // from the form, but the two receipt fields below are ignored; SetDocReceived is the call that
  // changes them.
  edited.ID = *id;
  edited.Received = false;
  edited.ReceivedAt = "";
  ASSERT_EQ(store->SaveDoc(edited).value(), *id);
  auto doc = store->ListDocs(1)->at(0);
  EXPECT_TRUE(doc.Received);
  EXPECT_EQ(doc.ReceivedAt, "2024-03-01");
  EXPECT_EQ(doc.Title, "Ответ ФНС (уточнение)");
  EXPECT_EQ(doc.RequestDate, "2024-02-21");

  // Clearing the flag keeps the date, so Received must be read on its own: a filled ReceivedAt
  // does not mean the document is marked as received.
  ASSERT_TRUE(store->SetDocReceived(*id, false));
  doc = store->ListDocs(1)->at(0);
  EXPECT_FALSE(doc.Received);
  EXPECT_EQ(doc.ReceivedAt, "2024-03-01");

  // Marking it again two weeks later still gives 2024-03-01, because a date already stored is not
  // replaced.
  clock.Set(testing::At(2024, 3, 15));
  ASSERT_TRUE(store->SetDocReceived(*id, true));
  doc = store->ListDocs(1)->at(0);
  EXPECT_TRUE(doc.Received);
  EXPECT_EQ(doc.ReceivedAt, "2024-03-01");
}

TEST_F(RecordsTest, ReceivedDateIsSetWhenTheColumnIsNullOrEmpty) {
  // The first row is already marked as received but has no date. Setting the flag again must fill
  // it in, so the date depends on the column being NULL or empty, not on the flag changing.
  Exec(store->panel(),
       "INSERT INTO docwait(profile_id, due_date, title, received, received_at) "
       "VALUES(1, '2024-01-01', 'null', 1, NULL), (1, '2024-01-02', 'empty', 0, '')");
  auto docs = store->ListDocs(1);
  ASSERT_TRUE(docs);
  // Index 1 is the row titled "null", as the later date of "empty" puts that one first.
  EXPECT_EQ((*docs)[1].ReceivedAt, "");  // NULL reads as the empty text
  EXPECT_TRUE((*docs)[1].Received);
  for (const auto& d : *docs) ASSERT_TRUE(store->SetDocReceived(d.ID, true));
  const auto after = store->ListDocs(1).value();
  for (const auto& d : after) EXPECT_EQ(d.ReceivedAt, "2024-03-01") << d.Title;
}

TEST_F(RecordsTest, ChecklistIsCompactJsonOrTheEmptyText) {
  Doc doc = NewDoc("Запрос", "2024-03-01");
  doc.Checklist = {{"Устав", true}, {"Выписка \"ЕГРЮЛ\"", false}};
  auto id = store->SaveDoc(doc);
  ASSERT_TRUE(id);
  // Reads the raw column, since ListDocs returns the parsed checklist and would hide the
  // difference between "[]" and the empty text.
  const std::string column = "SELECT checklist FROM docwait WHERE id = " + std::to_string(*id);
  EXPECT_EQ(Text(store->panel(), column),
            R"([{"text":"Устав","done":true},{"text":"Выписка \"ЕГРЮЛ\"","done":false}])");
  auto listed = store->ListDocs(1)->at(0).Checklist;
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].Text, "Выписка \"ЕГРЮЛ\"");
  EXPECT_TRUE(listed[0].Done);

  // The checklist is independent of the received flag.
  ASSERT_TRUE(store->SetDocChecklist(*id, {{"Устав", true}}));
  EXPECT_FALSE(store->ListDocs(1)->at(0).Received);
  EXPECT_EQ(store->ListDocs(1)->at(0).Checklist.size(), 1u);

  ASSERT_TRUE(store->SetDocChecklist(*id, {}));
  EXPECT_EQ(Text(store->panel(), column), "");
  EXPECT_TRUE(store->ListDocs(1)->at(0).Checklist.empty());

  doc.ID = *id;
  doc.Checklist.clear();
  // SaveDoc writes the checklist along with the other fields, unlike the receipt, and also stores
  // an empty one as the empty text rather than "[]".
  ASSERT_TRUE(store->SaveDoc(doc));
  EXPECT_EQ(Text(store->panel(), column), "");
}

TEST_F(RecordsTest, ABrokenChecklistListsAsEmptyWithoutFailingTheList) {
  // The rows hold cut-off JSON, a number where text belongs, a JSON null and an empty array. The
  // good row has the latest date, so it is listed at index 0 and the loop below starts at 1.
  Exec(store->panel(),
       "INSERT INTO docwait(profile_id, due_date, title, checklist) VALUES"
       "(1, '2024-01-01', 'broken', '[{\"text\":'),"
       "(1, '2024-01-02', 'wrong type', '[{\"text\":1}]'),"
       "(1, '2024-01-03', 'null', 'null'),"
       "(1, '2024-01-04', 'empty array', '[]'),"
       "(1, '2024-01-05', 'good', '[{\"text\":\"a\",\"done\":false}]')");
  auto docs = store->ListDocs(1);
  ASSERT_TRUE(docs) << docs.error().message;
  ASSERT_EQ(docs->size(), 5u);
  EXPECT_EQ((*docs)[0].Checklist.size(), 1u);
  for (std::size_t i = 1; i < docs->size(); ++i)
    EXPECT_TRUE((*docs)[i].Checklist.empty()) << (*docs)[i].Title;
}

TEST_F(RecordsTest, RecordsCrossAsJsonWithTheirKeysInTableOrder) {
  Doc doc = NewDoc("Запрос", "2024-03-01");
  doc.ID = 7;
  doc.Received = true;
  doc.ReceivedAt = "2024-03-02";
  doc.Checklist = {{"a", true}};
  // The dumped text is compared as a whole, so renaming, adding or reordering a key breaks this
  // test.
  EXPECT_EQ(Json(doc).dump(),
            R"({"id":7,"profileId":1,"requestDate":"2024-03-01","title":"Запрос","descr":"","received":true,)"
            R"("receivedAt":"2024-03-02","checklist":[{"text":"a","done":true}]})");
  // These records are filled by position, so reordering the struct's fields would put values under
  // other keys.
  EXPECT_EQ(Json(Tile{1, 2, "site", "n", "t"}).dump(),
            R"({"id":1,"profileId":2,"kind":"site","name":"n","target":"t"})");
  EXPECT_EQ(Json(Note{1, 2, "t", "c", "u"}).dump(),
            R"({"id":1,"profileId":2,"title":"t","content":"c","updatedAt":"u"})");
  EXPECT_EQ(Json(Template{1, 2, "n", "f", "d"}).dump(),
            R"({"id":1,"profileId":2,"name":"n","file":"f","addedAt":"d"})");

  auto back = Decode<Doc>(Json(doc));
  ASSERT_TRUE(back);
  // The round trip is compared as JSON, which covers the nested checklist as well.
  EXPECT_EQ(Json(*back), Json(doc));
  // Text where a boolean belongs makes Decode return an error instead of converting it.
  auto bad = Decode<Doc>(Json::parse(R"({"received":"yes"})"));
  EXPECT_FALSE(bad);
}

}  // namespace
}  // namespace velmora
