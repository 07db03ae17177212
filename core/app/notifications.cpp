/*
 * Keeps the queue of active notifications in memory under the context's notifMu and sends it whole
 * to the panel. Adding and removing by cycle emit the new state themselves; the drop methods for a
 * track, a profile or everything change the queue silently, leaving the event to their caller.
 */
#include "core/app/notifications.h"

#include <algorithm>
#include <utility>

namespace velmora {

Notifications::Notifications(AppContext& ctx, std::function<bool()> expanded)
    : ctx_(ctx), expanded_(std::move(expanded)) {}

template <class Pred>
bool Notifications::dropIf(Pred pred) {
  std::lock_guard lock(ctx_.notifMu);
  return std::erase_if(notifs_, pred) > 0;
}

// Returns a copy, so the caller can use it without the lock.
std::vector<StepNote> Notifications::GetActiveNotifications() const {
  std::lock_guard lock(ctx_.notifMu);
  return notifs_;
}

void Notifications::DismissNotification(std::int64_t cycleId) { removeNotifByCycle(cycleId); }

void Notifications::addNotifs(const std::vector<StepNote>& notes) {
  {
    std::lock_guard lock(ctx_.notifMu);
    for (const StepNote& note : notes) {
      // The check sees notes added earlier in this loop, so duplicates within one batch are
      // skipped too.
      const bool queued = std::ranges::any_of(notifs_, [&](const StepNote& q) { return q.CycleID == note.CycleID; });
      if (!queued) notifs_.push_back(note);
    }
  }
  emitNotifs();
}

void Notifications::addNotice(const StepNote& notice) {
  {
    std::lock_guard lock(ctx_.notifMu);
    // A notice for a queued cycle is joined to it: "A" followed by "B" becomes two lines in one
    // entry.
    const auto queued = std::ranges::find_if(notifs_, [&](const StepNote& q) { return q.CycleID == notice.CycleID; });
    if (queued == notifs_.end())
      notifs_.push_back(notice);
    else
      queued->Text += "\n" + notice.Text;
  }
  emitNotifs();
}

void Notifications::removeNotifByCycle(std::int64_t cycleId) {
  dropIf([cycleId](const StepNote& n) { return n.CycleID == cycleId; });
  // Sent even when no note matched.
  emitNotifs();
}

void Notifications::emitNotifs() {
  std::vector<StepNote> queue = GetActiveNotifications();
  // Asked with the lock released; without a callback the panel counts as not expanded.
  const bool expanded = expanded_ ? expanded_() : false;
  // The payload is a two-element array: the queue, then the expanded flag.
  Json payload = Json::array();
  payload.push_back(Json(queue));
  payload.push_back(expanded);
  ctx_.emit(Event::NotifyChanged, payload);
}

void Notifications::dropTrackNotes(std::int64_t trackId) {
  dropIf([trackId](const StepNote& n) { return n.TrackID == trackId; });
}

bool Notifications::dropAll() {
  return dropIf([](const StepNote&) { return true; });
}

bool Notifications::dropProfileNotes(std::int64_t profileId) {
  return dropIf([profileId](const StepNote& n) { return n.ProfileID == profileId; });
}

}  // namespace velmora
