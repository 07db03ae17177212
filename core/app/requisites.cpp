#include "core/app/requisites.h"

namespace velmora {

RequisiteOps::RequisiteOps(AppContext& ctx) : ctx_(ctx) {}

Status RequisiteOps::changed(Status status) {
  if (status) ctx_.emit(Event::RequisitesChanged);
  return status;
}

Result<JsonText> RequisiteOps::ListCompanies() {
  const std::int64_t profile = ctx_.currentProfile();
  return book_.Get(BookKey{ctx_.store.requisites().Version(), profile}, [&] { return readBook(profile); });
}

// One read however large the book is, written straight into the answer: the page draws the
// whole book on every change. The answer is about as long as the last one.
Result<JsonText> RequisiteOps::readBook(std::int64_t profile) {
  JsonWriter w;
  w.Reserve(bookBytes_.load(std::memory_order_relaxed) + 64);
  w.BeginArray();
  bool inCompany = false;
  const Status read = ctx_.store.ReadBook(
      profile,
      [&](const Company& company) {
        if (inCompany) {
          w.EndArray();
          w.EndObject();
        }
        w.BeginObject();
        WriteJsonMembers(w, company);
        w.Key("requisites");
        w.BeginArray();
        inCompany = true;
      },
      [&](const Requisite& line) { w.Write(line); });
  if (!read) return Fail(read.error());
  if (inCompany) {
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  bookBytes_.store(w.size(), std::memory_order_relaxed);
  return JsonText{w.Take()};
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
