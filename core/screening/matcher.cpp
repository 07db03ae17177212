/*
 * Scores how closely a query matches the listed subjects, through an in-memory index. Set stores
 * the subject lists and Build numbers their names and fills the word and identifier tables, so
 * Build must follow the last Set before Check is called. Check looks up identifiers, then uses the
 * word tables as a coarse filter and passes the surviving names to ScoreName, which compares word
 * by word and explains the result in Russian. Both sides rely on the same word splitting from
 * names.h: a key built differently from a query word would never be found.
 */
#include "core/screening/matcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>

#include "core/screening/list_parsers.h"

namespace velmora::screening {

namespace {

// A word this long may carry a typo (its neighbour one edit away may be one letter shorter).
constexpr std::size_t kTypoMinLength = 5;

enum class Hit { None, Exact, Translit, Initial, Typo, TranslitTypo };

// The weights set both the order in which ScoreName pairs words and their share of the score. Even
// the lowest, 0.8, keeps a name whose words are all paired above kScoreThreshold: two TranslitTypo
// pairs out of two words give 100 * 1.6 / 2 = 80.
double weight(Hit hit) {
  switch (hit) {
    case Hit::Exact: return 1.0;
    case Hit::Translit: return 0.95;
    case Hit::Initial: return 0.9;
    case Hit::Typo: return 0.85;
    case Hit::TranslitTypo: return 0.8;
    case Hit::None: return 0;
  }
  return 0;
}

// Which transliteration joined two words: 0 ICAO 9303, 1 ГОСТ 7.79 B, -1 none.
Hit compareWords(const NameWord& q, const NameWord& n, int& system) {
  // Tests the cheap, certain cases first and falls through to the Latin spellings. The system
  // stays -1 unless a spelling of a Cyrillic word made the match.
  system = -1;
  if (q.text == n.text) return Hit::Exact;
  bool sameScript = q.cyrillic == n.cyrillic;
  if (q.text.size() == 1 || n.text.size() == 1) {
    // Equal letters have already returned Exact above, so two single letters reaching this point
    // differ.
    if (q.text.size() == 1 && n.text.size() == 1) return Hit::None;
    if (sameScript) return q.text[0] == n.text[0] ? Hit::Initial : Hit::None;
    // Across scripts an initial may fit either transliteration: Latin Y meets ЮРИЙ through YURIJ,
    // although the ICAO spelling IURII begins with I.
    for (const auto& a : q.latin)
      for (const auto& b : n.latin)
        if (!a.empty() && !b.empty() && a[0] == b[0]) return Hit::Initial;
    return Hit::None;
  }
  // A typo counts only in a word of five letters or more.
  bool typoAllowed = std::max(q.text.size(), n.text.size()) >= kTypoMinLength &&
                     std::min(q.text.size(), n.text.size()) >= kTypoMinLength - 1;
  if (sameScript && q.cyrillic) return typoAllowed && WithinOneEdit(q.text, n.text) ? Hit::Typo : Hit::None;
  // A typo is only remembered, not returned, because a later pair of spellings may be equal and
  // earn the higher Translit weight.
  Hit best = Hit::None;
  for (std::size_t i = 0; i < q.latin.size(); ++i) {
    for (std::size_t j = 0; j < n.latin.size(); ++j) {
      // The index on the Cyrillic side names the system, since NormalizeName puts the ICAO
      // spelling first and adds the ГОСТ one only when it differs. A spelling common to both is
      // therefore reported as ICAO.
      int sys = q.cyrillic ? static_cast<int>(i) : n.cyrillic ? static_cast<int>(j) : -1;
      if (q.latin[i] == n.latin[j]) {
        system = sys;
        return sameScript ? Hit::Exact : Hit::Translit;
      }
      if (best == Hit::None && typoAllowed && WithinOneEdit(q.latin[i], n.latin[j])) {
        best = sameScript ? Hit::Typo : Hit::TranslitTypo;
        system = sys;
      }
    }
  }
  return best;
}

// Each letter keeps its own 32 bits, so two different ordered pairs never share a key.
std::uint64_t pairKey(char32_t a, char32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

std::string quoted(const std::u32string& w) { return "«" + ToUtf8(w) + "»"; }

// Keeps the digits of a number written with spaces or hyphens: "77-01 23" gives "770123". Any
// other character empties the whole result, which lets Check tell a number from a name.
std::string digitsOf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) out += c;
    else if (c != ' ' && c != '-') return {};
  }
  return out;
}

}  // namespace

