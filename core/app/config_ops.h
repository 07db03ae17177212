#pragma once
// The configuration file as the profile bar offers it: the record in use, re-reading the file
// after the user edited it by hand, and opening it in an editor.

#include "core/app/context.h"
#include "core/app/hotkey.h"
#include "core/app/panel.h"

namespace velmora {

// Thread contract: bound calls on any thread.
class ConfigOps {
 public:
  ConfigOps(AppContext& ctx, PanelOps& panel, HotkeyControl& hotkey);

  // The configuration record in use.
  config::Config GetConfig();
  // Reads config.json again; a file that cannot be read or decoded leaves the record in use
  // (and the hotkey) untouched and fails with "config.json: " and the reason. Otherwise the
  // new record is used, edge showing follows its EdgeShow and its hotkey is registered anew;
  // placement, the edge tab and autostart stay as they are. No event.
  Result<config::Config> ReloadConfig();
  // Opens config.json with the desktop's handler.
  Status OpenConfigFile();

 private:
  AppContext& ctx_;
  PanelOps& panel_;
  HotkeyControl& hotkey_;
};

}  // namespace velmora
