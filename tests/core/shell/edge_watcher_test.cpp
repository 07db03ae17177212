// The edge watcher: the dwell rules tick by tick on a chosen clock, and the loop on its thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/shell/edge_watcher.h"

namespace velmora::shell {
namespace {

using namespace std::chrono_literals;
using platform::Point;

const EdgeGeometry kRight{{0, 0, 1920, 1040}, "right", 1540, 1.0};
const EdgeGeometry kLeft{{0, 0, 1920, 1040}, "left", 380, 1.0};

// Ticks every 50 ms from t = 0 and returns the tick numbers (0-based) at which `want` came.
class Ticker {
 public:
  explicit Ticker(EdgeGeometry g = kRight) : geometry(std::move(g)) {}

  EdgeAction tick(Point p, bool visible) {
    const auto action = dwell.Tick(EdgeDwell::TimePoint{} + n * 50ms, p, geometry, visible, flags);
    ++n;
    return action;
  }
  // `count` ticks at `p`; the tick numbers that gave `want`.
  std::vector<int> hold(Point p, bool visible, int count, EdgeAction want) {
    std::vector<int> at;
    for (int i = 0; i < count; ++i) {
      const int number = n;
      if (tick(p, visible) == want) at.push_back(number);
    }
    return at;
  }

  // One tick of the shown panel with the pointer over it, which lets the away rule start.
  Ticker& reach() {
    const std::int32_t over = geometry.Side == "left" ? geometry.PanelInner - 10 : geometry.PanelInner + 10;
    EXPECT_EQ(tick({over, 500}, true), EdgeAction::None);
    return *this;
  }

