#include "core/app/documents.h"

namespace velmora {

DocOps::DocOps(AppContext& ctx) : ctx_(ctx) {}

Result<std::vector<Doc>> DocOps::ListDocs() { return ctx_.store.ListDocs(ctx_.currentProfile()); }

Status DocOps::SaveDoc(Doc doc) {
  if (doc.ID == 0) doc.ProfileID = ctx_.currentProfile();
  auto id = ctx_.store.SaveDoc(doc);
  if (!id) return Fail(id.error());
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

NoteOps::NoteOps(AppContext& ctx) : ctx_(ctx) {}

Result<std::vector<Note>> NoteOps::ListNotes() { return ctx_.store.ListNotes(ctx_.currentProfile()); }

Result<std::vector<Note>> NoteOps::SearchNotes(const std::string& query) {
  return ctx_.store.SearchNotes(ctx_.currentProfile(), query);
}

Result<Note> NoteOps::GetNote(std::int64_t id) { return ctx_.store.GetNote(id); }

Result<std::int64_t> NoteOps::AddNote(const std::string& title) {
  return ctx_.store.AddNote(ctx_.currentProfile(), title);
}

Status NoteOps::SaveNote(std::int64_t id, const std::string& title, const std::string& content) {
  return ctx_.store.SaveNote(id, title, content);
}

Status NoteOps::DeleteNote(std::int64_t id) { return ctx_.store.DeleteNote(id); }

}  // namespace velmora
