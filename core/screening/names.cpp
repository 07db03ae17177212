/*
 * Turns names as written into words that can be compared across case, punctuation, legal form and
 * script. Text is decoded from UTF-8, folded letter by letter, split into words and stripped of
 * legal forms; NameKeys stops there, while NormalizeName also adds the Latin spellings of Cyrillic
 * words. Both share these steps, so words indexed through one match queries read through the
 * other, and any change to folding or splitting calls for rebuilding an index already made.
 * WithinOneEdit and the transliterations expect words that are already folded.
 */
#include "core/screening/names.h"

#include <algorithm>
#include <array>

#include "core/screening/cp1251.h"

namespace velmora::screening {

namespace {

// Decodes UTF-8; a malformed byte becomes U+FFFD, which is then a separator.
std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte give the number of continuation bytes; -1 marks a byte that
    // cannot begin a character.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The mask leaves the payload bits of the first byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes.
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    bool bad = false;
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) bad = true;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (bad) {
      out += U'\uFFFD';
      // Only the first byte is skipped, so a valid character right after the damage is still
      // decoded.
      ++i;
      continue;
    }
    out += cp;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// The letter in the case and form names are compared in; 0 for a separator, 1 for a
// character dropped without splitting the word (apostrophes).
char32_t fold(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return c;
  if (c == U'\'' || c == U'\u2019' || c == U'\u02BC' || c == U'`' || c == U'\u02B9') return 1;
  // Must stand before the Cyrillic ranges below, which would otherwise keep Ё as a letter of its
  // own, one that the transliteration tables have no place for.
  if (c == U'ё' || c == U'Ё') return U'Е';
  if (c >= U'а' && c <= U'я') return c - 0x20;
  if (c >= U'\u0450' && c <= U'\u045F') return c - 0x50;
  if (c >= U'\u0400' && c <= U'\u042F') return c;
  if (c >= U'\u0460' && c <= U'\u04FF') return c;  // other Cyrillic letters, as they are
  // The Latin-1 capitals lie 0x20 below their small letters; the division and multiplication signs
  // inside these ranges are left to become separators.
  if (c >= U'\u00E0' && c <= U'\u00FE' && c != U'\u00F7') return c - 0x20;
  if (c >= U'\u00C0' && c <= U'\u00DE' && c != U'\u00D7') return c;
  if (c == U'\u00DF') return c;
  if (c < 0x100) return 0;                         // ASCII and Latin-1 punctuation, «», NBSP
  if (c >= 0x2000 && c <= 0x206F) return 0;        // dashes, quotes, spaces
  if (c == U'\u2116' || c == U'\uFFFD' || c == U'\u3000') return 0;
  return c;  // letters of other scripts (the original script of UN names) stay as they are
}

std::vector<std::u32string> splitWords(std::string_view text) {
  std::vector<std::u32string> words;
  std::u32string cur;
  for (char32_t c : decode(text)) {
    char32_t f = fold(c);
    // An apostrophe joins and a hyphen splits: "A'B-C" gives the words "AB" and "C".
    if (f == 1) continue;
    if (f == 0) {
      if (!cur.empty()) words.push_back(std::move(cur));
      cur.clear();
      continue;
    }
    cur += f;
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return words;
}

// Legal forms in their normal form, longest first so that "ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО" is
// set apart before "АКЦИОНЕРНОЕ ОБЩЕСТВО".
const std::vector<std::vector<std::u32string>>& legalForms() {
  // Built once, on first use, by the same splitWords that cuts the names, so both sides are folded
  // alike. Initialisation of a local static is thread-safe, and the table is only read afterwards.
  static const std::vector<std::vector<std::u32string>> forms = [] {
    std::vector<std::vector<std::u32string>> out;
    for (const char* f : {"ОБЩЕСТВО С ОГРАНИЧЕННОЙ ОТВЕТСТВЕННОСТЬЮ", "ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО",
                          "НЕПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО", "ЗАКРЫТОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО",
                          "ОТКРЫТОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО", "АКЦИОНЕРНОЕ ОБЩЕСТВО", "ИНДИВИДУАЛЬНЫЙ ПРЕДПРИНИМАТЕЛЬ",
                          "АВТОНОМНАЯ НЕКОММЕРЧЕСКАЯ ОРГАНИЗАЦИЯ", "НЕКОММЕРЧЕСКАЯ ОРГАНИЗАЦИЯ",
                          "PUBLIC JOINT STOCK COMPANY", "CLOSED JOINT STOCK COMPANY", "OPEN JOINT STOCK COMPANY",
                          "JOINT STOCK COMPANY", "LIMITED LIABILITY COMPANY", "LIMITED LIABILITY PARTNERSHIP",
                          "ООО", "ОАО", "ЗАО", "ПАО", "НАО", "АО", "ИП", "АНО", "НКО", "ФГУП", "ГУП", "МУП", "LLC",
                          "LTD", "LIMITED", "INC", "CORP", "CORPORATION", "GMBH", "JSC", "OJSC", "CJSC", "PJSC",
                          "PLC", "LLP", "OOO", "ZAO", "OAO", "PAO"})
      out.push_back(splitWords(f));
    // Length is counted in words, since dropLegalForms takes the first form that fits.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return out;
  }();
  return forms;
}

// Removes legal forms wherever they stand in the name, not just at its start. The flag is set only
// when something was really left out.
std::vector<std::u32string> dropLegalForms(std::vector<std::u32string> words, bool& dropped) {
  std::vector<std::u32string> out;
  out.reserve(words.size());
  for (std::size_t i = 0; i < words.size();) {
    std::size_t skip = 0;
    for (const auto& form : legalForms()) {
      // The length test must come first, or std::equal would read past the last word.
      if (i + form.size() <= words.size() && std::equal(form.begin(), form.end(), words.begin() + static_cast<long>(i))) {
        skip = form.size();
        break;
      }
    }
    if (skip > 0) {
      dropped = true;
      i += skip;
    } else {
      out.push_back(std::move(words[i++]));
    }
  }
  // A name that is nothing but a legal form keeps its words: "АО" alone is still a query.
  if (out.empty() && dropped) {
    // Words are moved out only into out, so when that is empty the input is still whole and can be
    // returned.
    dropped = false;
    return words;
  }
  return out;
}

// Latin spellings of А to Я (ICAO 9303 and ГОСТ 7.79 system B without its apostrophes).
constexpr std::array<const char*, 32> kIcao = {"A", "B", "V", "G",  "D",  "E",  "ZH", "Z",    "I",  "I", "K",
                                               "L", "M", "N", "O",  "P",  "R",  "S",  "T",    "U",  "F", "KH",
                                               "TS", "CH", "SH", "SHCH", "IE", "Y", "", "E", "IU", "IA"};
// Both tables are indexed by the distance from А and so need 32 entries in alphabetical order,
// without Ё, which fold has already turned into Е. An empty entry drops the letter.
constexpr std::array<const char*, 32> kGostB = {"A", "B", "V", "G", "D",  "E",   "ZH", "Z", "I",  "J", "K",
                                                "L", "M", "N", "O", "P",  "R",   "S",  "T", "U",  "F", "X",
                                                "CZ", "CH", "SH", "SHH", "", "Y", "", "E", "YU", "YA"};

template <class Table>
std::u32string transliterate(const std::u32string& word, const Table& table, bool gost) {
  // Expects upper-case input from fold; characters outside the Cyrillic cases, such as digits,
  // pass through unchanged. "ЦИРК" becomes TSIRK by ICAO and CIRK by ГОСТ, while "ЦАПЛЯ" becomes
  // CZAPLYA by ГОСТ.
  std::u32string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char32_t c = word[i];
    if (c >= U'А' && c <= U'Я') {
      const char* latin = table[c - U'А'];
      // ГОСТ 7.79 B writes Ц as C before И, Е, Ы and Й.
      if (gost && c == U'Ц' && i + 1 < word.size() &&
          (word[i + 1] == U'И' || word[i + 1] == U'Е' || word[i + 1] == U'Ы' || word[i + 1] == U'Й'))
        latin = "C";
      for (const char* p = latin; *p; ++p) out += static_cast<char32_t>(*p);
    } else if (c == U'І' || c == U'Ї') {
      out += U'I';
    } else if (c == U'Є') {
      out += gost ? U"YE" : U"IE";
    } else if (c == U'Ґ') {
      out += U'G';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// One Cyrillic letter is enough, so a word of mixed scripts counts as Cyrillic and gets
// transliterated.
bool IsCyrillic(const std::u32string& word) {
  return std::any_of(word.begin(), word.end(), [](char32_t c) { return c >= 0x400 && c <= 0x4FF; });
}

std::u32string Icao9303(const std::u32string& word) { return transliterate(word, kIcao, false); }
std::u32string Gost779B(const std::u32string& word) { return transliterate(word, kGostB, true); }

std::vector<std::u32string> NameKeys(std::string_view text) {
  bool dropped = false;
  return dropLegalForms(splitWords(text), dropped);
}

NormalName NormalizeName(std::string_view text) {
  NormalName name;
  for (auto& w : dropLegalForms(splitWords(text), name.hadLegalForm)) {
    NameWord word;
    word.cyrillic = IsCyrillic(w);
    if (word.cyrillic) {
      word.latin.push_back(Icao9303(w));
      // The ICAO spelling must stay first, as the matcher reads the position as the system. An
      // equal ГОСТ spelling is left out to avoid comparing it twice.
      if (auto gost = Gost779B(w); gost != word.latin.front()) word.latin.push_back(std::move(gost));
    } else {
      word.latin.push_back(w);
    }
    // Moved last, because the spellings above are made from w.
    word.text = std::move(w);
    name.words.push_back(std::move(word));
  }
  return name;
}

// True for equal words and for one substitution, insertion, deletion or swap of neighbouring
// letters. After the swap of arguments a is the shorter, so a deletion is handled as an insertion
// into a.
bool WithinOneEdit(std::u32string_view a, std::u32string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  // The shorter word is a beginning of the longer, which has at most one letter more.
  if (i == a.size()) return true;
  if (a.size() == b.size()) {
    if (a.substr(i + 1) == b.substr(i + 1)) return true;  // one substitution
    // Two neighbours swapped: ИВАНОВ and ИВНАОВ first differ at position 2, their next two letters
    // cross over, and the rest is equal.
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
  }
  // Skips the extra letter of b: ИВАНОВ and ИВАННОВ part at position 4, and both then end in ОВ.
  return a.substr(i) == b.substr(i + 1);  // one insertion
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

}  // namespace velmora::screening
