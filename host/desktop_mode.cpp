#include "host/desktop_mode.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "core/app/app.h"
#include "core/logging/logging.h"
#include "host/common/asset_router.h"
#include "host/common/tray_menu.h"
#include "host/common/worker_pool.h"
#include "host/gtk/display.h"
#include "host/gtk/gtk_dialogs.h"
#include "host/gtk/gtk_edge_tab.h"
#include "host/gtk/gtk_panel_window.h"
#include "host/gtk/gtk_tray.h"
#include "host/gtk/main_thread.h"
#include "host/gtk/page_fonts.h"
#include "host/gtk/panel_host.h"
#include "host/gtk/webkit_tuning.h"
#include "platform/headless/headless.h"
#include "platform/linux/autostart.h"
#include "platform/linux/clipboard_gtk.h"
#include "platform/linux/desktop_folder.h"
#include "platform/linux/icon_file.h"
#include "platform/linux/linux_shell.h"
#include "platform/linux/runtime_dir.h"
#include "platform/linux/session_lock.h"
#include "platform/linux/x11_hotkey.h"
#include "platform/linux/x11_monitors.h"
#include "platform/linux/x11_pointer.h"

namespace velmora::host {

namespace {

using namespace std::chrono_literals;

// The App is built before the window (the window's page needs the App's operations), and
// its set-up polls for the window: this finder answers once the window exists.
class LateWindowFinder final : public platform::WindowFinder {
 public:
  std::unique_ptr<platform::PanelWindow> Find(std::string_view title) override {
    std::lock_guard lock(mu_);
    return finder_ ? finder_->Find(title) : nullptr;
  }
  void Set(std::unique_ptr<gtk::GtkWindowFinder> finder) {
    std::lock_guard lock(mu_);
    finder_ = std::move(finder);
  }

 private:
  std::mutex mu_;
  std::unique_ptr<gtk::GtkWindowFinder> finder_;
};

// The App's hotkey as an X grab: one combination at a time, on a thread of its own.
class X11HotkeyRegistrar final : public HotkeyRegistrar {
 public:
  Status Register(const std::string& text, std::function<void()> onPress) override {
    auto started = linux_platform::X11Hotkey::Start(text, std::move(onPress));
    if (!started) return Fail(started.error());
    hotkey_ = std::move(*started);
    return Ok();
  }
  // Lets the combination go and waits for the hotkey's thread to end.
  void Unregister() override { hotkey_.reset(); }

