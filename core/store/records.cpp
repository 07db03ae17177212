// Tiles, notes, document templates and awaited documents (all in panel.db).
#include "core/store/records.h"

#include "core/base/text.h"
#include "core/store/rows.h"
#include "core/store/store.h"

namespace velmora {

namespace {

// Aggregate initialization by position: the SELECT in ListTiles must list its columns in the order
// of Tile's fields.
Tile readTile(const Stmt& s) {
  return {s.Int(0), s.Int(1), s.Text(2), s.Text(3), s.Text(4)};
}

// Newest save first; notes saved within the same minute: the newer id first. Lists carry no
// content (the page loads a note's text when it opens it); the search needs it to match.
constexpr const char* kNoteListing =
    "SELECT id, profile_id, title, '', updated_at FROM notes WHERE profile_id = ? ORDER BY updated_at DESC, "
    "id DESC";
// Has the same five columns and order as kNoteListing, differing only in the real content at index
// 3, so readNote serves both.
constexpr const char* kNotesWithContent =
    "SELECT id, profile_id, title, content, updated_at FROM notes WHERE profile_id = ? "
    "ORDER BY updated_at DESC, id DESC";

Note readNote(const Stmt& s) {
  return {s.Int(0), s.Int(1), s.Text(2), s.Text(3), s.Text(4)};
}

Template readTemplate(const Stmt& s) {
  return {s.Int(0), s.Int(1), s.Text(2), s.Text(3), s.Text(4)};
}

// One row by id, or kNoRows.
template <class T, class Read>
Result<T> readOne(Conn& c, std::string_view sql, Read&& read, std::int64_t id) {
  // The result has two levels: the outer one fails on an SQL error, the inner one is empty when no
  // row has this id. The second case becomes kNoRows, so callers get a single kind of failure to
  // test.
  auto row = ReadOne(c, std::forward<Read>(read), sql, id);
  if (!row) return Fail(row.error());
  if (!*row) return Fail(std::string(kNoRows));
  return std::move(**row);
}

// The column form of a checklist: compact JSON, or the empty text for an empty list.
std::string checklistText(const std::vector<ChecklistItem>& items) {
  // An empty list is stored as the empty text, not as "[]", and parseChecklist returns early on
  // that same form.
  if (items.empty()) return {};
  return CompactJson(Json(items));
}

// A checklist that does not parse lists as empty rather than failing the whole listing.
std::vector<ChecklistItem> parseChecklist(const std::string& text) {
  if (text.empty()) return {};
  auto json = ParseJson(text);
  if (!json) return {};
  // Text that isn't JSON is caught above; JSON of the wrong shape fails in Decode and falls back
  // to an empty list here.
  return Decode<std::vector<ChecklistItem>>(*json).value_or(std::vector<ChecklistItem>{});
}

}  // namespace

// ---- tiles ----

Result<std::vector<Tile>> Store::ListTiles(std::int64_t profileId) {
  return db_->With([&](Conn& c) {
    return ReadAll(c, readTile,
                   "SELECT id, profile_id, kind, name, target FROM tiles WHERE profile_id = ? ORDER BY id",
                   profileId);
  });
}

Result<std::int64_t> Store::AddTile(std::int64_t profileId, const std::string& kind, const std::string& name,
                                    const std::string& target) {
  // The return type is spelled out because VELMORA_TRY leaves with an error while the last line
  // returns a plain integer, and a lambda can't deduce one type from both.
  return db_->With([&](Conn& c) -> Result<std::int64_t> {
    VELMORA_TRY(c.Run("INSERT INTO tiles(profile_id, kind, name, target) VALUES(?, ?, ?, ?)", profileId, kind,
                      name, target));
    // Must be read inside the same callback as the INSERT: the id belongs to the connection, and
    // once the lock is released another thread's insert could replace it.
    return c.LastInsertId();
  });
}

// Only name and target change; the tile keeps its kind and profile. To SQLite an UPDATE that
// matches no row is a success, so an unknown id gives no error.
Status Store::UpdateTile(std::int64_t id, const std::string& name, const std::string& target) {
  return db_->With(
      [&](Conn& c) { return c.Run("UPDATE tiles SET name = ?, target = ? WHERE id = ?", name, target, id); });
}

Status Store::DeleteTile(std::int64_t id) {
  return db_->With([&](Conn& c) { return c.Run("DELETE FROM tiles WHERE id = ?", id); });
}

// ---- notes ----

Result<std::vector<Note>> Store::ListNotes(std::int64_t profileId) {
  return db_->With([&](Conn& c) { return ReadAll(c, readNote, kNoteListing, profileId); });
}

// Matches in memory instead of in SQL, because SQLite's LIKE folds case only for ASCII by default,
// while ToLowerUtf8 is applied alike to the query and the notes. A query of "  Plan " becomes
// "plan" and finds a note titled "PLANS". Matches keep the listing's order.
Result<std::vector<Note>> Store::SearchNotes(std::int64_t profileId, const std::string& query) {
  const std::string needle = ToLowerUtf8(Trim(query));
  // A blank query lists everything. ListNotes takes the lock itself, and the mutex isn't
  // recursive, so this call has to stay outside With.
  if (needle.empty()) return ListNotes(profileId);
  // The lock covers only the read; lowering and comparing the texts happens after it is released,
  // so a long search doesn't hold up other threads.
  auto notes = db_->With([&](Conn& c) { return ReadAll(c, readNote, kNotesWithContent, profileId); });
  if (!notes) return notes;
  std::vector<Note> found;
  for (auto& note : *notes) {
    if (ToLowerUtf8(note.Title).find(needle) == std::string::npos &&
        ToLowerUtf8(note.Content).find(needle) == std::string::npos)
      continue;
    // The content was needed only for matching. Clearing it gives the results the same shape as
    // ListNotes.
    note.Content.clear();
    found.push_back(std::move(note));
  }
  return found;
}

// Unlike the lists, this returns the note with its content; a missing id fails with kNoRows.
Result<Note> Store::GetNote(std::int64_t id) {
  return db_->With([&](Conn& c) {
    return readOne<Note>(c, "SELECT id, profile_id, title, content, updated_at FROM notes WHERE id = ?",
                         readNote, id);
  });
}

Result<std::int64_t> Store::AddNote(std::int64_t profileId, const std::string& title) {
  std::string trimmed = Trim(title);
  // A title of nothing but spaces counts as missing too, since the test runs on the trimmed text.
  if (trimmed.empty()) trimmed = "Новая запись";
  const std::string now = Now();
  return db_->With([&](Conn& c) -> Result<std::int64_t> {
    VELMORA_TRY(c.Run("INSERT INTO notes(profile_id, title, content, updated_at) VALUES(?, ?, '', ?)",
                      profileId, trimmed, now));
    return c.LastInsertId();
  });
}

// The title is trimmed and a blank one gets a placeholder, different from the one AddNote uses;
// the content is stored exactly as given. Each save refreshes updated_at, which is what the lists
// sort by.
Status Store::SaveNote(std::int64_t id, const std::string& title, const std::string& content) {
  std::string trimmed = Trim(title);
  if (trimmed.empty()) trimmed = "Без названия";
  const std::string now = Now();
  return db_->With([&](Conn& c) {
    return c.Run("UPDATE notes SET title = ?, content = ?, updated_at = ? WHERE id = ?", trimmed, content,
                 now, id);
  });
}

Status Store::DeleteNote(std::int64_t id) {
  return db_->With([&](Conn& c) { return c.Run("DELETE FROM notes WHERE id = ?", id); });
}

// ---- templates ----

// NOCASE folds only A to Z: Cyrillic names sort by character code, capitals first.
Result<std::vector<Template>> Store::ListTemplates(std::int64_t profileId) {
  return db_->With([&](Conn& c) {
    return ReadAll(c, readTemplate,
                   "SELECT id, profile_id, name, file, added_at FROM templates WHERE profile_id = ? "
                   "ORDER BY name COLLATE NOCASE, id",
                   profileId);
  });
}

Result<Template> Store::GetTemplate(std::int64_t id) {
  return db_->With([&](Conn& c) {
    return readOne<Template>(c, "SELECT id, profile_id, name, file, added_at FROM templates WHERE id = ?",
                             readTemplate, id);
  });
}

// Records the name and file text as passed, with today's date, and returns the new row's id.
// Nothing here touches a file on disk.
Result<std::int64_t> Store::AddTemplate(std::int64_t profileId, const std::string& name,
                                        const std::string& file) {
  const std::string today = Today();
  return db_->With([&](Conn& c) -> Result<std::int64_t> {
    VELMORA_TRY(c.Run("INSERT INTO templates(profile_id, name, file, added_at) VALUES(?, ?, ?, ?)", profileId,
                      name, file, today));
    return c.LastInsertId();
  });
}

// Both columns change in one UPDATE, so a reader never sees the new name paired with the old file;
// added_at stays as it was.
Status Store::RenameTemplate(std::int64_t id, const std::string& name, const std::string& file) {
  return db_->With(
      [&](Conn& c) { return c.Run("UPDATE templates SET name = ?, file = ? WHERE id = ?", name, file, id); });
}

// Removes only the row; whatever its file column names is left to the caller.
Status Store::DeleteTemplate(std::int64_t id) {
  return db_->With([&](Conn& c) { return c.Run("DELETE FROM templates WHERE id = ?", id); });
}

// ---- awaited documents ----

Result<std::vector<Doc>> Store::ListDocs(std::int64_t profileId) {
  return db_->With([&](Conn& c) {
    return ReadAll(
        c,
        [](const Stmt& s) {
          // The due_date column holds what the struct and the JSON call the request date. Indexes
          // follow the SELECT below, with the checklist text decoded last.
          return Doc{s.Int(0),  s.Int(1),  s.Text(2), s.Text(3),
                     s.Text(4), s.Flag(5), s.Text(6), parseChecklist(s.Text(7))};
        },
        "SELECT id, profile_id, due_date, title, descr, received, received_at, checklist FROM docwait "
        "WHERE profile_id = ? ORDER BY due_date DESC, id DESC",
        profileId);
  });
}

// The received flag and date belong to SetDocReceived: a save never changes them.
Result<std::int64_t> Store::SaveDoc(const Doc& doc) {
  const std::string title = Trim(doc.Title);
  if (title.empty()) return Fail("наименование записи не может быть пустым");
  if (doc.RequestDate.empty()) return Fail("укажите дату запроса");
  const std::string checklist = checklistText(doc.Checklist);
  return db_->With([&](Conn& c) -> Result<std::int64_t> {
    if (doc.ID != 0) {
      // The profile isn't among the updated columns, so doc.ProfileID matters only for an insert.
      VELMORA_TRY(c.Run("UPDATE docwait SET due_date = ?, title = ?, descr = ?, checklist = ? WHERE id = ?",
                        doc.RequestDate, title, doc.Descr, checklist, doc.ID));
      return doc.ID;
    }
    // The received columns are not named here, so a new row starts with the defaults the table
    // gives them.
    VELMORA_TRY(
        c.Run("INSERT INTO docwait(profile_id, due_date, title, descr, checklist) VALUES(?, ?, ?, ?, ?)",
              doc.ProfileID, doc.RequestDate, title, doc.Descr, checklist));
    return c.LastInsertId();
  });
}

// Replaces the whole list, so the caller passes every item, not just the changed one. An empty
// vector clears the column to the empty text.
Status Store::SetDocChecklist(std::int64_t id, const std::vector<ChecklistItem>& checklist) {
  const std::string text = checklistText(checklist);
  return db_->With([&](Conn& c) { return c.Run("UPDATE docwait SET checklist = ? WHERE id = ?", text, id); });
}

// The first date of receipt survives unmarking and marking again.
Status Store::SetDocReceived(std::int64_t id, bool received) {
  // Clears the flag alone and leaves received_at in place, which the CASE below relies on when the
  // document is marked again.
  if (!received)
    return db_->With([&](Conn& c) { return c.Run("UPDATE docwait SET received = 0 WHERE id = ?", id); });
  const std::string today = Today();
  return db_->With([&](Conn& c) {
    // A document marked on the 1st, unmarked, then marked again on the 5th keeps the 1st. NULL and
    // the empty text both count as no date yet.
    return c.Run(
        "UPDATE docwait SET received = 1, "
        "received_at = CASE WHEN received_at IS NULL OR received_at = '' THEN ? ELSE received_at END WHERE "
        "id = ?",
        today, id);
  });
}

Status Store::DeleteDoc(std::int64_t id) {
  return db_->With([&](Conn& c) { return c.Run("DELETE FROM docwait WHERE id = ?", id); });
}

// ---- JSON ----

void to_json(Json& j, const Tile& v) {
  j = Json{
      {"id", v.ID}, {"profileId", v.ProfileID}, {"kind", v.Kind}, {"name", v.Name}, {"target", v.Target}};
}

// A note taken from ListNotes or SearchNotes goes out with an empty "content"; that means not
// loaded, not that the note is blank.
void to_json(Json& j, const Note& v) {
  j = Json{{"id", v.ID},
           {"profileId", v.ProfileID},
           {"title", v.Title},
           {"content", v.Content},
           {"updatedAt", v.UpdatedAt}};
}

void to_json(Json& j, const Template& v) {
  j = Json{
      {"id", v.ID}, {"profileId", v.ProfileID}, {"name", v.Name}, {"file", v.File}, {"addedAt", v.AddedAt}};
}

// These keys are also the stored form: checklistText writes them into docwait.checklist. Renaming
// one would leave saved rows under the old key.
void to_json(Json& j, const ChecklistItem& v) {
  j = Json{{"text", v.Text}, {"done", v.Done}};
}

void to_json(Json& j, const Doc& v) {
  j = Json{{"id", v.ID},
           {"profileId", v.ProfileID},
           {"requestDate", v.RequestDate},
           {"title", v.Title},
           {"descr", v.Descr},
           {"received", v.Received},
           {"receivedAt", v.ReceivedAt},
           {"checklist", v.Checklist}};
}

// Arguments go in pairs, a key and then the field it fills. The keys must stay the same as in the
// matching to_json.
Status FromJson(const Json& j, Tile& v) {
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "kind", v.Kind, "name", v.Name, "target",
                    v.Target);
}

Status FromJson(const Json& j, Note& v) {
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "title", v.Title, "content", v.Content,
                    "updatedAt", v.UpdatedAt);
}

Status FromJson(const Json& j, Template& v) {
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "name", v.Name, "file", v.File, "addedAt",
                    v.AddedAt);
}

Status FromJson(const Json& j, ChecklistItem& v) {
  return ReadFields(j, "text", v.Text, "done", v.Done);
}

// Received and ReceivedAt are read here as well, but SaveDoc ignores them; only SetDocReceived
// changes those columns.
Status FromJson(const Json& j, Doc& v) {
  return ReadFields(j, "id", v.ID, "profileId", v.ProfileID, "requestDate", v.RequestDate, "title", v.Title,
                    "descr", v.Descr, "received", v.Received, "receivedAt", v.ReceivedAt, "checklist",
                    v.Checklist);
}

}  // namespace velmora
