// The desktop shell's X11 parts on a private X server (run under with-desktop.sh): monitors
// and work areas kept current by the server's notifications, the pointer, and the global
// hotkey with its grabs, lock variants and refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/linux/x11_hotkey.h"
#include "platform/linux/x11_monitors.h"
#include "platform/linux/x11_pointer.h"

#include <X11/Xlib.h>
#undef Status

namespace velmora::linux_platform {
namespace {

using namespace std::chrono_literals;
using platform::Rect;

// The shell's connections are used from several threads, as in the program.
const Status threadsReady = XInitThreads() ? Status() : Fail("XInitThreads");

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A task bar: a dock window along the bottom of the screen that reserves its height with
// _NET_WM_STRUT_PARTIAL, from which the window manager computes the work area itself.
class BottomDock {
 public:
  explicit BottomDock(int height) : display_(XOpenDisplay(nullptr)), height_(height) {
    if (!display_) return;
    const int screen = DefaultScreen(display_);
    const int width = DisplayWidth(display_, screen);
    const int bottom = DisplayHeight(display_, screen);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, bottom - height,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    const Atom cardinal = XInternAtom(display_, "CARDINAL", False);
    const Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False),
                    XInternAtom(display_, "ATOM", False), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // left, right, top, bottom, then the start and end of each: only the bottom edge, all across.
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STRUT_PARTIAL", False), cardinal, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STRUT", False), cardinal, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display_, window_);
    XFlush(display_);
  }
  ~BottomDock() {
    if (display_) XCloseDisplay(display_);  // the window goes with its connection
  }
  BottomDock(const BottomDock&) = delete;
  BottomDock& operator=(const BottomDock&) = delete;
  [[nodiscard]] bool mapped() const { return display_ && window_; }
  // Waits until the window manager has taken the height off the root's _NET_WORKAREA. Once,
  // under load and right after the monitors changed, openbox left the work area as it was for
  // ten seconds; halfway through the wait the dock is mapped afresh, which it answers anew.
  bool reserved(std::chrono::milliseconds limit = 10s) {
    if (!mapped()) return false;
    const std::string want = "0 0 " + std::to_string(DisplayWidth(display_, DefaultScreen(display_))) + " " +
                             std::to_string(DisplayHeight(display_, DefaultScreen(display_)) - height_) + " ";
    if (waitUntil([&] { return rootWorkArea() == want; }, limit / 2)) return true;
    XUnmapWindow(display_, window_);
    XMapWindow(display_, window_);
    XFlush(display_);
    return waitUntil([&] { return rootWorkArea() == want; }, limit / 2);
  }
  // The root window's _NET_WORKAREA as the server holds it now, for a failure's message.
  [[nodiscard]] std::string rootWorkArea() const {
    if (!display_) return "?";
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_WORKAREA", False), 0,
                           4, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success && data) {
      for (unsigned long i = 0; i < count; ++i) out += std::to_string(reinterpret_cast<long*>(data)[i]) + " ";
      XFree(data);
    }
    return out;
  }

 private:
  Display* display_;
  int height_;
  Window window_ = 0;
};

class X11ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(threadsReady);
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under with-desktop.sh";
  }
};

