// The edge tab's window under Wine: where it stands, its region, its styles, its opening by a
// click and by resting the pointer on it.

#include "platform/windows/edge_tab.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "core/app/panel_geometry.h"
#include "core/shell/edge_tab_layout.h"
#include "tests/windows/desktop_support.h"

namespace velmora::windows_platform {
namespace {

using namespace std::chrono_literals;
using windows_test::PumpFor;
using windows_test::PumpUntil;
using windows_test::WindowRect;

// The work area is fixed at 1920 by 1040 with its origin at zero, and every expected rectangle and
// pointer position below is worked out from it.
TabPlacement placement(std::string side, std::string pos, double scale, bool hover) {
  TabPlacement p;
  p.work = {0, 0, 1920, 1040};
  p.side = std::move(side);
  p.pos = std::move(pos);
  p.scale = scale;
  p.colors = TabColors("dark");
  p.hoverOpens = hover;
  return p;
}

// Right and bottom are exclusive here, as in a GDI region, so the two can be compared pixel by
// pixel.
bool inOutline(const std::vector<platform::Rect>& outline, int x, int y) {
  for (const auto& r : outline)
    if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
  return false;
}

class EdgeTabTest : public ::testing::Test {
 protected:
  // Atomic because the tab calls back from its own thread. Declared before the tab so that it is
  // destroyed after it, and the callback never counts into a dead member.
  std::atomic<int> opened{0};
  WindowsEdgeTab tab{[this] { ++opened; }};
};

TEST_F(EdgeTabTest, StandsAtTheEdgeAsLaidOutTopmostWithoutFocusAndHiddenUntilShown) {
  HWND w = tab.window();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(::IsWindowVisible(w));
  const LONG_PTR ex = ::GetWindowLongPtrW(w, GWL_EXSTYLE);
  EXPECT_EQ(ex & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP);
  struct Case {
    const char* side;
    const char* pos;
    double scale;
    RECT expected;
  };
  // At scale 1 the tab is 18 by 150: left is 1920 - 18 = 1902, the centred top (1040 - 150) / 2 =
  // 445, the bottom one 1040 - 24 - 150 = 866. Scale 1.5 makes it 27 by 225 with a margin of 36.
  // The last row expects the first row's rectangle: a side other than lowercase "left" counts as
  // right, and scale 0 as 1.
  for (const Case& c : {Case{"right", "center", 1.0, {1902, 445, 1920, 595}}, Case{"right", "top", 1.0, {1902, 24, 1920, 174}},
                        Case{"right", "bottom", 1.0, {1902, 866, 1920, 1016}}, Case{"left", "top", 1.5, {0, 36, 27, 261}},
                        Case{"LEFT", "center", 0.0, {1902, 445, 1920, 595}}}) {
    SCOPED_TRACE(std::string(c.side) + " " + c.pos);
    tab.ShowAt(placement(c.side, c.pos, c.scale, true));
    const RECT r = WindowRect(w);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_TRUE(::IsWindowVisible(w));
    EXPECT_TRUE(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
  EXPECT_NE(::GetForegroundWindow(), w);
  tab.Hide();
  EXPECT_FALSE(::IsWindowVisible(w));
}

TEST_F(EdgeTabTest, TheRegionIsTheOutlineSquareAgainstTheEdgeRoundedTowardTheMiddle) {
  for (const char* side : {"right", "left"}) {
    for (double scale : {1.0, 1.5}) {
      SCOPED_TRACE(std::string(side) + " " + std::to_string(scale));
      tab.ShowAt(placement(side, "center", scale, true));
      // The expected outline comes from the same layout functions in core, so this checks that the
      // window applies them, not the shape's own numbers.
      const auto layout = shell::LayOutTab({0, 0, 1920, 1040}, side, "center", kTabWidth, kTabHeight, scale);
      const auto outline = shell::TabOutline(layout.w, layout.h, layout.radius, layout.side);
      HRGN region = ::CreateRectRgn(0, 0, 0, 0);
      // GetWindowRgn copies into a region that must already exist, hence the empty one above; it
      // answers ERROR when the window has no region.
      ASSERT_NE(::GetWindowRgn(tab.window(), region), ERROR);
      int mismatches = 0;
      for (int y = 0; y < layout.h; ++y)
        for (int x = 0; x < layout.w; ++x) mismatches += (::PtInRegion(region, x, y) != FALSE) != inOutline(outline, x, y);
      EXPECT_EQ(mismatches, 0);
      // The corner on the screen edge is in, the one toward the middle is cut.
      const int edgeX = std::string(side) == "left" ? 0 : layout.w - 1;
      // Region coordinates are relative to the window: for a right-hand tab 18 wide, the edge
      // column is 17 and the middle one 0.
      const int middleX = std::string(side) == "left" ? layout.w - 1 : 0;
      EXPECT_TRUE(::PtInRegion(region, edgeX, 0));
      EXPECT_FALSE(::PtInRegion(region, middleX, 0));
      ::DeleteObject(region);
    }
  }
}

TEST_F(EdgeTabTest, AClickOpensThePanelInEveryMode) {
  for (bool hover : {false, true}) {
    // Both modes run on one fixture, so the count starts over for each.
    opened = 0;
    // The click goes to (9, 75), the centre of the 18 by 150 tab. SendMessageW returns only after
    // the window has handled it, so the count is read without pumping.
    tab.ShowAt(placement("right", "center", 1.0, hover));
    ::SendMessageW(tab.window(), WM_LBUTTONUP, 0, MAKELPARAM(9, 75));
    EXPECT_EQ(opened.load(), 1) << hover;
  }
}

TEST_F(EdgeTabTest, RestingThePointerOnTheTabOpensThePanelOnlyInHoverMode) {
  tab.ShowAt(placement("right", "center", 1.0, false));
  // The tab covers 1902..1920 by 445..595 here, so this point is its centre.
  windows_test::MovePointerTo(1911, 520);
  PumpFor(700ms);
  EXPECT_EQ(opened.load(), 0) << "click mode: resting does nothing";

  // The pointer leaves before hover mode is switched on, so that the later move is a fresh arrival
  // on the tab.
  windows_test::MovePointerTo(100, 100);
  tab.ShowAt(placement("right", "center", 1.0, true));
  PumpFor(100ms);
  windows_test::MovePointerTo(1911, 520);
  // The tab's own thread sees the pointer arrive and opens after 350 ms.
  EXPECT_TRUE(PumpUntil([&] { return opened.load() > 0; }, 3000ms));
  // Longer than the 350 ms delay, so a second opening would show up in the count.
  PumpFor(600ms);
  EXPECT_EQ(opened.load(), 1) << "resting longer does not open again";
  windows_test::MovePointerTo(100, 100);
}

TEST_F(EdgeTabTest, HidingDisarmsAPendingHoverOpening) {
  tab.ShowAt(placement("right", "center", 1.0, true));
  windows_test::MovePointerTo(100, 100);
  PumpFor(100ms);
  windows_test::MovePointerTo(1911, 520);
  // Well short of the 350 ms delay: the opening is still pending when the tab is hidden.
  PumpFor(100ms);
  tab.Hide();
  windows_test::MovePointerTo(100, 100);
  // Twice the delay, so an opening that was still armed would have fired by now.
  PumpFor(700ms);
  EXPECT_EQ(opened.load(), 0);
}

}  // namespace
}  // namespace velmora::windows_platform
