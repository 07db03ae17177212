#pragma once
// The App: the one object of the core the page talks to. It owns the shared context and one
// part per domain (profiles, configuration, launcher, templates, tracks, reminders, calendar,
// journal, documents and notes, requisites, vault, clipboard, panel, notifications),
// calls them by name through the operation table, and runs the threads of its own life: the
// window set-up, the scheduler and the background calendar refresh, and holds the hotkey.
//
// Adding a domain part:
//   1. core/app/<domain>.{h,cpp}: a class <Domain>Ops built on AppContext& (and on the other
//      parts it needs, e.g. Notifications&), one public method per bound operation, named as
//      the operation, taking the operation's arguments as value or const-reference parameters
//      (std::int64_t, int, bool, std::string, record types with FromJson) and returning
//      Result<T>, Status, T or void. It sends its own events through ctx.emit, after the change
//      and with no lock held.
//   2. A member of that class in App (below, in the order of construction it needs).
//   3. In catalogue.cpp, the rows of its operations: replace each {"Name"} placeholder by
//      {"Name", Bind(part_, &<Domain>Ops::Name)}.
//   4. The .cpp file in core/app/CMakeLists.txt; tests in tests/core/app with AppFixture.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/app/backup.h"
#include "core/app/binding.h"
#include "core/app/bridge.h"
#include "core/app/calendar_ops.h"
#include "core/app/checks.h"
#include "core/app/clipboard_ops.h"
#include "core/app/config_ops.h"
#include "core/app/context.h"
#include "core/app/documents.h"
#include "core/app/hotkey.h"
#include "core/app/journal.h"
#include "core/app/launcher.h"
#include "core/app/notes.h"
#include "core/app/notifications.h"
#include "core/app/panel.h"
#include "core/app/profiles.h"
#include "core/app/reminders.h"
#include "core/app/requisites.h"
#include "core/app/scheduler.h"
#include "core/app/screening_ops.h"
#include "core/app/settings.h"
#include "core/app/template_ops.h"
#include "core/app/tracks.h"
#include "core/app/update.h"
#include "core/app/vault.h"
#include "core/ports/pointer.h"
#include "core/shell/edge_watcher.h"

namespace velmora {

// How long the App's own threads wait; tests shorten them.
struct AppTiming {
  std::chrono::milliseconds schedulerInterval{30000};
  std::chrono::milliseconds windowTimeout{10000};
  std::chrono::milliseconds windowPoll{50};
  // How long a password copied from the vault stays on the clipboard.
  std::chrono::milliseconds secretClipboard{30000};
  shell::EdgeTiming edge{};
  // The day's backup waits this long after start, off the page's first load.
  std::chrono::milliseconds dailyTaskDelay{60000};
};

// The run's timing: the defaults, with the keeping time of a copied password from the
// environment when it holds a whole number of milliseconds.
AppTiming AppTimingFor(const paths::Environment& env);

// What start-up hands to the App. Everything referenced must outlive it.
struct AppDeps {
  config::Config config;
  Store& store;
  Calendar& calendar;
  const paths::Paths& paths;
  platform::Desktop desktop;
  const Clock& clock;
  AppTiming timing;
  UpdateSource* updates = nullptr;  // the update service; none: CheckUpdate says it is not set
  // The pointer the edge watcher reads; none: no edge watcher (browser mode).
  platform::Pointer* pointer = nullptr;
  // Where updates come from, for the settings tab (see UpdateOptionsFromEnv).
  UpdateChannel updateChannel = UpdateChannel::none;
};

// Thread contract: Call and the parts' operations may run on any thread, many at once.
// Attach, Start and Shutdown are called by the host's controlling thread.
class App final : public OperationTable {
 public:
  // Takes the current profile from the store (loadCurrentProfile). Starts no thread.
  explicit App(AppDeps deps);
  ~App() override;  // Shutdown
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Result<std::string> Call(std::string_view op, const Json& args) override;
  [[nodiscard]] std::vector<std::string> OperationNames() const override;

  // The host hands over its event receiver (nullptr takes it back); events sent before are
  // dropped.
  void Attach(EventSink* sink);
  // The quit action: what ends the program (QuitApp, the tray's exit).
  void SetQuitAction(std::function<void()> quit);
  // Starts the window set-up on a thread of its own and returns at once: find the panel
  // window, place it, collapse it to its edge tab (the host hands the tab over before), start
  // the edge watcher, register the hotkey of the settings, refresh the calendar when the
  // settings ask for it, and start the scheduler (its first pass at once). The host hands over
  // the hotkey registrar before.
  void Start();
  // Stops the App's threads and waits for them: the window set-up, the edge watcher, the
  // hotkey registration, the scheduler, the calendar refresh; then locks the vault, wiping its
  // key from memory. Safe more than once. The host
  // then takes its edge tab back and closes the store.
  void Shutdown();
  // Starts the background calendar refresh unless one is already running.
  void startCalendarUpdate();

  // The parts, for the hosts and the desktop modules that call back into them.
  AppContext& context() { return ctx_; }
  PanelOps& panel() { return panel_; }
  Notifications& notifications() { return notifs_; }
  Scheduler& scheduler() { return scheduler_; }
  // The hotkey registration: the host hands over the desktop shell's registrar here.
  HotkeyControl& hotkey() { return hotkey_; }
  // The "/tplfile/" server of both hosts' asset routers (host::TemplateServerOf).
  TemplateOps& templates() { return templates_; }
  // The vault, which the desktop session's lock locks too.
  VaultOps& vault() { return vault_; }
  // The edge watcher, or nullptr without a pointer to watch.
  shell::EdgeWatcher* edgeWatcher() { return edge_.get(); }

 private:
  struct Operation {
    Operation(std::string_view n, OperationFn f = {}) : name(n), call(std::move(f)) {}
    std::string_view name;
    OperationFn call;  // empty: not bound yet
  };

  std::vector<Operation> catalogue();
  void windowSetup(std::stop_token stop);

  const AppTiming timing_;
  AppContext ctx_;
  PanelOps panel_;
  Notifications notifs_;
  ProfileOps profiles_;
  TrackOps tracks_;
  ReminderOps reminders_;
  CalendarOps calendarOps_;
  JournalOps journal_;
  HotkeyControl hotkey_;
  ConfigOps configOps_;
  LauncherOps launcher_;
  TemplateOps templates_;
  ClipboardOps clipboard_;
  DocOps docs_;
  NoteOps notes_;
  RequisiteOps requisites_;
  VaultOps vault_;
  BackupOps backup_;  // before the scheduler, whose daily task it runs
  Scheduler scheduler_;
  CheckOps checks_;
  ScreeningOps screening_;  // after backup_: it reads the lists a restore left in place
  SettingsOps settings_;
  std::unique_ptr<shell::EdgeWatcher> edge_;  // set once in the constructor

  std::vector<Operation> operations_;
  std::unordered_map<std::string_view, const Operation*> byName_;

  std::mutex threadsMu_;  // guards the fields below; taken with no other lock held
  std::jthread setup_;
  std::jthread calendarUpdate_;
  bool shuttingDown_ = false;
  std::atomic<bool> calendarUpdating_{false};
};

}  // namespace velmora