  EdgeDwell dwell{EdgeTiming{}};
  EdgeGeometry geometry;
  EdgeFlags flags{.enabled = true};
  int n = 0;
};

TEST(EdgeDwell, RestingAtTheEdgeShowsAfterTheDelayAndAgainEveryDelay) {
  Ticker t;
  // First seen at tick 0; 300 ms later is tick 6; the timer then starts afresh at tick 7.
  EXPECT_EQ(t.hold({1919, 500}, false, 20, EdgeAction::Show), (std::vector<int>{6, 13}));
  EXPECT_EQ(Ticker().hold({1917, 500}, false, 20, EdgeAction::Show), std::vector<int>{}) << "1917 < 1920 - 2";
  EXPECT_EQ(Ticker().hold({1918, 500}, false, 7, EdgeAction::Show), (std::vector<int>{6}));
  EXPECT_EQ(Ticker().hold({1920, 500}, false, 7, EdgeAction::Show), (std::vector<int>{6})) << "the neighbour's column";
}

TEST(EdgeDwell, LeavingTheEdgeStartsTheCountAfresh) {
  Ticker t;
  EXPECT_TRUE(t.hold({1919, 500}, false, 4, EdgeAction::Show).empty());  // 0..150 ms
  EXPECT_TRUE(t.hold({1800, 500}, false, 1, EdgeAction::Show).empty());  // away at 200 ms
  EXPECT_FALSE(t.dwell.showTimerRunning());
  // Back at tick 5 (250 ms): shown at tick 11 (550 ms), not at 6.
  EXPECT_EQ(t.hold({1919, 500}, false, 8, EdgeAction::Show), (std::vector<int>{11}));
}

TEST(EdgeDwell, EdgeZoneBoundsAreInclusive) {
  EXPECT_EQ(Ticker().hold({1919, 1040}, false, 7, EdgeAction::Show), (std::vector<int>{6})) << "row below the work area";
  EXPECT_EQ(Ticker().hold({1919, 0}, false, 7, EdgeAction::Show), (std::vector<int>{6}));
  EXPECT_TRUE(Ticker().hold({1919, 1041}, false, 10, EdgeAction::Show).empty());
  EXPECT_TRUE(Ticker().hold({1919, -1}, false, 10, EdgeAction::Show).empty());

  EXPECT_EQ(Ticker(kLeft).hold({2, 500}, false, 7, EdgeAction::Show), (std::vector<int>{6}));
  EXPECT_TRUE(Ticker(kLeft).hold({3, 500}, false, 10, EdgeAction::Show).empty());
  EdgeGeometry scaled = kLeft;
  scaled.Scale = 1.5;  // zone 3
  EXPECT_EQ(Ticker(scaled).hold({3, 500}, false, 7, EdgeAction::Show), (std::vector<int>{6}));
  EXPECT_TRUE(Ticker(scaled).hold({4, 500}, false, 10, EdgeAction::Show).empty());
}

TEST(EdgeDwell, StayingAwayHidesAfterTheDelay) {
  // Inner edge 1540, away zone 48: 1492 is within reach, 1491 is away. Each panel has been
  // reached at tick 0; the away count starts at tick 1 and fires 450 ms later, at tick 10.
  EXPECT_TRUE(Ticker().reach().hold({1492, 500}, true, 20, EdgeAction::Hide).empty());
  Ticker t;
  EXPECT_EQ(t.reach().hold({1491, 500}, true, 11, EdgeAction::Hide), (std::vector<int>{10}));
  // The vertical position plays no part.
  EXPECT_EQ(Ticker().reach().hold({100, -5000}, true, 11, EdgeAction::Hide), (std::vector<int>{10}));
  // On the left the away side is to the right: inner 380 + 48.
  EXPECT_TRUE(Ticker(kLeft).reach().hold({428, 500}, true, 20, EdgeAction::Hide).empty());
  EXPECT_EQ(Ticker(kLeft).reach().hold({429, 500}, true, 11, EdgeAction::Hide), (std::vector<int>{10}));
  // Scale 1.5: away zone 72.
  EdgeGeometry scaled = kRight;
  scaled.Scale = 1.5;
  EXPECT_TRUE(Ticker(scaled).reach().hold({1468, 500}, true, 20, EdgeAction::Hide).empty());
  EXPECT_EQ(Ticker(scaled).reach().hold({1467, 500}, true, 11, EdgeAction::Hide), (std::vector<int>{10}));
}

// Shown by the hotkey, the tray or a tab click with the pointer far off: the panel waits for
// the pointer to come over it (within reach is not enough), and only then does staying away
// hide it. Every new showing asks for the pointer again.
TEST(EdgeDwell, PanelShownFromAfarWaitsUntilThePointerHasBeenOverIt) {
  for (const EdgeGeometry& g : {kRight, kLeft}) {
    const bool left = g.Side == "left";
    const std::int32_t far = left ? 1500 : 100;
    const std::int32_t withinReach = left ? g.PanelInner + 20 : g.PanelInner - 20;
    const std::int32_t over = g.PanelInner;  // the inner edge itself counts
    Ticker t(g);
    t.hold({far, 500}, false, 5, EdgeAction::Hide);
    EXPECT_TRUE(t.hold({far, 500}, true, 100, EdgeAction::Hide).empty()) << g.Side;
    EXPECT_FALSE(t.dwell.hideTimerRunning());
    EXPECT_TRUE(t.hold({withinReach, 500}, true, 5, EdgeAction::Hide).empty());
    EXPECT_TRUE(t.hold({far, 500}, true, 100, EdgeAction::Hide).empty()) << "near is not over: " << g.Side;
    t.hold({over, 500}, true, 1, EdgeAction::Hide);  // tick 210
    EXPECT_EQ(t.hold({far, 500}, true, 11, EdgeAction::Hide), (std::vector<int>{220})) << g.Side;

    // Hidden, then shown again from afar: reached no longer.
    t.hold({far, 500}, false, 2, EdgeAction::Hide);
    EXPECT_TRUE(t.hold({far, 500}, true, 50, EdgeAction::Hide).empty()) << g.Side;
  }
}

// Opened from the edge, the pointer was where the panel comes: moving away hides it as before,
// also when the pointer has left before the first tick that sees the panel shown.
TEST(EdgeDwell, PanelOpenedFromTheEdgeHidesWhenThePointerLeaves) {
  for (bool seenAtTheEdge : {true, false}) {
    Ticker t;
    EXPECT_EQ(t.hold({1919, 500}, false, 7, EdgeAction::Show), (std::vector<int>{6}));
    if (seenAtTheEdge) t.hold({1919, 500}, true, 1, EdgeAction::Hide);
    const int from = t.n;
    EXPECT_EQ(t.hold({100, 500}, true, 10, EdgeAction::Hide), (std::vector<int>{from + 9})) << seenAtTheEdge;
  }
}

// Shown by the tray or the hotkey with the pointer resting where the panel comes, and moved
// off in one jump before any tick saw the panel: the pointer was over it, so staying away hides
// it. From afar the showing still waits for the pointer.
TEST(EdgeDwell, WhereThePointerWasWhenShownElsewhereCounts) {
  for (const EdgeGeometry& g : {kRight, kLeft}) {
    const bool left = g.Side == "left";
    const std::int32_t far = left ? 1500 : 100;
    const std::int32_t over = left ? g.PanelInner - 10 : g.PanelInner + 10;
    for (const bool overAtShow : {true, false}) {
      SCOPED_TRACE(g.Side + (overAtShow ? " over" : " far"));
      Ticker t(g);
      t.hold({far, 500}, false, 3, EdgeAction::Hide);
      t.dwell.ShownElsewhere({overAtShow ? over : far, 500}, g);
      t.hold({far, 500}, false, 2, EdgeAction::Hide);  // not on screen yet
      const int from = t.n;
      const auto hid = t.hold({far, 500}, true, 20, EdgeAction::Hide);
      EXPECT_EQ(hid, overAtShow ? std::vector<int>{from + 9} : std::vector<int>{});
    }
  }
}

// Hidden by the away rule and shown again (the hotkey) before the next tick: a new showing,
// which waits for the pointer again.
TEST(EdgeDwell, ShownAgainRightAfterTheAwayRuleHidItWaitsAfresh) {
  Ticker t;
  t.reach();
  EXPECT_EQ(t.hold({100, 500}, true, 10, EdgeAction::Hide), (std::vector<int>{10}));
  EXPECT_TRUE(t.hold({100, 500}, true, 50, EdgeAction::Hide).empty());
}

TEST(EdgeDwell, ComingBackWithinReachStopsTheHideCount) {
  Ticker t;
  EXPECT_TRUE(t.hold({1000, 500}, true, 8, EdgeAction::Hide).empty());
  EXPECT_TRUE(t.hold({1600, 500}, true, 1, EdgeAction::Hide).empty());
  EXPECT_FALSE(t.dwell.hideTimerRunning());
  EXPECT_EQ(t.hold({1000, 500}, true, 10, EdgeAction::Hide), (std::vector<int>{18}));
}

TEST(EdgeDwell, PinnedOrDraggingNeverHidesAndClearingCountsAfresh) {
  for (bool pin : {true, false}) {
    Ticker t;
    (pin ? t.flags.pinned : t.flags.dragging) = true;
    t.reach();
    EXPECT_TRUE(t.hold({100, 500}, true, 100, EdgeAction::Hide).empty()) << pin;
    (pin ? t.flags.pinned : t.flags.dragging) = false;
    // Cleared at tick 101: hidden 450 ms later, at tick 110.
    EXPECT_EQ(t.hold({100, 500}, true, 10, EdgeAction::Hide), (std::vector<int>{110})) << pin;
  }
}

TEST(EdgeDwell, DisabledEdgeShowsNothingButStillHides) {
  Ticker t;
  t.flags.enabled = false;
  EXPECT_TRUE(t.hold({1919, 500}, false, 40, EdgeAction::Show).empty());
  EXPECT_FALSE(t.dwell.showTimerRunning());
  t.reach();  // tick 40
  EXPECT_EQ(t.hold({100, 500}, true, 10, EdgeAction::Hide), (std::vector<int>{50}));
}

TEST(EdgeDwell, VisibilityChangeStopsTheOtherTimer) {
  Ticker t;
  t.hold({1919, 500}, false, 3, EdgeAction::Show);
  EXPECT_TRUE(t.dwell.showTimerRunning());
  // Shown by other means (the hotkey) while resting at the edge: the show count is dropped,
  // and once hidden again it starts from the beginning.
  t.hold({1919, 500}, true, 1, EdgeAction::Show);
  EXPECT_FALSE(t.dwell.showTimerRunning());
  EXPECT_EQ(t.hold({1919, 500}, false, 7, EdgeAction::Show), (std::vector<int>{10}));

  t.reach().hold({100, 500}, true, 3, EdgeAction::Hide);
  EXPECT_TRUE(t.dwell.hideTimerRunning());
  t.hold({100, 500}, false, 1, EdgeAction::Hide);
  EXPECT_FALSE(t.dwell.hideTimerRunning());
}

// ---- the loop ----

// A pointer whose every reading moves the test's clock on by 50 ms, so the loop's ticks
// (1 ms apart in real time) are 50 ms apart for the dwell timers.
class SteppingPointer final : public platform::Pointer {
 public:
  std::optional<Point> Position() override {
    std::lock_guard lock(mu);
    now += 50ms;
    ++reads;
    if (fail) return std::nullopt;
    return at;
  }
  EdgeDwell::TimePoint time() {
    std::lock_guard lock(mu);
    return now;
  }

