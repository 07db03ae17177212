#include "core/app/legacy_import.h"

namespace velmora {

namespace {

void importTiles(const config::Config& config, Store& store, std::int64_t profile) {
  auto imported = store.GetKV("tiles_imported");
  // An unreadable marker is not taken for "not imported": the tiles would come twice.
  if (!imported || *imported == "1") return;
  for (const auto& f : config.Folders.value_or(std::vector<config::Folder>{}))
    (void)store.AddTile(profile, "folder", f.Name, f.Path);
  for (const auto& s : config.Sites.value_or(std::vector<config::Site>{}))
    (void)store.AddTile(profile, "site", s.Name, s.URL);
  for (const auto& a : config.Actions.value_or(std::vector<config::Action>{}))
    (void)store.AddTile(profile, "action", a.Name, a.Cmd);
  (void)store.SetKV("tiles_imported", "1");
}

void importNotepad(Store& store, std::int64_t profile) {
  auto text = store.GetKV("notepad");
  if (!text || text->empty()) return;
  auto id = store.AddNote(profile, "Черновик");
  if (!id) return;
  // The old text is cleared only once it is safely in the note; an empty note left by a
  // failed save is taken away again, so the next start tries anew.
  if (!store.SaveNote(*id, "Черновик", *text)) {
    (void)store.DeleteNote(*id);
    return;
  }
  (void)store.SetKV("notepad", "");
}

}  // namespace

void importLegacyData(const config::Config& config, Store& store) {
  auto profile = store.FirstProfileID();
  if (!profile) return;
  importTiles(config, store, *profile);
  importNotepad(store, *profile);
}

}  // namespace velmora
