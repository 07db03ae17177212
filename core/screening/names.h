#pragma once
// How names are compared: one normal form for Russian and Latin names, and the two
// transliterations Russian documents use (ICAO 9303 in passports, ГОСТ 7.79 system B).
//
// Thread contract: plain functions without shared state; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace velmora::screening {

// One word of a normalised name with its Latin spellings: for a Cyrillic word its ICAO 9303
// and ГОСТ 7.79 B forms (one when they agree), for a Latin word the word itself.
struct NameWord {
  std::u32string text;
  bool cyrillic = false;
  std::vector<std::u32string> latin;
};

struct NormalName {
  std::vector<NameWord> words;
  bool hadLegalForm = false;  // a legal form (ООО, LLC, ...) was set apart
};

// Upper case, ё as е, quotes and punctuation removed, hyphens and other separators split
// words, apostrophes dropped inside a word, legal forms set apart.
NormalName NormalizeName(std::string_view text);

// The words alone, without their Latin spellings (the index's cheaper form).
std::vector<std::u32string> NameKeys(std::string_view text);

// Latin spelling of an upper-case Cyrillic word.
std::u32string Icao9303(const std::u32string& word);
std::u32string Gost779B(const std::u32string& word);

bool IsCyrillic(const std::u32string& word);

// Whether one insertion, deletion, substitution or swap of neighbours turns a into b (or they
// are equal).
bool WithinOneEdit(std::u32string_view a, std::u32string_view b);

std::string ToUtf8(std::u32string_view text);

}  // namespace velmora::screening
