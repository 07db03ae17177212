#pragma once
// What the screening keeps in panel.db besides the subjects: each list's edition, the
// journal of checks with the officer's decision per candidate, and the clients to watch.

#include <cstdint>
#include <string>
#include <vector>

#include "core/screening/subject.h"

namespace velmora::screening {

struct ListInfo {
  ListKind kind = ListKind::Perechen;
  std::string editionDate;  // YYYY-MM-DD
  std::string previousDate;
  std::string importedAt;   // YYYY-MM-DD HH:MM
  int subjects = 0, persons = 0, entities = 0;
  int included = 0, excluded = 0;  // as the file names them
  int added = 0;                   // subjects not in the edition held before
};

// The officer's decisions on a candidate.
inline constexpr std::string_view kDecisionConfirmed = "совпадение подтверждено";
inline constexpr std::string_view kDecisionFalse = "ложное срабатывание";

struct JournalCandidate {
  std::int64_t id = 0;
  std::string list;       // the list's key
  std::string subjectId;
  std::string name;
  std::string details;    // dates, ИНН and the list's note, as shown
  int score = 0;
  std::string reason;
  std::string decision;   // "", kDecisionConfirmed or kDecisionFalse
  std::string comment;
  std::string decidedAt;
};

struct CheckRecord {
  std::int64_t id = 0;
  std::int64_t profileId = 0;
  std::string profileName;
  std::string checkedAt;  // YYYY-MM-DD HH:MM
  std::string source;     // "check" (the officer's), "recheck" (a new edition), "batch"
  std::string query;
  std::string birthDate;
  std::string inn;
  std::string editions;   // "Перечень от 12.12.2026 · МВК от 10.12.2026 · ООН от 15.12.2026"
  int hits = 0;
  std::vector<JournalCandidate> candidates;
};

struct Client {
  std::int64_t id = 0;
  std::string name;
  std::string birthDate;  // YYYY-MM-DD or ""
  std::string inn;
  std::string ogrn;
  std::string addedAt;
};

}  // namespace velmora::screening
