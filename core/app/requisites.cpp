/*
 * Serves the companies as JSON text and passes edits on to the store. ListCompanies gives the kept
 * list a key of data version and profile, plus two callbacks: one lists the company revisions, the
 * other writes the texts of the ids it is given. Edits go through changed(), apart from
 * reordering, which returns the store's status directly.
 */
#include "core/app/requisites.h"

namespace velmora {

RequisiteOps::RequisiteOps(AppContext& ctx) : ctx_(ctx) {}

Status RequisiteOps::changed(Status status) {
  if (status) ctx_.emit(Event::RequisitesChanged);
  return status;
}

Result<JsonText> RequisiteOps::ListCompanies() {
  const std::int64_t profile = ctx_.currentProfile();
  Db& db = ctx_.store.requisites();
  // Read before the callbacks touch the data, as is the version in the key, so both describe the
  // state from before the read.
  const std::uint32_t file = db.Replacements();
  return book_.Get(
      BookKey{db.Version(), profile}, file, [&] { return ctx_.store.ListCompanyRevisions(profile); },
      [&](const std::vector<std::int64_t>& ids, std::size_t, ItemTexts& texts) {
        return writeCompanies(ids, texts);
      });
}

// The companies in one read however many there are, each written straight into its text.
Status RequisiteOps::writeCompanies(const std::vector<std::int64_t>& ids, ItemTexts& texts) {
  JsonWriter w;
  std::int64_t open = 0;  // the company being written
  // Closes the company being written and stores its text under its id; does nothing before the
  // first company.
  const auto finish = [&] {
    if (open == 0) return;
    w.EndArray();
    w.EndObject();
    texts.emplace(open, w.Take());
  };
  // A company's end shows only when the next one starts. For companies 3 and 5, the call for 5
  // first stores the text of 3, and the finish() after the read stores 5. A company without lines
  // gets an empty array.
  const Status read = ctx_.store.ReadCompanies(
      ids,
      [&](const Company& company) {
        finish();
        open = company.ID;
        w.BeginObject();
        WriteJsonMembers(w, company);
        w.Key("requisites");
        w.BeginArray();
      },
      [&](const Requisite& line) { w.Write(line); });
  // Returns before the last finish(), so a company cut off by the error is not stored.
  if (!read) return read;
  finish();
  return Ok();
}

Status RequisiteOps::AddCompany(const std::string& name) {
  auto id = ctx_.store.AddCompany(ctx_.currentProfile(), name);
  // The new id is dropped: the caller learns only of success or the error.
  return changed(id ? Ok() : Status(Fail(id.error())));
}

Status RequisiteOps::RenameCompany(std::int64_t id, const std::string& name) {
  return changed(ctx_.store.RenameCompany(id, name));
}

Status RequisiteOps::DeleteCompany(std::int64_t id) { return changed(ctx_.store.DeleteCompany(id)); }

Status RequisiteOps::AddRequisite(std::int64_t companyId) {
  auto id = ctx_.store.AddRequisite(companyId, "Новый реквизит", "New field");
  return changed(id ? Ok() : Status(Fail(id.error())));
}

Status RequisiteOps::AddSection(std::int64_t companyId) {
  auto id = ctx_.store.AddSection(companyId, "Новый раздел");
  return changed(id ? Ok() : Status(Fail(id.error())));
}

Status RequisiteOps::MoveRequisite(std::int64_t id, int step) { return changed(ctx_.store.MoveRequisite(id, step)); }

Status RequisiteOps::ReorderRequisites(const std::vector<std::int64_t>& ids) {
  return ctx_.store.ReorderRequisites(ids);
}

Status RequisiteOps::SaveRequisite(const Requisite& requisite) {
  return changed(ctx_.store.UpdateRequisite(requisite));
}

Status RequisiteOps::DeleteRequisite(std::int64_t id) { return changed(ctx_.store.DeleteRequisite(id)); }

}  // namespace velmora
