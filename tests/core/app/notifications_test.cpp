// The notification queue and the scheduler that fills it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/core/app/app_fixture.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using NotificationsTest = AppTest;
using Names = std::vector<std::string>;

// Waits until the condition holds; false after five seconds.
template <class Pred>
bool Eventually(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST_F(NotificationsTest, QueueKeepsOneNotePerCycleInArrivalOrder) {
  auto& queue = app->notifications();
  queue.addNotifs({Note(3, 1, "первый"), Note(-5, -1, "напоминание"), Note(3, 1, "повтор в том же списке")});
  queue.addNotifs({Note(3, 1, "назавтра"), Note(4, 2, "второй")});
  const Json notes = OkCall("GetActiveNotifications");
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0]["cycleId"], 3);
  EXPECT_EQ(notes[0]["text"], "первый");  // the queued note keeps its older text
  EXPECT_EQ(notes[1]["cycleId"], -5);
  EXPECT_EQ(notes[2]["cycleId"], 4);

  const auto events = sink.Take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].name, "notify:changed");
  EXPECT_EQ(events[1].payload, Json::array({notes, false}));
}

TEST_F(NotificationsTest, NotesThatAreAllQueuedStillSendTheUnchangedQueue) {
  app->notifications().addNotifs({Note(3, 1, "первый")});
  const auto before = sink.Take();
  app->notifications().addNotifs({Note(3, 1, "назавтра")});
  const auto after = sink.Take();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].payload, before[0].payload);
}

TEST_F(NotificationsTest, DismissDropsTheCycleAndSendsTheQueue) {
  EXPECT_EQ(OkCall("GetActiveNotifications"), Json::array());
  app->notifications().addNotifs({Note(3, 1, "a"), Note(4, 1, "b")});
  sink.Take();
  OkCall("DismissNotification", Json::array({3}));
  const auto events = sink.Take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "notify:changed");
  EXPECT_EQ(events[0].payload[0].size(), 1u);
  EXPECT_EQ(QueueIds(), std::vector<std::int64_t>{4});
  // Dismissing what is not queued still answers with the queue.
  OkCall("DismissNotification", Json::array({99}));
  EXPECT_EQ(sink.TakeNames(), Names{"notify:changed"});
}

TEST_F(NotificationsTest, TheExpandedFlagFollowsThePanel) {
  app->Start();
  ASSERT_TRUE(Eventually([&] { return app->panel().IsCollapsed(); }));
  app->notifications().emitNotifs();
  OkCall("ShowPanel");
  app->notifications().emitNotifs();
  OkCall("EnterNotifyMode", Json::array({200}));
  app->notifications().emitNotifs();
  std::vector<bool> flags;
  for (const auto& e : sink.Take())
    if (e.name == "notify:changed") flags.push_back(e.payload[1].get<bool>());
  EXPECT_EQ(flags, (std::vector<bool>{false, true, false}));
}

class SchedulerTest : public AppTest {
 protected:
  // A reminder of the first profile due at 14:00 today, and a track of a second profile whose
  // first step is planned for today (started Thursday 5 March, two working days before).
  void MakeDueWork() {
    ASSERT_TRUE(store->SaveReminder(SimpleReminder{0, 1, "Звонок", {{"2026-03-10", "позвонить", {"14:00"}}}}));
    ASSERT_TRUE(store->AddProfile("Второй"));
    Json track = TrackJson("Проверка клиента");
    OkCall("SwitchProfile", Json::array({2}));
    trackId = OkCall("SaveTrack", Json::array({track})).get<std::int64_t>();
    OkCall("StartTrack", Json::array({trackId, "2026-03-05"}));
    OkCall("SwitchProfile", Json::array({1}));
    sink.Take();
  }
  std::int64_t trackId = 0;
};

TEST_F(SchedulerTest, APassQueuesStepNotesThenReminderNotesOfEveryProfile) {
  MakeDueWork();
  app->scheduler().RunPass();
  const auto events = sink.Take();
  ASSERT_EQ(events.size(), 1u);
  const Json queue = events[0].payload[0];
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0]["trackId"], trackId);
  EXPECT_EQ(queue[0]["profileName"], "Второй");
  EXPECT_EQ(queue[1]["trackId"], -1);
  EXPECT_EQ(queue[1]["text"], "позвонить");

  // The engine has recorded what it announced: the next pass finds nothing and sends nothing.
  app->scheduler().RunPass();
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(SchedulerTest, APassWithNothingDueSendsNothing) {
  app->scheduler().RunPass();
  EXPECT_TRUE(sink.Take().empty());
  EXPECT_EQ(OkCall("GetActiveNotifications"), Json::array());
}

TEST_F(SchedulerTest, TheFirstPassRunsAtOnceAndStopDoesNotWaitForTheTick) {
  MakeDueWork();
  Scheduler scheduler(app->context().tracker, app->notifications(), clock, std::chrono::hours(1));
  scheduler.Start();
  EXPECT_TRUE(Eventually([&] { return QueueIds().size() == 2; }));
  scheduler.Stop();  // would hang for an hour if the stop did not wake the loop
  scheduler.Stop();
}

TEST_F(SchedulerTest, LaterTicksPickUpWhatBecomesDue) {
  Scheduler scheduler(app->context().tracker, app->notifications(), clock, 5ms);
  scheduler.Start();
  ASSERT_TRUE(store->SaveReminder(SimpleReminder{0, 1, "Позже", {{"2026-03-10", "", {"15:30"}}}}));
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(QueueIds().empty());
  clock.Set(At(2026, 3, 10, 15, 30));
  EXPECT_TRUE(Eventually([&] { return QueueIds().size() == 1; }));
  scheduler.Stop();
  EXPECT_EQ(sink.Count("notify:changed"), 1u);
}

// The day's work (the backup) waits after start so that it stays off the page's first load:
// passes within the delay leave it for a later one, which runs it once for the day, and a
// new day runs it again.
TEST_F(SchedulerTest, TheDailyTaskWaitsForItsDelayAfterStartThenRunsOncePerDay) {
  std::atomic<int> runs{0};
  Scheduler scheduler(app->context().tracker, app->notifications(), clock, 5ms,
                      [&](const LocalTime&) { ++runs; }, {}, 200ms);
  scheduler.Start();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(runs, 0) << "ran during the start's delay";
  EXPECT_TRUE(Eventually([&] { return runs == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(runs, 1) << "ran twice on one day";
  clock.Set(At(2026, 3, 11, 9, 0));
  EXPECT_TRUE(Eventually([&] { return runs == 2; }));
  scheduler.Stop();
}

}  // namespace
}  // namespace velmora::testing
