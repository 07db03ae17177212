#pragma once
// The App's clock: a thread that asks the engine which steps and reminder moments are due,
// once at start and then at every tick, and queues what it gets.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "core/app/notifications.h"
#include "core/base/clock.h"
#include "core/base/stop_wait.h"
#include "core/deadlines/tracker.h"

namespace velmora {

// Thread contract: Start and Stop are called by the App's start-up and shutdown (never at the
// same time); the passes run on the scheduler's own thread one after another, a slow pass
// delaying the next tick instead of overlapping it. RunPass may also be called directly.
class Scheduler {
 public:
  // Work done once a day, at the first pass of each day (of this run), given that pass's moment.
  using DailyTask = std::function<void(const LocalTime& now)>;
  // Work done at every pass, given its moment.
  using PassTask = std::function<void(const LocalTime& now)>;

  // `clock` gives the moment of each pass; `interval` is the time between ticks; `daily`
  // (may be empty) runs in the first pass of each day, after the due notes are queued, but
  // not before `dailyDelay` has passed since Start: at start-up the day's backup would
  // compete with the page's first load for the disk and the processor; `everyPass` (may be
  // empty) runs at the end of every pass.
  Scheduler(Tracker& tracker, Notifications& notifs, const Clock& clock, std::chrono::milliseconds interval,
            DailyTask daily = {}, PassTask everyPass = {}, std::chrono::milliseconds dailyDelay = {});
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Starts the loop on its own thread: one pass at once, then one per tick until Stop. A
  // second call does nothing.
  void Start();
  // Wakes the loop at once and waits until it has ended (a pass under way is finished
  // first). Safe without Start and more than once.
  void Stop();
  // One pass: the due step notes, then the due reminder notes, queued when there are any;
  // then the daily task when it has not run this day and is no longer held after Start.
  // Errors of the engine are logged; notes returned with an error still count.
  void RunPass();

 private:
  void loop();

  Tracker& tracker_;
  Notifications& notifs_;
  const Clock& clock_;
  const std::chrono::milliseconds interval_;
  const DailyTask daily_;
  const PassTask everyPass_;
  const std::chrono::milliseconds dailyDelay_;
  std::mutex dayMu_;  // guards the two below; passes called directly may overlap the loop's
  std::optional<Date> dailyDoneFor_;                                 // the day the daily task last ran for
  std::optional<std::chrono::steady_clock::time_point> dailyHeld_;  // no daily task before this
  StopWait sleep_;  // between ticks
  std::jthread thread_;
};

}  // namespace velmora
