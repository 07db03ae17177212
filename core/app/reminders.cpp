#include "core/app/reminders.h"

namespace velmora {

ReminderOps::ReminderOps(AppContext& ctx, Notifications& notifs) : ctx_(ctx), notifs_(notifs) {}

Result<std::vector<SimpleReminder>> ReminderOps::ListReminders() {
  return ctx_.store.ListReminders(ctx_.currentProfile());
}

Status ReminderOps::SaveReminder(SimpleReminder reminder) {
  if (reminder.ID == 0) reminder.ProfileID = ctx_.currentProfile();
  auto id = ctx_.store.SaveReminder(reminder);
  if (!id) return Fail(id.error());
  ctx_.emit(Event::RemindersChanged);
  return Ok();
}

Status ReminderOps::DeleteReminder(std::int64_t id) {
  VELMORA_TRY(ctx_.store.DeleteReminder(id));
  // Reminder notes carry the reminder's id negated as their TrackID.
  notifs_.dropTrackNotes(-id);
  notifs_.emitNotifs();
  ctx_.emit(Event::RemindersChanged);
  return Ok();
}

}  // namespace velmora
