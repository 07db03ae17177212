#pragma once
// The notification queue: the due steps and reminder moments the user has not dealt with yet,
// in order of arrival, at most one per CycleID. It lives in memory only (what was announced
// is recorded in the database by the engine), and every change of it is sent to the page as
// "notify:changed" with the whole queue and whether the panel is expanded.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/app/context.h"
#include "core/deadlines/tracker.h"

namespace velmora {

// Thread contract: every method may be called from any thread (the scheduler, bound calls);
// the queue is touched only under ctx.notifMu, and the queue is sent after it is released.
class Notifications {
 public:
  // `expanded` tells whether the panel is fully shown; it is asked with no lock held.
  Notifications(AppContext& ctx, std::function<bool()> expanded);

  // ---- bound operations ----
  // A copy of the queue ([] when empty).
  std::vector<StepNote> GetActiveNotifications() const;
  // Drops the notes of the cycle and sends the queue.
  void DismissNotification(std::int64_t cycleId);

  // ---- for the scheduler and the other parts ----
  // Appends the notes whose CycleID is not queued yet (a queued note keeps its older text),
  // then sends the queue, also when nothing was added.
  void addNotifs(const std::vector<StepNote>& notes);
  // Queues a notice, or adds its text as further lines to the queued notice with the same
  // CycleID, then sends the queue.
  void addNotice(const StepNote& notice);
  // Drops the notes of the cycle, then sends the queue.
  void removeNotifByCycle(std::int64_t cycleId);
  // Sends "notify:changed" with a copy of the queue and the expanded flag.
  void emitNotifs();
  // Drop notes without sending the queue: the caller sends it in its own order of events.
  void dropTrackNotes(std::int64_t trackId);
  // True when the profile had notes in the queue.
  bool dropProfileNotes(std::int64_t profileId);
  // Drops every note (the databases they came from were replaced); true when any was queued.
  bool dropAll();

 private:
  template <class Pred>
  bool dropIf(Pred pred);  // true when something was dropped

  AppContext& ctx_;
  std::function<bool()> expanded_;
  std::vector<StepNote> notifs_;  // guarded by ctx_.notifMu
};

}  // namespace velmora
