/*
 * Passes reminders between the page and the store, and announces each successful save or deletion
 * with RemindersChanged. Dates are checked before anything is written.
 */
#include "core/app/reminders.h"

#include <string>

#include "core/base/date.h"
#include "core/base/text.h"

namespace velmora {

ReminderOps::ReminderOps(AppContext& ctx, Notifications& notifs) : ctx_(ctx), notifs_(notifs) {}

Result<std::vector<SimpleReminder>> ReminderOps::ListReminders() {
  return ctx_.store.ListReminders(ctx_.currentProfile());
}

Status ReminderOps::SaveReminder(SimpleReminder reminder) {
  for (std::size_t i = 0; i < reminder.Items.size(); ++i) {
    const std::string& date = reminder.Items[i].Date;
    // An empty date is accepted. Items are numbered from 1 in the message, so a bad date in
    // Items[0] is reported as item 1.
    if (!date.empty() && !ParseDate(date))
      return Fail("пункт " + std::to_string(i + 1) + ": дата " + Quote(date) + " не разобрана");
  }
  // An existing reminder keeps the ProfileID it came with.
  if (reminder.ID == 0) reminder.ProfileID = ctx_.currentProfile();
  auto id = ctx_.store.SaveReminder(reminder);
  if (!id) return Fail(id.error());
  ctx_.emit(Event::RemindersChanged);
  return Ok();
}

Status ReminderOps::DeleteReminder(std::int64_t id) {
  // Deleted first, so a failure leaves its notes queued.
  VELMORA_TRY(ctx_.store.DeleteReminder(id));
  // Reminder notes carry the reminder's id negated as their TrackID.
  notifs_.dropTrackNotes(-id);
  notifs_.emitNotifs();
  ctx_.emit(Event::RemindersChanged);
  return Ok();
}

}  // namespace velmora
