// The panel's window under Wine: the host's frame, placed by the core's Window through the
// Windows forms of the window and monitor ports, read back from the window system.

#include "platform/windows/panel_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/app/panel_geometry.h"
#include "core/app/window.h"
#include "host/win32/panel_frame.h"
#include "platform/windows/monitors.h"
#include "tests/windows/desktop_support.h"

namespace velmora::windows_platform {
namespace {

using host::win32::PanelFrame;
using windows_test::PumpFor;
using windows_test::PumpUntil;
using windows_test::WindowRect;

// Turns edges into position and size: left 1540, top 0, right 1920, bottom 1080 becomes {1540, 0,
// 380, 1080}.
Bounds boundsOf(HWND window) {
  const RECT r = WindowRect(window);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

LONG_PTR exStyle(HWND window) { return ::GetWindowLongPtrW(window, GWL_EXSTYLE); }

// Each test gets a new frame with its own counter. The frame is the real window, and the finder
// looks it up by class and title, so the tests act through Window and then read the result
// straight from the handle.
class PanelWindowTest : public ::testing::Test {
 protected:
  std::atomic<int> desktopChanges{0};
  // The callback uses desktopChanges, which is declared first and therefore built before the frame
  // and destroyed after it. Keep that order.
  PanelFrame frame{[this] { ++desktopChanges; }};
  WindowsMonitors monitors;
  WindowsWindowFinder finder{host::win32::kPanelClass};

  // Goes through the finder instead of taking the frame's handle, so the lookup is exercised too.
  // It uses EXPECT because ASSERT returns without a value, which does not compile in a function
  // that returns one.
  std::unique_ptr<Window> found() {
    auto native = finder.Find("Velmora");
    EXPECT_NE(native, nullptr);
    return std::make_unique<Window>(std::move(native), monitors);
  }
};

TEST_F(PanelWindowTest, TheFrameIsAFramelessTopmostPopupCreatedHiddenAndFoundByItsTitle) {
  ASSERT_NE(frame.window(), nullptr);
  const LONG_PTR style = ::GetWindowLongPtrW(frame.window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  // WS_CAPTION is made of two bits, and the check fails if even one bit of the whole mask is set.
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
  EXPECT_TRUE(exStyle(frame.window()) & WS_EX_TOPMOST);
  EXPECT_FALSE(::IsWindowVisible(frame.window()));
  wchar_t title[32]{};
  ::GetWindowTextW(frame.window(), title, 32);
  EXPECT_EQ(std::wstring(title), L"Velmora");
  EXPECT_NE(finder.Find("Velmora"), nullptr);
  EXPECT_EQ(finder.Find("Velmora2"), nullptr);
  // The title alone does not make a window the panel: the class must match too.
  EXPECT_EQ(WindowsWindowFinder(L"Button").Find("Velmora"), nullptr);
}

TEST_F(PanelWindowTest, ToolWindowStyleTakesTheTaskbarButtonAway) {
  ::SetWindowLongPtrW(frame.window(), GWL_EXSTYLE, exStyle(frame.window()) | WS_EX_APPWINDOW);
  // WS_EX_APPWINDOW was switched on just before, so that its removal can be seen.
  found()->ApplyToolWindowStyle();
  EXPECT_TRUE(exStyle(frame.window()) & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(exStyle(frame.window()) & WS_EX_APPWINDOW);
  // Topmost has to survive, so the call must change single bits and not replace the whole extended
  // style.
  EXPECT_TRUE(exStyle(frame.window()) & WS_EX_TOPMOST);
}

TEST_F(PanelWindowTest, MonitorsComeFromTheSystemWithTheirWorkAreasAndOnePrimary) {
  const auto list = monitors.EnumMonitors();
  ASSERT_FALSE(list.empty());
  int primaries = 0;
  for (const auto& m : list) {
    // The flag adds 0 or 1, so the sum is the number of primary monitors.
    primaries += m.Primary;
    EXPECT_EQ(m.ID.rfind("\\\\.\\DISPLAY", 0), 0U) << m.ID;
    // Equal edges are allowed: without a task bar the work area is the full screen.
    EXPECT_GE(m.Work.Left, m.Full.Left);
    EXPECT_LE(m.Work.Right, m.Full.Right);
    EXPECT_GE(m.Work.Top, m.Full.Top);
    EXPECT_LE(m.Work.Bottom, m.Full.Bottom);
    EXPECT_NE(m.Label.find("Монитор"), std::string::npos);
  }
  EXPECT_EQ(primaries, 1);
  // The private display is one 1920 × 1080 screen.
  EXPECT_EQ(list.front().Full, (platform::Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(list.front().Label, "Монитор 1 — 1920×1080 (основной)");
}

TEST_F(PanelWindowTest, PanelIsDockedFullHeightOnEachSideOfEachMonitorAndOnThePrimaryForAnUnknownId) {
  auto window = found();
  const double scale = ScaleForDpi(::GetDpiForWindow(frame.window()));
  // The empty id and one that no monitor is expected to have come first, then the real ones. With
  // a single monitor that makes 3 ids by 4 sides, 12 placements.
  std::vector<std::string> ids{"", "\\\\.\\DISPLAY99"};
  for (const auto& m : monitors.EnumMonitors()) ids.push_back(m.ID);
  const auto primaryWork = *WorkAreaOf(monitors.EnumMonitors(), "");
  for (const std::string& id : ids) {
    // "Left" and the empty side check that only the exact word "left" docks left; the others go to
    // the right edge.
    for (const char* side : {"left", "right", "Left", ""}) {
      SCOPED_TRACE(id + " / " + side);
      window->SetPlacement(id, side);
      window->PanelBounds(kPanelWidth);
      // An id without a monitor gives no work area, and the primary's is expected in its place.
      const auto work = WorkAreaOf(monitors.EnumMonitors(), id).value_or(primaryWork);
      const Bounds placed = boundsOf(frame.window());
      EXPECT_EQ(placed, PanelBoundsIn(work, side, scale, kPanelWidth));
      // The hand-computed form of the same rule for the default display.
      if (work == platform::Rect{0, 0, 1920, 1080} && scale == 1.0) {
        // On the right the x is 1920 - 380 = 1540, and the height is the full 1080.
        EXPECT_EQ(placed, (std::string(side) == "left" ? Bounds{0, 0, 380, 1080} : Bounds{1540, 0, 380, 1080}));
      }
    }
  }
  EXPECT_FALSE(::IsWindowVisible(frame.window())) << "placing does not show";
}

TEST_F(PanelWindowTest, ShowingKeepsTheWindowTopmostWhereItStandsWithoutActivatingIt) {
  // Another window is shown and brought forward first, so that a panel that activates itself would
  // visibly take something away.
  HWND other = ::CreateWindowExW(0, L"STATIC", L"другое окно", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
  ::SetForegroundWindow(other);
  PumpFor(std::chrono::milliseconds(200));
  auto window = found();
  window->SetPlacement("", "right");
  window->PanelBounds(kPanelWidth);
  const Bounds placed = boundsOf(frame.window());
  window->ShowNoActivate();
  EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(frame.window()) != FALSE; }));
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(boundsOf(frame.window()), placed);
  EXPECT_TRUE(exStyle(frame.window()) & WS_EX_TOPMOST);
  // The foreground window is system-wide, while the active window belongs to the calling thread's
  // queue, so both are asked.
  EXPECT_NE(::GetForegroundWindow(), frame.window());
  EXPECT_NE(::GetActiveWindow(), frame.window());
  window->Hide();
  EXPECT_FALSE(window->IsVisible());
  EXPECT_FALSE(::IsWindowVisible(frame.window()));
  ::DestroyWindow(other);
}

// The web view is hidden, and its memory lowered, with the panel: the frame reports showing
// without activation (SetWindowPos, which sends no WM_SHOWWINDOW) and hiding, and each size.
TEST_F(PanelWindowTest, TheFrameReportsEachShowHideAndSize) {
  std::vector<bool> shown;
  RECT client{};
  // Both callbacks hold references to locals of this test, while the frame lives on until the
  // fixture is destroyed. That is why they are taken off at the end.
  frame.OnShown([&](bool visible) { shown.push_back(visible); });
  frame.OnResized([&](const RECT& r) { client = r; });
  auto window = found();
  window->SetPlacement("", "right");
  window->PanelBounds(kPanelWidth);
  window->ShowNoActivate();
  ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
  window->Hide();
  // The result is not checked here, because the comparison below fails if the second report is
  // missing. It also fails on a doubled report, since exactly one true and one false are expected.
  PumpUntil([&] { return shown.size() >= 2; });
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  const Bounds placed = boundsOf(frame.window());
  // A frameless window has no border, so its client area is as large as the window itself.
  EXPECT_EQ(client.right - client.left, placed.w);
  EXPECT_EQ(client.bottom - client.top, placed.h);
  // A task handed over from another thread runs on the window's.
  std::atomic<DWORD> ranOn{0};
  // The join blocks the window's own thread, so PostTask has to return without waiting for the
  // task. The task runs only in the pumping that follows.
  std::thread([&] { frame.PostTask([&] { ranOn = ::GetCurrentThreadId(); }); }).join();
  EXPECT_TRUE(PumpUntil([&] { return ranOn.load() != 0; }));
  EXPECT_EQ(ranOn.load(), ::GetCurrentThreadId());
  frame.OnShown(nullptr);
  frame.OnResized(nullptr);
}

TEST_F(PanelWindowTest, NotifyWindowStandsInTheBottomCornerOfThePanelSide) {
  auto window = found();
  const double scale = ScaleForDpi(::GetDpiForWindow(frame.window()));
  const auto work = *WorkAreaOf(monitors.EnumMonitors(), "");
  for (const char* side : {"left", "right"}) {
    window->SetPlacement("", side);
    // A height of 5000 exceeds the 1080 pixels of the private display, which covers a notification
    // too tall to fit.
    for (int height : {300, 5000}) {
      window->NotifyBounds(kNotifyWidth, height);
      EXPECT_EQ(boundsOf(frame.window()), NotifyBoundsIn(work, side, scale, kNotifyWidth, height)) << side << height;
    }
  }
}

TEST_F(PanelWindowTest, CloseRequestOnlyHidesThePanel) {
  ::ShowWindow(frame.window(), SW_SHOWNOACTIVATE);
  ::SendMessageW(frame.window(), WM_CLOSE, 0, 0);
  // By default WM_CLOSE destroys a window, so a handle that is still valid shows that the frame
  // handles the message itself.
  EXPECT_TRUE(::IsWindow(frame.window()));
  EXPECT_FALSE(::IsWindowVisible(frame.window()));
}

TEST_F(PanelWindowTest, DisplayAndWorkAreaChangesAreReportedOtherSettingsAreNot) {
  ::SendMessageW(frame.window(), WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
  // Sent messages are handled before the call returns, so the counter can be read without pumping.
  // It goes 0, 1, 2, one step for each change that counts.
  EXPECT_EQ(desktopChanges.load(), 0);
  ::SendMessageW(frame.window(), WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
  EXPECT_EQ(desktopChanges.load(), 1);
  ::SendMessageW(frame.window(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
  EXPECT_EQ(desktopChanges.load(), 2);
}

// Wine stores the work area but neither broadcasts the change nor narrows its monitors' work
// areas; the re-placement on the message is tested above and in the run of velmora.exe.
TEST_F(PanelWindowTest, AWorkAreaSetThroughTheSystemIsTheFallbackAndThePanelStaysOnItsMonitorsArea) {
  RECT before{};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &before, 0));
  RECT smaller = before;
  smaller.right -= 100;  // a task bar of 100 pixels on the right
  if (!::SystemParametersInfoW(SPI_SETWORKAREA, 0, &smaller, SPIF_SENDCHANGE))
    GTEST_SKIP() << "this system refuses a work area";
  auto window = found();
  window->SetPlacement("", "right");
  window->PanelBounds(kPanelWidth);
  const double scale = ScaleForDpi(::GetDpiForWindow(frame.window()));
  // Everything is read while the smaller area is in force and compared only after the old one is
  // back, so the system setting is changed for as short a time as possible.
  const Bounds placed = boundsOf(frame.window());
  const platform::Rect systemWork = monitors.WorkArea();
  const Bounds expected = PanelBoundsIn(window->WorkRect(), "right", scale, kPanelWidth);
  ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &before, SPIF_SENDCHANGE);
  // With a work area of 1920 by 1080 before the change, this would be {0, 0, 1820, 1080}.
  EXPECT_EQ(systemWork, (platform::Rect{smaller.left, smaller.top, smaller.right, smaller.bottom}));
  EXPECT_EQ(placed, expected);
}

}  // namespace
}  // namespace velmora::windows_platform
