/*
 * Lists and edits awaited documents through the store, announcing DocsChanged after a save,
 * receipt mark or deletion so that listeners can refresh.
 */
#include "core/app/documents.h"

namespace velmora {

DocOps::DocOps(AppContext& ctx) : ctx_(ctx) {}

Result<std::vector<Doc>> DocOps::ListDocs() { return ctx_.store.ListDocs(ctx_.currentProfile()); }

Status DocOps::SaveDoc(Doc doc) {
  // A record with a nonzero id keeps the ProfileID it came with.
  if (doc.ID == 0) doc.ProfileID = ctx_.currentProfile();
  auto id = ctx_.store.SaveDoc(doc);
  if (!id) return Fail(id.error());
  // A failed save has already returned, so no event announces it.
  ctx_.emit(Event::DocsChanged);
  return Ok();
}

Status DocOps::SetDocReceived(std::int64_t id, bool received) {
  VELMORA_TRY(ctx_.store.SetDocReceived(id, received));
  ctx_.emit(Event::DocsChanged);
  return Ok();
}

Status DocOps::DeleteDoc(std::int64_t id) {
  VELMORA_TRY(ctx_.store.DeleteDoc(id));
  ctx_.emit(Event::DocsChanged);
  return Ok();
}

Status DocOps::SetDocChecklist(std::int64_t id, const std::vector<ChecklistItem>& checklist) {
  return ctx_.store.SetDocChecklist(id, checklist);
}

}  // namespace velmora
