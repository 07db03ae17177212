#pragma once
// The screening service: the lists held in memory, their import from the officer's files,
// the check against them, the re-check of the watched clients against what a new edition
// added, and the batch check of a client file.
//
// Thread contract: any thread. Checks read the index under a shared lock and run in
// parallel; an import parses and writes with no lock held and only swaps the index under the
// exclusive lock, so the checks go on against the old edition until the new one is whole.
// Imports are serialised among themselves.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/screening/list_store.h"
#include "core/screening/matcher.h"
#include "core/screening/records.h"

namespace velmora::screening {

// A candidate copied out of the index, as the page and the journal show it.
struct Hit {
  std::string list;        // the list's key
  std::string listLabel;   // "Перечень", "МВК", "ООН"
  std::string subjectId;
  bool person = true;
  std::string name;        // the main name
  std::string matchedName; // the name that matched, when it is another one
  std::vector<std::string> birthDates;
  std::vector<std::string> birthYears;
  std::string inn, ogrn;
  std::string note;
  int score = 0;
  std::string reason;
  bool birthDateMismatch = false;
};
// The dates, ИНН/ОГРН and note of a hit in one line (the journal's details column).
std::string HitDetails(const Hit& hit);

struct ImportResult {
  ListInfo info;
  std::vector<Subject> added;  // the subjects the old edition did not hold
};

// A watched client that a new edition's subject matched.
struct ClientHit {
  std::int64_t profileId = 0;
  Client client;
  Hit hit;
};

class Screener {
 public:
  explicit Screener(Db& db) : store_(db) {}

  // Reads every stored list into memory (start-up, and after a backup was restored).
  Status Load();
  // Parses the file whole, stores it in one transaction and then puts it in use; on any
  // failure the edition in use stays. "файл перечня: ..." with the parser's reason.
  Result<ImportResult> Import(std::string bytes, const std::string& importedAt);

  // The candidates at or above the threshold, best first.
  std::vector<Hit> Check(const Query& query) const;
  // The editions in use as the officer reads them: "Перечень от 12.12.2026 · МВК от 10.12.2026".
  // "" when no list is loaded.
  std::string Editions();
  Result<std::vector<ListInfo>> Lists() { return store_.Lists(); }

  // Every client checked against the subjects alone (a new edition's additions).
  static std::vector<ClientHit> Recheck(ListKind kind, const std::vector<Subject>& subjects,
                                        const std::vector<std::pair<std::int64_t, Client>>& clients);
  // The batch report: one line per client with its result against the lists in use.
  // `progress` is told how many clients were checked so far (may be empty).
  std::string BatchReport(const std::vector<Client>& clients, const std::function<void(std::size_t)>& progress) const;

  ListStore& store() { return store_; }

 private:
  ListStore store_;
  std::mutex importMu_;
  mutable std::shared_mutex indexMu_;
  std::shared_ptr<const ListIndex> index_ = std::make_shared<ListIndex>();  // guarded by indexMu_
};

// The clients of a ";"-separated file: наименование/ФИО; дата рождения; ИНН; ОГРН. A first line
// whose first cell names the column is skipped. Errors: "строка N: ..." for a line without a name.
Result<std::vector<Client>> ParseClientsCsv(std::string_view bytes);

// Hit of a candidate, copied from the index.
Hit ToHit(const Candidate& c);

}  // namespace velmora::screening
