#pragma once
// The profile bar: listing, adding, renaming, deleting and switching profiles. Every record
// of the page belongs to one profile; the current one is kept in the App and remembered in
// the store under "current_profile".

#include <cstdint>
#include <string>

#include "core/app/context.h"
#include "core/app/notifications.h"
#include "core/app/views.h"

namespace velmora {

// The profile to start with: the one remembered under "current_profile" when it still
// exists, else the first profile (0 when even that cannot be read).
std::int64_t loadCurrentProfile(Store& store);

// Thread contract: bound calls on any thread.
class ProfileOps {
 public:
  ProfileOps(AppContext& ctx, Notifications& notifs);

  // Every profile in id order, and the current id.
  Result<ProfilesView> GetProfiles();
  // Creates a profile (name trimmed, not empty) and switches to it; the new id.
  Result<std::int64_t> AddProfile(const std::string& name);
  // Renames a profile; no event (the page re-renders itself).
  Status RenameProfile(std::int64_t id, const std::string& name);
  // Deletes a profile with every record and template file of it. Deleting the current one
  // switches to the first profile ("profile:changed"); deleting another sends the queue.
  Status DeleteProfile(std::int64_t id);
  // Makes the profile current and remembers it; "профиль не найден" for an unknown id.
  // "profile:changed" with the id.
  Status SwitchProfile(std::int64_t id);

 private:
  void removeTemplateFiles(const std::vector<std::string>& files) const;

  AppContext& ctx_;
  Notifications& notifs_;
};

}  // namespace velmora
