#pragma once
// The screening's tables in panel.db (created by the store's migration).
//
// Thread contract: any thread; every operation runs on the database's one connection (see
// db.h), so an import and a check's journal line never interleave inside a transaction.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/screening/records.h"
#include "core/screening/subject.h"
#include "core/store/db.h"

namespace velmora::screening {

class ListStore {
 public:
  explicit ListStore(Db& db) : db_(db) {}

  // Puts the edition in place of the list's subjects in one transaction: on any failure the
  // edition held before stays whole. Returns the ids of the subjects the old edition did not
  // hold (all of them on a first import), with the list's row as now stored.
  struct Saved {
    ListInfo info;
    std::vector<std::string> addedIds;
  };
  Result<Saved> SaveEdition(const Edition& edition, const std::string& importedAt);
  Result<std::vector<ListInfo>> Lists();
  Result<std::vector<Subject>> LoadSubjects(ListKind kind);

  // ---- the journal ----
  // Writes the check and its candidates in one transaction; the new check's id.
  Result<std::int64_t> AddCheck(CheckRecord& record);
  // Records the decision (kDecisionConfirmed, kDecisionFalse, or "" to clear) on a candidate.
  Status Decide(std::int64_t candidateId, const std::string& decision, const std::string& comment,
                const std::string& decidedAt);
  // The checks made between the dates (YYYY-MM-DD, either may be ""), newest first, with their
  // candidates; at most `limit` checks (0: all).
  Result<std::vector<CheckRecord>> ListChecks(const std::string& from, const std::string& to, int limit);

  // ---- the clients to watch ----
  Result<int> AddClients(std::int64_t profileId, const std::vector<Client>& clients, const std::string& addedAt);
  Result<std::vector<Client>> ListClients(std::int64_t profileId);
  // Every profile's clients, with the id of the profile each belongs to.
  Result<std::vector<std::pair<std::int64_t, Client>>> ListAllClients();
  Status DeleteClient(std::int64_t id);

 private:
  Db& db_;
};

// Subjects as stored: compact JSON of one record.
std::string SubjectJson(const Subject& s);
Result<Subject> SubjectFromJson(std::string_view text);

}  // namespace velmora::screening
