// The cells of the exported CSV files: quoting, and the guard against cells a spreadsheet would
// run as formulas.

#include "core/base/csv.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Csv, CellsAreQuotedWhenTheyMustBeAndFormulasAreGuarded) {
  const std::pair<const char*, const char*> cases[] = {
      {"Проверка клиента", "Проверка клиента"},
      {"", ""},
      {"Часть 1;Часть 2", "\"Часть 1;Часть 2\""},
      {"ООО \"Ромашка\"", "\"ООО \"\"Ромашка\"\"\""},
      {"две\nстроки", "\"две\nстроки\""},
      // A bare CR would end the row for some readers.
      {"возврат\rкаретки", "\"возврат\rкаретки\""},
      // Cells a spreadsheet would take for a formula get an apostrophe first.
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+7 дней", "'+7 дней"},
      {"-1+2", "'-1+2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tтаб", "'\tтаб"},
      {"\rCR", "\"'\rCR\""},
      {"=1;2", "\"'=1;2\""},
      {"Проверка = сверка", "Проверка = сверка"},
      {"'уже с апострофом", "'уже с апострофом"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CsvCell(in), out) << in;
  EXPECT_EQ(CsvLine({"a;b", "=1", ""}), "\"a;b\";'=1;\r\n");
}

}  // namespace
}  // namespace velmora
