#include "core/app/settings.h"

#include <utility>

namespace velmora {

namespace {

// What the panel window and its edge tab are laid out from.
bool placementChanged(const config::Settings& a, const config::Settings& b) {
  return a.MonitorID != b.MonitorID || a.PanelSide != b.PanelSide || a.TabPos != b.TabPos ||
         a.Theme != b.Theme || a.TabOpen != b.TabOpen || a.TabHidden != b.TabHidden;
}

}  // namespace

void to_json(Json& j, const SettingsView& v) {
  j = Json(v.Settings);
  j["autostartActual"] = v.AutostartActual;
  j["calendarYears"] = v.CalendarYears;
  j["currentYearOk"] = v.CurrentYearOK;
  j["provisionalYears"] = v.ProvisionalYears;
  j["dataDir"] = v.DataDir;
  j["monitors"] = Json::array();
  for (const platform::Monitor& m : v.Monitors) j["monitors"].push_back(m);
  j["updates"] = UpdateChannelName(v.Updates);
}

SettingsOps::SettingsOps(AppContext& ctx, PanelOps& panel, HotkeyControl& hotkey, CalendarOps& calendar,
                         std::function<void()> startCalendarUpdate, UpdateSource* updates,
                         UpdateChannel channel, std::string running)
    : ctx_(ctx),
      panel_(panel),
      hotkey_(hotkey),
      calendar_(calendar),
      startCalendarUpdate_(std::move(startCalendarUpdate)),
      updates_(updates),
      channel_(channel),
      running_(std::move(running)) {}

SettingsView SettingsOps::GetSettings() {
  SettingsView view;
  view.Settings = ctx_.settings();
  view.AutostartActual = ctx_.desktop.autostart.IsOn();
  CalendarView calendar = calendar_.CalendarInfo();
  view.CalendarYears = std::move(calendar.Years);
  view.CurrentYearOK = calendar.CurrentYearOK;
  view.ProvisionalYears = std::move(calendar.ProvisionalYears);
  view.DataDir = ctx_.paths.DataDir();
  view.Monitors = ctx_.desktop.monitors.EnumMonitors();
  view.Updates = channel_;
  return view;
}

Status SettingsOps::SaveSettings(config::Settings settings) {
  // PanelSide and TabOrder pass as they are: the window reads every side but "left" as the
  // right one, and the next load repairs the order.
  config::RepairChoices(settings);
  std::lock_guard save(saveMu_);
  config::Settings old;
  const config::Config record =
      ctx_.changeSettings([&](config::Settings& held) { old = std::exchange(held, settings); });
  // A failed write leaves the new settings in use for this run, applied to nothing.
  VELMORA_TRY(write(record));

  if (settings.Hotkey != old.Hotkey) hotkey_.applyHotkey(settings.Hotkey);
  panel_.setEdgeEnabled(settings.EdgeShow);
  // Judged against the entry itself, so saving also restores one removed outside the program.
  platform::Autostart& autostart = ctx_.desktop.autostart;
  if (autostart.IsOn() != settings.Autostart) {
    if (auto st = autostart.Set(settings.Autostart); !st) return Fail(st.error().wrap("автозапуск"));
  }
  if (settings.CalendarAutoUpdate && !old.CalendarAutoUpdate && startCalendarUpdate_) startCalendarUpdate_();
  if (placementChanged(old, settings)) panel_.applyPlacement();
  return Ok();
}

Status SettingsOps::SetTabOrder(const std::vector<std::string>& keys) {
  std::lock_guard save(saveMu_);
  return write(ctx_.changeSettings([&](config::Settings& held) { held.TabOrder = keys; }));
}

Result<UpdateInfo> SettingsOps::CheckUpdate() {
  if (channel_ == UpdateChannel::packages) return Fail(std::string(kUpdatesFromPackages));
  return CheckForUpdate(updates_, running_);
}

std::vector<platform::Monitor> SettingsOps::GetMonitors() { return ctx_.desktop.monitors.EnumMonitors(); }

Status SettingsOps::write(const config::Config& record) {
  return config::Save(ctx_.paths.ConfigFile(), record);
}

}  // namespace velmora
