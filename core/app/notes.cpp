/*
 * Passes notepad calls straight to the store and returns its results and errors unchanged.
 * Listing, searching and adding use the profile current at the moment of the call; reading, saving
 * and deleting go by the note's id alone.
 */
#include "core/app/notes.h"

namespace velmora {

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
