#include "core/app/requisites.h"

#include <unordered_map>

namespace velmora {

RequisiteOps::RequisiteOps(AppContext& ctx) : ctx_(ctx) {}

Status RequisiteOps::changed(Status status) {
  if (status) ctx_.emit(Event::RequisitesChanged);
  return status;
}

// Two queries however large the book is: the page draws the whole book on every change.
Result<std::vector<CompanyWithReq>> RequisiteOps::ListCompanies() {
  const std::int64_t profile = ctx_.currentProfile();
  auto companies = ctx_.store.ListCompanies(profile);
  if (!companies) return Fail(companies.error());
  auto lines = ctx_.store.ListProfileRequisites(profile);
  if (!lines) return Fail(lines.error());
  std::vector<CompanyWithReq> out;
  out.reserve(companies->size());
  std::unordered_map<std::int64_t, std::size_t> at;
  for (Company& company : *companies) {
    at.emplace(company.ID, out.size());
    out.push_back({std::move(company), {}});
  }
  // Lines come grouped by company and in each company's order, so appending keeps it. A
  // company added between the two reads is not in the list and its lines are skipped.
  for (Requisite& line : *lines)
    if (const auto it = at.find(line.CompanyID); it != at.end())
      out[it->second].Requisites.push_back(std::move(line));
  return out;
}

Status RequisiteOps::AddCompany(const std::string& name) {
  auto id = ctx_.store.AddCompany(ctx_.currentProfile(), name);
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
