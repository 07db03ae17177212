// The requisites book: companies and their lines, in requisites.db.
#include "core/store/requisites.h"

#include <array>

#include "core/base/text.h"
#include "core/store/ordering.h"
#include "core/store/rows.h"
#include "core/store/store.h"

namespace velmora {

namespace {

// The names point at string literals, which live as long as the program, so the table can be
// constexpr and needs no copies.
struct SeedLine {
  bool section;
  const char* nameRu;
  const char* nameEn;
};

// The lines every new company starts with, at positions 0 to 32.
constexpr std::array<SeedLine, 33> kSeed{{
    {true, "Основные сведения", "General information"},
    {false, "Полное наименование", "Full name"},
    {false, "Сокращённое наименование", "Short name"},
    {false, "Организационно-правовая форма", "Legal form"},
    {false, "ОГРН", "OGRN (PSRN)"},
    {false, "Дата присвоения ОГРН", "OGRN assignment date"},
    {false, "ИНН", "INN (TIN)"},
    {false, "КПП", "KPP"},
    {false, "Уставный капитал", "Authorised capital"},
    {true, "Адреса", "Addresses"},
    {false, "Юридический адрес", "Legal address"},
    {false, "Фактический адрес", "Actual address"},
    {false, "Почтовый адрес", "Postal address"},
    {true, "Коды статистики", "Statistics codes"},
    {false, "ОКПО", "OKPO"},
    {false, "ОКВЭД", "OKVED"},
    {false, "ОКТМО", "OKTMO"},
    {true, "Международные идентификаторы", "International identifiers"},
    {false, "LEI", "LEI"},
    {false, "GIIN", "GIIN"},
    {true, "Контакты", "Contacts"},
    {false, "Телефон", "Phone"},
    {false, "E-mail", "E-mail"},
    {false, "Сайт", "Website"},
    {true, "Банковские реквизиты", "Bank details"},
    {false, "Наименование банка", "Bank name"},
    {false, "БИК", "BIC"},
    {false, "Корреспондентский счёт", "Correspondent account"},
    {false, "Расчётный счёт", "Current account"},
    {true, "Руководитель", "Director"},
    {false, "ФИО руководителя", "Director full name"},
    {false, "Должность", "Position"},
    {false, "Действует на основании", "Acting on the basis of"},
}};

// Shared by AddCompany and RenameCompany, so both refuse a blank name with the same text.
constexpr std::string_view kEmptyCompanyName = "название компании не может быть пустым";

// MAX yields NULL for a profile without companies, so NextSortOrder has to deal with NULL as well
// as a number.
std::int64_t nextCompanyOrder(Conn& c, std::int64_t profileId) {
  return NextSortOrder(c, "SELECT MAX(sort_order) FROM companies WHERE profile_id = ?", profileId);
}

// Positions are counted per company: straight after seeding, the query yields 32.
std::int64_t nextReqOrder(Conn& c, std::int64_t companyId) {
  return NextSortOrder(c, "SELECT MAX(sort_order) FROM requisites WHERE company_id = ?", companyId);
}

// The value columns are not named in the INSERT, so they start as '' by the schema's default. The
// caller must already hold the connection through With.
Result<std::int64_t> insertLine(Conn& c, std::int64_t companyId, const std::string& nameRu,
                                const std::string& nameEn, bool section) {
  const std::int64_t order = nextReqOrder(c, companyId);
  VELMORA_TRY(c.Run(
      "INSERT INTO requisites(company_id, name_ru, name_en, sort_order, is_section) VALUES(?, ?, ?, ?, ?)",
      companyId, nameRu, nameEn, order, section));
  // The revision trigger fired by this insert only updates companies, so the id read here is still
  // that of the new line.
  return c.LastInsertId();
}

// Columns are read by index and fill Requisite by position, so the SELECT list in
// kRequisiteColumns, these indexes and the order of the struct's fields must change together.
Requisite readRequisite(const Stmt& s) {
  return Requisite{s.Int(0),  s.Int(1),  s.Text(2), s.Text(3), s.Text(4),
                   s.Text(5), static_cast<int>(s.Int(6)), s.Flag(7)};
}

// Ends with a space so that a WHERE clause can be appended directly.
constexpr const char* kRequisiteColumns =
    "SELECT id, company_id, name_ru, name_en, value_ru, value_en, sort_order, is_section FROM requisites ";

}  // namespace

// The id breaks ties between equal sort_order values, which keeps the order stable from one call
// to the next.
Result<std::vector<Company>> Store::ListCompanies(std::int64_t profileId) {
  return reqDb_->With([&](Conn& c) {
    return ReadAll(
        c,
        [](const Stmt& s) {
          return Company{s.Int(0), s.Int(1), s.Text(2), static_cast<int>(s.Int(3))};
        },
        "SELECT id, profile_id, name, sort_order FROM companies WHERE profile_id = ? ORDER BY sort_order, id",
        profileId);
  });
}

// The company and its seed lines go in together, so a failure leaves no half-filled company.
Result<std::int64_t> Store::AddCompany(std::int64_t profileId, const std::string& name) {
  // The trimmed text is what gets stored, and a name of blanks alone is refused before the
  // database is touched.
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) return Fail(std::string(kEmptyCompanyName));
  return reqDb_->With([&](Conn& c) {
    return c.Transaction([&]() -> Result<std::int64_t> {
      // nextCompanyOrder runs while the arguments are evaluated, before the INSERT, so the new row
      // does not count towards its own position.
      VELMORA_TRY(c.Run("INSERT INTO companies(profile_id, name, sort_order) VALUES(?, ?, ?)", profileId,
                        trimmed, nextCompanyOrder(c, profileId)));
      // Must be read before the loop, because each seed line inserted below becomes the last
      // insert in its turn.
      const std::int64_t id = c.LastInsertId();
      // The array index serves as the position, so no MAX query is needed per line: "Адреса" at
      // index 9 gets sort_order 9. Reordering kSeed therefore changes the layout of new companies
      // only.
      for (std::size_t i = 0; i < kSeed.size(); ++i)
        VELMORA_TRY(
            c.Run("INSERT INTO requisites(company_id, name_ru, name_en, sort_order, is_section) VALUES(?, ?, "
                  "?, ?, ?)",
                  id, kSeed[i].nameRu, kSeed[i].nameEn, static_cast<std::int64_t>(i), kSeed[i].section));
      return id;
    });
  });
}

