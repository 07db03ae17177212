#pragma once
// The desktop services a host hands to the core: one implementation of each interface,
// owned by the host and living as long as the App that uses them.

#include "platform/autostart.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/monitors.h"
#include "platform/panel_window.h"
#include "platform/shell.h"

namespace velmora::platform {

struct Desktop {
  Dialogs& dialogs;
  Monitors& monitors;
  Clipboard& clipboard;
  Shell& shell;
  Autostart& autostart;
  WindowFinder& windows;
};

}  // namespace velmora::platform
