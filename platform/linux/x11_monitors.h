#pragma once
// The monitors of the X desktop (RandR monitors: outputs, or what `xrandr --setmonitor`
// made of them) and their work areas (the window manager's _NET_WORKAREA on each monitor).
//
// The edge watcher asks for the work area every 50 ms, so the list is not read from the
// server on each question: a thread of its own, on a connection of its own, reads it once
// and again whenever the server reports a change of monitors, screen size, current desktop
// or work area.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/result.h"
#include "core/ports/monitors.h"
#include "platform/linux/x11_connection.h"

namespace velmora::linux_platform {

// Thread contract: EnumMonitors and WorkArea from any thread; they copy the current list
// under a lock and never ask the server. Open and the destructor on the owner's thread.
class X11Monitors final : public platform::Monitors {
 public:
  // Connects to $DISPLAY, reads the list and starts the thread that keeps it current. Fails
  // when the display cannot be opened.
  static Result<std::unique_ptr<X11Monitors>> Open();
  ~X11Monitors() override;  // stops the thread
  X11Monitors(const X11Monitors&) = delete;
  X11Monitors& operator=(const X11Monitors&) = delete;

  // Every active monitor in RandR's order, labelled, the first one primary when RandR names
  // none; ids are the monitors' names ("HDMI-1"). Empty without RandR monitors.
  std::vector<platform::Monitor> EnumMonitors() override;
  // The current desktop's work area, or the whole screen when the window manager gives none.
  platform::Rect WorkArea() override;
  // How many times the list has been read; a test waits on it to see a change arrive.
  [[nodiscard]] std::uint64_t generation() const { return generation_.load(); }

 private:
  X11Monitors(std::unique_ptr<X11Connection> connection, int wakeFd);
  void refresh();
  void run();

  std::unique_ptr<X11Connection> x_;  // the thread's own, after Open
  int wakeFd_;
  int randrEvents_ = 0;
  unsigned long workAreaAtom_ = 0;  // X atoms
  unsigned long currentDesktopAtom_ = 0;
  std::mutex mu_;  // guards the two fields below
  std::vector<platform::Monitor> monitors_;
  platform::Rect workArea_;
  std::atomic<std::uint64_t> generation_{0};
  std::thread thread_;
};

}  // namespace velmora::linux_platform
