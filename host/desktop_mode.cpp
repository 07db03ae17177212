#include "host/desktop_mode.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/app/app.h"
#include "core/logging/logging.h"
#include "host/common/asset_router.h"
#include "host/gtk/display.h"
#include "host/gtk/gtk_dialogs.h"
#include "host/gtk/gtk_panel_window.h"
#include "host/gtk/main_thread.h"
#include "host/gtk/panel_host.h"
#include "platform/headless/headless.h"
#include "platform/linux/autostart.h"
#include "platform/linux/clipboard_gtk.h"
#include "platform/linux/linux_shell.h"
#include "platform/linux/runtime_dir.h"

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

long long epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

gboolean quitOnSignal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::unique_ptr<linux_platform::SingleInstanceLock> TakeSingleInstance() {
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

int RunDesktopMode(Startup& startup, const Options& options) {
  auto assets = FrontendAssets();
  if (!assets) {
    logging::Errorf("frontend assets: {}", assets.error().message);
    return 1;
  }
  if (!gtk::OpenDisplay()) {
    const char* display = std::getenv("DISPLAY");
    logging::Errorf("нет дисплея: окно открыть не удалось (DISPLAY={}); без окна запускайте velmora --serve",
                    display && *display ? display : "не задан");
    return 1;
  }

  GtkWindow* panelWindow = nullptr;  // main thread only
  gtk::GtkDialogs dialogs([&panelWindow] { return panelWindow; });
  platform::HeadlessMonitors monitors;
  linux_platform::ClipboardGtk clipboard;
  auto autostart = linux_platform::XdgAutostart::ForCurrentUser();
  linux_platform::LinuxShell shell;
  const auto updates = NewUpdateSource(UpdateOptionsFromEnv());
  LateWindowFinder windows;
  App app(AppDeps{startup.config(), startup.store(), startup.calendar(), startup.paths(),
                  platform::Desktop{dialogs, monitors, clipboard, shell, autostart, windows}, startup.clock(),
                  AppTiming{}, updates.get()});
  const AssetRouter router(*assets, app, TemplateServerOf(app));

  gtk::PanelHostOptions hostOptions;
  hostOptions.automation = options.automation;
  hostOptions.developerExtras = std::getenv("VELMORA_DEVTOOLS") != nullptr;
  hostOptions.openExternal = [&shell](const std::string& uri) {
    if (auto opened = shell.Open(uri); !opened) logging::Errorf("{}", opened.error().message);
  };
  gtk::PanelHost host(router, app, hostOptions);
  panelWindow = host.window();
  windows.Set(std::make_unique<gtk::GtkWindowFinder>(host.window()));
  if (std::getenv("VELMORA_REPORT_READY")) {
    // The benchmark's moment: the page has started and its first call came back.
    host.OnPageReady([] {
      std::printf("ready %lld\n", epochMs());
      std::fflush(stdout);
    });
  }

  // startup: the App gets its event sink and runs its window set-up; the show signal of a
  // second copy expands the panel.
  app.Attach(&host.events());
  app.SetQuitAction([] { gtk::PostToMain([] { gtk_main_quit(); }); });
  app.Start();
  // Until the edge tab exists, a collapsed panel could not be brought back: once the set-up
  // has found and collapsed the window, the panel is expanded.
  std::jthread showAtStart([&app](std::stop_token stop) {
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < end) {
      if (app.panel().window() && app.panel().IsCollapsed()) {
        app.panel().ShowPanel();
        return;
      }
      std::this_thread::sleep_for(20ms);
    }
  });
  std::unique_ptr<linux_platform::ShowSignalListener> listener;
  if (auto runtime = linux_platform::UserRuntimeDir()) {
    auto started = linux_platform::ShowSignalListener::Start(*runtime, [&app] { app.panel().ShowPanel(); });
    if (started)
      listener = std::move(*started);
    else
      logging::Errorf("сигнал показа панели: {}", started.error().message);
  }
  const guint term = g_unix_signal_add(SIGTERM, quitOnSignal, nullptr);
  const guint interrupt = g_unix_signal_add(SIGINT, quitOnSignal, nullptr);

  gtk_main();

  // shutdown: no more signals, no dialog left waiting, the App's threads stopped; the host
  // then waits for the calls under way, and the caller closes the store.
  g_source_remove(term);
  g_source_remove(interrupt);
  listener.reset();
  showAtStart.request_stop();
  showAtStart.join();
  dialogs.CloseAll();
  app.Shutdown();
  app.Attach(nullptr);
  windows.Set(nullptr);
  return 0;
}

}  // namespace velmora::host
