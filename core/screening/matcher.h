#pragma once
// The lists in memory, indexed for the check the officer runs as she types: every name of
// every subject by its words (and their Latin spellings), every identifier by its digits.
//
// Thread contract: a built ListIndex is read-only, so Check may run on many threads at once;
// Replace must not run while another thread reads (the owner swaps whole indexes under its lock).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/screening/names.h"
#include "core/screening/subject.h"

namespace velmora::screening {

// A candidate below this score is not shown.
inline constexpr int kScoreThreshold = 75;

struct Query {
  std::string text;       // a name, a company or a number (ИНН, ОГРН, СНИЛС, passport)
  std::string birthDate;  // YYYY-MM-DD or ""
  std::string inn;        // an ИНН given beside the name, or ""
};

struct Candidate {
  ListKind list = ListKind::Perechen;
  const Subject* subject = nullptr;  // valid while the index it came from lives
  std::string matchedName;           // the name of the subject that matched
  int score = 0;
  std::string reason;
  bool birthDateMismatch = false;    // shown all the same, marked «не совпадает дата рождения»
};

class ListIndex {
 public:
  ListIndex() = default;
  // Not copied: the index points into its own tables.
  ListIndex(const ListIndex&) = delete;
  ListIndex& operator=(const ListIndex&) = delete;

  // Puts the list's subjects in place of those it held; Build makes them searchable.
  void Set(ListKind kind, std::vector<Subject> subjects);
  void Build();
  [[nodiscard]] const std::vector<Subject>& subjects(ListKind kind) const;
  [[nodiscard]] std::size_t size() const;

  // The candidates at or above the threshold, best first, at most `limit`.
  [[nodiscard]] std::vector<Candidate> Check(const Query& query, std::size_t limit = 50) const;

 private:
  struct NameRef {
    std::uint32_t subject;  // global subject number
    std::uint16_t name;     // 0 the main name, then the other names in order
  };
  [[nodiscard]] const Subject& subjectAt(std::uint32_t global, ListKind& kind) const;
  [[nodiscard]] const std::string& nameOf(const NameRef& ref) const;

  std::vector<Subject> lists_[3];
  std::vector<NameRef> names_;
  std::unordered_map<std::u32string, std::vector<std::uint32_t>> words_;  // word or Latin spelling -> names_
  // Words of four letters or more by their first two and by their last two letters: a word
  // one edit away from another keeps one of the two pairs, so a typo is looked for in two
  // small buckets, not the whole vocabulary.
  std::unordered_map<std::uint64_t, std::vector<const std::u32string*>> byPrefix_, bySuffix_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> identifiers_;  // digits -> global subject
};

// The score of one name against the query's words, with the reasons; 0 when no whole word of
// the query matched. `surnameFirst` says the listed name begins with the surname (a person in
// a Russian list): a query without that word is then further from it than one without the
// patronymic.
struct NameScore {
  int score = 0;
  std::string reason;
};
NameScore ScoreName(const NormalName& query, const NormalName& name, bool surnameFirst);

}  // namespace velmora::screening
