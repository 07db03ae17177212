#include "host/browser_mode.h"

#include <cstdio>

#include "core/app/app.h"
#include "core/logging/logging.h"
#include "host/common/asset_router.h"
#include "host/serve/downloads.h"
#include "host/serve/run.h"
#include "platform/headless/headless.h"
#ifdef _WIN32
#include "platform/windows/session_lock.h"
#include "platform/windows/user_folders.h"
#else
#include "platform/linux/desktop_folder.h"
#include "platform/linux/runtime_dir.h"
#include "platform/linux/session_lock.h"
#endif

namespace velmora::host {

int RunBrowserMode(Startup& startup, const Options& options, std::function<void(const std::string&)> listening) {
  // Before any thread exists, so that the server's waiter alone receives the stop signals.
  serve::BlockStopSignals();

  auto assets = FrontendAssets();
  if (!assets) {
    logging::Errorf("frontend assets: {}", assets.error().message);
    return 1;
  }
#ifdef _WIN32
  // The user's own temporary folder, which no other user can read.
  auto downloads = serve::Downloads::Create("");
#else
  // The user's private runtime folder, which the system also clears at logout; the
  // temporary folder only when there is none.
  const auto runtime = linux_platform::UserRuntimeDir();
  auto downloads = serve::Downloads::Create(runtime ? *runtime : "");
#endif
  if (!downloads) {
    logging::Errorf("браузерный режим: {}", downloads.error().message);
    return 1;
  }
  // "Copy to the desktop" still reaches the user's desktop folder on this machine.
#ifdef _WIN32
  windows_platform::WindowsUserFolders folders;
#else
  linux_platform::XdgUserFolders folders(startup.environment().home, startup.environment().xdgConfigHome);
#endif
  platform::HeadlessDesktop desktop(
      [&spool = **downloads](const std::string& name) { return spool.Reserve(name); }, &folders);

  const UpdateOptions updateOptions = UpdateOptionsFromEnv(startup.environment());
  const auto updates = NewUpdateSource(updateOptions);
  App app(AppDeps{startup.config(), startup.store(), startup.calendar(), startup.paths(), desktop.desktop(),
                  startup.clock(), AppTimingFor(startup.environment()), updates.get(), nullptr,
                  updateOptions.Channel});
  serve::ServeEventSink events;
  app.Attach(&events);
  // Quitting is the same as the user's Ctrl+C: it ends the server's wait.
  app.SetQuitAction([] { serve::RequestStop(); });
  const AssetRouter router(*assets, app, TemplateServerOf(app));
  app.Start();
  // The vault locks with the desktop session here too.
#ifdef _WIN32
  windows_platform::SessionLockWatcher sessionLock([&app] { app.vault().lockNow(); });
#else
  linux_platform::SessionLockWatcher sessionLock("", [&app] { app.vault().lockNow(); });
#endif
  // Browser mode often runs where there is no system bus (tests, containers): then only the
  // idle time and the stop lock the vault, which is not worth a line in the log.
  (void)sessionLock.Start();

  serve::ServeOptions serveOptions;
  serveOptions.port = options.port;
  serveOptions.downloads = downloads->get();
  serveOptions.listening = std::move(listening);
  const int code = serve::RunServe(serveOptions, app, router, events);

  app.Shutdown();
  app.Attach(nullptr);
  return code;
}

}  // namespace velmora::host
