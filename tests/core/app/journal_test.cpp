// The journal as a list and as the CSV export.

#include <gtest/gtest.h>

#include "core/app/journal.h"
#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

// The UTF-8 byte order mark, which lets a spreadsheet recognise the encoding of the file.
const std::string kBom = "\xEF\xBB\xBF";
// Fields are separated by semicolons and rows end in CRLF, so a semicolon inside a field forces
// quotes around it.
const std::string kHeader = "Правило;Событие;Дата факта;Дата нажатия\r\n";

TEST(JournalCSV, EmptyJournalIsTheMarkAndTheHeader) { EXPECT_EQ(JournalCSV({}), kBom + kHeader); }

// The ids run 2, 1, 3 to show that the rows are written in the order given and not sorted. The
// events report_sent and check_done get a readable label, while a step_done event is written as it
// stands.
TEST(JournalCSV, RowsKeepTheirOrderAndLabelTheOldEvents) {
  const std::vector<JournalEntry> entries{
      {2, 1, 7, "Отчёт;ФНС", "report_sent", "2026-03-10", "2026-03-10 09:15"},
      {1, 1, 7, "Проверка", "check_done", "2026-03-10", "2026-03-10 09:00"},
      {3, 1, 9, "Срок", "step_done:Запросить документы", "2026-03-02", "2026-03-03 18:40"},
  };
  EXPECT_EQ(JournalCSV(entries), kBom + kHeader +
                                     "\"Отчёт;ФНС\";Отчёт отправлен;2026-03-10;2026-03-10 09:15\r\n"
                                     "Проверка;Проверка проведена;2026-03-10;2026-03-10 09:00\r\n"
                                     "Срок;step_done:Запросить документы;2026-03-02;2026-03-03 18:40\r\n");
}

// The event carries the step title as the user typed it: a semicolon, a quote or a line break
// in it must not shift or split the row.
TEST(JournalCSV, StepTitlesAreQuotedLikeRuleNames) {
  // One case for each character that forces quotes. A quote inside the field is doubled, and a
  // line break stays a bare \n within the quotes, unlike the CRLF that ends the row.
  const std::vector<JournalEntry> entries{
      {1, 1, 9, "Срок", "step_done:Запрос; ответ", "2026-03-02", "2026-03-03 18:40"},
      {2, 1, 9, "Срок", "step_done:Письмо \"ФНС\"", "2026-03-04", "2026-03-04 10:00"},
      {3, 1, 9, "Срок", "step_done:две\nстроки", "2026-03-05", "2026-03-05 11:00"},
  };
  EXPECT_EQ(JournalCSV(entries), kBom + kHeader +
                                     "Срок;\"step_done:Запрос; ответ\";2026-03-02;2026-03-03 18:40\r\n"
                                     "Срок;\"step_done:Письмо \"\"ФНС\"\"\";2026-03-04;2026-03-04 10:00\r\n"
                                     "Срок;\"step_done:две\nстроки\";2026-03-05;2026-03-05 11:00\r\n");
}

// Adds a small journal over two profiles to the app fixture, for the tests that go through the
// operations and not through JournalCSV directly.
class JournalTest : public AppTest {
 protected:
  // The last entry belongs to profile 2, the one added here, so a listing or export that ignored
  // the current profile would show it. A failed ASSERT leaves only this helper, not the test that
  // called it.
  void AddEntries() {
    ASSERT_TRUE(store->AddProfile("Второй"));
    ASSERT_TRUE(store->AddJournal(1, 7, "Проверка", "check_done", "2026-03-02"));
    ASSERT_TRUE(store->AddJournal(1, 8, "Отчёт \"ОД\"", "step_done:Отправить", "2026-03-05"));
    ASSERT_TRUE(store->AddJournal(2, 9, "Чужой", "check_done", "2026-03-06"));
  }
};

TEST_F(JournalTest, ListJournalShowsTheCurrentProfileNewestFirst) {
  AddEntries();
  const Json list = OkCall("ListJournal");
  // Two of the three entries: the third is in the other profile. The entry added last comes first.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["ruleName"], "Отчёт \"ОД\"");
  EXPECT_EQ(list[1]["event"], "check_done");
}

// The export follows the list: current profile only, newest first. Both rows show the same minute,
// 14:05, so their order cannot be read off that column.
TEST_F(JournalTest, ExportWritesTheFileTheDialogNamed) {
  AddEntries();
  const std::string target = dir.file("out.csv");
  fake.dialogs.saveTarget = {target, target};
  EXPECT_EQ(OkCall("ExportJournalCSV"), target);
  EXPECT_EQ(ReadFile(target), kBom + kHeader +
                                  "\"Отчёт \"\"ОД\"\"\";step_done:Отправить;2026-03-05;2026-03-10 14:05\r\n"
                                  "Проверка;Проверка проведена;2026-03-02;2026-03-10 14:05\r\n");
  ASSERT_EQ(fake.dialogs.saves.size(), 1u);
  EXPECT_EQ(fake.dialogs.saves[0].title, "Экспорт журнала");
  EXPECT_EQ(fake.dialogs.saves[0].suggestedName, "журнал_ПОДФТ_2026-03-10.csv");
  ASSERT_EQ(fake.dialogs.saves[0].filters.size(), 1u);
  EXPECT_EQ(fake.dialogs.saves[0].filters[0].label, "CSV");
  EXPECT_EQ(fake.dialogs.saves[0].filters[0].pattern, "*.csv");
  // Exporting changes no data, so no event is sent.
  EXPECT_TRUE(sink.Take().empty());
}

// The two halves of the target are used apart: the first is the file that gets written, the second
// is what the operation answers.
TEST_F(JournalTest, ExportAnswersWithWhatThePageShouldOpen) {
  const std::string target = dir.file("spool-file");
  fake.dialogs.saveTarget = {target, "/download/abc"};
  EXPECT_EQ(OkCall("ExportJournalCSV"), "/download/abc");
  EXPECT_EQ(ReadFile(target), kBom + kHeader);
}

// Goes through three outcomes in turn: a cancelled dialog gives an empty answer and no error, a
// failing dialog passes its own message on, and a file that cannot be written is an error too.
TEST_F(JournalTest, CancelledOrFailedDialogWritesNothing) {
  EXPECT_EQ(OkCall("ExportJournalCSV"), "");  // the fake answers "cancelled" by default
  fake.dialogs.saveError = "диалог недоступен";
  EXPECT_EQ(ErrCall("ExportJournalCSV"), "диалог недоступен");
  // The dialog has to work again, or the last case would fail in the dialog and never reach the
  // writing.
  fake.dialogs.saveError.reset();
  fake.dialogs.saveTarget = {dir.file("no/such/folder/out.csv"), ""};
  // Only the presence of an error is checked, not its wording. The missing folders are not created
  // on the way.
  EXPECT_FALSE(ErrCall("ExportJournalCSV").empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("no/such/folder/out.csv")));
}

}  // namespace
}  // namespace velmora::testing