 private:
  std::unique_ptr<linux_platform::X11Hotkey> hotkey_;
};

long long epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

gboolean quitOnSignal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

// The tray icon, or none when its image cannot be written (said on the standard error
// stream, as the tray's own failures are).
std::unique_ptr<gtk::GtkTray> startTray(const EmbeddedTree& assets, App& app, WorkerPool& actions) {
  const auto icon = assets.find("icon.png");
  auto runtime = linux_platform::UserRuntimeDir();
  if (!icon || !runtime) {
    std::fprintf(stderr, "systray error: unable to write icon data to temp file: %s\n",
                 runtime ? "icon.png" : runtime.error().message.c_str());
    return nullptr;
  }
  auto path = linux_platform::EnsureIconFile(*runtime, *icon);
  if (!path) {
    std::fprintf(stderr, "systray error: unable to write icon data to temp file: %s\n", path.error().message.c_str());
    return nullptr;
  }
  return std::make_unique<gtk::GtkTray>(*path, TrayMenu(app), actions);
}

}  // namespace

std::unique_ptr<SingleInstanceLock> TakeSingleInstance() {
  auto runtime = linux_platform::UserRuntimeDir();
  // Without a private runtime folder there is no lock to take: this copy runs.
  if (!runtime) return std::make_unique<linux_platform::SingleInstanceLock>("");
  auto lock = std::make_unique<linux_platform::SingleInstanceLock>(*runtime);
  if (!lock->AnotherInstanceRuns()) return lock;
  linux_platform::SignalShowPanel(*runtime);
  if (gtk::OpenDisplay())
    gtk::ShowMessageBox("Velmora", "Velmora уже запущена.");
  else
    std::fputs("Velmora уже запущена.\n", stderr);
  return nullptr;
}

void ShowStartupRefusal(const std::string& text) {
  if (gtk::OpenDisplay()) gtk::ShowMessageBox("Velmora", text);
}

int RunDesktopMode(Startup& startup, const Options& options) {
  gtk::SetWebKitEnvironment(/*light=*/true);
  // Which fonts the machine has is asked of fontconfig while GTK starts: its first question
  // loads fontconfig's configuration, milliseconds the window need not wait for.
  auto fonts = std::async(std::launch::async, [] { return gtk::PageFontStyleSheet(gtk::FontFamilyInstalled); });
  auto assets = FrontendAssets();
  if (!assets) {
    logging::Errorf("frontend assets: {}", assets.error().message);
    return 1;
  }
  if (!gtk::OpenDisplay()) {
    // The data folder is still brought up to date, as by any start.
    if (!startup.OpenData()) return 1;
    const char* display = std::getenv("DISPLAY");
    logging::Errorf("нет дисплея: окно открыть не удалось (DISPLAY={}); без окна запускайте velmora --serve",
                    display && *display ? display : "не задан");
    return 1;
  }

  // The web view first: WebKit starts its processes and asks for the page while the store and
  // calendar open here; the page's requests wait for the main loop, which runs once the App
  // serves them. The host goes first at shutdown (below), while the App its calls use exists.
  linux_platform::LinuxShell shell;
  gtk::PanelHostOptions hostOptions;
  hostOptions.automation = options.automation;
  hostOptions.developerExtras = std::getenv("VELMORA_DEVTOOLS") != nullptr;
  hostOptions.openExternal = [&shell](const std::string& uri) {
    if (auto opened = shell.Open(uri); !opened) logging::Errorf("{}", opened.error().message);
  };
  hostOptions.fontStyleSheet = fonts.get();
  auto host = std::make_unique<gtk::PanelHost>(hostOptions);
  if (!startup.OpenData()) return 1;

  gtk::GtkDialogs dialogs([window = host->window()] { return window; });
  // The shell's own X connections; without them the panel is placed as on one 1920 × 1080
  // screen and only the tab, the hotkey, the tray and the show signal bring it up.
  std::unique_ptr<platform::Monitors> monitors;
  if (auto opened = linux_platform::X11Monitors::Open()) {
    monitors = std::move(*opened);
  } else {
    logging::Errorf("мониторы: {}", opened.error().message);
    monitors = std::make_unique<platform::HeadlessMonitors>();
  }
  std::unique_ptr<linux_platform::X11Pointer> pointer;
  if (auto opened = linux_platform::X11Pointer::Open(!startup.environment().edgePolling)) {
    pointer = std::move(*opened);
  } else {
    logging::Errorf("указатель: {}", opened.error().message);
  }
  linux_platform::ClipboardGtk clipboard;
  auto autostart = linux_platform::XdgAutostart::ForCurrentUser();
  LateWindowFinder windows;
  X11HotkeyRegistrar hotkeys;  // outlives the App, which lets the combination go at shutdown
  linux_platform::XdgUserFolders folders(startup.environment().home, startup.environment().xdgConfigHome);
  const UpdateOptions updateOptions = UpdateOptionsFromEnv(startup.environment());
  const auto updates = NewUpdateSource(updateOptions);
  App app(AppDeps{startup.config(), startup.store(), startup.calendar(), startup.paths(),
                  platform::Desktop{dialogs, *monitors, clipboard, shell, autostart, windows, folders}, startup.clock(),
                  AppTimingFor(startup.environment()), updates.get(), pointer.get(), updateOptions.Channel});
  app.hotkey().setRegistrar(&hotkeys);
  const AssetRouter router(*assets, app, TemplateServerOf(app));
  host->Serve(router, app);
  windows.Set(std::make_unique<gtk::GtkWindowFinder>(host->window()));
  if (std::getenv("VELMORA_REPORT_READY")) {
    // The benchmark's moment: the page has started and its first call came back.
    host->OnPageReady([] {
      std::printf("ready %lld\n", epochMs());
      std::fflush(stdout);
    });
  }

  // What the edge tab and the tray start runs here, never on the main loop.
  WorkerPool shellActions(2);
  auto tab = std::make_unique<gtk::GtkEdgeTab>([&app] { app.panel().ShowPanel(); }, shellActions);
  app.panel().setEdgeTab(tab.get());
  auto tray = startTray(*assets, app, shellActions);

  // startup: the App gets its event sink and runs its window set-up (the panel placed and
  // collapsed to its tab, the edge watcher, the hotkey, the scheduler); the show signal of a
  // second copy expands the panel.
  app.Attach(&host->events());
  app.SetQuitAction([stopTray = tray ? tray->Stopper() : std::function<void()>()] {
    if (stopTray) stopTray();
    gtk::PostToMain([] { gtk_main_quit(); });
  });
  app.Start();
  std::unique_ptr<linux_platform::ShowSignalListener> listener;
  if (auto runtime = linux_platform::UserRuntimeDir()) {
    auto started = linux_platform::ShowSignalListener::Start(*runtime, [&app] { app.panel().ShowPanel(); });
    if (started)
      listener = std::move(*started);
    else
      logging::Errorf("сигнал показа панели: {}", started.error().message);
  }
  // The vault locks with the desktop session.
  linux_platform::SessionLockWatcher sessionLock("", [&app] { app.vault().lockNow(); });
  if (auto watching = sessionLock.Start(); !watching)
    logging::Infof("блокировка сеанса не отслеживается: {}", watching.error().message);
  const guint term = g_unix_signal_add(SIGTERM, quitOnSignal, nullptr);
  const guint interrupt = g_unix_signal_add(SIGINT, quitOnSignal, nullptr);

  gtk_main();

  // shutdown: no more signals, no dialog left waiting, no tray or tab action pending, the
  // App's threads stopped (the edge watcher first, then the hotkey), the edge tab taken back
  // and destroyed; the host then waits for the calls under way, and the caller closes the
  // store.
  g_source_remove(term);
  g_source_remove(interrupt);
  listener.reset();
  dialogs.CloseAll();
  shellActions.Stop();
  app.Shutdown();
  app.panel().setEdgeTab(nullptr);
  tab.reset();
  tray.reset();
  app.Attach(nullptr);
  windows.Set(nullptr);
  host.reset();
  return 0;
}

}  // namespace velmora::host
