#pragma once
// The desktop services the page calls directly: the clipboard (the page's own copy and paste,
// requisites and passwords) and the list of monitors.

#include <string>
#include <vector>

#include "core/app/context.h"
#include "core/app/views.h"

namespace velmora {

// Thread contract: bound calls on any thread; a busy clipboard may hold a call for about half
// a second.
class ClipboardOps {
 public:
  explicit ClipboardOps(AppContext& ctx);

  // Puts the text on the clipboard; the clipboard's error as it is.
  Status CopyToClipboard(const std::string& text);
  // The clipboard's text; "" when it holds none or cannot be read.
  std::string ReadClipboard();
  // The monitors of the desktop in the system's order.
  std::vector<platform::Monitor> GetMonitors();

 private:
  AppContext& ctx_;
};

}  // namespace velmora
