/*
 * Answers checks from an in-memory index of the three lists and replaces it when an edition is
 * imported. Load and Import build a fresh ListIndex beside the one in use and swap the pointer
 * under the exclusive lock. Check and BatchReport copy the pointer under the shared lock and then
 * work without it, so the edition they began with lives until they finish. Candidates refer to
 * subjects inside the index, so ToHit copies them out first.
 */
#include "core/screening/screener.h"

#include <fmt/format.h>

#include <unordered_set>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/base/text.h"
#include "core/screening/csv.h"
#include "core/screening/list_parsers.h"

namespace velmora::screening {

namespace {

// Rearranges by position: "2026-12-05" gives "05.12.2026". A string that is not ten bytes long,
// such as a client's empty birth date, comes back as it is.
std::string readable(const std::string& iso) {
  if (iso.size() != 10) return iso;
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

// A list file of tens of megabytes is parsed into many small pieces that are all freed at
// the end, and glibc keeps the freed pages: the panel would hold some 17 MiB more for as long
// as it runs. Handing them back costs a few milliseconds once per import.
void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

std::string joined(const std::vector<std::string>& v, std::string_view sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : std::string(sep)) + s;
  return out;
}

}  // namespace

Hit ToHit(const Candidate& c) {
  const Subject& s = *c.subject;
  Hit h;
  h.list = std::string(ListKey(c.list));
  h.listLabel = std::string(ListLabel(c.list));
  h.subjectId = s.id;
  h.person = s.person;
  h.name = s.name;
  // Left empty when the main name itself matched; HitDetails then omits its "совпало" part.
  if (c.matchedName != s.name) h.matchedName = c.matchedName;
  h.birthDates = s.birthDates;
  h.birthYears = s.birthYears;
  h.inn = s.inn;
  h.ogrn = s.ogrn;
  h.note = s.note;
  h.score = c.score;
  h.reason = c.reason;
  h.birthDateMismatch = c.birthDateMismatch;
  return h;
}

// Empty fields leave no part behind. A birth date 1970-01-02 and a birth year 1971 give "д.р.
// 02.01.1970, 1971 г."; a hit with none of the fields gives "".
std::string HitDetails(const Hit& h) {
  std::vector<std::string> parts;
  std::vector<std::string> dates;
  for (const auto& d : h.birthDates) dates.push_back(readable(d));
  for (const auto& y : h.birthYears) dates.push_back(y + " г.");
  if (!dates.empty()) parts.push_back("д.р. " + joined(dates, ", "));
  if (!h.inn.empty()) parts.push_back("ИНН " + h.inn);
  if (!h.ogrn.empty()) parts.push_back("ОГРН " + h.ogrn);
  if (!h.matchedName.empty()) parts.push_back("совпало: " + h.matchedName);
  if (!h.note.empty()) parts.push_back(h.note);
  return joined(parts, "; ");
}

Status Screener::Load() {
  auto index = std::make_shared<ListIndex>();
  for (ListKind kind : kListKinds) {
    auto subjects = store_.LoadSubjects(kind);
    // Returning here leaves index_ untouched, so one unreadable list does not put a partial set in
    // use.
    if (!subjects) return Fail(subjects.error().wrap("перечни"));
    index->Set(kind, std::move(*subjects));
  }
  index->Build();
  std::unique_lock lock(indexMu_);
  index_ = std::move(index);
  return Ok();
}

Result<ImportResult> Screener::Import(std::string bytes, const std::string& importedAt) {
  // Held to the end. Two imports of different lists could otherwise both start from the same old
  // index, and the later swap would bring back the old edition of the other's list.
  std::lock_guard importLock(importMu_);
  auto edition = ParseListFile(std::move(bytes));
  if (!edition) return Fail(edition.error().wrap("файл перечня"));
  auto saved = store_.SaveEdition(*edition, importedAt);
  if (!saved) return Fail(saved.error().wrap("файл перечня"));

  std::shared_ptr<const ListIndex> old;
  {
    std::shared_lock lock(indexMu_);
    old = index_;
  }
  ImportResult result;
  result.info = saved->info;
  std::unordered_set<std::string> added(saved->addedIds.begin(), saved->addedIds.end());
  // Must run before the new index is filled, because that moves edition->subjects away.
  for (const Subject& s : edition->subjects)
    if (added.contains(s.id)) result.added.push_back(s);

  auto index = std::make_shared<ListIndex>();
  for (ListKind kind : kListKinds)
    index->Set(kind, kind == edition->kind ? std::move(edition->subjects) : old->subjects(kind));
  index->Build();
  {
    std::unique_lock lock(indexMu_);
    index_ = std::move(index);
  }
  // Dropped before the trim so that the old index's pages can go back too, and after the lock so
  // that freeing it does not hold up checks. A check still running keeps it alive a little longer.
  old.reset();
  returnFreedMemory();
  return result;
}

std::vector<Hit> Screener::Check(const Query& query) const {
  std::shared_ptr<const ListIndex> index;
  {
    std::shared_lock lock(indexMu_);
    index = index_;
  }
  std::vector<Hit> out;
  for (const Candidate& c : index->Check(query)) out.push_back(ToHit(c));
  return out;
}

// The outer loop fixes the order to that of kListKinds, whatever order the store returns. A store
// failure also gives "".
std::string Screener::Editions() {
  auto lists = store_.Lists();
  if (!lists) return {};
  std::vector<std::string> parts;
  for (ListKind kind : kListKinds)
    for (const auto& info : *lists)
      if (info.kind == kind) parts.push_back(fmt::format("{} от {}", ListLabel(kind), readable(info.editionDate)));
  return joined(parts, " · ");
}

std::vector<ClientHit> Screener::Recheck(ListKind kind, const std::vector<Subject>& subjects,
                                         const std::vector<std::pair<std::int64_t, Client>>& clients) {
  std::vector<ClientHit> out;
  if (subjects.empty()) return out;
  ListIndex index;
  index.Set(kind, subjects);
  index.Build();
  for (const auto& [profileId, client] : clients) {
    for (const Candidate& c : index.Check({client.name, client.birthDate, client.inn})) {
      out.push_back({profileId, client, ToHit(c)});
    }
    // The ОГРН travels in the query's first field, where the name goes in the check above. The two
    // results are not merged, so one subject can appear twice for a client.
    if (!client.ogrn.empty())
      for (const Candidate& c : index.Check({client.ogrn, "", ""})) out.push_back({profileId, client, ToHit(c)});
  }
  return out;
}

std::string Screener::BatchReport(const std::vector<Client>& clients,
                                  const std::function<void(std::size_t)>& progress) const {
  std::shared_ptr<const ListIndex> index;
  {
    std::shared_lock lock(indexMu_);
    index = index_;
  }
  // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
  std::string out = "\xEF\xBB\xBF";
  out += CsvLine({"Наименование / ФИО", "Дата рождения", "ИНН", "ОГРН", "Результат", "Перечень", "Ид субъекта",
                  "Субъект", "Оценка", "Причина"});
  std::size_t done = 0;
  for (const Client& cl : clients) {
    std::vector<Candidate> found = index->Check({cl.name, cl.birthDate, cl.inn});
    if (!cl.ogrn.empty())
      for (auto& c : index->Check({cl.ogrn, "", ""})) found.push_back(std::move(c));
    std::vector<std::string> base{cl.name, readable(cl.birthDate), cl.inn, cl.ogrn};
    if (found.empty()) {
      auto row = base;
      row.insert(row.end(), {"не найден", "", "", "", "", ""});
      out += CsvLine(row);
    }
    // A client takes one row per candidate, with its own four columns repeated in each.
    for (const Candidate& c : found) {
      auto row = base;
      row.insert(row.end(), {c.birthDateMismatch ? "не совпадает дата рождения" : "возможное совпадение",
                             std::string(ListLabel(c.list)), c.subject->id, c.subject->name, std::to_string(c.score),
                             c.reason});
      out += CsvLine(row);
    }
    // For 2500 clients progress hears 1000, 2000 and, after the loop, 2500.
    if (progress && ++done % 1000 == 0) progress(done);
  }
  if (progress) progress(clients.size());
  return out;
}

Result<std::vector<Client>> ParseClientsCsv(std::string_view bytes) {
  auto rows = ReadCsv(bytes);
  std::vector<Client> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    // Pads short rows so that cells 0 to 3 can be read; cells beyond the fourth are ignored.
    row.resize(std::max<std::size_t>(row.size(), 4));
    std::string first = ToLowerUtf8(row[0]);
    if (i == 0 && (first.starts_with("наименование") || first.starts_with("фио") || first.starts_with("клиент")))
      continue;
    Client cl;
    cl.name = row[0];
    // A missing name is accepted when an ИНН or ОГРН is there; a birth date alone is not enough.
    // The first bad row rejects the whole file.
    if (cl.name.empty() && row[2].empty() && row[3].empty())
      return Fail(fmt::format("строка {}: нет ни наименования, ни ИНН, ни ОГРН", i + 1));
    if (!row[1].empty()) {
      cl.birthDate = NormalizeDate(row[1]);
      if (cl.birthDate.empty())
        return Fail(fmt::format("строка {}: дата рождения «{}» не распознана (ДД.ММ.ГГГГ или ГГГГ-ММ-ДД)", i + 1, row[1]));
    }
    cl.inn = row[2];
    cl.ogrn = row[3];
    out.push_back(std::move(cl));
  }
  if (out.empty()) return Fail("в файле нет ни одного клиента");
  return out;
}

}  // namespace velmora::screening
