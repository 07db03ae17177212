#pragma once
// The simple reminders list: reminders with dates and times of day, of the current profile.

#include <cstdint>
#include <vector>

#include "core/app/context.h"
#include "core/app/notifications.h"

namespace velmora {

// Thread contract: bound calls on any thread, at the same time as the scheduler's passes.
class ReminderOps {
 public:
  ReminderOps(AppContext& ctx, Notifications& notifs);

  // The current profile's simple reminders.
  Result<std::vector<SimpleReminder>> ListReminders();
  // Saves a reminder; a new one (id 0) goes to the current profile. An item date that is
  // not a date (a year past 9999 among them) is refused: it could never fire.
  Status SaveReminder(SimpleReminder reminder);
  // Deletes a reminder and drops every queued moment of it.
  Status DeleteReminder(std::int64_t id);

 private:
  AppContext& ctx_;
  Notifications& notifs_;
};

}  // namespace velmora
