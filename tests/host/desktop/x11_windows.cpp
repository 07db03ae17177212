/*
 * Reads window state from the X server over one display connection, and also sends close requests
 * and pointer motion. Searches walk the root window's client list and filter it by a text property
 * and optionally by process id. Absent properties read as empty, which callers turn into 0, None
 * or no match. The display may be null after construction, so ok() has to hold before any query.
 */
#include "tests/host/desktop/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <thread>

namespace velmora::testing {

namespace {

// The items of a window property of 32-bit format, as longs (Xlib's convention).
std::vector<unsigned long> property(Display* d, Window w, const char* name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  // Reads at most 4096 items. The format check guards the cast below, since Xlib hands out longs
  // only for 32-bit items, even where a long is 64 bits wide.
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* items = reinterpret_cast<unsigned long*>(data);
    out.assign(items, items + count);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

X11Windows::X11Windows() : display_(XOpenDisplay(nullptr)) {}

X11Windows::~X11Windows() {
  if (display_) XCloseDisplay(display_);
}

std::string X11Windows::textProperty(Window window, const char* name, const char* type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  // The length counts 32-bit units, so 1024 reads at most 4096 bytes of text.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False,
                         XInternAtom(display_, type, False), &actualType, &format, &count, &after, &data) == Success &&
      data) {
    out.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  return out;
}

std::string X11Windows::title(Window window) { return textProperty(window, "_NET_WM_NAME", "UTF8_STRING"); }

long X11Windows::pid(Window window) {
  const auto values = property(display_, window, "_NET_WM_PID", XA_CARDINAL);
  return values.empty() ? 0 : static_cast<long>(values.front());
}

std::vector<Window> X11Windows::find(const std::function<bool(Window)>& match, long owner) {
  std::vector<Window> found;
  // Waits until the server has handled this connection's earlier requests, so the list is read
  // after they took effect.
  XSync(display_, False);
  for (const auto w : property(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW)) {
    const auto window = static_cast<Window>(w);
    // A window without _NET_WM_PID has pid 0, so it passes only when no owner is asked for.
    if (match(window) && (owner == 0 || pid(window) == owner)) found.push_back(window);
  }
  return found;
}

std::vector<Window> X11Windows::Find(const std::string& wanted, long owner) {
  return find([&](Window w) { return title(w) == wanted; }, owner);
}

std::vector<Window> X11Windows::FindByRole(const std::string& role, long owner) {
  return find([&](Window w) { return textProperty(w, "WM_WINDOW_ROLE", "STRING") == role; }, owner);
}

Geometry X11Windows::GeometryOf(Window window) {
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(display_, window, &attrs)) return {};
  int x = 0, y = 0;
  Window child = None;
  // Translates the window's own origin, because attrs.x and attrs.y are relative to the parent,
  // which may be the window manager's frame.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attrs.width, attrs.height};
}

Window X11Windows::ActiveWindow() {
  const auto values = property(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return values.empty() ? None : static_cast<Window>(values.front());
}

bool X11Windows::MovePointer(int x, int y) {
  // Screen -1 means the one the pointer is on; CurrentTime is 0 here, a delay of no milliseconds.
  if (!XTestFakeMotionEvent(display_, -1, x, y, CurrentTime)) return false;
  XSync(display_, False);
  return true;
}

bool X11Windows::IsKeptAbove(Window window) {
  const Atom above = XInternAtom(display_, "_NET_WM_STATE_ABOVE", False);
  for (const auto atom : property(display_, window, "_NET_WM_STATE", XA_ATOM))
    if (static_cast<Atom>(atom) == above) return true;
  return false;
}

bool X11Windows::IsShown(Window window) {
  XWindowAttributes attrs{};
  // A mapped window with an unmapped ancestor is not IsViewable and so counts as not shown.
  return XGetWindowAttributes(display_, window, &attrs) && attrs.map_state == IsViewable;
}

void X11Windows::RequestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // a request of a pager or the user
  // Goes to the root window, where the window manager listens; xclient.window names the target.
  // The call returns without waiting for the window to close.
  XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(display_);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so even a zero limit gets one check.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace velmora::testing
