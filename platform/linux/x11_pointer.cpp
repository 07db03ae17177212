#include "platform/linux/x11_pointer.h"

#include <X11/Xlib.h>
#undef Status

namespace velmora::linux_platform {

Result<std::unique_ptr<X11Pointer>> X11Pointer::Open() {
  auto connection = X11Connection::Open();
  if (!connection) return Fail(connection.error());
  return std::unique_ptr<X11Pointer>(new X11Pointer(std::move(*connection)));
}

std::optional<platform::Point> X11Pointer::Position() {
  ::Window root = None, child = None;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(x_->display(), x_->root(), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
    return std::nullopt;
  return platform::Point{rootX, rootY};
}

}  // namespace velmora::linux_platform
