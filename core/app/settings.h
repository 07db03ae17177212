#pragma once
// The settings tab: the settings with a few live facts of the machine, saving them (the one
// place where a change of the settings is applied to the running program), the tab order,
// the monitors, and the update check.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/calendar_ops.h"
#include "core/app/context.h"
#include "core/app/hotkey.h"
#include "core/app/panel.h"
#include "core/app/update.h"
#include "core/app/views.h"
#include "core/config/config.h"
#include "core/ports/monitors.h"

namespace velmora {

// The settings in use (every key of Settings at the top level) and the facts of the machine.
struct SettingsView {
  config::Settings Settings;
  bool AutostartActual = false;             // "autostartActual": the autostart entry exists now
  std::vector<int> CalendarYears;           // "calendarYears"
  bool CurrentYearOK = false;               // "currentYearOk"
  std::vector<int> ProvisionalYears;        // "provisionalYears": this year and the next without data
  std::string DataDir;                      // "dataDir"
  std::vector<platform::Monitor> Monitors;  // "monitors"
  UpdateChannel Updates = UpdateChannel::none;  // "updates": "service", "packages" or "none"
};
void to_json(Json& j, const SettingsView& v);

// Thread contract: bound calls on any thread. Saves are serialised by the part's save lock
// (see AppContext for its place in the lock order). CheckUpdate blocks on the network.
class SettingsOps {
 public:
  // startCalendarUpdate starts the background calendar refresh; updates is the update
  // service (nullptr: none) and channel where updates come from; running is the version of
  // this program.
  SettingsOps(AppContext& ctx, PanelOps& panel, HotkeyControl& hotkey, CalendarOps& calendar,
              std::function<void()> startCalendarUpdate, UpdateSource* updates,
              UpdateChannel channel = UpdateChannel::service, std::string running = VELMORA_VERSION);

  // The settings in use with the facts of the machine; never fails.
  SettingsView GetSettings();
  // Repairs the choices (tab opening, tab position, theme), puts the settings in use and
  // writes config.json (its error is returned, nothing then applied); then applies, in this
  // order: a changed hotkey, the edge watcher's switch, the autostart entry when it differs
  // from the setting ("автозапуск: ..." on failure, and nothing further is applied), the
  // calendar refresh when it was just switched on, and the placement when the monitor, side,
  // tab position, theme, tab opening or hidden tab changed. No event.
  Status SaveSettings(config::Settings settings);
  // Stores the tab order as given and writes config.json. No event.
  Status SetTabOrder(const std::vector<std::string>& keys);
  // Asks the update service whether a version newer than this one exists; a program updated
  // with the system's packages answers kUpdatesFromPackages instead.
  Result<UpdateInfo> CheckUpdate();
  // The monitors of the desktop in the system's order (the panel's monitor is chosen among
  // them).
  std::vector<platform::Monitor> GetMonitors();

 private:
  Status write(const config::Config& record);

  AppContext& ctx_;
  PanelOps& panel_;
  HotkeyControl& hotkey_;
  CalendarOps& calendar_;
  std::function<void()> startCalendarUpdate_;
  UpdateSource* updates_;
  const UpdateChannel channel_;
  const std::string running_;
  std::mutex saveMu_;  // serialises SaveSettings and SetTabOrder from the change to the last step
};

}  // namespace velmora
