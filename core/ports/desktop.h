#pragma once
// The desktop services a host hands to the core: one implementation of each interface,
// owned by the host and living as long as the App that uses them.

#include "core/ports/autostart.h"
#include "core/ports/clipboard.h"
#include "core/ports/dialogs.h"
#include "core/ports/monitors.h"
#include "core/ports/panel_window.h"
#include "core/ports/shell.h"
#include "core/ports/user_folders.h"

namespace velmora::platform {

struct Desktop {
  Dialogs& dialogs;
  Monitors& monitors;
  Clipboard& clipboard;
  Shell& shell;
  Autostart& autostart;
  WindowFinder& windows;
  UserFolders& folders;
};

}  // namespace velmora::platform
