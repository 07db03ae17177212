// Many callers at once, with the scheduler running on a fast tick: nothing deadlocks, no
// change is lost, and a track never gets two running cycles.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/core/app/app_fixture.h"
#include "tests/support/rendezvous.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// Runs the app under load: the scheduler ticks every millisecond over a seeded queue while the
// tests call operations from several threads. The threads share only the app and a few counters,
// and the outcome is judged from the store once they have joined.
class AppConcurrencyTest : public AppTest {
 protected:
  void SetUp() override {
    // The interval goes into timing before the base SetUp, after which app exists and can be
    // started.
    timing.schedulerInterval = 1ms;
    AppTest::SetUp();
    app->Start();
    // Reminders due now, so the scheduler keeps adding to the queue while the callers work.
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(store->SaveReminder(SimpleReminder{0, 1, "Фон " + std::to_string(i), {{"2026-03-10", "", {"14:00"}}}}));
  }
};

TEST_F(AppConcurrencyTest, CallersAndTheSchedulerTogether) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 12;
  // The counters are atomic because all eight threads bump them. The vector of messages is not, so
  // it has a mutex of its own.
  std::atomic<int> failures{0}, completed{0};
  std::vector<std::string> errors;
  std::mutex errorsMu;
  // A failed call is counted and its message kept, so the thread goes on with its round and the
  // test reports the total after the join. The caller then gets a null Json, which iterates as an
  // empty list.
  auto expectOk = [&](std::string_view op, Json args) -> Json {
    auto r = app->Call(op, args);
    if (!r) {
      ++failures;
      std::lock_guard lock(errorsMu);
      errors.push_back(std::string(op) + ": " + r.error().message);
      return Json();
    }
    return Json::parse(*r);
  };

  std::vector<std::jthread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::string name = "Срок " + std::to_string(t) + "-" + std::to_string(round);
        const Json id = expectOk("SaveTrack", Json::array({TrackJson(name)}));
        // A failed SaveTrack gave null instead of an id. It is already counted, and the rest of
        // the round would have no track to work on.
        if (!id.is_number_integer()) continue;
        expectOk("StartTrack", Json::array({id, "2026-03-05"}));
        expectOk("ListTrackStates", Json::array());
        // CompleteStep is called directly, so a refusal does not raise failures. It still shows,
        // since completed must reach 96 at the end.
        if (const std::int64_t cycle = OpenCycle(id.get<std::int64_t>());
            cycle != 0 && app->Call("CompleteStep", Json::array({cycle, 0, "2026-03-10", 0})))
          ++completed;
        for (const Json& note : expectOk("GetActiveNotifications", Json::array()))
          if (note["cycleId"].get<std::int64_t>() % kThreads == t)
            expectOk("DismissNotification", Json::array({note["cycleId"]}));
        switch (round % 4) {
          case 0: expectOk("ShowPanel", Json::array()); break;
          case 1: expectOk("EnterNotifyMode", Json::array({200 + t})); break;
          case 2: expectOk("TogglePanel", Json::array()); break;
          default: expectOk("HidePanel", Json::array()); break;
        }
        app->panel().autoHide();
        expectOk("SaveReminder", Json::array({Json{{"name", name}, {"items", Json::array()}}}));
        expectOk("GetProfiles", Json::array());
        // New records land in whichever profile is current at that moment.
        if (t == 0 && round % 3 == 0) {
          // Only thread 0 does this, in rounds 0, 3, 6 and 9, so the current profile may be
          // switched while the other seven are saving.
          expectOk("AddProfile", Json::array({"Профиль " + std::to_string(round)}));
          expectOk("SwitchProfile", Json::array({1}));
        }
      }
    });
  }
  threads.clear();  // joins
  // The totals below are read after the callers have joined and the app has been shut down, so
  // nothing moves while they are counted.
  app->Shutdown();

  EXPECT_EQ(failures.load(), 0) << (errors.empty() ? "" : errors.front());
  // Every track, completion and reminder written by the callers is in the store.
  std::size_t tracks = 0, journal = 0, reminders = 0;
  const auto profiles = store->ListProfiles();
  ASSERT_TRUE(profiles);
  // Records may be spread over several profiles, so the sums run over all of them: 8 * 12 = 96
  // tracks and journal rows, and 20 + 96 = 116 reminders with those of SetUp.
  for (const auto& p : *profiles) {
    tracks += store->ListTracks(p.ID)->size();
    journal += store->ListJournal(p.ID)->size();
    reminders += store->ListReminders(p.ID)->size();
  }
  EXPECT_EQ(tracks, static_cast<std::size_t>(kThreads * kRounds));
  EXPECT_EQ(completed.load(), kThreads * kRounds);
  EXPECT_EQ(journal, static_cast<std::size_t>(kThreads * kRounds));
  EXPECT_EQ(reminders, static_cast<std::size_t>(20 + kThreads * kRounds));
  EXPECT_GT(sink.Count("notify:changed"), 0u);
}