// Pairs each query word with at most one listed word, best weights first, and divides the sum of
// the weights by the query's word count plus penalties for listed words left over. The reasons are
// built from the same pairs, so the text always explains the score.
NameScore ScoreName(const NormalName& query, const NormalName& name, bool surnameFirst) {
  struct Pair {
    double w;
    std::size_t q, n;
    Hit hit;
    int system;
  };
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i < query.words.size(); ++i) {
    for (std::size_t j = 0; j < name.words.size(); ++j) {
      int system = -1;
      Hit hit = compareWords(query.words[i], name.words[j], system);
      if (hit != Hit::None) pairs.push_back({weight(hit), i, j, hit, system});
    }
  }
  // The stable sort keeps equal weights in query order, then name order, so repeated words pair up
  // from left to right and the result is repeatable.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.w > b.w; });
  std::vector<int> qTo(query.words.size(), -1), nTaken(name.words.size(), 0);
  // These pointers go into pairs, which must not grow or be sorted again from here on.
  std::vector<const Pair*> chosen;
  for (const auto& p : pairs) {
    if (qTo[p.q] >= 0 || nTaken[p.n]) continue;
    qTo[p.q] = static_cast<int>(p.n);
    nTaken[p.n] = 1;
    chosen.push_back(&p);
  }
  // Returning here also covers an empty query or name, so the denominator below is never zero.
  bool wholeWord = std::any_of(chosen.begin(), chosen.end(), [](const Pair* p) { return p->hit != Hit::Initial; });
  if (!wholeWord) return {};

  double sum = 0;
  for (const Pair* p : chosen) sum += p->w;
  std::size_t unmatchedName = name.words.size() - chosen.size();
  // A query word without a partner costs a full share, a listed word without one only half. Two
  // exact words against a three-word name give 100 * 2 / 2.5 = 80, so leaving out the patronymic
  // still passes the threshold.
  double denom = static_cast<double>(query.words.size()) + 0.5 * static_cast<double>(unmatchedName);
  // When the word left out is the leading surname, the same two exact words give 100 * 2 / 3,
  // rounded to 67, which falls below the threshold.
  bool surnameMissing = surnameFirst && name.words.size() >= 2 && !nTaken[0];
  if (surnameMissing) denom += 0.5;
  int score = static_cast<int>(std::lround(100.0 * sum / denom));

  std::vector<std::string> reasons;
  bool allExact = unmatchedName == 0 && chosen.size() == query.words.size() &&
                  std::all_of(chosen.begin(), chosen.end(), [](const Pair* p) { return p->hit == Hit::Exact; });
  int last = -1;
  bool reordered = false;
  // Walks the partners in query order, skipping unpaired words; a step back to an earlier listed
  // position means the order differs.
  for (std::size_t i = 0; i < qTo.size(); ++i) {
    if (qTo[i] < 0) continue;
    if (qTo[i] < last) reordered = true;
    last = qTo[i];
  }
  if (allExact) reasons.push_back(reordered ? "все слова совпадают" : "полное совпадение");
  if (reordered) reasons.push_back("другой порядок слов");
  bool icao = false, gost = false, initials = false;
  for (const Pair* p : chosen) {
    if (p->hit == Hit::Typo || p->hit == Hit::TranslitTypo)
      reasons.push_back("опечатка: " + quoted(query.words[p->q].text) + " ~ " + quoted(name.words[p->n].text));
    // Exactly one side of such a pair is Cyrillic, so the system is 0 or 1 here, never -1.
    if (p->hit == Hit::Translit || p->hit == Hit::TranslitTypo) (p->system == 1 ? gost : icao) = true;
    if (p->hit == Hit::Initial) initials = true;
  }
  if (icao) reasons.push_back("латиница ↔ кириллица (ИКАО 9303)");
  if (gost) reasons.push_back("латиница ↔ кириллица (ГОСТ 7.79 Б)");
  if (initials) reasons.push_back("инициалы");
  for (std::size_t i = 0; i < qTo.size(); ++i)
    if (qTo[i] < 0) reasons.push_back("нет слова " + quoted(query.words[i].text));
  if (unmatchedName > 0) {
    std::string rest;
    for (std::size_t j = 0; j < name.words.size(); ++j)
      if (!nTaken[j]) rest += (rest.empty() ? "" : " ") + ToUtf8(name.words[j].text);
    reasons.push_back("в запросе нет: «" + rest + "»");
  }
  if (query.hadLegalForm || name.hadLegalForm) reasons.push_back("организационно-правовая форма не учитывается");
  std::string reason;
  for (const auto& r : reasons) reason += (reason.empty() ? "" : "; ") + r;
  return {std::min(score, 100), reason};
}

