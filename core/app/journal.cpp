#include "core/app/journal.h"

#include "core/paths/files.h"

namespace velmora {

namespace {

std::string eventLabel(const std::string& event) {
  if (event == "check_done") return "Проверка проведена";
  if (event == "report_sent") return "Отчёт отправлен";
  return event;
}

}  // namespace

std::string csvField(std::string_view text) {
  // A cell that begins like a formula would be evaluated by the spreadsheet that opens the
  // file (OWASP's CSV injection); a leading apostrophe makes it text.
  std::string cell;
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) cell = "'";
  cell += text;
  if (cell.find_first_of(";\"\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string JournalCSV(const std::vector<JournalEntry>& entries) {
  std::string out = "\xEF\xBB\xBF";
  out += "Правило;Событие;Дата факта;Дата нажатия\r\n";
  for (const JournalEntry& e : entries) {
    out += csvField(e.RuleName);
    out += ';';
    // The event carries the step title the user typed, so it is quoted like the rule name.
    out += csvField(eventLabel(e.Event));
    out += ';';
    out += e.FactDate;
    out += ';';
    out += e.PressedAt;
    out += "\r\n";
  }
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
  if (target->path.empty()) return std::string();
  VELMORA_TRY(files::WriteAtomic(target->path, JournalCSV(*entries), 0644));
  return target->shownAs.empty() ? target->path : target->shownAs;
}

}  // namespace velmora
