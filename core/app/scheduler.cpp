/*
 * Runs passes on its own thread: each collects due notes, queues them, then runs the optional
 * tasks. Start and Stop control the thread through sleep_, which both times the ticks and carries
 * the stop request. RunPass can overlap the loop when called directly, so the daily state has its
 * own mutex.
 */
#include "core/app/scheduler.h"

#include <utility>

#include "core/logging/logging.h"

namespace velmora {

Scheduler::Scheduler(Tracker& tracker, Notifications& notifs, const Clock& clock, std::chrono::milliseconds interval,
                     DailyTask daily, PassTask everyPass, std::chrono::milliseconds dailyDelay)
    : tracker_(tracker),
      notifs_(notifs),
      clock_(clock),
      interval_(interval),
      daily_(std::move(daily)),
      everyPass_(std::move(everyPass)),
      dailyDelay_(dailyDelay) {}

Scheduler::~Scheduler() { Stop(); }

void Scheduler::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(dayMu_);
    dailyHeld_ = std::chrono::steady_clock::now() + dailyDelay_;
  }
  // Clears an earlier stop request, without which a restarted loop would end at once.
  sleep_.Reset();
  thread_ = std::jthread([this] { loop(); });
}

void Scheduler::Stop() {
  if (!thread_.joinable()) return;
  // Must come before the join, since the loop ends only on this request.
  sleep_.Stop();
  thread_.join();
}

void Scheduler::RunPass() {
  const LocalTime now = clock_.Now();
  bool dailyDue = false;
  {
    std::lock_guard lock(dayMu_);
    const bool held = dailyHeld_ && std::chrono::steady_clock::now() < *dailyHeld_;
    dailyDue = dailyDoneFor_ != now.date && !held;
    // Marked under the lock before the task runs, so an overlapping pass cannot start it twice. A
    // held pass leaves the day unmarked, and a later one picks it up.
    if (dailyDue) dailyDoneFor_ = now.date;
  }
  DueNotes steps = tracker_.Due(now);
  if (!steps.Err) logging::Errorf("планировщик: {}", steps.Err.error().message);
  DueNotes reminders = tracker_.DueReminders(now);
  if (!reminders.Err) logging::Errorf("планировщик (напоминания): {}", reminders.Err.error().message);

  std::vector<StepNote> notes = std::move(steps.Notes);
  notes.insert(notes.end(), std::make_move_iterator(reminders.Notes.begin()),
               std::make_move_iterator(reminders.Notes.end()));
  if (!notes.empty()) notifs_.addNotifs(notes);
  // After the notes, so that a slow task never delays what is due.
  if (dailyDue && daily_) daily_(now);
  if (everyPass_) everyPass_(now);
}

void Scheduler::loop() {
  using Steady = std::chrono::steady_clock;
  auto next = Steady::now();
  while (!sleep_.Stopped()) {
    RunPass();
    // Ticks keep their rhythm; after a pass longer than the interval the next one runs at once.
    next += interval_;
    // With a 60 s interval, a pass lasting from 0 to 90 s moves the next tick from 60 to 90, and
    // the one after it is due at 150, so missed ticks do not pile up.
    if (const auto now = Steady::now(); next < now) next = now;
    if (sleep_.SleepUntil(next)) return;
  }
}

}  // namespace velmora
