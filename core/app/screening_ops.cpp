/*
 * Turns the page's screening calls into work on screener_ and its store, and hands the outcome
 * back as JSON, a count, a file name or an error. The path and base64 variants of an input differ
 * in how they get the bytes and then meet in importBytes, addClients or batch. A manual check and
 * the re-check that follows an import both end in record(), which writes the journal. Recorded
 * checks, decisions, imports and changes to the watched clients are followed by ScreeningChanged,
 * sent after the store call has succeeded, so a page that reads again on the event finds the new
 * state.
 */
#include "core/app/screening_ops.h"

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/logging/logging.h"
#include "core/paths/files.h"
#include "core/screening/journal_csv.h"
#include "core/screening/list_parsers.h"

namespace velmora {

using screening::CheckRecord;
using screening::Hit;
using screening::ListInfo;

namespace {

// A live hit has no id, unlike the candidates in checkJson: ScreeningDecide needs a candidate id,
// so a decision can be attached only once the check is in the journal.
Json hitJson(const Hit& h) {
  return Json{{"list", h.list},
              {"listLabel", h.listLabel},
              {"subjectId", h.subjectId},
              {"person", h.person},
              {"name", h.name},
              {"matchedName", h.matchedName},
              {"birthDates", h.birthDates},
              {"birthYears", h.birthYears},
              {"inn", h.inn},
              {"ogrn", h.ogrn},
              {"note", h.note},
              {"score", h.score},
              {"reason", h.reason},
              {"birthDateMismatch", h.birthDateMismatch}};
}

// Serves both the answer to a check just recorded and the rows of the journal, so the page gets
// one shape for the two.
Json checkJson(const CheckRecord& r) {
  Json cands = Json::array();
  for (const auto& c : r.candidates)
    cands.push_back(Json{{"id", c.id},
                         {"list", c.list},
                         {"subjectId", c.subjectId},
                         {"name", c.name},
                         {"details", c.details},
                         {"score", c.score},
                         {"reason", c.reason},
                         {"decision", c.decision},
                         {"comment", c.comment},
                         {"decidedAt", c.decidedAt}});
  return Json{{"id", r.id},           {"profileName", r.profileName}, {"checkedAt", r.checkedAt},
              {"source", r.source},   {"sourceLabel", screening::SourceLabel(r.source)},
              {"query", r.query},     {"birthDate", r.birthDate},     {"inn", r.inn},
              {"editions", r.editions}, {"hits", r.hits},             {"candidates", cands}};
}

// A date typed by the officer: "" or a real YYYY-MM-DD.
Result<std::string> optionalDate(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return t;
  std::string date = screening::NormalizeDate(t);
  // Both an empty normalised form and one that ParseDate rejects are refused, so callers go on
  // with either "" or a date that parses. The message quotes the trimmed input, not the normalised
  // form.
  if (date.empty() || !ParseDate(date)) return Fail("дата рождения не распознана: «" + t + "»");
  return date;
}

Result<std::string> decoded(const std::string& base64) {
  auto bytes = Base64Decode(base64);
  if (!bytes) return Fail("файл не прочитан: " + bytes.error().message);
  return bytes;
}

}  // namespace

// screener_ must exist before reload() runs, hence the call in the body. A failed load does not
// stop construction.
ScreeningOps::ScreeningOps(AppContext& ctx, Notifications& notifs)
    : ctx_(ctx), notifs_(notifs), screener_(ctx.store.panel()) {
  reload();
}

// Returns nothing, so the log is the one place where a failed load shows up; neither the
// constructor nor a later caller learns of it.
void ScreeningOps::reload() {
  if (auto loaded = screener_.Load(); !loaded) logging::Errorf("{}", loaded.error().message);
}

bool ScreeningOps::anyStale(const std::vector<ListInfo>& lists) {
  const Date today = ctx_.clock.Today();
  for (const auto& info : lists) {
    auto date = ParseDate(info.editionDate);
    // The comparison is strict: with kListStaleDays at 7, an edition dated 3 March is still
    // current on 10 March (7 days) and stale on 11 March (8 days). An edition date that does not
    // parse never counts as stale.
    if (date && DaysBetween(*date, today) > kListStaleDays) return true;
  }
  return false;
}

// Walks the known kinds, not the loaded lists, so a kind that was never imported still gets an
// item. That item holds just "list", "label" and "loaded": false; the page must not expect the
// edition fields in it.
Json ScreeningOps::listsJson(const std::vector<ListInfo>& lists) {
  Json out = Json::array();
  const Date today = ctx_.clock.Today();
  for (screening::ListKind kind : screening::kListKinds) {
    Json item{{"list", std::string(screening::ListKey(kind))}, {"label", std::string(screening::ListLabel(kind))},
              {"loaded", false}};
    for (const auto& info : lists) {
      if (info.kind != kind) continue;
      auto date = ParseDate(info.editionDate);
      // update() overwrites the "loaded": false set above and adds the edition fields to the same
      // item.
      item.update(Json{{"loaded", true},
                       {"editionDate", info.editionDate},
                       {"previousDate", info.previousDate},
                       {"importedAt", info.importedAt},
                       {"subjects", info.subjects},
                       {"persons", info.persons},
                       {"entities", info.entities},
                       {"included", info.included},
                       {"excluded", info.excluded},
                       {"added", info.added},
                       {"stale", date && DaysBetween(*date, today) > kListStaleDays}});
    }
    out.push_back(std::move(item));
  }
  return out;
}

// The date is validated and the list information read before the check runs, so a bad date or a
// failed read gives an error instead of an empty result. Empty text and INN are not refused here,
// unlike in ScreeningRecordCheck.
Result<Json> ScreeningOps::ScreeningCheck(const std::string& text, const std::string& birthDate,
                                          const std::string& inn) {
  auto date = optionalDate(birthDate);
  if (!date) return Fail(date.error());
  auto lists = screener_.Lists();
  if (!lists) return Fail(lists.error());
  Json hits = Json::array();
  for (const Hit& h : screener_.Check({Trim(text), *date, Trim(inn)})) hits.push_back(hitJson(h));
  // "loaded" lets the page tell "no matches" from "no lists to match against", since "hits" can be
  // empty in both cases.
  return Json{{"editions", screener_.Editions()}, {"stale", anyStale(*lists)}, {"loaded", !lists->empty()},
              {"hits", hits}};
}

// The profile is a parameter because a re-check covers clients of every profile, while a manual
// check passes the current one. The list editions are stored with the record, so it keeps showing
// what the check was made against after later imports.
Result<CheckRecord> ScreeningOps::record(const std::string& source, const std::string& text,
                                         const std::string& birthDate, const std::string& inn,
                                         const std::vector<Hit>& hits, std::int64_t profileId) {
  CheckRecord r;
  r.profileId = profileId;
  r.profileName = ctx_.store.ProfileName(profileId);
  r.checkedAt = FormatStamp(ctx_.clock.Now());
  r.source = source;
  r.query = text;
  r.birthDate = birthDate;
  r.inn = inn;
  r.editions = screener_.Editions();
  for (const Hit& h : hits) {
    // Decision, comment and decision time are not set here; they are filled in through
    // ScreeningDecide.
    screening::JournalCandidate c;
    c.list = h.list;
    c.subjectId = h.subjectId;
    c.name = h.name;
    c.details = screening::HitDetails(h);
    c.score = h.score;
    c.reason = h.reason;
    r.candidates.push_back(std::move(c));
  }
  // The id returned by AddCheck is tested for failure only; the caller gets r itself, after the
  // call.
  auto id = screener_.store().AddCheck(r);
  if (!id) return Fail(id.error());
  return r;
}

Result<Json> ScreeningOps::ScreeningRecordCheck(const std::string& text, const std::string& birthDate,
                                                const std::string& inn) {
  const std::string query = Trim(text), itn = Trim(inn);
  // A birth date alone does not make a query: either a text or an INN must remain after trimming.
  if (query.empty() && itn.empty()) return Fail("пустой запрос");
  auto date = optionalDate(birthDate);
  if (!date) return Fail(date.error());
  // The check is run again here instead of taking hits from the page, so the journal holds what
  // the screener found for this exact input. A check without hits is recorded too.
  auto r = record("check", query, *date, itn, screener_.Check({query, *date, itn}), ctx_.currentProfile());
  if (!r) return Fail(r.error());
  ctx_.emit(Event::ScreeningChanged);
  return checkJson(*r);
}

Status ScreeningOps::ScreeningDecide(std::int64_t candidateId, const std::string& decision, const std::string& comment) {
  // The decision text goes to the store as it came, with no check here. A refusal by the store
  // returns at once, so no event is sent for it.
  VELMORA_TRY(screener_.store().Decide(candidateId, decision, comment, FormatStamp(ctx_.clock.Now())));
  ctx_.emit(Event::ScreeningChanged);
  return Ok();
}

Result<Json> ScreeningOps::ScreeningJournal(const std::string& from, const std::string& to) {
  auto checks = screener_.store().ListChecks(Trim(from), Trim(to), 300);
  if (!checks) return Fail(checks.error());
  Json out = Json::array();
  for (const auto& r : *checks) out.push_back(checkJson(r));
  return out;
}

Result<std::string> ScreeningOps::ExportScreeningJournal(const std::string& from, const std::string& to) {
  // Passes 0 where ScreeningJournal passes 300: that cap belongs to the page's view, not to the
  // exported file. Reading before the dialog opens means a failed read never asks the officer for
  // a file name.
  auto checks = screener_.store().ListChecks(Trim(from), Trim(to), 0);
  if (!checks) return Fail(checks.error());
  const std::string suggested = "журнал_проверок_по_перечням_" + FormatDate(ctx_.clock.Today()) + ".csv";
  auto target = ctx_.desktop.dialogs.SaveFile("Экспорт журнала проверок", suggested, {{"CSV", "*.csv"}});
  if (!target) return Fail(target.error());
  // An empty path means the dialog was cancelled, which is a success with an empty name, not an
  // error.
  if (target->path.empty()) return std::string();
  VELMORA_TRY(files::WriteAtomic(target->path, screening::JournalCsv(*checks), 0644));
  // The file is written to path, but the officer is told shownAs when the dialog gives one, as the
  // two may differ.
  return target->shownAs.empty() ? target->path : target->shownAs;
}

Result<Json> ScreeningOps::ScreeningLists() {
  auto lists = screener_.Lists();
  if (!lists) return Fail(lists.error());
  return listsJson(*lists);
}

// Common end of both list imports. The answer is read anew through ScreeningLists, so it covers
// every kind, not only the one imported.
Result<Json> ScreeningOps::importBytes(std::string bytes) {
  auto imported = screener_.Import(std::move(bytes), FormatStamp(ctx_.clock.Now()));
  if (!imported) return Fail(imported.error());
  logging::Infof("перечень {} от {} загружен: {} субъектов, новых {}", screening::ListLabel(imported->info.kind),
                 imported->info.editionDate, imported->info.subjects, imported->added.size());
  // Runs before the event, so the journal records it adds are already there when the page reloads.
  // It reports its own failures to the log, and the import stands even if it fails.
  recheck(*imported);
  ctx_.emit(Event::ScreeningChanged);
  return ScreeningLists();
}

Result<Json> ScreeningOps::ImportScreeningFile(const std::string& path) {
  std::string chosen = path;
  if (chosen.empty()) {
    auto picked = ctx_.desktop.dialogs.PickFile("Файл перечня", {{"Перечень (*.xml, *.zip)", "*.xml;*.zip"},
                                                                {"Все файлы", "*"}});
    if (!picked) return Fail(picked.error());
    // Null marks a cancelled dialog, which the page can tell from the array of lists a finished
    // import returns.
    if (picked->empty()) return Json(nullptr);
    chosen = std::move(*picked);
  }
  auto bytes = files::ReadRegularFile(chosen);
  if (!bytes) return Fail(bytes.error().wrap("файл перечня"));
  return importBytes(std::move(*bytes));
}

Result<Json> ScreeningOps::ImportScreeningData(const std::string& base64) {
  auto bytes = decoded(base64);
  if (!bytes) return Fail(bytes.error());
  return importBytes(std::move(*bytes));
}

// Checks the watched clients of all profiles against the subjects this edition added, not the
// whole list, so a subject carried over from the previous edition raises no new record.
void ScreeningOps::recheck(const screening::ImportResult& imported) {
  auto clients = screener_.store().ListAllClients();
  if (!clients) {
    logging::Errorf("повторная проверка клиентов: {}", clients.error().message);
    return;
  }
  auto hits = screening::Screener::Recheck(imported.info.kind, imported.added, *clients);
  // With no hits the card from an earlier import, if there is one, stays as it is.
  if (hits.empty()) return;
  // One journal record per client, then one card naming each client and subject.
  std::vector<std::string> lines;
  // Takes one client per pass: j runs to the end of the neighbouring hits with the same client id.
  // For client ids 5, 5, 8 the first pass takes hits 0 and 1 and sets i to 2, the second takes hit
  // 2. The grouping relies on a client's hits being adjacent; 5, 8, 5 would give three records.
  for (std::size_t i = 0; i < hits.size();) {
    std::size_t j = i;
    std::vector<Hit> same;
    while (j < hits.size() && hits[j].client.id == hits[i].client.id) same.push_back(hits[j++].hit);
    const auto& cl = hits[i].client;
    // The first non-empty of name, INN and OGRN identifies the client, both in the journal and on
    // the card.
    std::string query = cl.name.empty() ? (cl.inn.empty() ? cl.ogrn : cl.inn) : cl.name;
    // A failed write is logged and the loop goes on, so the client's hits still reach the card and
    // the other clients are still recorded.
    if (auto r = record("recheck", query, cl.birthDate, cl.inn, same, hits[i].profileId); !r)
      logging::Errorf("повторная проверка клиентов: {}", r.error().message);
    for (const Hit& h : same)
      lines.push_back(fmt::format("«{}» — {} {} «{}» ({})", query, h.listLabel, h.subjectId, h.name, h.score));
    i = j;
  }
  StepNote note;
  note.CycleID = kScreeningNoteCycle;
  note.TrackID = kScreeningNoteCycle;
  note.ProfileID = ctx_.currentProfile();
  note.ProfileName = ctx_.store.ProfileName(note.ProfileID);
  note.TrackName = "Перечни";
  // The number counts client and subject pairs, not clients: one client matching two subjects adds
  // 2.
  note.StepTitle = fmt::format("{} от {}: возможные совпадения среди клиентов: {}",
                               screening::ListLabel(imported.info.kind), imported.info.editionDate, lines.size());
  std::string text;
  // Keeps the card short: 13 lines give the first ten and a tail saying 3 more are in the journal.
  for (std::size_t k = 0; k < lines.size() && k < 10; ++k) text += (text.empty() ? "" : "; ") + lines[k];
  if (lines.size() > 10) text += fmt::format("; и ещё {} — см. журнал проверок", lines.size() - 10);
  note.Text = text;
  note.TargetDate = FormatDate(ctx_.clock.Today());
  // Removing by the fixed cycle id first is what keeps a single card; adding alone would leave the
  // previous import's card beside the new one.
  notifs_.removeNotifByCycle(kScreeningNoteCycle);
  notifs_.addNotifs({note});
}

Result<Json> ScreeningOps::ListWatchedClients() {
  auto clients = screener_.store().ListClients(ctx_.currentProfile());
  if (!clients) return Fail(clients.error());
  Json out = Json::array();
  for (const auto& c : *clients)
    out.push_back(Json{{"id", c.id},
                       {"name", c.name},
                       {"birthDate", c.birthDate},
                       {"inn", c.inn},
                       {"ogrn", c.ogrn},
                       {"addedAt", c.addedAt}});
  return out;
}

Result<std::int64_t> ScreeningOps::WatchClient(const std::string& name, const std::string& birthDate,
                                               const std::string& inn, const std::string& ogrn) {
  screening::Client c;
  c.name = Trim(name);
  c.inn = Trim(inn);
  c.ogrn = Trim(ogrn);
  // At least one identifier must remain after trimming, as recheck() needs one of them to name the
  // client.
  if (c.name.empty() && c.inn.empty() && c.ogrn.empty()) return Fail("укажите наименование, ФИО или ИНН клиента");
  auto date = optionalDate(birthDate);
  if (!date) return Fail(date.error());
  c.birthDate = *date;
  VELMORA_TRY(screener_.store().AddClients(ctx_.currentProfile(), {c}, FormatStamp(ctx_.clock.Now())));
  ctx_.emit(Event::ScreeningChanged);
  auto all = screener_.store().ListClients(ctx_.currentProfile());
  return all && !all->empty() ? all->back().id : std::int64_t{0};
}

Status ScreeningOps::DeleteWatchedClient(std::int64_t id) {
  VELMORA_TRY(screener_.store().DeleteClient(id));
  ctx_.emit(Event::ScreeningChanged);
  return Ok();
}

// The whole file is parsed before the store is touched, so a file that does not parse adds nobody.
// The clients go to the current profile, and the event is sent even when the count is 0.
Result<int> ScreeningOps::addClients(std::string_view bytes) {
  auto clients = screening::ParseClientsCsv(bytes);
  if (!clients) return Fail(clients.error().wrap("файл клиентов"));
  auto added = screener_.store().AddClients(ctx_.currentProfile(), *clients, FormatStamp(ctx_.clock.Now()));
  if (!added) return Fail(added.error());
  ctx_.emit(Event::ScreeningChanged);
  return added;
}

Result<int> ScreeningOps::ImportWatchedClients(const std::string& path) {
  std::string chosen = path;
  if (chosen.empty()) {
    auto picked = ctx_.desktop.dialogs.PickFile("Список клиентов", {{"CSV (*.csv)", "*.csv"}, {"Все файлы", "*"}});
    if (!picked) return Fail(picked.error());
    // Cancelling gives 0, the same answer as an import that added no one.
    if (picked->empty()) return 0;
    chosen = std::move(*picked);
  }
  auto bytes = files::ReadRegularFile(chosen);
  if (!bytes) return Fail(bytes.error().wrap("файл клиентов"));
  return addClients(*bytes);
}

Result<int> ScreeningOps::ImportWatchedClientsData(const std::string& base64) {
  auto bytes = decoded(base64);
  if (!bytes) return Fail(bytes.error());
  return addClients(*bytes);
}

// The check runs to the end before the dialog asks where to save, so the report is held in memory
// and cancelling discards finished work.
Result<std::string> ScreeningOps::batch(std::string_view bytes) {
  auto clients = screening::ParseClientsCsv(bytes);
  if (!clients) return Fail(clients.error().wrap("файл клиентов"));
  // A hundred thousand clients take a while: the page shows how far the check has come.
  const std::size_t total = clients->size();
  std::string report = screener_.BatchReport(*clients, [&](std::size_t checked) {
    // Sends a pair of clients checked and clients in total, such as [500, 100000], from which the
    // page can work out a share.
    ctx_.emit(Event::ScreeningProgress, Json::array({checked, total}));
  });
  const std::string suggested = "проверка_по_перечням_" + FormatDate(ctx_.clock.Today()) + ".csv";
  auto target = ctx_.desktop.dialogs.SaveFile("Отчёт пакетной проверки", suggested, {{"CSV", "*.csv"}});
  if (!target) return Fail(target.error());
  if (target->path.empty()) return std::string();
  VELMORA_TRY(files::WriteAtomic(target->path, report, 0644));
  logging::Infof("пакетная проверка по перечням: {} клиентов", clients->size());
  return target->shownAs.empty() ? target->path : target->shownAs;
}

Result<std::string> ScreeningOps::BatchCheckFile(const std::string& path) {
  std::string chosen = path;
  if (chosen.empty()) {
    auto picked = ctx_.desktop.dialogs.PickFile("Клиенты для проверки", {{"CSV (*.csv)", "*.csv"}, {"Все файлы", "*"}});
    if (!picked) return Fail(picked.error());
    // Cancelling the open dialog gives "", just as cancelling the save dialog does in batch().
    if (picked->empty()) return std::string();
    chosen = std::move(*picked);
  }
  auto bytes = files::ReadRegularFile(chosen);
  if (!bytes) return Fail(bytes.error().wrap("файл клиентов"));
  return batch(*bytes);
}

Result<std::string> ScreeningOps::BatchCheckData(const std::string& base64) {
  auto bytes = decoded(base64);
  if (!bytes) return Fail(bytes.error());
  return batch(*bytes);
}

}  // namespace velmora
