#include "platform/linux/x11_monitors.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "core/shell/monitor_list.h"

// Last: Xlib's macros ("Status", "None") would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#undef Status

namespace velmora::linux_platform {

namespace {

// A CARDINAL[] property of the root window, or nothing.
std::optional<std::vector<long>> cardinals(Display* d, ::Window root, ::Atom property) {
  ::Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, root, property, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
      Success)
    return std::nullopt;
  std::optional<std::vector<long>> out;
  // Format-32 data arrive as longs, whatever the size of long.
  if (data && type == XA_CARDINAL && format == 32) {
    const auto* values = reinterpret_cast<const long*>(data);
    out.emplace(values, values + count);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

Result<std::unique_ptr<X11Monitors>> X11Monitors::Open() {
  auto connection = X11Connection::Open();
  if (!connection) return Fail(connection.error());
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return Fail("eventfd не создан");
  return std::unique_ptr<X11Monitors>(new X11Monitors(std::move(*connection), wake));
}

X11Monitors::X11Monitors(std::unique_ptr<X11Connection> connection, int wakeFd)
    : x_(std::move(connection)), wakeFd_(wakeFd) {
  Display* d = x_->display();
  int errors = 0;
  if (XRRQueryExtension(d, &randrEvents_, &errors)) {
    XRRSelectInput(d, x_->root(), RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    randrEvents_ = -1;
  }
  workAreaAtom_ = XInternAtom(d, "_NET_WORKAREA", False);
  currentDesktopAtom_ = XInternAtom(d, "_NET_CURRENT_DESKTOP", False);
  // Root properties tell of the window manager's work area; the root's own size of the screen.
  XSelectInput(d, x_->root(), PropertyChangeMask | StructureNotifyMask);
  refresh();
  thread_ = std::thread([this] { run(); });
}

X11Monitors::~X11Monitors() {
  const std::uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
  thread_.join();
  close(wakeFd_);
}

std::vector<platform::Monitor> X11Monitors::EnumMonitors() {
  std::lock_guard lock(mu_);
  return monitors_;
}

platform::Rect X11Monitors::WorkArea() {
  std::lock_guard lock(mu_);
  return workArea_;
}

void X11Monitors::refresh() {
  Display* d = x_->display();
  const ::Window root = x_->root();
  const int screen = DefaultScreen(d);
  platform::Rect work{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
  const auto desktop = cardinals(d, root, currentDesktopAtom_);
  const auto areas = cardinals(d, root, workAreaAtom_);
  const std::size_t index = desktop && !desktop->empty() ? static_cast<std::size_t>((*desktop)[0]) : 0;
  if (areas && areas->size() >= 4 * (index + 1)) {
    const long* a = areas->data() + 4 * index;
    work = {static_cast<std::int32_t>(a[0]), static_cast<std::int32_t>(a[1]), static_cast<std::int32_t>(a[0] + a[2]),
            static_cast<std::int32_t>(a[1] + a[3])};
  }

  std::vector<platform::Monitor> monitors;
  if (randrEvents_ >= 0) {
    int count = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(d, root, True, &count)) {
      // Monitors set up by hand (xrandr --setmonitor) carry no primary flag: the one showing
      // the primary output is then the primary monitor.
      const RROutput primaryOutput = XRRGetOutputPrimary(d, root);
      const bool flagged = std::any_of(info, info + count, [](const XRRMonitorInfo& m) { return m.primary != 0; });
      for (int i = 0; i < count; ++i) {
        platform::Monitor m;
        if (char* name = XGetAtomName(d, info[i].name)) {
          m.ID = name;
          XFree(name);
        }
        m.Primary = flagged ? info[i].primary != 0
                            : primaryOutput != None && std::find(info[i].outputs, info[i].outputs + info[i].noutput,
                                                                 primaryOutput) != info[i].outputs + info[i].noutput;
        m.Full = {info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
        m.Work = shell::WorkOnMonitor(work, m.Full);
        monitors.push_back(std::move(m));
      }
      XRRFreeMonitors(info);
    }
  }
  shell::EnsurePrimary(monitors);
  shell::LabelMonitors(monitors);
  {
    std::lock_guard lock(mu_);
    monitors_ = std::move(monitors);
    workArea_ = work;
  }
  generation_.fetch_add(1);
}

void X11Monitors::run() {
  Display* d = x_->display();
  for (;;) {
    bool changed = false;
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (randrEvents_ >= 0 && event.type == randrEvents_ + RRScreenChangeNotify) {
        XRRUpdateConfiguration(&event);
        changed = true;
      } else if (randrEvents_ >= 0 && event.type == randrEvents_ + RRNotify) {
        changed = true;
      } else if (event.type == ConfigureNotify) {
        changed = true;
      } else if (event.type == PropertyNotify) {
        const ::Atom atom = event.xproperty.atom;
        if (atom == workAreaAtom_ || atom == currentDesktopAtom_) changed = true;
      }
    }
    // The refresh's round trips may read further events into Xlib's queue, where poll() cannot
    // see them: look at the queue again before waiting on the socket.
    if (changed) {
      refresh();
      continue;
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & POLLIN) return;
    // A closed connection: the list stays as it was.
    if (fds[0].revents & (POLLHUP | POLLERR)) return;
  }
}

}  // namespace velmora::linux_platform
