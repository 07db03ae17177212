#include "host/entry.h"

#include <cstdio>
#include <span>

#include "core/app/legacy_import.h"
#include "core/base/allocator.h"
#include "core/calendar/xmlcalendar.h"
#include "core/deadlines/migrate_rules.h"
#include "core/logging/logging.h"
#include "core/paths/files.h"
#if VELMORA_HAVE_SERVE
#include "host/browser_mode.h"
#else
#include "host/serve_program.h"
#endif
#if VELMORA_HAVE_DESKTOP
#include "host/desktop_mode.h"
#endif
#ifdef _WIN32
#include "platform/windows/process_environment.h"
#include "platform/windows/vault_keys.h"
#else
#include "platform/linux/process_environment.h"
#include "platform/linux/vault_keys.h"
#endif

namespace velmora::host {

// The desktop services of the system the program runs on.
#ifdef _WIN32
namespace native = windows_platform;
#else
namespace native = linux_platform;
#endif

Startup::Startup(Options options, paths::Environment env) : options_(std::move(options)), env_(std::move(env)) {}

Startup::~Startup() { Shutdown(); }

Startup::FolderState Startup::PrepareDataFolder() {
  paths_ = paths::Paths::Resolve(env_, options_.dataDir);
  // The lock file lives in the folder, so the folder itself is made first.
  if (auto made = files::MakeDirs(paths_->DataDir()); !made) {
    logging::Errorf("каталог данных: {}", made.error().message);
    return FolderState::Failed;
  }
  auto lock = platform::DataFolderLock::Take(paths_->DataDir());
  if (!lock) {
    // A folder that cannot hold a lock (a read-only medium, a share without locks) is still
    // the user's data: the program runs on it unguarded rather than not at all.
    logging::Errorf("каталог данных: блокировка не взята: {}", lock.error().message);
  } else if (!*lock) {
    refusal_ = "Каталог данных " + paths_->DataDir() +
               " уже открыт другой запущенной копией Velmora (окном или velmora --serve). Две копии на одной "
               "папке не запускаются: закройте ту копию или укажите другую папку параметром --data-dir.";
    logging::Errorf("{}", refusal_);
    return FolderState::Busy;
  } else {
    folderLock_ = std::move(*lock);
  }
  if (auto ensured = paths_->Ensure(); !ensured) {
    logging::Errorf("каталог данных: {}", ensured.error().message);
    return FolderState::Failed;
  }
  // With the folder to itself, the program clears what a copy killed mid-write left behind.
  // (Not in the templates folder: its names are the user's.)
  if (folderLock_) files::SweepTemporaries(paths_->DataDir());
  return FolderState::Ready;
}

void Startup::OpenLog() {
  if (logging::Init(paths_->LogFile())) logging::Infof("запуск {}", "Velmora");
}

void Startup::LoadConfig() {
  auto loaded = config::Load(paths_->ConfigFile(), paths_->Home());
  if (!loaded.status) logging::Errorf("config.json: {} (использованы значения по умолчанию)", loaded.status.error().message);
  config_ = std::move(loaded.config);
}

bool Startup::OpenStore() {
  // Without a home folder there is no private place for a key file; the vault then refuses
  // to store passwords rather than keep them in the clear.
#ifdef _WIN32
  if (auto keyFile = windows_platform::DefaultVaultKeyFile())
    vaultKeys_ = std::make_unique<windows_platform::WindowsVaultKeys>(*keyFile);
#else
  if (auto configDir = linux_platform::UserConfigDir())
    vaultKeys_ =
        std::make_unique<linux_platform::LinuxVaultKeys>(*configDir, linux_platform::SecretServiceKeyring());
#endif
  auto opened = Store::Open(paths_->DBFile(), StoreOptions{nullptr, vaultKeys_.get()});
  if (!opened) {
    logging::Errorf("panel.db: {}", opened.error().message);
    return false;
  }
  store_ = std::move(*opened);
  return true;
}

void Startup::MigrateRules() {
  if (auto migrated = MigrateRulesToTracks(*store_); !migrated)
    logging::Errorf("миграция правил в сроки: {}", migrated.error().message);
}

void Startup::ImportLegacyData() { importLegacyData(config_, *store_); }

void Startup::LoadCalendar() {
  auto [cal, err] = Calendar::Load(paths_->CalendarFile(), NewXMLCalendarClient(XMLCalendarOptionsFromEnv(env_)));
  if (!err) logging::Errorf("календарь: {} (праздники по ТК РФ)", err.error().message);
  calendar_ = std::move(cal);
}

bool Startup::OpenData() {
  if (!OpenStore()) return false;
  MigrateRules();
  ImportLegacyData();
  LoadCalendar();
  return true;
}

void Startup::Shutdown() {
  if (store_) {
    (void)store_->Close();
    store_.reset();
  }
}

int Run(const Options& options, const paths::Environment& env) {
#if VELMORA_HAVE_DESKTOP
  // One desktop copy per user, checked before the data folder is touched; browser mode, a
  // tool for tests and development, may run beside it.
  std::unique_ptr<SingleInstanceLock> instance;
  if (!options.serve && !(instance = TakeSingleInstance())) return 0;
#endif
  Startup startup(options, env);
  switch (startup.PrepareDataFolder()) {
    case Startup::FolderState::Ready:
      break;
    case Startup::FolderState::Busy:
#if VELMORA_HAVE_DESKTOP
      // Started from the desktop there may be no terminal to read the log line in.
      if (!options.serve) ShowStartupRefusal(startup.refusal());
#endif
      return 1;
    case Startup::FolderState::Failed:
      return 1;
  }
  startup.OpenLog();
  startup.LoadConfig();
#if VELMORA_HAVE_DESKTOP
  if (!options.serve) {
    // The window opens the data itself, once WebKit is starting.
    const int code = RunDesktopMode(startup, options);
    startup.Shutdown();
    return code;
  }
#endif
  if (!startup.OpenData()) return 1;
#if VELMORA_HAVE_SERVE
  if (options.serve) {
    const int code = RunBrowserMode(startup, options);
    startup.Shutdown();
    return code;
  }
#endif
  logging::Errorf("velmora собрана без окна; запускайте velmora --serve");
  startup.Shutdown();
  return 1;
}

int Main(int argc, const char* const* argv) {
  const std::span<const char* const> args(argv, static_cast<std::size_t>(argc));
  auto line = ParseCommandLine(args.subspan(args.empty() ? 0 : 1));
  if (!line) {
    std::fprintf(stderr, "velmora: %s\n\n%s", line.error().message.c_str(), UsageText().c_str());
    return 2;
  }
  switch (line->action) {
    case CommandLine::Action::PrintVersion:
      std::printf("Velmora %s\n", VELMORA_VERSION);
      return 0;
    case CommandLine::Action::PrintHelp:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLine::Action::Run:
      break;
  }
#if !VELMORA_HAVE_SERVE
  if (line->options.serve) return RunServeProgram(argv);
#endif
  KeepLargeBlocksForReuse();
  return Run(line->options, native::ProcessEnvironment());
}

}  // namespace velmora::host
