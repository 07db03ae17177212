#pragma once
// What a user sees of the desktop, read from the X server: the managed top-level windows
// with their titles and owners, whether they are shown, and the close request a user makes.

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace velmora::testing {

// A window's place on the screen: its client area in root coordinates.
struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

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
  // The same by the window's role (WM_WINDOW_ROLE) instead of its title.
  std::vector<Window> FindByRole(const std::string& role, long pid = 0);
  // Whether the window is mapped and viewable.
  bool IsShown(Window window);
  // Where the window's client area is on the screen.
  Geometry GeometryOf(Window window);
  // The window manager's active (focused) window; None when there is none.
  Window ActiveWindow();
  // Whether the window manager keeps the window above others (_NET_WM_STATE_ABOVE).
  bool IsKeptAbove(Window window);
  // The window manager's close request (what Alt+F4 or the close button sends).
  void RequestClose(Window window);
  // Moves the pointer to the screen point as the mouse would (through the XTest device, so
  // that the movement is the device's, as the program's edge watcher listens for it); false
  // when the server refused. Unlike a warp (what `xdotool mousemove` does).
  bool MovePointer(int x, int y);

 private:
  std::string title(Window window);
  std::string textProperty(Window window, const char* name, const char* type);
  std::vector<Window> find(const std::function<bool(Window)>& match, long pid);
  long pid(Window window);
  Display* display_ = nullptr;
};

// Polls `done` every 20 ms until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace velmora::testing