TEST_F(X11ShellTest, OneScreenIsOnePrimaryMonitor) {
  auto monitors = X11Monitors::Open();
  ASSERT_TRUE(monitors) << monitors.error().message;
  const auto list = (*monitors)->EnumMonitors();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].Primary);
  EXPECT_FALSE(list[0].ID.empty());
  EXPECT_EQ(list[0].Full, (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(list[0].Label, "Монитор 1 — 1920×1080 (основной)");
  EXPECT_EQ((*monitors)->WorkArea(), (Rect{0, 0, 1920, 1080}));
}

TEST_F(X11ShellTest, MonitorsAndWorkAreasFollowTheServersChanges) {
  auto opened = X11Monitors::Open();
  ASSERT_TRUE(opened) << opened.error().message;
  X11Monitors& monitors = **opened;
  const auto seen = monitors.generation();

  // Two monitors side by side made of the one screen (the left one takes over its output).
  ASSERT_EQ(run("xrandr --setmonitor LEFT-1 960/254x1080/286+0+0 screen"), 0);
  ASSERT_EQ(run("xrandr --setmonitor RIGHT-1 960/254x1080/286+960+0 none"), 0);
  auto sortedById = [&] {
    auto list = monitors.EnumMonitors();
    std::ranges::sort(list, {}, &platform::Monitor::ID);
    return list;
  };
  ASSERT_TRUE(waitUntil([&] {
    const auto list = sortedById();
    return list.size() == 2 && list[0].ID == "LEFT-1" && list[1].ID == "RIGHT-1";
  })) << "no change seen after " << monitors.generation() - seen << " readings";
  auto list = sortedById();
  EXPECT_EQ(list[0].ID, "LEFT-1");
  EXPECT_EQ(list[0].Full, (Rect{0, 0, 960, 1080}));
  EXPECT_EQ(list[1].ID, "RIGHT-1");
  EXPECT_EQ(list[1].Full, (Rect{960, 0, 1920, 1080}));
  EXPECT_EQ(std::ranges::count_if(list, &platform::Monitor::Primary), 1);

  {
    // A task bar along the bottom: the window manager's work area shrinks on both monitors.
    BottomDock taskBar(40);
    ASSERT_TRUE(taskBar.reserved()) << "the window manager left the root's _NET_WORKAREA at " << taskBar.rootWorkArea();
    ASSERT_TRUE(waitUntil([&] { return monitors.WorkArea() == Rect{0, 0, 1920, 1040}; }))
        << "work area bottom " << monitors.WorkArea().Bottom << ", root's _NET_WORKAREA " << taskBar.rootWorkArea();
    list = sortedById();
    EXPECT_EQ(list[0].Work, (Rect{0, 0, 960, 1040}));
    EXPECT_EQ(list[1].Work, (Rect{960, 0, 1920, 1040}));
  }
  // Without it the work area is the whole screen again.
  ASSERT_TRUE(waitUntil([&] { return monitors.WorkArea() == Rect{0, 0, 1920, 1080}; }));

  ASSERT_EQ(run("xrandr --delmonitor LEFT-1"), 0);
  ASSERT_EQ(run("xrandr --delmonitor RIGHT-1"), 0);
  ASSERT_TRUE(waitUntil([&] {
    const auto now = monitors.EnumMonitors();
    return now.size() == 1 && now[0].Full == Rect{0, 0, 1920, 1080};
  }));
}

TEST_F(X11ShellTest, PointerPosition) {
  auto pointer = X11Pointer::Open();
  ASSERT_TRUE(pointer) << pointer.error().message;
  ASSERT_EQ(run("xdotool mousemove 123 456"), 0);
  EXPECT_EQ((*pointer)->Position(), (platform::Point{123, 456}));
  ASSERT_EQ(run("xdotool mousemove 1919 1079"), 0);
  EXPECT_EQ((*pointer)->Position(), (platform::Point{1919, 1079}));
}

// The device's movement ends the wait whichever window the pointer is over (xdotool's
// relative moves go through the XTest device; its absolute ones are warps, which no device
// made); Wake ends it without movement, also when it came first; a pointer opened to poll
// says it cannot wait.
TEST_F(X11ShellTest, PointerWaitsForMotionUntilItMovesOrIsWoken) {
  ASSERT_EQ(run("xdotool mousemove 200 200"), 0);
  auto pointer = X11Pointer::Open();
  ASSERT_TRUE(pointer) << pointer.error().message;
  X11Pointer& p = **pointer;
  ASSERT_EQ(run("xdotool mousemove_relative 5 5"), 0);
  // What moved before the first wait counts as movement since the last call.
  ASSERT_TRUE(p.WaitForMotion());

  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    EXPECT_TRUE(p.WaitForMotion());
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(returned) << "returned while the pointer rested";
  ASSERT_EQ(run("xdotool mousemove_relative 495 95"), 0);
  waiter.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(p.Position(), (platform::Point{700, 300}));

  p.Wake();
  EXPECT_TRUE(p.WaitForMotion());
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    p.Wake();
  });
  EXPECT_TRUE(p.WaitForMotion());
  waker.join();

  auto polling = X11Pointer::Open(false);
  ASSERT_TRUE(polling) << polling.error().message;
  EXPECT_FALSE((*polling)->WaitForMotion());
}

TEST_F(X11ShellTest, HotkeyCallsOncePerPressWhateverTheLockKeys) {
  std::atomic<int> presses{0};
  auto hotkey = X11Hotkey::Start("Ctrl+Alt+P", [&] { ++presses; });
  ASSERT_TRUE(hotkey) << hotkey.error().message;

  ASSERT_EQ(run("xdotool key ctrl+alt+p"), 0);
  ASSERT_TRUE(waitUntil([&] { return presses == 1; }));
  // Other combinations of the key are not ours.
  ASSERT_EQ(run("xdotool key ctrl+p alt+p ctrl+shift+alt+p"), 0);
  // NumLock and CapsLock on: still the hotkey.
  ASSERT_EQ(run("xdotool key Num_Lock Caps_Lock"), 0);
  ASSERT_EQ(run("xdotool key ctrl+alt+p"), 0);
  ASSERT_TRUE(waitUntil([&] { return presses == 2; })) << presses;
  ASSERT_EQ(run("xdotool key Num_Lock Caps_Lock"), 0);
  // Held down well past the keyboard's repeat delay: one press.
  ASSERT_EQ(run("xdotool keydown ctrl+alt+p sleep 1.2 keyup ctrl+alt+p"), 0);
  ASSERT_TRUE(waitUntil([&] { return presses == 3; })) << presses;
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(presses, 3);

  // Stopped, the combination is free again and nothing more is called.
  hotkey->reset();
  ASSERT_EQ(run("xdotool key ctrl+alt+p"), 0);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(presses, 3);
}

TEST_F(X11ShellTest, HotkeyTakenByAnotherProgramIsRefused) {
  auto first = X11Hotkey::Start("Ctrl+Shift+F5", [] {});
  ASSERT_TRUE(first) << first.error().message;
  // Another connection is another client to the server, as another program would be.
  auto second = X11Hotkey::Start("shift+ctrl+f5", [] {});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "XGrabKey: сочетание уже занято другой программой");
  first->reset();
  auto third = X11Hotkey::Start("Ctrl+Shift+F5", [] {});
  EXPECT_TRUE(third) << third.error().message;
}

TEST_F(X11ShellTest, HotkeyTextErrorsPassThrough) {
  auto hotkey = X11Hotkey::Start("Ctrl+Alt", [] {});
  ASSERT_FALSE(hotkey);
  EXPECT_EQ(hotkey.error().message, "в сочетании \"Ctrl+Alt\" нет основной клавиши");
}

}  // namespace
}  // namespace velmora::linux_platform
