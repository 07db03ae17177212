#pragma once
// What a user sees of the desktop, read from the X server: the managed top-level windows
// with their titles and owners, whether they are shown, and the close request a user makes.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace velmora::testing {

class X11Windows {
 public:
  X11Windows();  // opens $DISPLAY; ok() tells whether that worked
  ~X11Windows();
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  [[nodiscard]] bool ok() const { return display_ != nullptr; }

  // The windows the window manager lists as clients (shown ones; a hidden GTK window is
  // withdrawn and not listed) whose title is `title`; of process `pid` only, unless 0.
  std::vector<Window> Find(const std::string& title, long pid = 0);
  // Whether the window is mapped and viewable.
  bool IsShown(Window window);
  // The window manager's close request (what Alt+F4 or the close button sends).
  void RequestClose(Window window);

 private:
  std::string title(Window window);
  long pid(Window window);
  Display* display_ = nullptr;
};

// Polls `done` every 20 ms until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace velmora::testing