Status Store::RenameCompany(std::int64_t id, const std::string& name) {
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) return Fail(std::string(kEmptyCompanyName));
  return reqDb_->With(
      [&](Conn& c) { return c.Run("UPDATE companies SET name = ? WHERE id = ?", trimmed, id); });
}

Status Store::DeleteCompany(std::int64_t id) {
  return reqDb_->With([&](Conn& c) {
    return c.Transaction([&]() -> Status {
      // requisites.company_id has no declared foreign key, so nothing cascades; without this
      // statement the lines would stay behind with no owner. The transaction keeps both deletions
      // together.
      VELMORA_TRY(c.Run("DELETE FROM requisites WHERE company_id = ?", id));
      return c.Run("DELETE FROM companies WHERE id = ?", id);
    });
  });
}

// A company with no lines, or an id that matches none, gives an empty vector rather than an error.
Result<std::vector<Requisite>> Store::ListRequisites(std::int64_t companyId) {
  return reqDb_->With([&](Conn& c) {
    return ReadAll(c, readRequisite, std::string(kRequisiteColumns) + "WHERE company_id = ? ORDER BY sort_order, id",
                   companyId);
  });
}

namespace {

// The companies `which` selects (a condition of this file on `c`, with ?1 bound to `arg`), each
// followed by its lines, in the book's order.
template <class Arg>
Status readBook(Conn& c, const char* which, const Arg& arg,
                const std::function<void(const Company&)>& onCompany,
                const std::function<void(const Requisite&)>& onLine) {
  // Both indexes give their rows in this order, so SQLite walks them without sorting.
  auto stmt =
      c.Query(std::string("SELECT c.id, c.profile_id, c.name, c.sort_order, r.id, r.name_ru, r.name_en, "
                          "r.value_ru, r.value_en, r.sort_order, r.is_section FROM companies c "
                          "LEFT JOIN requisites r ON r.company_id = c.id WHERE ") +
                  which + " ORDER BY c.sort_order, c.id, r.sort_order, r.id",
              arg);
  if (!stmt) return Fail(stmt.error());
  // Both objects are reused for every row, and assign copies the text into them. A callback gets a
  // reference whose contents the next row overwrites, so it must copy whatever it wants to keep.
  Company company;
  Requisite line;
  bool first = true;
  // If a step fails midway, the callbacks have already received the earlier rows, so a caller must
  // discard its partial output on an error.
  return ForEachRow(*stmt, [&](const Stmt& s) {
    // A new company starts where the id changes; ordering by c.id after c.sort_order keeps its
    // rows adjacent even when positions tie. If company 7 has lines a and b and company 9 has
    // none, the rows (7,a), (7,b), (9,NULL) produce onCompany(7), onLine(a), onLine(b),
    // onCompany(9). The `first` flag makes the first row count as a change whatever its id.
    if (first || s.Int(0) != company.ID) {
      first = false;
      company.ID = s.Int(0);
      company.ProfileID = s.Int(1);
      company.Name.assign(s.TextView(2));
      company.SortOrder = static_cast<int>(s.Int(3));
      onCompany(company);
    }
    if (s.IsNull(4)) return;  // a company without lines
    line.ID = s.Int(4);
    // r.company_id is not selected because the join condition makes it equal to c.id.
    line.CompanyID = company.ID;
    line.NameRu.assign(s.TextView(5));
    line.NameEn.assign(s.TextView(6));
    line.ValueRu.assign(s.TextView(7));
    line.ValueEn.assign(s.TextView(8));
    line.SortOrder = static_cast<int>(s.Int(9));
    line.IsSection = s.Flag(10);
    onLine(line);
  });
}

}  // namespace