// Eight threads start the same track: one call must win, seven must get the "already started"
// error, and the store must hold a single open cycle for it.
TEST_F(AppConcurrencyTest, SimultaneousStartsOpenOneCycle) {
  const std::int64_t id = NewTrack("Один запуск");
  constexpr int kThreads = 8;
  Rendezvous sync(kThreads);
  std::atomic<int> started{0}, refused{0};
  {
    // The threads live in this inner block, so their destructors join them before the counters are
    // read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        sync.ArriveAndWait();
        auto r = app->Call("StartTrack", Json::array({id, "2026-03-10"}));
        if (r) {
          ++started;
        } else if (r.error().message == "срок уже запущен") {
          ++refused;
        }
      });
    }
  }
  EXPECT_EQ(started.load(), 1);
  EXPECT_EQ(refused.load(), kThreads - 1);
  const auto open = store->ListActiveTrackCycles();
  ASSERT_TRUE(open);
  EXPECT_EQ(std::ranges::count_if(*open, [&](const TrackCycle& c) { return c.TrackID == id; }), 1);
}

}  // namespace
}  // namespace velmora::testing

namespace velmora::testing {
namespace {

// A save of the settings and one of the tab order started together, many times: the file
// always ends as the settings in use, neither change lost from it.
TEST_F(AppTest, SettingsWritersLeaveTheFileAsTheSettingsInUse) {
  // Five themes taken in turn make each round's theme differ from the one before: round 7 takes
  // themes[2], "light".
  const std::vector<std::string> themes{"dark", "gold", "light", "sunset", "emerald"};
  for (int round = 0; round < 60; ++round) {
    Rendezvous start(2);
    {
      // The snapshot is taken before either thread starts, so SaveSettings carries settings that
      // know nothing of this round's tab order. It is declared before the threads that use it, so
      // they are joined before it is destroyed.
      Json s = app->context().settings();
      s["theme"] = themes[static_cast<std::size_t>(round) % themes.size()];
      std::jthread settings([&] {
        start.ArriveAndWait();
        EXPECT_TRUE(app->Call("SaveSettings", Json::array({s})));
      });
      std::jthread order([&] {
        start.ArriveAndWait();
        // The round number makes each stored order different from the last.
        EXPECT_TRUE(app->Call("SetTabOrder", Json::array({Json::array({"notepad", std::to_string(round)})})));
      });
    }
    const auto file = Decode<config::Config>(Json::parse(ReadFile(paths->ConfigFile())));
    ASSERT_TRUE(file);
    // No winner is prescribed, as either call may finish last. What must hold is that the file and
    // the settings in memory agree after both threads have joined.
    ASSERT_EQ(file->Settings, app->context().settings()) << "round " << round;
  }
}

}  // namespace
}  // namespace velmora::testing
