/*
 * Turns the current profile's journal into CSV text and saves it where the user chooses. The
 * entries are read before the dialog opens, so a failed read asks nothing, and the file holds the
 * journal as it stood then.
 */
#include "core/app/journal.h"

#include "core/base/csv.h"
#include "core/paths/files.h"

namespace velmora {

namespace {

// An event that is neither of the two codes is returned unchanged as its own label.
std::string eventLabel(const std::string& event) {
  if (event == "check_done") return "Проверка проведена";
  if (event == "report_sent") return "Отчёт отправлен";
  return event;
}

}  // namespace

std::string JournalCSV(const std::vector<JournalEntry>& entries) {
  // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of the Cyrillic
  // text.
  std::string out = "\xEF\xBB\xBF";
  out += "Правило;Событие;Дата факта;Дата нажатия\r\n";
  // The event carries the step title the user typed, so it is guarded like the rule name.
  for (const JournalEntry& e : entries) out += CsvLine({e.RuleName, eventLabel(e.Event), e.FactDate, e.PressedAt});
  return out;
}

JournalOps::JournalOps(AppContext& ctx) : ctx_(ctx) {}

Result<std::vector<JournalEntry>> JournalOps::ListJournal() { return ctx_.store.ListJournal(ctx_.currentProfile()); }

Result<std::string> JournalOps::ExportJournalCSV() {
  auto entries = ListJournal();
  if (!entries) return Fail(entries.error());
  const std::string suggested = "журнал_ПОДФТ_" + FormatDate(ctx_.clock.Today()) + ".csv";
  auto target = ctx_.desktop.dialogs.SaveFile("Экспорт журнала", suggested, {{"CSV", "*.csv"}});
  if (!target) return Fail(target.error());
  // An empty path means cancelled: return before anything is written.
  if (target->path.empty()) return std::string();
  VELMORA_TRY(files::WriteAtomic(target->path, JournalCSV(*entries), 0644));
  return target->shownAs.empty() ? target->path : target->shownAs;
}

}  // namespace velmora
