/*
 * Hands out copies of the shared configuration and reloads it from disk, passing the new settings
 * on to the panel and the hotkey.
 */
#include "core/app/config_ops.h"

namespace velmora {

ConfigOps::ConfigOps(AppContext& ctx, PanelOps& panel, HotkeyControl& hotkey)
    : ctx_(ctx), panel_(panel), hotkey_(hotkey) {}

config::Config ConfigOps::GetConfig() { return ctx_.config(); }

Result<config::Config> ConfigOps::ReloadConfig() {
  config::Loaded loaded = config::Load(ctx_.paths.ConfigFile(), ctx_.paths.Home());
  if (!loaded.status) return Fail(loaded.status.error().wrap("config.json"));
  // Stored only after the load succeeded; setConfig has released mu by the time the panel and
  // hotkey are called.
  ctx_.setConfig(loaded.config);
  panel_.setEdgeEnabled(loaded.config.Settings.EdgeShow);
  hotkey_.applyHotkey(loaded.config.Settings.Hotkey);
  return loaded.config;
}

Status ConfigOps::OpenConfigFile() { return ctx_.desktop.shell.Open(ctx_.paths.ConfigFile()); }

}  // namespace velmora
