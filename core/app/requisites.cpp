#include "core/app/requisites.h"

namespace velmora {

RequisiteOps::RequisiteOps(AppContext& ctx) : ctx_(ctx) {}

Status RequisiteOps::changed(Status status) {
  if (status) ctx_.emit(Event::RequisitesChanged);
  return status;
}

Result<std::vector<CompanyWithReq>> RequisiteOps::ListCompanies() {
  auto companies = ctx_.store.ListCompanies(ctx_.currentProfile());
  if (!companies) return Fail(companies.error());
  std::vector<CompanyWithReq> out;
  out.reserve(companies->size());
  for (Company& company : *companies) {
    auto lines = ctx_.store.ListRequisites(company.ID);
    if (!lines) return Fail(lines.error());
    out.push_back({std::move(company), std::move(*lines)});
  }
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
