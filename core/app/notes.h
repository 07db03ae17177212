#pragma once
// The notepad: the notes of the current profile.

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/context.h"

namespace velmora {

// Thread contract: bound calls on any thread. The notepad saves as the user types and
// re-renders itself: no operation sends an event.
class NoteOps {
 public:
  explicit NoteOps(AppContext& ctx);

  // The current profile's notes without their content, last saved first.
  Result<std::vector<Note>> ListNotes();
  // The current profile's notes whose title or content holds the query (trimmed, any case),
  // without their content; a blank query lists them all.
  Result<std::vector<Note>> SearchNotes(const std::string& query);
  // One note with its content; the store's error when there is none.
  Result<Note> GetNote(std::int64_t id);
  // Creates an empty note in the current profile ("Новая запись" for a blank title); its id.
  Result<std::int64_t> AddNote(const std::string& title);
  // Saves the title ("Без названия" when blank) and the content exactly as typed.
  Status SaveNote(std::int64_t id, const std::string& title, const std::string& content);
  Status DeleteNote(std::int64_t id);

 private:
  AppContext& ctx_;
};

}  // namespace velmora