// Leaves the search tables untouched: they go on numbering the former subjects until Build runs,
// so Check must not be called in between.
void ListIndex::Set(ListKind kind, std::vector<Subject> subjects) { lists_[static_cast<int>(kind)] = std::move(subjects); }

const std::vector<Subject>& ListIndex::subjects(ListKind kind) const { return lists_[static_cast<int>(kind)]; }

std::size_t ListIndex::size() const { return lists_[0].size() + lists_[1].size() + lists_[2].size(); }

// Turns a global number back into a list and a position by taking off the size of each list
// passed. With lists of 10, 5 and 3 subjects, number 12 is position 2 of the second list. The walk
// must follow the same kListKinds order that Build numbers by.
const Subject& ListIndex::subjectAt(std::uint32_t global, ListKind& kind) const {
  for (ListKind k : kListKinds) {
    const auto& list = lists_[static_cast<int>(k)];
    if (global < list.size()) {
      kind = k;
      return list[global];
    }
    global -= static_cast<std::uint32_t>(list.size());
  }
  kind = ListKind::Perechen;
  return lists_[0].front();  // not reached: global numbers come from the index itself
}

const std::string& ListIndex::nameOf(const NameRef& ref) const {
  ListKind kind{};
  const Subject& s = subjectAt(ref.subject, kind);
  // Number 0 is the main name, so other name 1 sits at position 0 of otherNames.
  return ref.name == 0 ? s.name : s.otherNames[ref.name - 1u];
}

// Rebuilds everything from lists_, so it may be called again after another Set. Subject and name
// numbers are simply positions in the order of this walk.
void ListIndex::Build() {
  names_.clear();
  words_.clear();
  byPrefix_.clear();
  bySuffix_.clear();
  identifiers_.clear();
  std::uint32_t global = 0;
  auto addId = [&](char kind, const std::string& value, std::uint32_t subject) {
    // Documents are stored as they come, without digitsOf. The kind letter becomes part of the
    // key, so equal digits in an ИНН and a document number stay apart, and values shorter than
    // four characters are not indexed.
    std::string digits = kind == 'D' ? value : digitsOf(value);
    if (digits.size() >= 4) identifiers_[kind + digits].push_back(subject);
  };
  auto addWord = [&](std::u32string key, std::uint32_t nameId) {
    auto& postings = words_[std::move(key)];
    // Name numbers only grow during the walk, so looking at the last posting is enough to list a
    // name once per key, even when both transliterations are equal or a word repeats.
    if (postings.empty() || postings.back() != nameId) postings.push_back(nameId);
  };
  for (ListKind kind : kListKinds) {
    for (const Subject& s : lists_[static_cast<int>(kind)]) {
      addId('I', s.inn, global);
      addId('O', s.ogrn, global);
      addId('S', s.snils, global);
      for (const auto& d : s.documents) addId('D', d, global);
      // The bound keeps n within the 16 bits of NameRef::name.
      for (std::size_t n = 0; n <= s.otherNames.size() && n < 0xFFFF; ++n) {
        const std::string& text = n == 0 ? s.name : s.otherNames[n - 1];
        auto nameId = static_cast<std::uint32_t>(names_.size());
        names_.push_back({global, static_cast<std::uint16_t>(n)});
        for (auto& w : NameKeys(text)) {
          // A Cyrillic word is also filed under its Latin spellings, which lets a Latin query find
          // it directly. The word itself is moved away last because both transliterations read it.
          if (IsCyrillic(w)) {
            addWord(Icao9303(w), nameId);
            addWord(Gost779B(w), nameId);
          }
          addWord(std::move(w), nameId);
        }
      }
      ++global;
    }
  }
  // Runs after the last word is added. The buckets hold pointers to the keys of words_, which an
  // unordered_map keeps in place when it rehashes but not when it is cleared, so the tables are
  // always rebuilt together.
  for (const auto& [key, postings] : words_) {
    if (key.size() < kTypoMinLength - 1) continue;
    byPrefix_[pairKey(key[0], key[1])].push_back(&key);
    bySuffix_[pairKey(key[key.size() - 2], key[key.size() - 1])].push_back(&key);
  }
}