  std::mutex mu;
  Point at{1919, 500};
  bool fail = false;
  std::atomic<int> reads{0};  // read by the test without the lock
  EdgeDwell::TimePoint now{};
};

template <class F>
bool eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

struct Owner {
  std::atomic<bool> visible{false};
  std::atomic<int> shows{0};
  std::atomic<int> hides{0};
  std::atomic<bool> haveGeometry{true};

  EdgeCallbacks callbacks() {
    return {
        .IsVisible = [this] { return visible.load(); },
        .Geom = [this] { return haveGeometry ? std::optional(kRight) : std::nullopt; },
        .OnShow = [this] { ++shows, visible = true; },
        .OnHide = [this] { ++hides, visible = false; },
    };
  }
};

EdgeTiming fastTicks() {
  EdgeTiming timing;
  timing.Interval = 1ms;
  return timing;
}

TEST(EdgeWatcher, LoopShowsAtTheEdgeAndHidesAway) {
  SteppingPointer pointer;
  Owner owner;
  EdgeWatcher watcher(fastTicks(), pointer, owner.callbacks(), [&] { return pointer.time(); });
  watcher.SetEnabled(true);
  watcher.Start();
  ASSERT_TRUE(eventually([&] { return owner.shows == 1; }));
  {
    std::lock_guard lock(pointer.mu);
    pointer.at = {100, 500};
  }
  ASSERT_TRUE(eventually([&] { return owner.hides == 1; }));
  watcher.Stop();
  const int reads = pointer.reads;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(pointer.reads, reads) << "the loop went on after Stop";
}

TEST(EdgeWatcher, SwitchesSetFromAnotherThreadTakeEffect) {
  SteppingPointer pointer;
  Owner owner;
  EdgeWatcher watcher(fastTicks(), pointer, owner.callbacks(), [&] { return pointer.time(); });
  watcher.Start();  // not enabled: resting at the edge does nothing
  ASSERT_TRUE(eventually([&] { return pointer.reads > 30; }));
  EXPECT_EQ(owner.shows, 0);
  watcher.SetEnabled(true);
  ASSERT_TRUE(eventually([&] { return owner.shows == 1; }));

  watcher.SetPinned(true);
  {
    std::lock_guard lock(pointer.mu);
    pointer.at = {100, 500};
  }
  const int reads = pointer.reads;
  ASSERT_TRUE(eventually([&] { return pointer.reads > reads + 30; }));
  EXPECT_EQ(owner.hides, 0);
  watcher.SetPinned(false);
  ASSERT_TRUE(eventually([&] { return owner.hides == 1; }));
}

TEST(EdgeWatcher, FailedReadsAndMissingGeometrySkipTheTick) {
  SteppingPointer pointer;
  pointer.fail = true;
  Owner owner;
  owner.haveGeometry = false;
  EdgeWatcher watcher(fastTicks(), pointer, owner.callbacks(), [&] { return pointer.time(); });
  watcher.SetEnabled(true);
  watcher.Start();
  ASSERT_TRUE(eventually([&] { return pointer.reads > 30; }));
  {
    std::lock_guard lock(pointer.mu);
    pointer.fail = false;
  }
  const int reads = pointer.reads;
  ASSERT_TRUE(eventually([&] { return pointer.reads > reads + 30; }));
  EXPECT_EQ(owner.shows, 0);
  owner.haveGeometry = true;
  ASSERT_TRUE(eventually([&] { return owner.shows == 1; }));
}

// A pointer that tells of its movement, with the stepping clock of the one above.
class MovingPointer final : public platform::Pointer {
 public:
  std::optional<Point> Position() override {
    std::lock_guard lock(mu);
    now += 50ms;
    ++reads;
    return at;
  }
  bool WaitForMotion() override {
    std::unique_lock lock(mu);
    ++waits;
    cv.wait(lock, [&] { return moved || woken; });
    moved = woken = false;
    return true;
  }
  void Wake() override {
    std::lock_guard lock(mu);
    woken = true;
    cv.notify_all();
  }
  void Move(Point to) {
    std::lock_guard lock(mu);
    at = to;
    moved = true;
    cv.notify_all();
  }
  EdgeDwell::TimePoint time() {
    std::lock_guard lock(mu);
    return now;
  }

