#include "platform/linux/x11_connection.h"

#include <mutex>
#include <unordered_map>

// Xlib's internal header (for the per-connection error hook) defines min and max as macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#undef min
#undef max
#undef Status

namespace velmora::linux_platform {

namespace {

// Xlib calls the error hook with the display alone, so the first error of each of our
// connections is kept here by display.
std::mutex errorsMu;
std::unordered_map<Display*, int>& firstErrors() {
  static std::unordered_map<Display*, int> errors;
  return errors;
}

Bool keepError(Display* display, XErrorEvent* event, xError*) {
  std::lock_guard lock(errorsMu);
  auto it = firstErrors().find(display);
  if (it != firstErrors().end() && it->second == Success) it->second = event->error_code;
  return False;  // handled: not passed to the process-wide handler
}

}  // namespace

Result<std::unique_ptr<X11Connection>> X11Connection::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return Fail("нет соединения с дисплеем X");
  return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display) : display_(display) {
  {
    std::lock_guard lock(errorsMu);
    firstErrors()[display_] = Success;
  }
  // Every error code, core and extension alike, is kept rather than reported.
  for (int code = 1; code < 256; ++code) XESetWireToError(display_, code, keepError);
}

X11Connection::~X11Connection() {
  {
    std::lock_guard lock(errorsMu);
    firstErrors().erase(display_);
  }
  XCloseDisplay(display_);
}

unsigned long X11Connection::root() const { return DefaultRootWindow(display_); }

int X11Connection::syncAndTakeError() {
  XSync(display_, False);
  std::lock_guard lock(errorsMu);
  int& error = firstErrors()[display_];
  const int first = error;
  error = Success;
  return first;
}

}  // namespace velmora::linux_platform
