// The desktop run on Windows: the panel window with the page in its web view, the edge tab,
// the hotkey, the tray and the show signal around the App, in the same order as on Linux.
// Without the WebView2 runtime the same panel runs in the user's browser (browser mode).
#include "host/desktop_mode.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/app/app.h"
#include "core/logging/logging.h"
#include "host/browser_mode.h"
#include "host/common/asset_router.h"
#include "host/common/tray_menu.h"
#include "host/common/worker_pool.h"
#include "host/win32/panel_frame.h"
#include "host/win32/runtime_missing.h"
#include "host/win32/webview_loader.h"
#include "host/win32/webview_panel.h"
#include "platform/windows/autostart.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/dialogs.h"
#include "platform/windows/edge_tab.h"
#include "platform/windows/hotkey.h"
#include "platform/windows/monitors.h"
#include "platform/windows/panel_window.h"
#include "platform/windows/pointer.h"
#include "platform/windows/session_lock.h"
#include "platform/windows/tray.h"
#include "platform/windows/user_folders.h"
#include "platform/windows/windows_shell.h"

namespace velmora::host {

namespace {

// The main thread's id, for ending its message loop from the quit action and Ctrl+C.
std::atomic<DWORD> mainThread{0};

BOOL WINAPI quitOnConsoleSignal(DWORD) {
  ::PostThreadMessageW(mainThread.load(), WM_QUIT, 0, 0);
  return TRUE;
}

// The tray's menu with every action handed to the workers, so the tray's thread never waits
// for the App.
std::vector<windows_platform::TrayEntry> trayEntries(App& app, WorkerPool& actions) {
  std::vector<windows_platform::TrayEntry> entries;
  for (TrayMenuEntry& entry : TrayMenu(app)) {
    std::function<void()> action;
    if (entry.action) action = [&actions, run = std::move(entry.action)] { actions.Post(run); };
    entries.push_back({std::move(entry.title), std::move(action)});
  }
  return entries;
}

// The panel without its web view: the user chooses the browser (browser mode, its address
// opened there), the runtime's download page, or to quit.
int runWithoutRuntime(Startup& startup, const Options& options, const std::string& reason) {
  windows_platform::WindowsShell shell;
  auto open = [&shell](const std::string& address) {
    if (auto opened = shell.Open(address); !opened) logging::Errorf("браузер: {}", opened.error().message);
  };
  switch (win32::AskWithoutRuntime(reason)) {
    case win32::RuntimeChoice::Browser:
      return RunBrowserMode(startup, options, open);
    case win32::RuntimeChoice::Download:
      open(win32::kRuntimeDownloadPage);
      return 0;
    case win32::RuntimeChoice::Quit:
      return 0;
  }
  return 0;
}

// The installed WebView2 runtime's loader, or why there is none.
Result<win32::WebView2Loader> runtimeLoader() {
  auto loader = win32::WebView2Loader::Load();
  if (!loader) return loader;
  auto version = loader->RuntimeVersion();
  if (!version) return Fail(version.error().message);
  logging::Infof("WebView2 {}", *version);
  return loader;
}

}  // namespace

std::unique_ptr<SingleInstanceLock> TakeSingleInstance() {
  auto lock = std::make_unique<SingleInstanceLock>();
  if (!lock->AnotherInstanceRuns()) return lock;
  windows_platform::SignalShowPanel();
  windows_platform::ShowMessageBox("Velmora", "Velmora уже запущена.");
  return nullptr;
}

void ShowStartupRefusal(const std::string& text) { windows_platform::ShowMessageBox("Velmora", text); }

int RunDesktopMode(Startup& startup, const Options& options) {
  if (!startup.OpenData()) return 1;
  auto assets = FrontendAssets();
  if (!assets) {
    logging::Errorf("frontend assets: {}", assets.error().message);
    return 1;
  }
  auto loader = runtimeLoader();
  auto userData = win32::WebViewUserDataFolder();
  if (!loader || !userData) {
    const std::string reason = !loader ? loader.error().message : userData.error().message;
    logging::Errorf("WebView2: {}", reason);
    return runWithoutRuntime(startup, options, reason);
  }
  mainThread = ::GetCurrentThreadId();
  // Started from Explorer, the program was given a console of its own, which the panel does
  // not need; one it shares with a command prompt stays (the log lines go to the log file).
  if (DWORD processes[2]; ::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();

  // What the tab, the tray and the desktop changes start runs here, never on a window's
  // thread.
  WorkerPool shellActions(2);
  App* running = nullptr;  // set once the App exists; read on the main thread only
  win32::PanelFrame frame([&shellActions, &running] {
    if (running) shellActions.Post([app = running] { app->panel().applyPlacement(); });
  });
  if (!frame.window()) {
    logging::Errorf("окно панели не создано: код {}", ::GetLastError());
    return 1;
  }

  windows_platform::WindowsDialogs dialogs([&frame] { return frame.window(); });
  windows_platform::WindowsMonitors monitors;
  windows_platform::WindowsPointer pointer(!startup.environment().edgePolling);
  windows_platform::WindowsClipboard clipboard;
  auto autostart = windows_platform::RegistryAutostart::ForCurrentUser();
  windows_platform::WindowsShell shell;
  windows_platform::WindowsWindowFinder windows(win32::kPanelClass);
  windows_platform::WindowsHotkeyRegistrar hotkeys;  // outlives the App, which lets the combination go
  windows_platform::WindowsUserFolders folders;
  const auto updates = NewUpdateSource(UpdateOptionsFromEnv(startup.environment()));
  App app(AppDeps{startup.config(), startup.store(), startup.calendar(), startup.paths(),
                  platform::Desktop{dialogs, monitors, clipboard, shell, autostart, windows, folders},
                  startup.clock(), AppTimingFor(startup.environment()), updates.get(), &pointer});
  app.hotkey().setRegistrar(&hotkeys);
  running = &app;

  // The page in the web view; its calls run on workers of their own, never on this thread.
  WorkerPool calls(4);
  const AssetRouter router(*assets, app, TemplateServerOf(app));
  auto view = std::make_unique<win32::WebViewPanel>(
      frame, *loader, *userData,
      win32::WebViewPageDeps{router, app, calls, [&frame](std::function<void()> task) { frame.PostTask(std::move(task)); },
                             [&shell](const std::string& address) {
                               if (auto opened = shell.Open(address); !opened)
                                 logging::Errorf("браузер: {}", opened.error().message);
                             },
                             std::getenv("VELMORA_DEVTOOLS") != nullptr});
  app.Attach(view.get());

  auto tab = std::make_unique<windows_platform::WindowsEdgeTab>(
      [&shellActions, &app] { shellActions.Post([&app] { app.panel().ShowPanel(); }); });
  app.panel().setEdgeTab(tab.get());
  const auto icon = assets->find("icon.png");
  auto tray = std::make_unique<windows_platform::WindowsTray>(
      icon ? std::string_view(*icon) : std::string_view(), "Velmora", trayEntries(app, shellActions),
      [&shellActions, &app] { shellActions.Post([&app] { app.panel().ShowPanel(); }); });

  // startup: the quit action, the App's window set-up (the panel placed and collapsed to its
  // tab, the edge watcher, the hotkey, the scheduler), then the show signal of a second copy.
  app.SetQuitAction([trayPtr = tray.get()] {
    trayPtr->RemoveIcon();
    ::PostThreadMessageW(mainThread.load(), WM_QUIT, 0, 0);
  });
  app.Start();
  // The vault locks with the desktop session.
  windows_platform::SessionLockWatcher sessionLock([&app] { app.vault().lockNow(); });
  if (auto started = sessionLock.Start(); !started)
    logging::Errorf("блокировка сеанса: {}", started.error().message);
  std::unique_ptr<windows_platform::ShowSignalListener> listener;
  if (auto started = windows_platform::ShowSignalListener::Start([&app] { app.panel().ShowPanel(); }))
    listener = std::move(*started);
  else
    logging::Errorf("сигнал показа панели: {}", started.error().message);
  ::SetConsoleCtrlHandler(quitOnConsoleSignal, TRUE);

  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }

  // shutdown: no more signals, no tray or tab action pending, the App's threads stopped (the
  // edge watcher first, then the hotkey), the edge tab taken back and destroyed; the caller
  // closes the store.
  ::SetConsoleCtrlHandler(quitOnConsoleSignal, FALSE);
  listener.reset();
  running = nullptr;
  shellActions.Stop();
  calls.Stop();
  app.Shutdown();
  app.Attach(nullptr);
  view.reset();
  app.panel().setEdgeTab(nullptr);
  tab.reset();
  tray.reset();
  return 0;
}

}  // namespace velmora::host
