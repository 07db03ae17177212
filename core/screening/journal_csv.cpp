/*
 * Flattens the check records into one table: the seven cells that describe a check are built once
 * and repeated in front of each of its candidates, so that a line can be read alone.
 */
#include "core/screening/journal_csv.h"

#include "core/screening/csv.h"

namespace velmora::screening {

std::string SourceLabel(const std::string& source) {
  if (source == "check") return "проверка";
  if (source == "recheck") return "повторная проверка клиента";
  if (source == "batch") return "пакетная проверка";
  return source;
}

std::string JournalCsv(const std::vector<CheckRecord>& checks) {
  std::string out = "\xEF\xBB\xBF";
  out += CsvLine({"Время", "Профиль", "Вид", "Запрос", "Дата рождения", "ИНН", "Перечни", "Результат", "Перечень",
                  "Ид субъекта", "Субъект", "Сведения", "Оценка", "Причина", "Решение", "Комментарий",
                  "Время решения"});
  for (const CheckRecord& r : checks) {
    std::vector<std::string> base{r.checkedAt, r.profileName, SourceLabel(r.source), r.query, r.birthDate, r.inn,
                                  r.editions};
    if (r.candidates.empty()) {
      auto row = base;
      row.push_back("не найден");
      // Seven base cells and the result make 8; padding to 17 matches the header, as a candidate's
      // line does with 7 + 10.
      row.resize(17);
      out += CsvLine(row);
      continue;
    }
    for (const JournalCandidate& c : r.candidates) {
      auto row = base;
      // A key that ListKindOf does not know is written as it stands.
      auto kind = ListKindOf(c.list);
      row.insert(row.end(), {"возможное совпадение", kind ? std::string(ListLabel(*kind)) : c.list, c.subjectId, c.name, c.details, std::to_string(c.score),
                             c.reason, c.decision, c.comment, c.decidedAt});
      out += CsvLine(row);
    }
  }
  return out;
}

}  // namespace velmora::screening
