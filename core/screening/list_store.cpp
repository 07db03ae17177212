/*
 * Keeps the list editions, the check journal and the clients in database tables. Each ListStore
 * method works inside db_.With on the connection it is given, and those that insert several rows
 * wrap them in a transaction. A subject is stored as one JSON text, written by SubjectJson and
 * read back by SubjectFromJson, while the figures of an edition have columns of their own. A check
 * goes in through AddCheck, which fills in the ids; Decide then updates a candidate by its id, and
 * ListChecks puts checks and candidates together again.
 */
#include "core/screening/list_store.h"

#include <unordered_set>

#include "core/base/json.h"
#include "core/store/rows.h"

namespace velmora::screening {

namespace {

Json strings(const std::vector<std::string>& v) {
  Json a = Json::array();
  for (const auto& s : v) a.push_back(s);
  return a;
}

// A key that is missing or not an array adds nothing, and entries that are not strings are
// skipped.
void readStrings(const Json& j, const char* key, std::vector<std::string>& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return;
  for (const auto& v : *it)
    if (v.is_string()) out.push_back(v.get<std::string>());
}

std::string readString(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads by position, so the order must be that of kInfoColumns; a new column goes there, here and
// into the INSERT of SaveEdition. A list key that ListKindOf does not know reads as Perechen.
ListInfo readInfo(const Stmt& st) {
  ListInfo info;
  info.kind = ListKindOf(st.TextView(0)).value_or(ListKind::Perechen);
  info.editionDate = st.Text(1);
  info.previousDate = st.Text(2);
  info.importedAt = st.Text(3);
  info.subjects = static_cast<int>(st.Int(4));
  info.persons = static_cast<int>(st.Int(5));
  info.entities = static_cast<int>(st.Int(6));
  info.included = static_cast<int>(st.Int(7));
  info.excluded = static_cast<int>(st.Int(8));
  info.added = static_cast<int>(st.Int(9));
  return info;
}

constexpr const char* kInfoColumns =
    "list, edition_date, previous_date, imported_at, subjects, persons, entities, included, excluded, added";

}  // namespace

// Empty fields are left out, and SubjectFromJson gives them back as empty. The short keys are the
// stored format: after renaming one, rows already stored would still carry the old key and lose
// that field on reading.
std::string SubjectJson(const Subject& s) {
  Json j = Json::object();
  j["id"] = s.id;
  j["p"] = s.person;
  j["n"] = s.name;
  if (!s.otherNames.empty()) j["o"] = strings(s.otherNames);
  if (!s.birthDates.empty()) j["bd"] = strings(s.birthDates);
  if (!s.birthYears.empty()) j["by"] = strings(s.birthYears);
  if (!s.inn.empty()) j["inn"] = s.inn;
  if (!s.ogrn.empty()) j["ogrn"] = s.ogrn;
  if (!s.snils.empty()) j["snils"] = s.snils;
  if (!s.documents.empty()) j["doc"] = strings(s.documents);
  if (!s.note.empty()) j["note"] = s.note;
  return CompactJson(j);
}

Result<Subject> SubjectFromJson(std::string_view text) {
  auto j = ParseJson(text);
  if (!j) return Fail(j.error());
  if (!j->is_object()) return Fail("запись субъекта повреждена");
  Subject s;
  s.id = readString(*j, "id");
  auto p = j->find("p");
  // A missing or non-boolean "p" makes the subject a person; only an explicit false makes it an
  // entity.
  s.person = p == j->end() || !p->is_boolean() || p->get<bool>();
  s.name = readString(*j, "n");
  readStrings(*j, "o", s.otherNames);
  readStrings(*j, "bd", s.birthDates);
  readStrings(*j, "by", s.birthYears);
  s.inn = readString(*j, "inn");
  s.ogrn = readString(*j, "ogrn");
  s.snils = readString(*j, "snils");
  readStrings(*j, "doc", s.documents);
  s.note = readString(*j, "note");
  return s;
}

// Replaces the whole stored list of this kind and reports what is new in it. Deleting and
// inserting share one transaction because the list is empty in between.
Result<ListStore::Saved> ListStore::SaveEdition(const Edition& edition, const std::string& importedAt) {
  const std::string key(ListKey(edition.kind));
  return db_.With([&](Conn& c) -> Result<Saved> {
    return c.Transaction([&]() -> Result<Saved> {
      // The old ids must be read before the DELETE; afterwards nothing is left to compare the new
      // edition with.
      auto oldIds = ReadAll(c, [](const Stmt& st) { return st.Text(0); },
                            "SELECT subject_id FROM screening_subjects WHERE list = ?", key);
      if (!oldIds) return Fail(oldIds.error());
      std::unordered_set<std::string> old(oldIds->begin(), oldIds->end());
      VELMORA_TRY(c.Run("DELETE FROM screening_subjects WHERE list = ?", key));
      Saved saved;
      auto insert = c.Prepare("INSERT INTO screening_subjects(list, subject_id, data) VALUES(?, ?, ?)");
      if (!insert) return Fail(insert.error());
      for (const Subject& s : edition.subjects) {
        insert->Reset();
        VELMORA_TRY(insert->Bind(key, s.id, SubjectJson(s)));
        VELMORA_TRY(insert->Run());
        // With A and B stored and B and C coming in, only C is added; on a first import every
        // subject is.
        if (!old.contains(s.id)) saved.addedIds.push_back(s.id);
        (s.person ? saved.info.persons : saved.info.entities)++;
      }
      saved.info.kind = edition.kind;
      saved.info.editionDate = edition.date;
      saved.info.previousDate = edition.previousDate;
      saved.info.importedAt = importedAt;
      saved.info.subjects = static_cast<int>(edition.subjects.size());
      // These two count the ids the file itself reports, while added counts what the comparison
      // above found, so the figures may differ.
      saved.info.included = static_cast<int>(edition.includedIds.size());
      saved.info.excluded = static_cast<int>(edition.excludedIds.size());
      saved.info.added = static_cast<int>(saved.addedIds.size());
      VELMORA_TRY(c.Run("INSERT OR REPLACE INTO screening_lists(list, edition_date, previous_date, imported_at, subjects, "
                        "persons, entities, included, excluded, added) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        key, saved.info.editionDate, saved.info.previousDate, importedAt, saved.info.subjects,
                        saved.info.persons, saved.info.entities, saved.info.included, saved.info.excluded,
                        saved.info.added));
      return saved;
    });
  });
}

Result<std::vector<ListInfo>> ListStore::Lists() {
  return db_.With([&](Conn& c) { return ReadAll(c, readInfo, std::string("SELECT ") + kInfoColumns + " FROM screening_lists"); });
}

Result<std::vector<Subject>> ListStore::LoadSubjects(ListKind kind) {
  return db_.With([&](Conn& c) -> Result<std::vector<Subject>> {
    auto st = c.Query("SELECT data FROM screening_subjects WHERE list = ? ORDER BY id", std::string(ListKey(kind)));
    if (!st) return Fail(st.error());
    std::vector<Subject> out;
    // bad tests true until the first failure, so the first error is the one kept. It is returned
    // after the rows are read: one damaged row fails the load instead of quietly leaving a subject
    // out.
    Status bad = Ok();
    VELMORA_TRY(ForEachRow(*st, [&](const Stmt& row) {
      auto s = SubjectFromJson(row.TextView(0));
      if (s) out.push_back(std::move(*s));
      else if (bad) bad = Fail(s.error());
    }));
    VELMORA_TRY(bad);
    return out;
  });
}

// Stores a check with its candidates and writes the new ids and the hit count back into r, so the
// caller can pass a candidate's id to Decide. The decision columns are not set here.
Result<std::int64_t> ListStore::AddCheck(CheckRecord& r) {
  return db_.With([&](Conn& c) -> Result<std::int64_t> {
    return c.Transaction([&]() -> Result<std::int64_t> {
      VELMORA_TRY(c.Run("INSERT INTO screening_checks(profile_id, profile_name, checked_at, source, query, birth_date, "
                        "inn, editions, hits) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        r.profileId, r.profileName, r.checkedAt, r.source, r.query, r.birthDate, r.inn, r.editions,
                        static_cast<std::int64_t>(r.candidates.size())));
      // Must be read before the candidates go in, because each of their INSERTs changes the last
      // id, and they all refer to this one.
      r.id = c.LastInsertId();
      r.hits = static_cast<int>(r.candidates.size());
      auto insert = c.Prepare(
          "INSERT INTO screening_candidates(check_id, list, subject_id, name, details, score, reason) "
          "VALUES(?, ?, ?, ?, ?, ?, ?)");
      if (!insert) return Fail(insert.error());
      for (auto& cand : r.candidates) {
        insert->Reset();
        VELMORA_TRY(insert->Bind(r.id, cand.list, cand.subjectId, cand.name, cand.details, cand.score, cand.reason));
        VELMORA_TRY(insert->Run());
        cand.id = c.LastInsertId();
      }
      return r.id;
    });
  });
}

Status ListStore::Decide(std::int64_t candidateId, const std::string& decision, const std::string& comment,
                         const std::string& decidedAt) {
  if (!decision.empty() && decision != kDecisionConfirmed && decision != kDecisionFalse)
    return Fail("неизвестное решение: «" + decision + "»");
  return db_.With([&](Conn& c) -> Status {
    // An empty decision takes an earlier one back: decided_at is then cleared whatever the caller
    // passed, but the comment is still written.
    VELMORA_TRY(c.Run("UPDATE screening_candidates SET decision = ?, comment = ?, decided_at = ? WHERE id = ?", decision,
                      comment, decision.empty() ? std::string() : decidedAt, candidateId));
    // An UPDATE that matches no row is not an SQL error, so an unknown id shows only in the change
    // count.
    if (c.Changes() == 0) return Fail("нет такой записи журнала");
    return Ok();
  });
}

// Reads the checks, newest first, then the candidates of each. An empty from or to leaves that end
// open. Both end days are included: with to = "2015-03-27", the stamp "2015-03-27 14:10" sorts
// below "2015-03-27~". A limit of 0 or less becomes -1, which SQLite takes as no limit.
Result<std::vector<CheckRecord>> ListStore::ListChecks(const std::string& from, const std::string& to, int limit) {
  return db_.With([&](Conn& c) -> Result<std::vector<CheckRecord>> {
    // "to" is a day: every stamp of that day sorts below the day followed by "~".
    auto st = c.Query(
        "SELECT id, profile_id, profile_name, checked_at, source, query, birth_date, inn, editions, hits "
        "FROM screening_checks WHERE (?1 = '' OR checked_at >= ?1) AND (?2 = '' OR checked_at <= ?2 || '~') "
        "ORDER BY checked_at DESC, id DESC LIMIT ?3",
        from, to, limit > 0 ? static_cast<std::int64_t>(limit) : std::int64_t{-1});
    if (!st) return Fail(st.error());
    std::vector<CheckRecord> out;
    VELMORA_TRY(ForEachRow(*st, [&](const Stmt& row) {
      CheckRecord r;
      r.id = row.Int(0);
      r.profileId = row.Int(1);
      r.profileName = row.Text(2);
      r.checkedAt = row.Text(3);
      r.source = row.Text(4);
      r.query = row.Text(5);
      r.birthDate = row.Text(6);
      r.inn = row.Text(7);
      r.editions = row.Text(8);
      r.hits = static_cast<int>(row.Int(9));
      out.push_back(std::move(r));
    }));
    // Prepared once and run again for each check that has hits; the highest score comes first and
    // equal scores go by id.
    auto cands = c.Prepare(
        "SELECT id, list, subject_id, name, details, score, reason, decision, comment, decided_at "
        "FROM screening_candidates WHERE check_id = ? ORDER BY score DESC, id");
    if (!cands) return Fail(cands.error());
    for (auto& r : out) {
      // AddCheck stored hits as the number of candidates, so 0 saves a query.
      if (r.hits == 0) continue;
      cands->Reset();
      VELMORA_TRY(cands->Bind(r.id));
      VELMORA_TRY(ForEachRow(*cands, [&](const Stmt& row) {
        JournalCandidate jc;
        jc.id = row.Int(0);
        jc.list = row.Text(1);
        jc.subjectId = row.Text(2);
        jc.name = row.Text(3);
        jc.details = row.Text(4);
        jc.score = static_cast<int>(row.Int(5));
        jc.reason = row.Text(6);
        jc.decision = row.Text(7);
        jc.comment = row.Text(8);
        jc.decidedAt = row.Text(9);
        r.candidates.push_back(std::move(jc));
      }));
    }
    return out;
  });
}

// The clients go in within one transaction and share addedAt. The result is the number passed in,
// 0 for an empty vector; the new row ids are not reported.
Result<int> ListStore::AddClients(std::int64_t profileId, const std::vector<Client>& clients,
                                  const std::string& addedAt) {
  return db_.With([&](Conn& c) -> Result<int> {
    return c.Transaction([&]() -> Result<int> {
      auto insert = c.Prepare(
          "INSERT INTO screening_clients(profile_id, name, birth_date, inn, ogrn, added_at) VALUES(?, ?, ?, ?, ?, ?)");
      if (!insert) return Fail(insert.error());
      for (const Client& cl : clients) {
        insert->Reset();
        VELMORA_TRY(insert->Bind(profileId, cl.name, cl.birthDate, cl.inn, cl.ogrn, addedAt));
        VELMORA_TRY(insert->Run());
      }
      return static_cast<int>(clients.size());
    });
  });
}

namespace {
// first is the column where the client's six begin: 0 in ListClients, 1 in ListAllClients, whose
// column 0 holds the profile. Both SELECTs must keep this order.
Client readClient(const Stmt& st, int first) {
  Client cl;
  cl.id = st.Int(first);
  cl.name = st.Text(first + 1);
  cl.birthDate = st.Text(first + 2);
  cl.inn = st.Text(first + 3);
  cl.ogrn = st.Text(first + 4);
  cl.addedAt = st.Text(first + 5);
  return cl;
}
}  // namespace

Result<std::vector<Client>> ListStore::ListClients(std::int64_t profileId) {
  return db_.With([&](Conn& c) {
    return ReadAll(c, [](const Stmt& st) { return readClient(st, 0); },
                   "SELECT id, name, birth_date, inn, ogrn, added_at FROM screening_clients WHERE profile_id = ? ORDER BY id",
                   profileId);
  });
}

Result<std::vector<std::pair<std::int64_t, Client>>> ListStore::ListAllClients() {
  return db_.With([&](Conn& c) {
    return ReadAll(c, [](const Stmt& st) { return std::make_pair(st.Int(0), readClient(st, 1)); },
                   "SELECT profile_id, id, name, birth_date, inn, ogrn, added_at FROM screening_clients ORDER BY id");
  });
}

// Unlike Decide, this does not look at Changes, so an id that matches no row is not reported.
Status ListStore::DeleteClient(std::int64_t id) {
  return db_.With([&](Conn& c) { return c.Run("DELETE FROM screening_clients WHERE id = ?", id); });
}

}  // namespace velmora::screening
