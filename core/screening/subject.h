#pragma once
// The records of the official lists as the screening keeps them: one subject (a person or an
// organisation) with every name it is listed under, its identifiers and dates, and one
// edition of a list with the subjects it holds and the ones it added or removed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::screening {

// The three lists the officer imports. The key names the list in the database and to the page.
enum class ListKind { Perechen, Mvk, Un };

inline constexpr ListKind kListKinds[] = {ListKind::Perechen, ListKind::Mvk, ListKind::Un};

constexpr std::string_view ListKey(ListKind kind) {
  switch (kind) {
    case ListKind::Perechen: return "perechen";
    case ListKind::Mvk: return "mvk";
    case ListKind::Un: return "un";
  }
  return {};
}
// The short label the officer reads beside an edition date ("Перечень от 12.12.2026").
constexpr std::string_view ListLabel(ListKind kind) {
  switch (kind) {
    case ListKind::Perechen: return "Перечень";
    case ListKind::Mvk: return "МВК";
    case ListKind::Un: return "ООН";
  }
  return {};
}
std::optional<ListKind> ListKindOf(std::string_view key);

struct Subject {
  std::string id;                      // ИдСубъекта, or the UN DATAID
  bool person = true;                  // ФЛ (and UN INDIVIDUAL); false for ЮЛ, Орг, ENTITY
  std::string name;                    // the main name as listed
  std::vector<std::string> otherNames; // Latin forms, other names, aliases, original script
  std::vector<std::string> birthDates; // full dates, YYYY-MM-DD
  std::vector<std::string> birthYears; // year-only records, YYYY
  std::string inn, ogrn, snils;
  std::vector<std::string> documents;  // series and number of identity documents, digits and letters only
  std::string note;                    // what the officer reads beside it: the list, the decision, the date listed
};

// One list file, parsed whole.
struct Edition {
  ListKind kind = ListKind::Perechen;
  std::string date;          // the edition date, YYYY-MM-DD
  std::string previousDate;  // the previous edition's date, when the file gives it
  std::vector<Subject> subjects;         // the subjects in force
  std::vector<std::string> includedIds;  // named by the file as lately included
  std::vector<std::string> excludedIds;  // named by the file as lately excluded (or decisions cancelled)
};

}  // namespace velmora::screening
