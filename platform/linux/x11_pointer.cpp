#include "platform/linux/x11_pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#undef Status

namespace velmora::linux_platform {

namespace {

// Asks for raw motion events of every pointer on the root window; false when the display
// has no X Input 2 or refuses.
bool selectRawMotion(X11Connection& x) {
  Display* display = x.display();
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) return false;
  // Raw events of master devices come only to clients of version 2.1 and later.
  int major = 2, minor = 2;
  if (XIQueryVersion(display, &major, &minor) != Success) return false;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawMotion);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display, x.root(), &mask, 1);
  return x.syncAndTakeError() == Success;
}

}  // namespace

Result<std::unique_ptr<X11Pointer>> X11Pointer::Open(bool reportMotion) {
  auto connection = X11Connection::Open();
  if (!connection) return Fail(connection.error());
  const bool motion = reportMotion && selectRawMotion(**connection);
  const int wakeFd = motion ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
  return std::unique_ptr<X11Pointer>(new X11Pointer(std::move(*connection), motion && wakeFd >= 0, wakeFd));
}

X11Pointer::X11Pointer(std::unique_ptr<X11Connection> x, bool motion, int wakeFd)
    : x_(std::move(x)), motion_(motion), wakeFd_(wakeFd) {}

X11Pointer::~X11Pointer() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::optional<platform::Point> X11Pointer::Position() {
  ::Window root = None, child = None;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(x_->display(), x_->root(), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
    return std::nullopt;
  return platform::Point{rootX, rootY};
}

bool X11Pointer::drainEvents() {
  Display* display = x_->display();
  bool moved = false;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    // Raw events carry no data worth fetching: that one came is enough.
    if (event.type == GenericEvent) moved = true;
  }
  return moved;
}

bool X11Pointer::WaitForMotion() {
  if (!motion_) return false;
  for (;;) {
    if (drainEvents()) return true;
    pollfd fds[2] = {{ConnectionNumber(x_->display()), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      (void)!::read(wakeFd_, &count, sizeof count);
      return true;
    }
    // A closed or broken connection: polling from now on costs no more than before.
    if (fds[0].revents & (POLLERR | POLLHUP)) return false;
  }
}

void X11Pointer::Wake() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof one);
}

}  // namespace velmora::linux_platform