// The callbacks run while the statement is still being stepped, so they must not issue another
// statement on this connection.
Status Store::ReadBook(std::int64_t profileId, const std::function<void(const Company&)>& onCompany,
                       const std::function<void(const Requisite&)>& onLine) {
  return reqDb_->With(
      [&](Conn& c) { return readBook(c, "c.profile_id = ?1", profileId, onCompany, onLine); });
}

// Companies arrive in the book's order, not in the order of `ids`. Duplicates have no effect and
// unknown ids yield nothing: {9, 7, 9} reports 7 and 9 once each, and an empty list reports none.
// There is no filter by profile.
Status Store::ReadCompanies(const std::vector<std::int64_t>& ids,
                            const std::function<void(const Company&)>& onCompany,
                            const std::function<void(const Requisite&)>& onLine) {
  return reqDb_->With([&](Conn& c) {
    return readBook(c, "c.id IN (SELECT value FROM json_each(?1))", JsonList(ids), onCompany, onLine);
  });
}

// Uses the same filter and order as ListCompanies, so the two results can be matched item by item.
// A changed line raises its company's revision through the triggers, so comparing revisions also
// reveals edits below the company row.
Result<std::vector<RowRevision>> Store::ListCompanyRevisions(std::int64_t profileId) {
  return reqDb_->With([&](Conn& c) {
    return ReadRevisions(c, "SELECT id, revision FROM companies WHERE profile_id = ? ORDER BY sort_order, id",
                         profileId);
  });
}

// Unlike a company's name, these names are stored without trimming or an emptiness check.
Result<std::int64_t> Store::AddRequisite(std::int64_t companyId, const std::string& nameRu,
                                         const std::string& nameEn) {
  return reqDb_->With([&](Conn& c) { return insertLine(c, companyId, nameRu, nameEn, false); });
}

// The single name fills both language columns; UpdateRequisite can later set them apart.
Result<std::int64_t> Store::AddSection(std::int64_t companyId, const std::string& name) {
  return reqDb_->With([&](Conn& c) { return insertLine(c, companyId, name, name, true); });
}

// Position, kind and company never change here; the texts are stored as typed.
Status Store::UpdateRequisite(const Requisite& r) {
  return reqDb_->With([&](Conn& c) {
    return c.Run("UPDATE requisites SET name_ru = ?, name_en = ?, value_ru = ?, value_en = ? WHERE id = ?",
                 r.NameRu, r.NameEn, r.ValueRu, r.ValueEn, r.ID);
  });
}

// The remaining lines keep their positions, so a gap may appear: removing 4 from 3, 4, 5 leaves 3,
// 5, which still sorts correctly.
Status Store::DeleteRequisite(std::int64_t id) {
  return reqDb_->With([&](Conn& c) { return c.Run("DELETE FROM requisites WHERE id = ?", id); });
}

Status Store::MoveRequisite(std::int64_t id, int step) {
  return reqDb_->With(
      [&](Conn& c) { return MoveRow(c, "requisites", "company_id", id, step, "реквизит не найден"); });
}

// The ids are not checked against any company; ids that do not exist change nothing.
Status Store::ReorderRequisites(const std::vector<std::int64_t>& ids) {
  return reqDb_->With([&](Conn& c) { return RenumberRows(c, "requisites", ids); });
}

// These keys must match the ones FromJson reads for Company, or a value written here would not
// find its way back.
void WriteJsonMembers(JsonWriter& w, const Company& v) {
  w.Field("id", v.ID);
  w.Field("profileId", v.ProfileID);
  w.Field("name", v.Name);
  w.Field("sortOrder", v.SortOrder);
}

void WriteJson(JsonWriter& w, const Company& v) {
  w.BeginObject();
  WriteJsonMembers(w, v);
  w.EndObject();
}

void WriteJson(JsonWriter& w, const Requisite& v) {
  w.BeginObject();
  w.Field("id", v.ID);
  w.Field("companyId", v.CompanyID);
  w.Field("nameRu", v.NameRu);
  w.Field("nameEn", v.NameEn);
  w.Field("valueRu", v.ValueRu);
  w.Field("valueEn", v.ValueEn);
  w.Field("sortOrder", v.SortOrder);
  w.Field("isSection", v.IsSection);
  w.EndObject();
}

Status FromJson(const Json& j, Company& v) {
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "name", v.Name, "sortOrder", v.SortOrder);
}

// Keys and destinations alternate, so each key must be followed directly by its own member;
// swapping two string members would still compile.
Status FromJson(const Json& j, Requisite& v) {
  return ReadFields(j, "id", v.ID, "companyId", v.CompanyID, "nameRu", v.NameRu, "nameEn", v.NameEn,
                    "valueRu", v.ValueRu, "valueEn", v.ValueEn, "sortOrder", v.SortOrder, "isSection",
                    v.IsSection);
}

}  // namespace velmora