  std::mutex mu;
  std::condition_variable cv;
  Point at{960, 500};
  bool moved = false;
  bool woken = false;
  std::atomic<int> reads{0};
  std::atomic<int> waits{0};
  EdgeDwell::TimePoint now{};
};

// While the panel is collapsed and no dwell timer runs, the loop waits for the pointer instead
// of asking it; a move, a switch and Stop each end the wait. A shown panel is watched at every
// interval. The rules are the same as when polling.
TEST(EdgeWatcher, APointerThatReportsMotionIsAskedOnlyWhenSomethingCanHappen) {
  MovingPointer pointer;
  Owner owner;
  EdgeWatcher watcher(fastTicks(), pointer, owner.callbacks(), [&] { return pointer.time(); });
  watcher.SetEnabled(true);  // a switch set before the start still ticks once
  watcher.Start();
  ASSERT_TRUE(eventually([&] { return pointer.waits == 2; }));
  EXPECT_EQ(pointer.reads, 1);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(pointer.reads, 1) << "an idle pointer was asked";

  // A switch ticks once, and only when it changes.
  watcher.SetPinned(true);
  ASSERT_TRUE(eventually([&] { return pointer.waits == 3; }));
  EXPECT_EQ(pointer.reads, 2);
  watcher.SetPinned(true);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(pointer.reads, 2);
  watcher.SetPinned(false);
  ASSERT_TRUE(eventually([&] { return pointer.waits == 4; }));

  // Resting at the edge: the show timer runs, ticks follow at every interval until it fires,
  // and the shown panel is watched without waiting.
  pointer.Move({1919, 500});
  ASSERT_TRUE(eventually([&] { return owner.shows == 1; }));
  const int reads = pointer.reads;
  ASSERT_TRUE(eventually([&] { return pointer.reads > reads + 10; }));
  EXPECT_EQ(pointer.waits, 4);

  // Away: the hide timer runs until the panel goes; then the loop waits again (after one more
  // tick for the moves made while the panel was shown).
  pointer.Move({100, 500});
  ASSERT_TRUE(eventually([&] { return owner.hides == 1; }));
  ASSERT_TRUE(eventually([&] { return pointer.waits == 6; }));
  const int hidden = pointer.reads;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(pointer.reads, hidden);
  watcher.Stop();  // ends the wait under way
  EXPECT_EQ(pointer.reads, hidden);
}

TEST(EdgeWatcher, StopBeforeStartAndTwiceDoesNothing) {
  SteppingPointer pointer;
  Owner owner;
  EdgeWatcher watcher(fastTicks(), pointer, owner.callbacks());
  watcher.Stop();
  watcher.Start();
  watcher.Stop();
  watcher.Stop();
  watcher.Start();  // a stopped watcher stays stopped
  std::this_thread::sleep_for(10ms);
  const int reads = pointer.reads;
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(pointer.reads, reads);
}

}  // namespace
}  // namespace velmora::shell
