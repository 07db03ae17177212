/*
 * Keeps the current profile in step in the context, the store and the page. Adding a profile and
 * deleting the current one both end in SwitchProfile, which updates the three in that order.
 * Deletion starts with the database, and only then removes template files and queued notes.
 */
#include "core/app/profiles.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "core/paths/path_text.h"
#include "core/templates/manager.h"

namespace velmora {

std::int64_t loadCurrentProfile(Store& store) {
  if (auto stored = store.GetKV("current_profile"); stored && !stored->empty()) {
    std::int64_t id = 0;
    const char* end = stored->data() + stored->size();
    auto [ptr, ec] = std::from_chars(stored->data(), end, id);
    // The whole text must be a number: "12abc" stops before the end and an overflowing value sets
    // ec, so both fall back to the first profile. An empty name means the profile no longer
    // exists.
    if (ec == std::errc() && ptr == end && !store.ProfileName(id).empty()) return id;
  }
  return store.FirstProfileID().value_or(0);
}

ProfileOps::ProfileOps(AppContext& ctx, Notifications& notifs) : ctx_(ctx), notifs_(notifs) {}

Result<ProfilesView> ProfileOps::GetProfiles() {
  auto profiles = ctx_.store.ListProfiles();
  if (!profiles) return Fail(profiles.error());
  return ProfilesView{std::move(*profiles), ctx_.currentProfile()};
}

Result<std::int64_t> ProfileOps::AddProfile(const std::string& name) {
  auto id = ctx_.store.AddProfile(name);
  if (!id) return Fail(id.error());
  VELMORA_TRY(SwitchProfile(*id));
  return *id;
}

Status ProfileOps::RenameProfile(std::int64_t id, const std::string& name) {
  return ctx_.store.RenameProfile(id, name);
}

Status ProfileOps::DeleteProfile(std::int64_t id) {
  // The store returns the names of the template files to remove; if it fails, the files and the
  // queue are left as they were.
  auto files = ctx_.store.DeleteProfile(id);
  if (!files) return Fail(files.error());
  removeTemplateFiles(*files);
  // Notes of the deleted profile's tracks and reminders could never be completed any more.
  const bool dropped = notifs_.dropProfileNotes(id);
  if (id == ctx_.currentProfile()) {
    auto first = ctx_.store.FirstProfileID();
    if (!first) return Fail(first.error());
    // Held in a variable instead of returned at once, so that the queue is sent even when the
    // switch fails.
    Status switched = SwitchProfile(*first);
    // The cards of the deleted profile's notes are still on screen until the queue is sent.
    if (dropped) notifs_.emitNotifs();
    return switched;
  }
  notifs_.emitNotifs();
  return Ok();
}

Status ProfileOps::SwitchProfile(std::int64_t id) {
  // Checked first, so an unknown id changes nothing and sends no event.
  if (ctx_.store.ProfileName(id).empty()) return Fail("профиль не найден");
  ctx_.setCurrentProfile(id);
  VELMORA_TRY(ctx_.store.SetKV("current_profile", std::to_string(id)));
  // Sent last: a page that reloads on this event already reads the new current profile.
  ctx_.emit(Event::ProfileChanged, Json::array({id}));
  return Ok();
}

void ProfileOps::removeTemplateFiles(const std::vector<std::string>& files) const {
  const std::filesystem::path dir = paths::PathFromUtf8(ctx_.paths.TemplatesDir());
  for (const std::string& file : files) {
    // Names that are not plain file names are skipped, as they could point outside the templates
    // directory.
    if (!templates::IsPlainFileName(file)) continue;
    std::error_code ignored;
    // With an error code the removal does not throw on a file system error, so one missing or
    // locked file does not stop the rest.
    std::filesystem::remove(dir / paths::PathFromUtf8(file), ignored);
  }
}

}  // namespace velmora
