/*
 * Parses a list file into an Edition: its dates, its subjects and the ids reported as included or
 * excluded. ParseListFile unpacks the bytes and lets ReadXmlRecords hand over one record at a
 * time; the callback looks at the root's name and passes the record to the handler of that format,
 * which appends to the shared Edition. The root's own dates are read after the records. An unknown
 * root or a missing issue date fails the whole file, and the Edition filled so far is dropped.
 */
#include "core/screening/list_parsers.h"

#include <fmt/format.h>

#include <cctype>
#include <optional>

#include "core/base/text.h"
#include "core/screening/xml_tree.h"

namespace velmora::screening {

namespace {

// Looks at the first n characters only, so longer text passes too: "1970-05" with n = 4 is true.
// Callers that need exactly n check the size themselves.
bool allDigits(std::string_view s, std::size_t n) {
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// Trims first, so blank values are dropped and values differing only in outer spaces count as one.
// The order of first appearance is kept.
void addUnique(std::vector<std::string>& to, std::string value) {
  value = Trim(value);
  if (value.empty()) return;
  for (const auto& v : to)
    if (v == value) return;
  to.push_back(std::move(value));
}

}  // namespace

std::string DocumentKey(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // The u < 0x80 test drops the bytes of multi-byte UTF-8 letters whatever the locale says of
    // them, so a series in Cyrillic letters leaves nothing in the key.
    if (std::isalnum(u) && u < 0x80) out += static_cast<char>(std::toupper(u));
  }
  return out;
}

namespace {

// Sorts a birth entry by how exact it is: a full date goes to birthDates, a bare "1970" to
// birthYears, and other text is ignored.
void addBirth(Subject& s, const std::string& text) {
  if (auto date = NormalizeDate(text); !date.empty()) {
    addUnique(s.birthDates, date);
  } else if (std::string t = Trim(text); t.size() == 4 && allDigits(t, 4)) {
    addUnique(s.birthYears, t);
  }
}

std::string joinNonEmpty(std::initializer_list<std::string> parts, std::string_view sep) {
  std::string out;
  for (const auto& p : parts) {
    std::string t = Trim(p);
    if (t.empty()) continue;
    if (!out.empty()) out += sep;
    out += t;
  }
  return out;
}

// "2015-03-27" becomes "27.03.2015"; text that is not ten characters long comes back unchanged.
std::string readableDate(const std::string& iso) {
  if (iso.size() != 10) return iso;
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

// ФЛ of the Перечень and of the МВК's decisions.
void readPerson(const XmlNode& fl, Subject& s) {
  s.person = true;
  s.name = fl.childText("ФИО");
  // The single full name wins; the three parts are joined only when it is missing, and an absent
  // part leaves no double space.
  if (s.name.empty()) s.name = joinNonEmpty({fl.childText("Фамилия"), fl.childText("Имя"), fl.childText("Отчество")}, " ");
  addUnique(s.otherNames, fl.childText("ФИОЛат"));
  addBirth(s, fl.childText("ДатаРождения"));
  addBirth(s, fl.childText("ГодРождения"));
  s.inn = fl.childText("ИНН");
  s.snils = fl.childText("СНИЛС");
  if (const XmlNode* docs = fl.child("СписокДокументов")) {
    for (const auto& doc : docs->children) {
      std::string key = DocumentKey(doc.childText("Серия") + doc.childText("Номер"));
      // Keys shorter than four characters are not kept, which also drops a document with neither
      // series nor number.
      if (key.size() >= 4) addUnique(s.documents, key);
    }
  }
  if (const XmlNode* other = fl.child("СписокДрНаименований")) {
    for (const auto& alias : other->children) {
      std::string name = alias.childText("ФИО");
      if (name.empty()) name = alias.text;
      addUnique(s.otherNames, name);
    }
  }
}

void readEntity(const XmlNode& yl, Subject& s) {
  s.person = false;
  s.name = yl.childText("Наименование");
  addUnique(s.otherNames, yl.childText("НаименованиеЛат"));
  s.inn = yl.childText("ИНН");
  s.ogrn = yl.childText("ОГРН");
  if (const XmlNode* other = yl.child("СписокДрНаименований")) {
    for (const auto& alias : other->children) {
      std::string name = alias.childText("Наименование");
      if (name.empty()) name = alias.text;
      addUnique(s.otherNames, name);
    }
  }
}

// The body of a Субъект (of the Перечень or a decision): its ФЛ, ЮЛ or Орг, found at any depth
// so that a ВклИсклСубъект wrapping a Субъект reads the same. A subject with neither a name
// nor an identifier is no subject at all: the file is not what it claims to be.
Result<Subject> readSubject(const XmlNode& node) {
  Subject s;
  s.id = node.findText("ИдСубъекта");
  // The stack holds elements whose children are still to be looked at. The search stops after the
  // first element that has a ФЛ, ЮЛ or Орг among its children; the pointers stay valid because
  // node is not changed meanwhile.
  std::vector<const XmlNode*> pending{&node};
  const XmlNode* fl = nullptr;
  const XmlNode* yl = nullptr;
  while (!pending.empty() && fl == nullptr && yl == nullptr) {
    const XmlNode* n = pending.back();
    pending.pop_back();
    for (const auto& c : n->children) {
      if (c.name == "ФЛ") fl = &c;
      else if (c.name == "ЮЛ" || c.name == "Орг") yl = &c;
      else pending.push_back(&c);
    }
  }
  if (fl != nullptr) readPerson(*fl, s);
  else if (yl != nullptr) readEntity(*yl, s);
  if (s.name.empty() && s.inn.empty() && s.ogrn.empty())
    return Fail("у субъекта нет ни ФЛ, ни ЮЛ с наименованием или ИНН");
  // ListStore compares editions by id, so a subject without one gets the first of ИНН, ОГРН and
  // name that is present; the check above guarantees that there is one.
  if (s.id.empty()) s.id = !s.inn.empty() ? s.inn : s.ogrn.empty() ? s.name : s.ogrn;
  return s;
}

// A full note reads "type, террорист, включён 27.03.2015; remark". joinNonEmpty leaves out the
// separators of parts that are absent.
std::string perechenNote(const XmlNode& node) {
  std::string note;
  if (const XmlNode* type = node.child("ТипСубъекта")) note = type->childText("Наименование");
  std::string terrorist = Trim(node.childText("Террорист"));
  if (terrorist == "1" || terrorist == "true" || terrorist == "Да") note = joinNonEmpty({note, "террорист"}, ", ");
  std::string included = NormalizeDate(node.findText("ДатаВключения"));
  if (!included.empty()) note = joinNonEmpty({note, "включён " + readableDate(included)}, ", ");
  std::string remark = node.childText("Примечание");
  return joinNonEmpty({note, remark}, "; ");
}

// ---- the three formats, told apart by the root element ----

Status onPerechenRecord(Edition& ed, const XmlNode& rec, std::string_view parent) {
  auto subject = readSubject(rec);
  if (!subject) return Fail(subject.error());
  // The parent element decides the use: the two lists of latest changes give ids only, while a
  // record under another parent is a subject of the edition.
  if (parent == "ПоследниеВключенные") {
    ed.includedIds.push_back(subject->id);
  } else if (parent == "ПоследниеИсключенные") {
    ed.excludedIds.push_back(subject->id);
  } else {
    subject->note = perechenNote(rec);
    ed.subjects.push_back(std::move(*subject));
  }
  return Ok();
}

Status onMvkDecision(Edition& ed, const XmlNode& rec, std::string_view parent) {
  bool cancelled = parent == "СписокОтмененныхРешений";
  std::string number = rec.childText("НомерРешения");
  std::string date = NormalizeDate(rec.childText("ДатаРешения"));
  std::string note = joinNonEmpty({rec.childText("ВидРешения"), rec.childText("ТипРешения")}, ", ");
  // With number 17 this gives, for example, "вид, тип № 17 от 27.03.2015"; a missing number or
  // date takes its prefix with it.
  note = joinNonEmpty({note, number.empty() ? "" : "№ " + number, date.empty() ? "" : "от " + readableDate(date)}, " ");
  const XmlNode* list = rec.child("СписокСубъектов");
  if (list == nullptr) return Ok();
  int index = 0;
  for (const auto& node : list->children) {
    if (node.name != "Субъект") continue;
    // Counts Субъект elements only, whether or not they carry an id, so the index is the subject's
    // place in its decision.
    ++index;
    auto subject = readSubject(node);
    if (!subject) return Fail(fmt::format("{} (строка {})", subject.error().message, node.line));
    // Replaces the fallback id of readSubject: the second subject of decision 17 becomes "17/2",
    // so one person named in two numbered decisions gets two ids. The node is asked again because
    // subject->id is already filled by then.
    if (node.findText("ИдСубъекта").empty()) subject->id = fmt::format("{}/{}", number, index);
    // From a cancelled decision only the id is taken; the subject does not join the edition.
    if (cancelled) {
      ed.excludedIds.push_back(subject->id);
      continue;
    }
    subject->note = joinNonEmpty({note, node.childText("РешениеПоСубъекту")}, "; ");
    ed.subjects.push_back(std::move(*subject));
  }
  return Ok();
}

Result<Subject> readUnRecord(const XmlNode& rec) {
  Subject s;
  s.person = rec.name == "INDIVIDUAL";
  s.id = rec.childText("DATAID");
  s.name = joinNonEmpty({rec.childText("FIRST_NAME"), rec.childText("SECOND_NAME"), rec.childText("THIRD_NAME"),
                         rec.childText("FOURTH_NAME")},
                        " ");
  addUnique(s.otherNames, rec.childText("NAME_ORIGINAL_SCRIPT"));
  for (const auto& c : rec.children) {
    if (c.name == "INDIVIDUAL_ALIAS" || c.name == "ENTITY_ALIAS") {
      addUnique(s.otherNames, c.childText("ALIAS_NAME"));
    } else if (c.name == "INDIVIDUAL_DATE_OF_BIRTH") {
      if (auto date = NormalizeDate(c.childText("DATE")); !date.empty()) addUnique(s.birthDates, date);
      if (std::string year = c.childText("YEAR"); year.size() == 4 && allDigits(year, 4)) addUnique(s.birthYears, year);
      // A span of years ("BETWEEN") agrees with any year in it.
      std::string from = c.childText("FROM_YEAR"), to = c.childText("TO_YEAR");
      // Both ends must start with four digits, which also keeps std::stoi from throwing. 1960 to
      // 1963 adds four years; the loop stops after 30, so 1950 to 1990 adds 1950 through 1979, and
      // a reversed span adds none.
      if (allDigits(from, 4) && allDigits(to, 4)) {
        int a = std::stoi(from.substr(0, 4)), b = std::stoi(to.substr(0, 4));
        for (int y = a; y <= b && y - a < 30; ++y) addUnique(s.birthYears, std::to_string(y));
      }
    } else if (c.name == "INDIVIDUAL_DOCUMENT") {
      std::string key = DocumentKey(c.childText("NUMBER"));
      if (key.size() >= 4) addUnique(s.documents, key);
    }
  }
  if (s.name.empty()) return Fail("у записи нет имени (FIRST_NAME)");
  if (s.id.empty()) s.id = rec.childText("REFERENCE_NUMBER");
  std::string listed = NormalizeDate(rec.childText("LISTED_ON"));
  s.note = joinNonEmpty({rec.childText("UN_LIST_TYPE"), rec.childText("REFERENCE_NUMBER"),
                         listed.empty() ? "" : "включён " + readableDate(listed)},
                        ", ");
  return s;
}

Status onUnRecord(Edition& ed, const XmlNode& rec) {
  auto subject = readUnRecord(rec);
  if (!subject) return Fail(subject.error());
  ed.subjects.push_back(std::move(*subject));
  return Ok();
}

std::optional<ListKind> kindOfRoot(std::string_view root) {
  if (root == "Перечень") return ListKind::Perechen;
  if (root == "СписокРешений") return ListKind::Mvk;
  if (root == "CONSOLIDATED_LIST") return ListKind::Un;
  return std::nullopt;
}

}  // namespace

// The reverse of ListKey. An unknown key gives nothing, which leaves the fallback to the caller.
std::optional<ListKind> ListKindOf(std::string_view key) {
  for (ListKind kind : kListKinds)
    if (ListKey(kind) == key) return kind;
  return std::nullopt;
}

namespace {
// A calendar date whose month and day are in range (a file's date is not checked further).
std::string checkedDate(std::string iso) {
  // NormalizeDate has checked that these positions hold digits, so std::stoi cannot throw.
  int month = std::stoi(iso.substr(5, 2)), day = std::stoi(iso.substr(8, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 ? iso : std::string();
}
}  // namespace

std::string NormalizeDate(std::string_view text) {
  std::string t = Trim(text);
  // The length is tested first, so the fixed positions exist. What follows the tenth character,
  // such as a time or a zone, is cut off; "2015-13-01" has the right shape but gives "" in
  // checkedDate.
  if (t.size() >= 10 && allDigits(t, 4) && t[4] == '-' && t[7] == '-' && allDigits(t.substr(5, 2), 2) &&
      allDigits(t.substr(8, 2), 2))
    return checkedDate(t.substr(0, 10));
  if (t.size() == 10 && t[2] == '.' && t[5] == '.' && allDigits(t, 2) && allDigits(t.substr(3, 2), 2) &&
      allDigits(t.substr(6, 4), 4))
    return checkedDate(t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2));
  return {};
}

Result<Edition> ParseListFile(std::string bytes) {
  auto doc = UnpackListFile(std::move(bytes));
  if (!doc) return Fail(doc.error());
  Edition ed;
  // The record names of the three formats are asked for together, because the root that tells the
  // formats apart is not known before reading; the callback then chooses by the root's name.
  auto root = ReadXmlRecords(*doc, {"Субъект", "ВклИсклСубъект", "Решение", "INDIVIDUAL", "ENTITY"},
                             [&](const XmlNode& rec, std::string_view parent, std::string_view rootName) -> Status {
                               auto kind = kindOfRoot(rootName);
                               if (!kind) return Ok();  // reported below, with the root's line
                               if (*kind == ListKind::Perechen && rec.name != "Решение")
                                 return onPerechenRecord(ed, rec, parent);
                               if (*kind == ListKind::Mvk && rec.name == "Решение") return onMvkDecision(ed, rec, parent);
                               if (*kind == ListKind::Un && (rec.name == "INDIVIDUAL" || rec.name == "ENTITY"))
                                 return onUnRecord(ed, rec);
                               return Ok();
                             });
  if (!root) return Fail(root.error());
  auto kind = kindOfRoot(root->name);
  if (!kind)
    return Fail(fmt::format("строка {}, элемент «{}»: это не файл перечня, решений МВК или сводного списка ООН",
                            root->line, root->name));
  ed.kind = *kind;
  switch (*kind) {
    case ListKind::Perechen:
      ed.date = NormalizeDate(root->childText("ДатаПеречня"));
      ed.previousDate = NormalizeDate(root->childText("ДатаПредыдущегоПеречня"));
      break;
    case ListKind::Mvk:
      ed.date = NormalizeDate(root->childText("ДатаСписка"));
      ed.previousDate = NormalizeDate(root->childText("ДатаПредыдущегоСписка"));
      break;
    case ListKind::Un: ed.date = NormalizeDate(root->attribute("dateGenerated")); break;
  }
  // Also reached when the date is there but cannot be read, since NormalizeDate gives "" for both.
  if (ed.date.empty()) {
    std::string_view element = *kind == ListKind::Perechen ? "ДатаПеречня"
                               : *kind == ListKind::Mvk    ? "ДатаСписка"
                                                           : "dateGenerated";
    return Fail(fmt::format("строка {}, элемент «{}»: нет даты выпуска ({})", root->line, root->name, element));
  }
  return ed;
}

}  // namespace velmora::screening
