// The pointer under Wine: its position, word of its movement through raw input, and the edge
// watcher fed by it, resting the real pointer at the panel's edge.

#include "platform/windows/pointer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/shell/edge_watcher.h"
#include "tests/windows/desktop_support.h"

namespace velmora::windows_platform {
namespace {

using namespace std::chrono_literals;

void moveBy(int dx, int dy) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = dx;
  in.mi.dy = dy;
  in.mi.dwFlags = MOUSEEVENTF_MOVE;
  ::SendInput(1, &in, sizeof in);
}

TEST(WindowsPointerTest, PositionIsWhereTheSystemPutThePointer) {
  WindowsPointer pointer(false);
  for (const platform::Point at : {platform::Point{10, 20}, platform::Point{1919, 1079}, platform::Point{960, 0}}) {
    windows_test::MovePointerTo(at.X, at.Y);
    EXPECT_EQ(pointer.Position(), at);
  }
  EXPECT_FALSE(pointer.WaitForMotion()) << "without listening the watcher polls";
}

TEST(WindowsPointerTest, WakeEndsAWaitAtOnce) {
  WindowsPointer pointer(true);
  ASSERT_TRUE(pointer.watchesMotion());
  ASSERT_TRUE(pointer.WaitForMotion());  // whatever came before
  std::thread waker([&] {
    std::this_thread::sleep_for(50ms);
    pointer.Wake();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(pointer.WaitForMotion());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  waker.join();
}

TEST(WindowsPointerTest, MovingTheMouseIsReportedThroughRawInput) {
  WindowsPointer pointer(true);
  ASSERT_TRUE(pointer.watchesMotion());
  const auto before = pointer.motions();
  ::SetCursorPos(500, 500);
  for (int i = 0; i < 5 && pointer.motions() == before; ++i) {
    moveBy(3, 0);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GT(pointer.motions(), before);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(pointer.WaitForMotion());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms) << "a movement already seen ends the wait at once";
}

// The edge watcher as start-up wires it, reading the real pointer: the collapsed panel on the
// right of a 1920 × 1080 work area.
TEST(WindowsPointerTest, TheEdgeWatcherShowsThePanelWhenTheRealPointerRestsAtTheEdge) {
  WindowsPointer pointer(true);
  std::atomic<int> shows{0};
  shell::EdgeCallbacks callbacks{
      [] { return false; },
      []() -> std::optional<shell::EdgeGeometry> { return shell::EdgeGeometry{{0, 0, 1920, 1080}, "right", 1540, 1.0}; },
      [&] { ++shows; }, [] {}};
  shell::EdgeWatcher watcher(shell::EdgeTiming{}, pointer, callbacks);
  watcher.SetEnabled(true);
  windows_test::MovePointerTo(1917, 500);  // three pixels short of the edge zone
  watcher.Start();
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(shows.load(), 0);
  windows_test::MovePointerTo(1919, 500);
  EXPECT_TRUE(windows_test::PumpUntil([&] { return shows.load() > 0; }, 3000ms));
  watcher.Stop();
}

}  // namespace
}  // namespace velmora::windows_platform