std::vector<Candidate> ListIndex::Check(const Query& query, std::size_t limit) const {
  struct Found {
    std::string idReason;  // an identifier matched: the score is 100
    int nameScore = 0;
    std::string nameReason;
    std::string matchedName;
  };
  std::unordered_map<std::uint32_t, Found> found;

  // Exact identifiers first: they decide alone.
  auto lookupId = [&](char kind, const std::string& digits, std::string_view what) {
    if (digits.size() < 4) return;
    auto it = identifiers_.find(kind + digits);
    if (it == identifiers_.end()) return;
    for (std::uint32_t s : it->second) {
      Found& f = found[s];
      // A subject can be listed twice under one key or be reached again through query.inn; the
      // search in the text keeps each reason from being repeated.
      if (f.idReason.find(what) == std::string::npos) f.idReason += (f.idReason.empty() ? "" : "; ") + std::string(what);
    }
  };
  // A non-empty result means the text is a bare number: it is tried as each kind of identifier,
  // and the name search below gets an empty name.
  std::string digits = digitsOf(query.text);
  if (!digits.empty()) {
    lookupId('I', digits, "совпадает ИНН");
    lookupId('O', digits, "совпадает ОГРН");
    lookupId('S', digits, "совпадает СНИЛС");
    lookupId('D', digits, "совпадает номер документа");
  } else if (std::string doc = DocumentKey(query.text); doc.size() >= 6 && std::any_of(doc.begin(), doc.end(), ::isdigit) &&
                                                      std::all_of(doc.begin(), doc.end(), ::isdigit)) {
    lookupId('D', doc, "совпадает номер документа");
  }
  lookupId('I', digitsOf(query.inn), "совпадает ИНН");

  // Names: a name is scored only when every whole word of the query found it in the index.
  NormalName q = digits.empty() ? NormalizeName(query.text) : NormalName{};
  // Initials are left out because the index holds whole words: "И" would not find "ИВАН".
  // ScoreName still sees them through q.
  std::vector<const NameWord*> whole;
  for (const auto& w : q.words)
    if (w.text.size() > 1) whole.push_back(&w);
  // Each word needs its own bit in a 32-bit mask. Words past the limit are not required by the
  // filter but still count in the score.
  if (whole.size() > 31) whole.resize(31);
  std::unordered_map<std::uint32_t, std::uint32_t> hits;  // names_ -> bit per query word
  for (std::size_t k = 0; k < whole.size(); ++k) {
    const NameWord& w = *whole[k];
    // The Latin spellings let a Cyrillic query reach names listed in Latin letters.
    std::vector<const std::u32string*> forms{&w.text};
    if (w.cyrillic)
      for (const auto& l : w.latin) forms.push_back(&l);
    // Four letters are enough here because the listed word may be one letter longer; compareWords
    // later refuses a typo between two four-letter words.
    bool typo = w.text.size() >= kTypoMinLength - 1;
    for (const auto* form : forms) {
      auto mark = [&](const std::vector<std::uint32_t>& postings) {
        for (std::uint32_t n : postings) hits[n] |= 1u << k;
      };
      if (auto it = words_.find(*form); it != words_.end()) mark(it->second);
      if (!typo || form->size() < kTypoMinLength - 1) continue;
      const std::u32string& f = *form;
      for (const auto* buckets : {&byPrefix_, &bySuffix_}) {
        auto bucket = buckets->find(buckets == &byPrefix_ ? pairKey(f[0], f[1]) : pairKey(f[f.size() - 2], f[f.size() - 1]));
        if (bucket == buckets->end()) continue;
        for (const auto* key : bucket->second) {
          // Drops keys whose length rules out a single edit, and the exact key already marked
          // above. A key found in both buckets is harmless, as marking only sets a bit again.
          if (key->size() + 1 < f.size() || key->size() > f.size() + 1 || *key == f) continue;
          if (WithinOneEdit(*key, f)) mark(words_.at(*key));
        }
      }
    }
  }
  // One bit for each required word: two words give binary 11.
  const std::uint32_t all = whole.empty() ? 0 : (whole.size() == 32 ? ~0u : (1u << whole.size()) - 1);
  for (const auto& [nameId, mask] : hits) {
    // The mask shows only that every word found something, perhaps the same listed word twice. For
    // "ИВАН ИВАН" against "ИВАН ПЕТРОВ" both bits are set, yet ScoreName pairs one word and gives
    // 100 * 1 / 2.5 = 40.
    if (mask != all) continue;
    const NameRef& ref = names_[nameId];
    const std::string& text = nameOf(ref);
    ListKind kind{};
    const Subject& subject = subjectAt(ref.subject, kind);
    NormalName listed = NormalizeName(text);
    bool surnameFirst = subject.person && kind != ListKind::Un && !listed.words.empty() && listed.words[0].cyrillic;
    NameScore ns = ScoreName(q, listed, surnameFirst);
    if (ns.score < kScoreThreshold) continue;
    // The lookup creates the entry, so it must stay after the threshold test, or rejected subjects
    // would become candidates.
    Found& f = found[ref.subject];
    if (ns.score > f.nameScore) {
      f.nameScore = ns.score;
      f.nameReason = ref.name == 0 ? ns.reason : ns.reason + "; по другому наименованию";
      f.matchedName = text;
    }
  }

  std::vector<Candidate> out;
  out.reserve(found.size());
  for (auto& [global, f] : found) {
    Candidate c;
    // Also fills c.list through the reference. The pointer leads into lists_, so a candidate must
    // not outlive the index or a later Set.
    c.subject = &subjectAt(global, c.list);
    c.score = f.idReason.empty() ? f.nameScore : 100;
    c.reason = f.idReason.empty() ? std::move(f.nameReason)
               : f.nameReason.empty() ? std::move(f.idReason)
                                      : f.idReason + "; " + f.nameReason;
    c.matchedName = f.matchedName.empty() ? c.subject->name : std::move(f.matchedName);
    const Subject& s = *c.subject;
    // Dates are compared only when both sides have something to compare; a subject without any
    // date is neither confirmed nor marked as a mismatch.
    if (!query.birthDate.empty() && s.person && (!s.birthDates.empty() || !s.birthYears.empty())) {
      std::string year = query.birthDate.substr(0, 4);
      bool sameDate = std::find(s.birthDates.begin(), s.birthDates.end(), query.birthDate) != s.birthDates.end();
      bool sameYear = std::find(s.birthYears.begin(), s.birthYears.end(), year) != s.birthYears.end();
      if (sameDate) c.reason += "; совпадает дата рождения";
      else if (sameYear) c.reason += "; совпадает год рождения";
      else {
        c.birthDateMismatch = true;
        c.reason += "; не совпадает дата рождения";
      }
    }
    out.push_back(std::move(c));
  }
  // The mismatch flag outranks the score: a candidate with 100 and another birth date comes after
  // one with 75 and no mismatch.
  std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    if (a.birthDateMismatch != b.birthDateMismatch) return !a.birthDateMismatch;
    if (a.score != b.score) return a.score > b.score;
    return a.subject->name < b.subject->name;
  });
  // Cut only after sorting, so the weakest candidates are the ones lost.
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace velmora::screening
